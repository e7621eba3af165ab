// The link to the paired phone: connecting and disconnecting, sleep and wake,
// and the listener that turns the link's events into Companion's state.
#include "Companion.h"
#include "CompanionLog.h"
#include "CompanionRelace.h"

#include "LintrelSharedPlatform/async/BootDeadline.h"
#include "Lokalizuj.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
#include "Schvalovani.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>

#include <algorithm>

using namespace lintrel;

namespace {

// QObjects shared with coroutines are deleted from the event loop, never
// from inside a frame that may still be on the stack.
std::shared_ptr<PeerLink> sdilej(std::unique_ptr<PeerLink> spojeni)
{
    return std::shared_ptr<PeerLink>(spojeni.release(), [](PeerLink *p) { p->deleteLater(); });
}

} // namespace

void Companion::pripoj()
{
    if (!m_identita || !m_protejsek)
        return;
    odpoj();

    std::unique_ptr<PeerLink> spojeni;
    try {
        if (m_prostredi.noveSpojeni)
            spojeni = m_prostredi.noveSpojeni(*m_identita, *m_protejsek);
        else
            spojeni = std::make_unique<SecureLink>(*m_identita, *m_protejsek, DeviceRole::mac, m_prostredi.spojeni);
    } catch (const std::exception &chyba) {
        const QString text = popisChyby(chyba);
        qCWarning(lcCompanion) << "the phone link could not be created";
        setPotiz(text);
        setDostupnost(MacAvailability{MacAvailability::NeplatneParovani{text.toStdString()}});
        return;
    }

    m_spojeni = sdilej(std::move(spojeni));
    auto relace = std::make_shared<Relace>(m_prostredi.spojeni.maxUdalosti);
    relace->spojeni = m_spojeni;
    m_posluchac = relace;
    // The listener takes the event stream before the link starts, so no
    // event is missed.
    startDetached(posluchac(relace), "link listener");
    startDetached(zpracovatel(relace), "link event handler");
    m_spojeni->spust();
}

void Companion::odpoj()
{
    if (auto relace = std::exchange(m_posluchac, nullptr)) {
        relace->zruseni.cancel();
        relace->fronta.cancel();
        relace->uvolni();
    }
    if (auto spojeni = std::exchange(m_spojeni, nullptr))
        startDetached(zastavSpojeni(std::move(spojeni)), "link stop");
}

QCoro::Task<> Companion::zastavSpojeni(std::shared_ptr<PeerLink> spojeni)
{
    try {
        co_await spojeni->zastav();
    } catch (const std::exception &) {
        // Nobody waits for the stop; the link is gone either way.
    }
}

void Companion::odmitniCekajiciSchvaleni()
{
    if (m_schvalovani->zadost())
        m_schvalovani->dokoncit(false);
}

void Companion::priUsnuti()
{
    odmitniCekajiciSchvaleni();
    std::shared_ptr<PeerLink> spojeni = m_spojeni;
    odpoj();
    setDostupnost(MacAvailability{MacAvailability::Spanek{Date::now()}});

    // The machine waits for the link to close (up to the keep-awake
    // control's own limit), so the phone sees a clean goodbye.
    if (!spojeni) {
        m_bdelost->pustitDoSpanku();
        return;
    }
    startDetached(
        [](std::shared_ptr<PeerLink> s, QPointer<Companion> self) -> QCoro::Task<> {
            co_await zastavSpojeni(std::move(s));
            if (self)
                self->m_bdelost->pustitDoSpanku();
        }(std::move(spojeni), QPointer<Companion>(this)),
        "link stop before sleep");
}

void Companion::priProbuzeni()
{
    // Timers slept with the machine: limits that passed meanwhile (a
    // coding agent's, a terminal command's) end now.
    BootDeadline::recheckAll();
    pripoj();
}

// Reads the link's events as they come. An approval decision is applied at
// once, so that a tool call waiting for the user's approval can be approved
// from the phone; so is a link state that is not usable, which refuses that
// approval: the waiting call holds the handler, and an approval the phone
// can no longer hear about must not stay on offer in the window. Every event
// but the decision goes to the handler's queue and is handled strictly one
// at a time.
QCoro::Task<> Companion::posluchac(std::shared_ptr<Relace> relace)
{
    QPointer<Companion> self(this);
    while (!relace->zruseni.isCancelled()) {
        std::shared_ptr<PeerLink> spojeni = relace->spojeni.lock();
        if (!spojeni)
            break;
        auto dalsi = spojeni->udalosti().next();
        spojeni.reset(); // a link being stopped must be free to go
        std::optional<SecureLinkUdalost> udalost = co_await dalsi;
        if (!udalost || relace->zruseni.isCancelled() || !self)
            break;
        if (const auto *zprava = std::get_if<SecureLinkUdalost::Zprava>(&udalost->hodnota)) {
            if (const auto *rozhodnuti = std::get_if<MacPayload::ApprovalDecision>(&zprava->payload.value)) {
                self->pouzijRozhodnuti(*rozhodnuti);
                continue;
            }
        } else if (const auto *stav = std::get_if<SecureLinkUdalost::Stav>(&udalost->hodnota)) {
            if (!stav->stav.jeDostupny())
                self->odmitniCekajiciSchvaleni();
        }
        // Read ahead only as far as the bound: wait for the handler to take
        // events while this one does not fit. An empty queue never waits.
        const std::size_t velikost = udalost->velikost();
        while (relace->maxBajtu > 0 && relace->fronta.pendingBytes() > 0 && !relace->zruseni.isCancelled()
               && velikost > relace->maxBajtu - std::min(relace->maxBajtu, relace->fronta.pendingBytes())) {
            OneShot<std::monostate> misto;
            relace->misto = misto;
            co_await misto.wait();
        }
        if (relace->zruseni.isCancelled() || !self)
            break;
        const PushResult vysledek = relace->fronta.push(std::move(*udalost));
        if (vysledek == PushResult::Closed)
            break;
        if (vysledek == PushResult::Overflow)
            qCWarning(lcCompanion) << "an event larger than the listener's whole queue was dropped";
    }
    relace->fronta.close();
}

QCoro::Task<> Companion::zpracovatel(std::shared_ptr<Relace> relace)
{
    QPointer<Companion> self(this);
    while (true) {
        std::optional<SecureLinkUdalost> udalost = co_await relace->fronta.next();
        relace->uvolni();
        if (!udalost || !self || relace->zruseni.isCancelled())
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

QCoro::Task<> Companion::zpracujUdalost(SecureLinkUdalost udalost)
{
    QPointer<Companion> self(this);
    if (auto *stav = std::get_if<SecureLinkUdalost::Stav>(&udalost.hodnota)) {
        const MacAvailability novy = stav->stav;
        setDostupnost(novy);
        // The link's reasons are fixed Czech sentences, which are also keys
        // of the text lookup: kept as keys, so the window shows them in the
        // language chosen when it shows them.
        if (const auto *preruseno = std::get_if<MacAvailability::Preruseno>(&novy.value))
            setPotiz(QString::fromStdString(preruseno->duvod));
        if (!novy.jeDostupny())
            odmitniCekajiciSchvaleni();
        if (std::holds_alternative<MacAvailability::NeplatneParovani>(novy.value)) {
            qCWarning(lcCompanion) << "the relay no longer accepts this pairing; forgetting the phone";
            try {
                co_await m_uloziste->smazProtejsek();
            } catch (const std::exception &) {
                // Forgotten for this run even if the keychain still holds it.
            }
            if (!self)
                co_return;
            setProtejsek(std::nullopt);
            odpoj();
        }
    } else if (auto *zprava = std::get_if<SecureLinkUdalost::Zprava>(&udalost.hodnota)) {
        co_await zpracujZpravu(std::move(zprava->payload), std::move(zprava->requestID));
    } else if (const auto *chyba = std::get_if<SecureLinkUdalost::Chyba>(&udalost.hodnota)) {
        setPotiz(chyba->text);
    } else if (const auto *pripraveno = std::get_if<SecureLinkUdalost::Pripraveno>(&udalost.hodnota)) {
        // A channel the link renewed by itself continues the session: the
        // failure that made it do so stays shown, and the phone already has
        // the status, work items and notes. Resending them would repeat at
        // every step of the back-off, into the very relay that refused.
        if (pripraveno->obnoveno)
            co_return;
        setPotiz({});
        co_await odesliStav();
        if (!self)
            co_return;
        co_await odesliNedorucene();
    }
}
