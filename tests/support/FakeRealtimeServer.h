#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketProtocol>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <vector>

class QSslServer;
class QTcpSocket;
class QWebSocketServer;

/// A stand-in for the OpenAI Realtime API on 127.0.0.1 over HTTPS (the test
/// CA's "localhost" certificate), client-secret endpoint and WebSocket on
/// one port, as the real service has them on one host: each TLS connection
/// is looked at before anything is read from it, and an upgrade request goes
/// to the WebSocket side untouched.
///
/// POST "/v1/realtime/client_secrets" is recorded and answered as scripted
/// (by default 200 with a fresh "ek_test_<n>" secret, when the bearer key is
/// the expected one; 401 otherwise). Answers can be held back and released
/// later, or never. The WebSocket "/v1/realtime" is accepted only with the
/// model query "gpt-realtime-2.1" and the bearer of a secret this server
/// issued; anything else is closed with a policy violation. Every text
/// message the client sends is recorded in order; the test sends events,
/// binary messages, an oversized message, or closes the connection.
class FakeRealtimeServer : public QObject
{
public:
    /// The client-secret answers a test can pick.
    enum class SecretAnswer {
        issue,          ///< 200 {"value": "ek_test_<n>", …}
        invalidKey,   ///< 401 with an OpenAI error body
        noCredit,     ///< 429 whose body mentions "insufficient_quota"
        serverError,   ///< 500 with a body well over 400 bytes
        noValue,     ///< 200 {"expires_at": …} without "value"
    };

    struct SecretRequest {
        QString path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
        /// The body parsed; null when it is no JSON.
        nlohmann::json json;
    };

    struct Connection {
        QString path;
        QString model;
        QByteArray authorization;
        bool accepted = false;
    };

    explicit FakeRealtimeServer(QString expectedKey = QStringLiteral("sk-test"));
    ~FakeRealtimeServer() override;

    /// https://localhost:<port>, for the setting "openai.baseURL".
    [[nodiscard]] QUrl address() const { return m_address; }
    /// The CA to trust (the client's `extraCAs`).
    [[nodiscard]] static QList<QSslCertificate> ca();
    /// The body of the `serverError` answer.
    [[nodiscard]] static QByteArray longBody();

    void setSecretAnswer(SecretAnswer response) { m_secret = response; }
    /// While held, client-secret requests are recorded but not answered.
    void setHold(bool hold) { m_hold = hold; }
    /// Answers the held requests with the current answer.
    void release();
    [[nodiscard]] const std::vector<SecretRequest> &requests() const { return m_requests; }
    /// The secrets handed out, oldest first.
    [[nodiscard]] const QStringList &issued() const { return m_issued; }

    /// Every WebSocket attempt, accepted or not.
    [[nodiscard]] const std::vector<Connection> &connections() const { return m_connections; }
    /// An accepted connection is open now.
    [[nodiscard]] bool isConnected() const;
    /// The text messages received on all connections, in order.
    [[nodiscard]] const QStringList &received() const { return m_received; }
    /// The received messages parsed (null for non-JSON ones).
    [[nodiscard]] std::vector<nlohmann::json> receivedJson() const;
    /// The "type" of each received message.
    [[nodiscard]] QStringList receivedTypes() const;
    void clearReceived() { m_received.clear(); }

    /// Sends to the open connection.
    void send(const nlohmann::json &udalost);
    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    /// One text message of `bytes` bytes (a valid event padded to that size).
    void sendLarge(qint64 bytes);
    void close(QWebSocketProtocol::CloseCode kod = QWebSocketProtocol::CloseCodeNormal);
    /// Drops the TCP connection without a closing handshake.
    void drop();

    /// Waits (running the event loop) for an accepted connection.
    bool waitForConnection(std::chrono::milliseconds limit = std::chrono::seconds(5));
    /// Waits until at least `count` messages were received.
    bool waitForMessages(int count, std::chrono::milliseconds limit = std::chrono::seconds(5));

    /// Stops accepting connections; the address then refuses them.
    void stopListening();

private:
    void prijmi(QTcpSocket *socket);
    /// Reads what `socket` sent so far: hands an upgrade to the WebSocket
    /// side, answers a complete HTTP request.
    void zpracuj(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &authorization);
    void prijmiWebSocket();

    QString m_expectedKey;
    std::unique_ptr<QSslServer> m_https;
    std::unique_ptr<QWebSocketServer> m_ws;
    QUrl m_address;
    SecretAnswer m_secret = SecretAnswer::issue;
    bool m_hold = false;
    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray authorization;
    };
    std::vector<Held> m_held;
    std::vector<SecretRequest> m_requests;
    QStringList m_issued;
    std::vector<Connection> m_connections;
    std::unique_ptr<QWebSocket> m_socket;
    QStringList m_received;
};
