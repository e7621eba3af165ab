#pragma once

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

/// A loopback TCP proxy in front of another local port that can stop
/// forwarding on command. Qt's WebSocket answers pings by itself, so the only
/// way to test the relay link's pong limit is a path that silently swallows
/// the bytes: after freeze() nothing moves in either direction, but no socket
/// is closed, exactly like a half-dead NAT mapping.
class FreezeProxy : public QObject {
    Q_OBJECT
public:
    explicit FreezeProxy(quint16 targetPort, QObject *parent = nullptr);
    ~FreezeProxy() override;

    /// The port to connect to instead of the target's.
    [[nodiscard]] quint16 port() const;

    /// Stops forwarding on every current and future connection; bytes that
    /// arrive meanwhile are dropped.
    void freeze();
    /// Forwards again (only bytes that arrive from now on).
    void thaw();
    [[nodiscard]] bool isFrozen() const { return m_frozen; }

    /// How many client connections were accepted so far.
    [[nodiscard]] int connectionCount() const { return m_accepted; }

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> upstream;
    };

    void accept();
    void pump(QTcpSocket *from, QTcpSocket *to);

    quint16 m_targetPort = 0;
    QTcpServer m_server;
    std::vector<std::unique_ptr<Pair>> m_pairs;
    bool m_frozen = false;
    int m_accepted = 0;
};
