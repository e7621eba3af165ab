#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelSharedPlatform/async/EventQueue.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelSharedPlatform/link/SecureLinkEvent.h"
#endif

#include <QObject>

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include <string>

/// The encrypted session with the paired peer as the application sees it:
/// events (link states, decrypted payloads, problem texts, readiness),
/// start and stop, and sending payloads. SecureLink is the real one over the
/// relay; the application and its tests only know this.
class PeerLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PeerLink() override = default;

    /// The link's events; one reader, which takes it before calling spust().
    virtual EventQueue<SecureLinkEvent> &udalosti() = 0;

    /// Starts the relay link and the handling of its events; a second call does nothing.
    virtual void spust() = 0;
    /// Stops handling events, forgets the channel and the ephemeral key, and
    /// stops the relay link.
    [[nodiscard]] virtual QCoro::Task<> zastav() = 0;

    /// Whether a payload sent now would be sealed.
    [[nodiscard]] virtual bool jeZabezpeceno() const = 0;

    /// Seals the payload and hands it to the relay socket. All of it happens
    /// inside the call, before the returned task first suspends, so payloads
    /// reach the wire in the order of the calls and of their counters.
    /// Throws LintrelError (macOffline) without a channel or socket, or the
    /// encoder's or channel's error.
    [[nodiscard]] virtual QCoro::Task<> posli(lintrel::MacPayload payload, std::string requestID) = 0;

    /// Sends a toolResult payload carrying `result` as its JSON text, like
    /// posli. A link may write the result straight into the sealed payload
    /// instead of through a text of its own.
    [[nodiscard]] virtual QCoro::Task<> sendToolResult(bool ok, nlohmann::json result, std::string requestID)
    {
        return posli(lintrel::MacPayload{lintrel::MacPayload::ToolResult{ok, lintrel::dumpJson(result)}},
                     std::move(requestID));
    }
};
