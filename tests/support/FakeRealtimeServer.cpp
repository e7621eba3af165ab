/*
 * Fakes the OpenAI Realtime endpoints behind one TLS listener on localhost. zpracuj parses each
 * accepted socket: it hands a WebSocket upgrade to m_ws, and reads anything else as one HTTP
 * request, records it, and answers it as m_secret says or holds it until release(). A secret
 * issued by respond is remembered in m_issued. Only a WebSocket opened with one of those secrets,
 * on the right path and model, becomes m_socket; its text messages collect in m_received, and the
 * send methods write to it.
 */
#include "FakeRealtimeServer.h"

#include "Wait.h"
#include "TestCertificates.h"

#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebSocketServer>

using nlohmann::json;

namespace {

const QString s_secretPath = QStringLiteral("/v1/realtime/client_secrets");
const QString s_connectionPath = QStringLiteral("/v1/realtime");

// Any status not listed gets the 500 phrase; 403, for example.
QByteArray statusText(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 429:
        return "Too Many Requests";
    default:
        return "Internal Server Error";
    }
}

// The header asks the client to close, but the socket is not closed here; it is freed once the
// client disconnects.
void writeResponse(QTcpSocket *socket, int status, const QByteArray &telo)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + statusText(status) + "\r\n";
    response += "Content-Type: application/json\r\n";
    response += "Content-Length: " + QByteArray::number(telo.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += telo;
    socket->write(response);
}

} // namespace

// The WebSocket server runs without TLS because QSslServer has already decrypted the stream. The
// listener takes a system-chosen port, and the address names localhost to match the test
// certificate.
FakeRealtimeServer::FakeRealtimeServer(QString expectedKey)
    : m_expectedKey(std::move(expectedKey))
    , m_https(std::make_unique<QSslServer>())
    , m_ws(std::make_unique<QWebSocketServer>(QStringLiteral("fake-openai"), QWebSocketServer::NonSecureMode))
{
    m_https->setSslConfiguration(TestCertificates::instance().localhost.serverConfiguration());
    connect(m_https.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_https->nextPendingConnection())
            prijmi(socket);
    });
    // The TLS is already up when a connection reaches the WebSocket side.
    connect(m_ws.get(), &QWebSocketServer::newConnection, this, [this] { prijmiWebSocket(); });
    m_https->listen(QHostAddress::LocalHost);
    m_address.setScheme(QStringLiteral("https"));
    m_address.setHost(QStringLiteral("localhost"));
    m_address.setPort(m_https->serverPort());
}

// Signals from m_socket are cut before aborting, so the abort reaches no lambda on an object being
// destroyed.
FakeRealtimeServer::~FakeRealtimeServer()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// The test CA, for clients that must trust the listener's certificate.
QList<QSslCertificate> FakeRealtimeServer::ca()
{
    return QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
}

// The 21-byte opening plus 36-byte sentences grows to 1029 bytes, the first length past 1000, and
// the closing brings it to 1032.
QByteArray FakeRealtimeServer::longBody()
{
    QByteArray telo = R"({"error":{"message":")";
    while (telo.size() < 1000)
        telo += "Server overloaded, try again later. ";
    telo += R"("}})";
    return telo;
}

// Only the listener closes; sockets already accepted keep working.
void FakeRealtimeServer::stopListening()
{
    m_https->close();
}

// Owned by this until it disconnects and deletes itself; handled at once in case bytes are already
// buffered.
void FakeRealtimeServer::prijmi(QTcpSocket *socket)
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { zpracuj(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    zpracuj(socket);
}

// Runs on every readyRead until the whole request is present; an early return leaves the bytes for
// the next call.
void FakeRealtimeServer::zpracuj(QTcpSocket *socket)
{
    // Peeked, not read: an upgrade must reach the WebSocket side whole.
    const QByteArray received = socket->peek(socket->bytesAvailable());
    const qsizetype headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // Row 0 is the request line; trimming removes the carriage returns left by splitting on
    // newline.
    const QList<QByteArray> rows = received.left(headerEnd).split('\n');
    QList<std::pair<QByteArray, QByteArray>> headers;
    qsizetype length = 0;
    bool upgrade = false;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const qsizetype colon = rows[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray nazev = rows[i].left(colon).trimmed();
        const QByteArray hodnota = rows[i].mid(colon + 1).trimmed();
        headers.push_back({nazev, hodnota});
        if (nazev.compare("content-length", Qt::CaseInsensitive) == 0)
            length = hodnota.toLongLong();
        if (nazev.compare("upgrade", Qt::CaseInsensitive) == 0 && hodnota.compare("websocket", Qt::CaseInsensitive) == 0)
            upgrade = true;
    }
    // The socket's connections to this are cut so zpracuj no longer sees it. readyRead is emitted
    // again because the upgrade bytes have already arrived and would raise no new signal.
    if (upgrade) {
        socket->disconnect(this);
        m_ws->handleConnection(socket);
        Q_EMIT socket->readyRead();
        return;
    }
    // Example: a header ending at offset 100 with Content-Length 20 needs 124 bytes; with fewer,
    // it waits for more.
    if (received.size() < headerEnd + 4 + length)
        return;
    // Consumes exactly this request from the socket.
    socket->read(headerEnd + 4 + length);

    SecretRequest record;
    const QList<QByteArray> first = rows.front().trimmed().split(' ');
    const QByteArray method = first.value(0);
    record.path = QUrl(QString::fromUtf8(first.value(1))).path();
    for (const auto &[nazev, hodnota] : headers) {
        if (nazev.compare("Authorization", Qt::CaseInsensitive) == 0)
            record.authorization = hodnota;
        else if (nazev.compare("Content-Type", Qt::CaseInsensitive) == 0)
            record.contentType = hodnota;
    }
    record.body = received.mid(headerEnd + 4, length);
    // Parsed without exceptions; a body that is not JSON is stored as null.
    record.json = json::parse(record.body.constData(), record.body.constData() + record.body.size(), nullptr, false);
    if (record.json.is_discarded())
        record.json = nullptr;
    const QByteArray authorization = record.authorization;
    const bool rightPath = method == "POST" && record.path == s_secretPath;
    m_requests.push_back(std::move(record));

    // Every request is recorded first, and a wrong method or path gets 404. With m_hold set, the
    // socket is kept through a QPointer, so one that has gone away is skipped at release.
    if (!rightPath)
        writeResponse(socket, 404, R"({"error":{"message":"Not found"}})");
    else if (m_hold)
        m_held.push_back({QPointer<QTcpSocket>(socket), authorization});
    else
        respond(socket, authorization);
}

// Swaps the list out, so each held request is answered once.
void FakeRealtimeServer::release()
{
    std::vector<Held> held;
    held.swap(m_held);
    for (const Held &z : held) {
        if (z.socket)
            respond(z.socket, z.authorization);
    }
}

// The key is checked before m_secret, so a wrong key gets 401 in every mode.
void FakeRealtimeServer::respond(QTcpSocket *socket, const QByteArray &authorization)
{
    if (authorization != "Bearer " + m_expectedKey.toUtf8()) {
        writeResponse(socket, 401, R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})");
        return;
    }
    switch (m_secret) {
    case SecretAnswer::issue: {
        // Secrets are numbered by count: ek_test_1, then ek_test_2.
        const QString secret = QStringLiteral("ek_test_%1").arg(m_issued.size() + 1);
        m_issued.append(secret);
        const json telo = {{"value", secret.toStdString()}, {"expires_at", 1893456000}, {"session", json::object()}};
        writeResponse(socket, 200, QByteArray::fromStdString(telo.dump()));
        return;
    }
    case SecretAnswer::invalidKey:
        writeResponse(socket, 401, R"({"error":{"message":"Incorrect API key provided.","code":"invalid_api_key"}})");
        return;
    case SecretAnswer::noCredit:
        writeResponse(socket, 429,
                     R"({"error":{"message":"You exceeded your current quota.","code":"insufficient_quota"}})");
        return;
    case SecretAnswer::serverError:
        writeResponse(socket, 500, longBody());
        return;
    case SecretAnswer::noValue:
        writeResponse(socket, 200, R"({"expires_at":1893456000})");
        return;
    }
}

// Every attempt is appended to m_connections with accepted set. The bearer token, after the
// 7-character prefix, must be a secret already issued.
void FakeRealtimeServer::prijmiWebSocket()
{
    while (m_ws->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_ws->nextPendingConnection());
        Connection record;
        const QUrl url = socket->requestUrl();
        record.path = url.path();
        record.model = QUrlQuery(url).queryItemValue(QStringLiteral("model"));
        record.authorization = socket->request().rawHeader(QByteArrayLiteral("Authorization"));
        const bool knownKey = record.authorization.startsWith("Bearer ")
                               && m_issued.contains(QString::fromUtf8(record.authorization.mid(7)));
        record.accepted = record.path == s_connectionPath && record.model == QLatin1String("gpt-realtime-2.1") && knownKey;
        m_connections.push_back(record);
        // A refused socket is closed with a policy-violation code and deleted later; m_socket
        // stays as it was.
        if (!record.accepted) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("refused"));
            socket.release()->deleteLater();
            continue;
        }
        // A newly accepted connection replaces the old one, which is closed.
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->close();
            m_socket.release()->deleteLater();
        }
        m_socket = std::move(socket);
        connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
                [this](const QString &zprava) { m_received.append(zprava); });
    }
}

bool FakeRealtimeServer::isConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// A message that is not JSON becomes null, so the indexes match m_received.
std::vector<json> FakeRealtimeServer::receivedJson() const
{
    std::vector<json> vysledek;
    for (const QString &zprava : m_received) {
        const std::string text = zprava.toStdString();
        json hodnota = json::parse(text, nullptr, false);
        vysledek.push_back(hodnota.is_discarded() ? json() : std::move(hodnota));
    }
    return vysledek;
}

// An entry without a string type gives an empty string, keeping one entry per message.
QStringList FakeRealtimeServer::receivedTypes() const
{
    QStringList types;
    for (const json &zprava : receivedJson()) {
        const bool hasType = zprava.is_object() && zprava.contains("type") && zprava["type"].is_string();
        types.append(hasType ? QString::fromStdString(zprava["type"].get<std::string>()) : QString());
    }
    return types;
}

void FakeRealtimeServer::send(const json &udalost)
{
    sendText(QString::fromStdString(udalost.dump()));
}

// Without a connection, the send methods do nothing.
void FakeRealtimeServer::sendText(const QString &text)
{
    if (m_socket)
        m_socket->sendTextMessage(text);
}

void FakeRealtimeServer::sendBinary(const QByteArray &data)
{
    if (m_socket)
        m_socket->sendBinaryMessage(data);
}

// The 38-character opening and 2-character closing count toward bytes. For example, 1000 gives 960
// padding characters and a 1000-character message; anything under 40 sends the frame with no
// padding.
void FakeRealtimeServer::sendLarge(qint64 bytes)
{
    QString text = QStringLiteral(R"({"type":"response.created","padding":")");
    text += QString(qsizetype(std::max<qint64>(0, bytes - text.size() - 2)), QLatin1Char('x'));
    text += QStringLiteral(R"("})");
    sendText(text);
}

// Sends a close frame with the given code; drop() below aborts without one.
void FakeRealtimeServer::close(QWebSocketProtocol::CloseCode kod)
{
    if (m_socket)
        m_socket->close(kod);
}

void FakeRealtimeServer::drop()
{
    if (m_socket)
        m_socket->abort();
}

bool FakeRealtimeServer::waitForConnection(std::chrono::milliseconds limit)
{
    return waitUntil([this] { return isConnected(); }, limit);
}

// The condition holds once m_received has at least count messages, counting every message received
// so far.
bool FakeRealtimeServer::waitForMessages(int count, std::chrono::milliseconds limit)
{
    return waitUntil([this, count] { return m_received.size() >= count; }, limit);
}
