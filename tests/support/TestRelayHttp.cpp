// The front door of the test relay (one port for HTTP and WebSocket) and its
// pairing calls: create, join and revoke.
#include "TestRelay.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/Signature.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelayParovani.h"

#include <QTcpSocket>

#include <sodium.h>

#include <cmath>

using namespace lintrel;

namespace {

// A connection whose first s_maxHeader + 4 bytes hold no blank line is aborted.
constexpr qsizetype s_maxHeader = 64 * 1024;

struct Header {
    QByteArray method;
    QByteArray path;
    bool upgrade = false;
    qsizetype contentLength = 0;
};

std::optional<Header> read(const QByteArray &head)
{
    // Lines are split on '\n' and trimmed, which also removes the '\r' of each CRLF.
    const QList<QByteArray> lines = head.split('\n');
    if (lines.isEmpty())
        return std::nullopt;
    const QList<QByteArray> request = lines.front().trimmed().split(' ');
    // The request line needs at least a method, a path and a version.
    if (request.size() < 3)
        return std::nullopt;
    Header out{request[0], request[1]};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const auto colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "upgrade" && value.toLower() == "websocket")
            out.upgrade = true;
        else if (name == "content-length")
            out.contentLength = value.toLongLong();
    }
    return out;
}

QByteArray json(const nlohmann::json &body)
{
    return QByteArray::fromStdString(dumpJson(body));
}

QByteArray reason(const std::string &text)
{
    return json(nlohmann::json{{"reason", text}});
}

std::string randomHex(std::size_t bytes)
{
    Bytes random(bytes);
    randombytes_buf(random.data(), random.size());
    // sodium_bin2hex writes two digits per byte plus a terminating zero, so the buffer has one
    // extra byte that pop_back removes; randomHex(4) gives 8 digits.
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    hex.pop_back();
    return hex;
}

nlohmann::json parseBody(const QByteArray &body)
{
    return parseJson(std::string_view(body.constData(), std::size_t(body.size())));
}

} // namespace

void TestRelay::acceptTcp()
{
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        // Frames are small and interactive: no waiting for a full segment.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Routing runs on each readyRead because a head or body may arrive in parts; routeTcp
        // reads nothing until the whole request is buffered.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { routeTcp(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestRelay::routeTcp(QTcpSocket *socket)
{
    // peek leaves the bytes unread, so the WebSocket server can still read the handshake after the
    // hand-over.
    const QByteArray peeked = socket->peek(s_maxHeader + 4);
    const auto end = peeked.indexOf("\r\n\r\n");
    if (end < 0) {
        if (peeked.size() > s_maxHeader)
            socket->abort();
        return; // the head is not complete yet
    }
    const auto head = read(peeked.left(end));
    if (!head) {
        socket->abort();
        return;
    }
    if (head->upgrade) {
        // The WebSocket server reads the handshake itself from the unread bytes.
        socket->disconnect(this);
        m_webSockets.handleConnection(socket);
        // Re-emitted because the handshake bytes are already buffered and no new readyRead would
        // come for them.
        Q_EMIT socket->readyRead();
        return;
    }
    HttpAnswer answer;
    // A negative or too large Content-Length gets 413 without the body being read.
    if (head->contentLength < 0 || head->contentLength > RelayParovani::s_maxResponse) {
        answer = {413, reason("Požadavek je příliš velký.")};
    } else {
        // Example: a head ending at offset 100 with Content-Length 20 waits until 124 bytes are
        // buffered: 100 of head, 4 of the blank line and 20 of body.
        if (socket->bytesAvailable() < end + 4 + head->contentLength)
            return; // the body is still on its way
        socket->read(end + 4);
        const QByteArray body = socket->read(head->contentLength);
        // A scripted answer replaces any request, including a non-POST or an unknown path.
        if (!m_httpAnswers.empty()) {
            answer = {m_httpAnswers.front().first, m_httpAnswers.front().second};
            m_httpAnswers.pop_front();
        } else {
            answer = answerHttp(head->method, head->path, body);
        }
    }
    // Disconnected before writing, so bytes arriving afterwards are not routed again.
    socket->disconnect(this);
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Relay\r\n";
    // A 204 answer carries no body and no Content-Type or Content-Length.
    if (answer.status != 204)
        out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (answer.status != 204)
        out += answer.body;
    socket->write(out);
    socket->disconnectFromHost();
}

TestRelay::HttpAnswer TestRelay::answerHttp(const QByteArray &method, const QByteArray &path, const QByteArray &body)
{
    if (method != "POST")
        return {405, reason("Jen POST.")};
    if (path == "/v1/pair/create")
        return create(body);
    if (path == "/v1/pair/join")
        return join(body);
    if (path == "/v1/device/revoke")
        return revoke(body);
    return {404, reason("Neznámá cesta.")};
}

TestRelay::HttpAnswer TestRelay::create(const QByteArray &request)
{
    try {
        const nlohmann::json body = parseBody(request);
        const JsonReader in(body, DateCoding::wire);
        const auto device = in.field<DeviceID>("deviceID");
        const auto key = in.field<SigningPublicKey>("key");
        const auto role = in.field<DeviceRole>("role");
        if (key.otisk() != device)
            return {400, reason("Id zařízení neodpovídá klíči.")};
        // Pair ids count up from m_nextPair with a random hex suffix; the token has 32 hex digits
        // and expires at Date::now() + 600, and the creator is the only member until a join.
        Pair pair{PairID{"pair-" + std::to_string(m_nextPair++) + "-" + randomHex(4)}, randomHex(16),
                  Date::now() + 600.0, {Member{device, key, role}}, {}};
        const nlohmann::json answer{{"pairID", pair.id.rawValue},
                                    {"pairingToken", pair.token},
                                    {"expiresAt", *pair.tokenExpires.wireText()}};
        m_lastPair = pair.id;
        m_pairs.emplace(pair.id, std::move(pair));
        return {200, json(answer)};
    } catch (const std::exception &) {
        return {400, reason("Požadavku nerozumím.")};
    }
}

TestRelay::HttpAnswer TestRelay::join(const QByteArray &request)
{
    try {
        const nlohmann::json body = parseBody(request);
        const JsonReader in(body, DateCoding::wire);
        const auto token = in.field<std::string>("pairingToken");
        const auto device = in.field<DeviceID>("deviceID");
        const auto key = in.field<SigningPublicKey>("key");
        const auto role = in.field<DeviceRole>("role");
        if (key.otisk() != device)
            return {400, reason("Id zařízení neodpovídá klíči.")};
        for (auto &[id, pair] : m_pairs) {
            // A used token is cleared, and an empty stored token never matches, so each token
            // admits one join.
            if (pair.token.empty() || pair.token != token)
                continue;
            // An expired token answers 410 and stays in the pair.
            if (Date::now() > pair.tokenExpires)
                return {410, reason("Párovací token vypršel.")};
            pair.token.clear(); // one use only
            pair.members.push_back(Member{device, key, role});
            return {200, json(nlohmann::json{{"pairID", id.rawValue}})};
        }
        return {404, reason("Párovací token neplatí.")};
    } catch (const std::exception &) {
        return {400, reason("Požadavku nerozumím.")};
    }
}

TestRelay::HttpAnswer TestRelay::revoke(const QByteArray &request)
{
    try {
        const nlohmann::json body = parseBody(request);
        const JsonReader in(body, DateCoding::wire);
        const auto pairID = in.field<PairID>("pairID");
        const auto target = in.field<DeviceID>("target");
        const auto by = in.field<DeviceID>("by");
        const auto signedAt = in.field<Date>("signedAt");
        const auto signature = in.field<Bytes>("signature");
        Pair *pair = pairOf(pairID);
        if (!pair)
            return {404, reason("Pár neexistuje.")};
        const auto signer = std::find_if(pair->members.begin(), pair->members.end(),
                                         [&](const Member &m) { return m.id == by; });
        const bool targetKnown = std::any_of(pair->members.begin(), pair->members.end(),
                                             [&](const Member &m) { return m.id == target; });
        // by and target must both be members and may be the same device.
        if (signer == pair->members.end() || !targetKnown)
            return {403, reason("Zařízení do páru nepatří.")};
        // signedAt may be up to 300 either side of Date::now().
        if (std::fabs(Date::now() - signedAt) > 300)
            return {403, reason("Odvolání je staré.")};
        // The signature is checked against the signer's key registered in the pair, over the text
        // built from the four request fields.
        const std::string text = RelayParovani::signedText(pairID, target, by, signedAt);
        if (!overPodpis(signature, std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()),
                        signer->key.raw()))
            return {403, reason("Podpis odvolání nesedí.")};
        // The target stays a member; checkLogin refuses its later logins as revoked.
        pair->revoked.insert(target);
        if (auto *session = sessionOf(target)) {
            // A live session of the target gets a revoked failure and is closed.
            session->socket->sendText(RelayLink::zakoduj(
                RelayMessage{RelayMessage::Failure{RelayFailure::revoked, "Zařízení bylo odvoláno."}}));
            session->socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        }
        return {204, {}};
    } catch (const std::exception &) {
        return {400, reason("Požadavku nerozumím.")};
    }
}
