#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelSharedPlatform/async/EventQueue.h"
#endif

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebSocketProtocol>

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include <chrono>
#include <cstddef>
#include <optional>

class QWebSocket;

/// One WebSocket to or from the relay, with the limits every relay socket
/// shares: incoming messages are capped at 8 MiB (the largest legitimate
/// frame, a 256 KiB file result escaped twice over and base64-coded, is about
/// 2.4 MB), unread frames are bounded by bytes, and a socket that is closed or
/// replaced is aborted and released, never just forgotten.
///
/// Received frames wait in order in a queue with one reader; `prijmi()` yields
/// std::nullopt once the socket has ended and the queue is drained. The socket
/// is meant to be held by std::shared_ptr in the coroutine that runs its
/// connection, so a suspended reader never outlives it.
class RelaySocket : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 s_maxZprava = 8 * 1024 * 1024;
    static constexpr std::size_t s_maxUnread = 32 * 1024 * 1024;

    /// One received frame: its bytes and whether it came as a binary frame.
    struct Frame {
        QByteArray data;
        bool binary = false;
    };

    /// A client socket, not yet open.
    RelaySocket();
    /// Takes over a socket a server accepted (already open).
    explicit RelaySocket(QWebSocket *accepted);
    ~RelaySocket() override;

    RelaySocket(const RelaySocket &) = delete;
    RelaySocket &operator=(const RelaySocket &) = delete;

    /// Opens the socket to `adresa` without extra headers; false when it did
    /// not open within `limit` (the socket is then aborted).
    [[nodiscard]] QCoro::Task<bool> openUrl(QUrl adresa, std::chrono::milliseconds limit);

    /// The next frame, or std::nullopt once the socket ended.
    auto prijmi() { return m_prijate.next(); }

    /// Queues one text frame (UTF-8 bytes). False when the socket is not open.
    bool sendText(QByteArrayView utf8);
    /// Queues one binary frame. False when the socket is not open.
    bool sendBinary(const QByteArray &data);

    /// Pings and waits for the pong; false when none came within `limit` or
    /// the socket ended meanwhile.
    [[nodiscard]] QCoro::Task<bool> ping(std::chrono::milliseconds limit);

    /// Sends a close frame with `code`, then aborts and releases the
    /// connection without waiting for the peer's answer.
    void close(QWebSocketProtocol::CloseCode code);
    /// Drops the connection at once. 1006 (abnormal closure) is only ever
    /// reported locally; no close frame carries it.
    void prerus(const QString &duvod);

    [[nodiscard]] bool isOpen() const;
    /// Why the socket ended, in a fixed Czech sentence of ours (a text key of
    /// the app's lookup); Qt's English error strings and the peer's close
    /// reason go to the log only.
    [[nodiscard]] QString closeReason() const { return m_duvod; }
    /// Our sentence for a transport error.
    [[nodiscard]] static QString describeError(QAbstractSocket::SocketError chyba);
    /// For a socket a server accepted: the address the client asked for.
    [[nodiscard]] QUrl requestUrl() const;

Q_SIGNALS:
    /// The socket ended; emitted once.
    void finished();

private:
    void connectToRelay();
    void bezZdrzeni();
    void prijmiRamec(QByteArray data, bool binary);
    void skonci(const QString &duvod);

    QPointer<QWebSocket> m_ws;
    EventQueue<Frame> m_prijate;
    QString m_duvod;
    bool m_finished = false;
};
