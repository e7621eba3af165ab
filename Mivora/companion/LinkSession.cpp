// The link to the paired phone: connecting and disconnecting, and the
// listener that turns the link's events into the application's state.
#include "LinkSession.h"

#include "CompanionLog.h"

#include "LintrelSharedPlatform/async/EventQueue.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/async/CancelFlag.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <variant>

using namespace lintrel;

/// One connection's listening session: the link it reads (held weakly, so a
/// link being stopped can go), the flag that ends it and the queue of events
/// waiting for their turn in the handler.
///
/// The queue is bounded in bytes like the link's own: when it is full the
/// listener stops reading ahead until the handler takes an event, so what
/// the phone sends meanwhile waits in the link's queue, whose overflow drops
/// the relay connection instead of growing memory.
struct LinkSession::Listener {
    explicit Listener(std::size_t maxBytes)
        : fronta(maxBytes, [](const SecureLinkEvent &u) { return u.size(); })
        , maxBytes(maxBytes)
    {
    }

    /// Wakes a listener waiting for room in the queue.
    void uvolni()
    {
        if (auto cekajici = std::exchange(place, std::nullopt))
            cekajici->resolve(std::monostate{});
    }

    std::weak_ptr<PeerLink> spojeni;
    CancelFlag zruseni;
    EventQueue<SecureLinkEvent> fronta;
    const std::size_t maxBytes;
    /// Set while the listener waits for room in the queue.
    std::optional<OneShot<std::monostate>> place;
};

namespace {

// QObjects shared with coroutines are deleted from the event loop, never
// from inside a frame that may still be on the stack.
std::shared_ptr<PeerLink> sdilej(std::unique_ptr<PeerLink> spojeni)
{
    return std::shared_ptr<PeerLink>(spojeni.release(), [](PeerLink *p) { p->deleteLater(); });
}

} // namespace

LinkSession::LinkSession(std::size_t maxQueuedBytes, Ports ports)
    : m_maxQueuedBytes(maxQueuedBytes), m_ports(std::move(ports))
{
}

LinkSession::~LinkSession()
{
    // Listeners still suspended must find the session ended.
    if (m_listener)
        odpoj();
}

void LinkSession::pripoj(const DeviceIdentity &identity, const PairedPeer &peer)
{
    odpoj();

    std::unique_ptr<PeerLink> spojeni;
    try {
        spojeni = m_ports.createLink(identity, peer);
    } catch (const std::exception &chyba) {
        const QString text = describeError(chyba);
        qCWarning(lcCompanion) << "the phone link could not be created";
        m_ports.setProblem(text);
        m_ports.setAvailability(MacAvailability{MacAvailability::NeplatneParovani{text.toStdString()}});
        return;
    }

    m_spojeni = sdilej(std::move(spojeni));
    auto listener = std::make_shared<Listener>(m_maxQueuedBytes);
    listener->spojeni = m_spojeni;
    m_listener = listener;
    // The listener takes the event stream before the link starts, so no
    // event is missed.
    startDetached(listen(listener), "link listener");
    startDetached(handle(listener), "link event handler");
    m_spojeni->spust();
}

void LinkSession::odpoj()
{
    const bool linked = m_listener || m_spojeni;
    if (auto listener = std::exchange(m_listener, nullptr)) {
        listener->zruseni.cancel();
        listener->fronta.cancel();
        listener->uvolni();
    }
    if (auto spojeni = std::exchange(m_spojeni, nullptr))
        startDetached(stopLink(std::move(spojeni)), "link stop");
    // The cancelled listener never reads the link's last state, which would
    // refuse the approval on offer; the phone that asked can no longer hear
    // of it, so it is refused here, before anyone can approve it.
    if (linked)
        m_ports.refusePendingApproval();
}

QCoro::Task<> LinkSession::stopLink(std::shared_ptr<PeerLink> spojeni)
{
    try {
        co_await spojeni->zastav();
    } catch (const std::exception &) {
        // Nobody waits for the stop; the link is gone either way.
    }
}

QCoro::Task<> LinkSession::posli(MacPayload payload, std::string requestID)
{
    std::shared_ptr<PeerLink> spojeni = m_spojeni;
    if (!spojeni)
        co_return;
    try {
        co_await spojeni->posli(std::move(payload), std::move(requestID));
    } catch (const std::exception &) {
        // Dropped; the next link-ready sends notes again.
    }
}

// Reads the link's events as they come. An approval decision is applied at
// once, so that a tool call waiting for the user's approval can be approved
// from the phone; so is a link state that is not usable, which refuses that
// approval: the waiting call holds the handler, and an approval the phone
// can no longer hear about must not stay on offer in the window. Every event
// but the decision goes to the handler's queue and is handled strictly one
// at a time.
QCoro::Task<> LinkSession::listen(std::shared_ptr<Listener> listener)
{
    QPointer<LinkSession> self(this);
    while (!listener->zruseni.isCancelled()) {
        std::shared_ptr<PeerLink> spojeni = listener->spojeni.lock();
        if (!spojeni)
            break;
        auto dalsi = spojeni->udalosti().next();
        spojeni.reset(); // a link being stopped must be free to go
        std::optional<SecureLinkEvent> udalost = co_await dalsi;
        if (!udalost || listener->zruseni.isCancelled() || !self)
            break;
        if (const auto *zprava = std::get_if<SecureLinkEvent::Zprava>(&udalost->hodnota)) {
            if (const auto *rozhodnuti = std::get_if<MacPayload::ApprovalDecision>(&zprava->payload.value)) {
                self->m_ports.applyDecision(*rozhodnuti);
                continue;
            }
        } else if (const auto *stav = std::get_if<SecureLinkEvent::Stav>(&udalost->hodnota)) {
            if (!stav->stav.jeDostupny())
                self->m_ports.refusePendingApproval();
        }
        // Read ahead only as far as the bound: wait for the handler to take
        // events while this one does not fit. An empty queue never waits.
        const std::size_t size = udalost->size();
        while (listener->maxBytes > 0 && listener->fronta.pendingBytes() > 0 && !listener->zruseni.isCancelled()
               && size > listener->maxBytes - std::min(listener->maxBytes, listener->fronta.pendingBytes())) {
            OneShot<std::monostate> place;
            listener->place = place;
            co_await place.wait();
        }
        if (listener->zruseni.isCancelled() || !self)
            break;
        const PushResult vysledek = listener->fronta.push(std::move(*udalost));
        if (vysledek == PushResult::Closed)
            break;
        if (vysledek == PushResult::Overflow)
            qCWarning(lcCompanion) << "an event larger than the listener's whole queue was dropped";
    }
    listener->fronta.close();
}

QCoro::Task<> LinkSession::handle(std::shared_ptr<Listener> listener)
{
    QPointer<LinkSession> self(this);
    while (true) {
        std::optional<SecureLinkEvent> udalost = co_await listener->fronta.next();
        listener->uvolni();
        if (!udalost || !self || listener->zruseni.isCancelled())
            co_return;
        try {
            co_await self->zpracujUdalost(std::move(*udalost));
        } catch (const std::exception &) {
            // Handlers answer their own failures; whatever escapes must not
            // end the handling of the next events.
            qCWarning(lcCompanion) << "an event handler failed";
        }
    }
}

QCoro::Task<> LinkSession::zpracujUdalost(SecureLinkEvent udalost)
{
    QPointer<LinkSession> self(this);
    if (auto *stav = std::get_if<SecureLinkEvent::Stav>(&udalost.hodnota)) {
        const MacAvailability novy = stav->stav;
        m_ports.setAvailability(novy);
        // The link's reasons are fixed Czech sentences, which are also keys
        // of the text lookup: kept as keys, so the window shows them in the
        // language chosen when it shows them.
        if (const auto *preruseno = std::get_if<MacAvailability::Preruseno>(&novy.value))
            m_ports.setProblem(QString::fromStdString(preruseno->duvod));
        if (!novy.jeDostupny())
            m_ports.refusePendingApproval();
        if (std::holds_alternative<MacAvailability::NeplatneParovani>(novy.value)) {
            qCWarning(lcCompanion) << "the relay no longer accepts this pairing; forgetting the phone";
            co_await m_ports.forgetPhone();
            if (!self)
                co_return;
            odpoj();
        }
    } else if (auto *zprava = std::get_if<SecureLinkEvent::Zprava>(&udalost.hodnota)) {
        co_await m_ports.handlePayload(std::move(zprava->payload), std::move(zprava->requestID));
    } else if (const auto *chyba = std::get_if<SecureLinkEvent::Chyba>(&udalost.hodnota)) {
        m_ports.setProblem(chyba->text);
    } else if (const auto *pripraveno = std::get_if<SecureLinkEvent::Pripraveno>(&udalost.hodnota)) {
        // A channel the link renewed by itself continues the session: the
        // failure that made it do so stays shown, and the phone already has
        // the status, work items and notes. Resending them would repeat at
        // every step of the back-off, into the very relay that refused.
        if (pripraveno->renewed)
            co_return;
        m_ports.setProblem({});
        co_await m_ports.resync();
    }
}
