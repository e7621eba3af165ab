#pragma once

#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/protocol/MacAvailability.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelSharedPlatform/link/PeerLink.h"
#include "LintrelSharedPlatform/link/SecureLinkEvent.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <string>

/// The link to the paired phone: creating and stopping it, the listener that
/// reads its events (bounded, one handler at a time) and the recovery when
/// the link reports a state: the phone forgotten when the relay no longer
/// accepts the pairing, the resync when a new session is ready. What the
/// events mean to the rest of the application goes out through the ports.
/// Main thread only.
class LinkSession : public QObject
{
public:
    struct Ports {
        /// Creates the link to the phone; throws when the peer's relay
        /// address is unusable.
        std::function<std::unique_ptr<PeerLink>(const lintrel::DeviceIdentity &, const lintrel::PairedPeer &)>
            createLink;
        /// The state shown for the link and the problem shown to the user.
        std::function<void(lintrel::MacAvailability)> setAvailability;
        std::function<void(QString)> setProblem;
        /// An approval decision from the phone, applied as soon as it is read.
        std::function<void(const lintrel::MacPayload::ApprovalDecision &)> applyDecision;
        /// Refuses the approval on offer: the phone can no longer hear about it.
        std::function<void()> refusePendingApproval;
        /// The relay refused the pairing: forget the stored phone.
        std::function<QCoro::Task<>()> forgetPhone;
        /// A new session is ready: the status, then what the phone has not got.
        std::function<QCoro::Task<>()> resync;
        /// One payload from the phone, in order with the other events.
        std::function<QCoro::Task<>(lintrel::MacPayload, std::string requestID)> handlePayload;
    };

    /// `maxQueuedBytes` bounds the events read ahead of the handler.
    LinkSession(std::size_t maxQueuedBytes, Ports ports);
    ~LinkSession() override;

    /// Replaces the link with a new one to `peer`. A link that cannot be
    /// created is shown as an invalid pairing.
    void pripoj(const lintrel::DeviceIdentity &identity, const lintrel::PairedPeer &peer);
    /// Ends the listener and stops the link in the background; when there
    /// was a link, the approval on offer is refused at once.
    void odpoj();
    /// Whether a listener runs.
    [[nodiscard]] bool isConnected() const { return m_listener != nullptr; }

    /// The current link, if any.
    [[nodiscard]] const std::shared_ptr<PeerLink> &spojeni() const { return m_spojeni; }
    /// Sends one payload on the current link; nothing without a link, and a
    /// failed send is dropped.
    [[nodiscard]] QCoro::Task<> posli(lintrel::MacPayload payload, std::string requestID);

    /// Stops `spojeni`; returns once it is stopped, whatever the outcome.
    [[nodiscard]] static QCoro::Task<> stopLink(std::shared_ptr<PeerLink> spojeni);

private:
    struct Listener;

    [[nodiscard]] QCoro::Task<> listen(std::shared_ptr<Listener> listener);
    [[nodiscard]] QCoro::Task<> handle(std::shared_ptr<Listener> listener);
    [[nodiscard]] QCoro::Task<> zpracujUdalost(SecureLinkEvent udalost);

    const std::size_t m_maxQueuedBytes;
    const Ports m_ports;
    std::shared_ptr<PeerLink> m_spojeni;
    std::shared_ptr<Listener> m_listener;
};
