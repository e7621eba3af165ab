#include "SimulatedPhone.h"

#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/pairing/PairingBundle.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelShared/pairing/Parovani.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelayParovani.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

using namespace lintrel;

SimulatedPhone::SimulatedPhone(SecureLinkSettings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
}

SimulatedPhone::~SimulatedPhone() = default;

QCoro::Task<std::string> SimulatedPhone::pair(std::string qrText, std::chrono::milliseconds limit)
{
    QPointer self(this);
    const PairingBundle bundle = PairingBundle::fromQrText(qrText);
    const QUrl relay(QString::fromStdString(bundle.relayURL));
    const PairID pairID = co_await RelayParovani::pripoj(relay, bundle.pairingToken, m_identity.podpisovy(), DeviceRole::phone);
    if (!self)
        throw std::runtime_error("phone gone");
    const DeviceID macID = bundle.signingKey.otisk();

    // The pairing introduction goes out once this device is logged in to the
    // new pair; the Mac listens on its own pairing link.
    m_pairingLink = std::make_unique<RelayLink>(relay, m_identity, pairID, m_settings.timing);
    RelayLink *link = m_pairingLink.get();
    link->spust();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, link, [link] { link->dropConnection(QStringLiteral("Vypršel čas.")); });
    timer.start(limit);
    bool loggedIn = false;
    while (!loggedIn) {
        const auto event = co_await link->udalosti().next();
        if (!self)
            throw std::runtime_error("phone gone");
        if (!event)
            break;
        loggedIn = std::holds_alternative<RelayLinkEvent::Prihlaseno>(event->hodnota);
        if (!loggedIn && std::chrono::steady_clock::now() >= deadline)
            break;
    }
    timer.stop();
    if (!loggedIn) {
        m_pairingLink.reset();
        throw std::runtime_error("the phone did not log in to the new pair");
    }

    const AgreementPublicKey agreement(m_identity.dohodovyVerejny());
    const Bytes signed_ = PairingHello::podepisovanaData(pairID, deviceID(), agreement);
    const auto signature = m_identity.podepis(signed_);
    const PairingHello hello{deviceID(), SigningPublicKey(m_identity.podpisovyVerejny()), agreement,
                             Bytes(signature.begin(), signature.end())};
    const std::string json = encodeJson(hello, DateCoding::wire);
    link->posli(Envelope::vymenaKlicu(pairID, deviceID(), macID, "parovani", Bytes(json.begin(), json.end())));

    const SymmetricKey key = Parovani::klicPary(m_identity.dohodovy(), bundle.agreementKey, deviceID(), macID);
    m_mac = PairedPeer{pairID, bundle.relayURL, macID, bundle.signingKey, bundle.agreementKey, DeviceRole::mac, Date::now()};
    co_return Parovani::overovaciKod(key);
}

void SimulatedPhone::connectSession()
{
    if (!m_mac)
        throw std::logic_error("the phone is not paired");
    if (m_pairingLink) {
        m_pairingLink->zastav();
        m_pairingLink.reset();
    }
    m_link = std::make_unique<SecureLink>(m_identity, *m_mac, DeviceRole::phone, m_settings);
    startDetached(drain(m_link.get()), "phone link reader");
    m_link->spust();
}

QCoro::Task<> SimulatedPhone::disconnectSession()
{
    if (auto link = std::move(m_link))
        co_await link->zastav();
}

bool SimulatedPhone::isReady() const
{
    return m_link && m_link->jeZabezpeceno();
}

QCoro::Task<bool> SimulatedPhone::waitReady(std::chrono::milliseconds limit)
{
    QPointer self(this);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!isReady()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return false;
        OneShot<int> waiter;
        m_waiter = waiter;
        const auto woke = co_await waiter.wait(left);
        if (!self)
            co_return false;
        if (!woke)
            co_return isReady();
    }
    co_return true;
}

QCoro::Task<> SimulatedPhone::send(MacPayload payload, std::string requestID)
{
    if (!m_link)
        throw LintrelError::macOffline();
    co_await m_link->posli(std::move(payload), std::move(requestID));
}

std::string SimulatedPhone::sendToolCall(const std::string &name, const std::string &argumentsJSON)
{
    const std::string requestID = "phone-" + std::to_string(++m_requests);
    if (!m_link || !m_link->jeZabezpeceno())
        throw LintrelError::macOffline();
    // Sealing and sending happen inside the call, before it returns.
    startDetached(m_link->posli(MacPayload{MacPayload::ToolCall{name, argumentsJSON}}, requestID), "phone tool call");
    return requestID;
}

QCoro::Task<std::optional<SimulatedPhone::Received>> SimulatedPhone::next(std::chrono::milliseconds limit)
{
    QPointer self(this);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_inbox.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            co_return std::nullopt;
        OneShot<int> waiter;
        m_waiter = waiter;
        const auto woke = co_await waiter.wait(left);
        if (!self)
            co_return std::nullopt;
        if (!woke && m_inbox.empty())
            co_return std::nullopt;
    }
    Received first = std::move(m_inbox.front());
    m_inbox.pop_front();
    co_return first;
}

void SimulatedPhone::wake()
{
    if (m_waiter) {
        m_waiter->resolve(1);
        m_waiter.reset();
    }
}

QCoro::Task<> SimulatedPhone::drain(SecureLink *link)
{
    QPointer self(this);
    QPointer<SecureLink> guard(link);
    while (guard) {
        auto event = co_await link->udalosti().next();
        if (!self || !guard || !event)
            co_return;
        if (auto *message = std::get_if<SecureLinkEvent::Zprava>(&event->hodnota)) {
            m_inbox.push_back(Received{std::move(message->payload), std::move(message->requestID)});
            Q_EMIT received();
        } else if (auto *problem = std::get_if<SecureLinkEvent::Chyba>(&event->hodnota)) {
            m_errors.push_back(problem->text);
        } else if (std::holds_alternative<SecureLinkEvent::Pripraveno>(event->hodnota)) {
            Q_EMIT ready();
        }
        wake();
    }
}
