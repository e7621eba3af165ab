#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/link/SecureLink.h"
#endif

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The phone's side of pairing and of the session, for tests and for trying
/// the app without a phone. It uses the shared protocol code (the relay
/// pairing calls, the pairing records, and a SecureLink with the role phone),
/// so it speaks exactly what a phone speaks.
class SimulatedPhone : public QObject {
    Q_OBJECT
public:
    struct Received {
        lintrel::MacPayload payload;
        std::string requestID;
    };

    explicit SimulatedPhone(SecureLinkSettings settings = {}, QObject *parent = nullptr);
    ~SimulatedPhone() override;

    [[nodiscard]] const lintrel::DeviceIdentity &identity() const { return m_identity; }
    [[nodiscard]] const lintrel::DeviceID &deviceID() const { return m_identity.deviceID(); }

    /// Pairs from the Mac's QR text: joins the pair at the relay, logs in to
    /// it and sends the signed "parovani" introduction to the Mac. Returns
    /// the six-digit comparison code; the Mac is remembered as mac(). Throws
    /// on any failure (relay refusal, no login within `limit`).
    [[nodiscard]] QCoro::Task<std::string> pair(std::string qrText, std::chrono::milliseconds limit);

    [[nodiscard]] const std::optional<lintrel::PairedPeer> &mac() const { return m_mac; }
    void setMac(lintrel::PairedPeer mac) { m_mac = std::move(mac); }

    /// Opens the session with the remembered Mac (a new secure link).
    void connectSession();
    /// Closes the session.
    [[nodiscard]] QCoro::Task<> disconnectSession();

    [[nodiscard]] bool isReady() const;
    /// Waits until the channel is up; false after `limit`.
    [[nodiscard]] QCoro::Task<bool> waitReady(std::chrono::milliseconds limit);

    /// Sends a payload through the session; throws without a channel.
    [[nodiscard]] QCoro::Task<> send(lintrel::MacPayload payload, std::string requestID);
    /// Sends a tool call under a new request id, which it returns.
    std::string sendToolCall(const std::string &name, const std::string &argumentsJSON);

    /// The next payload from the Mac, or nothing after `limit`.
    [[nodiscard]] QCoro::Task<std::optional<Received>> next(std::chrono::milliseconds limit);

    /// Problem texts the phone's link reported, in order.
    [[nodiscard]] const std::vector<QString> &errors() const { return m_errors; }
    [[nodiscard]] SecureLink *link() const { return m_link.get(); }

Q_SIGNALS:
    void ready();
    void received();

private:
    [[nodiscard]] QCoro::Task<> drain(SecureLink *link);
    void wake();

    lintrel::DeviceIdentity m_identity;
    SecureLinkSettings m_settings;
    std::optional<lintrel::PairedPeer> m_mac;
    std::unique_ptr<SecureLink> m_link;
    std::unique_ptr<RelayLink> m_pairingLink;
    std::deque<Received> m_inbox;
    std::vector<QString> m_errors;
    std::optional<OneShot<int>> m_waiter;
    int m_requests = 0;
};
