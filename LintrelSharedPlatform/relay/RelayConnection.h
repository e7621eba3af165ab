#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelShared/channel/Envelope.h"
#include "LintrelSharedPlatform/async/EventQueue.h"
#include "LintrelSharedPlatform/relay/RelayLinkEvent.h"
#endif

#include <QObject>
#include <QString>

/// A device's connection to the relay as its owners see it: a stream of
/// events, start and stop, and sending envelopes. RelayLink is the real one
/// over a WebSocket; the secure link and the pairing flow only know this.
class RelayConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RelayConnection() override = default;

    /// The link's events; one reader, which takes it before calling spust().
    virtual EventQueue<RelayLinkEvent> &udalosti() = 0;

    /// Starts connecting (and reconnecting after failures); a second call
    /// while running does nothing.
    virtual void spust() = 0;
    /// Stops: no new attempt begins and the socket is closed with 1001.
    virtual void zastav() = 0;

    /// Hands the envelope to the current socket at once, before returning.
    /// Throws LintrelError (macOffline) when there is no socket.
    virtual void posli(const lintrel::Envelope &obalka) = 0;

    /// Drops the current connection (it ends with `duvod`); the link
    /// reconnects after the back-off like after any failure.
    virtual void dropConnection(const QString &duvod) = 0;

    /// Whether the current connection's login was accepted.
    [[nodiscard]] virtual bool isSignedIn() const = 0;
};
