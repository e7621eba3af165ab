/*
 * Runs the WebSocket side of the test relay. acceptSockets wraps each pending connection in a
 * RelaySocket and starts serve as a detached coroutine. serve either echoes on /echo, or checks
 * the protocol version, sends a challenge, checks the login and then routes envelope frames to the
 * pair's other member. State is shared through the relay object: m_sessions holds one Session per
 * logged-in device, m_pairs the pairs made by the HTTP calls, and m_frames a bounded record of
 * what each device sent. Script fields set by tests are read when a connection reaches that step,
 * and each coroutine holds a QPointer so it can stop once the relay is gone after an await.
 */
#include "TestRelay.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/Signature.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>
#include <QUrlQuery>
#include <QWebSocket>

#include <sodium.h>

using namespace lintrel;

// m_challengeVersion starts as the current version's description, so serve names the current
// version until setChallengeVersion changes it.
TestRelay::TestRelay(QObject *parent)
    : QObject(parent)
    , m_webSockets(QStringLiteral("mivora-test-relay"), QWebSocketServer::NonSecureMode)
    , m_challengeVersion(ProtocolVersion::aktualni.description())
{
    // Lets up to a thousand handed-over connections wait for nextPendingConnection, so many
    // sockets opened together can queue while acceptSockets drains them.
    m_webSockets.setMaxPendingConnections(1000);
    // Every connection arrives on the TCP server first; acceptTcp and routeTcp pass upgrades to
    // m_webSockets, whose newConnection then feeds acceptSockets.
    connect(&m_tcp, &QTcpServer::newConnection, this, &TestRelay::acceptTcp);
    connect(&m_webSockets, &QWebSocketServer::newConnection, this, &TestRelay::acceptSockets);
}

TestRelay::~TestRelay()
{
    // Each live session's socket is ended with prerus; a serve coroutine resuming afterwards finds
    // its QPointer null and returns without touching the destroyed maps.
    for (auto &[device, session] : m_sessions)
        session->socket->prerus(QStringLiteral("Relay končí."));
}

bool TestRelay::listen(quint16 port)
{
    // Binds only the loopback address; with port 0 the system picks a port, and m_port keeps the
    // one actually bound for port() and address().
    if (!m_tcp.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_tcp.serverPort();
    return true;
}

QUrl TestRelay::address() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void TestRelay::failLogins(RelayFailure code, std::string detail, int count)
{
    // The failure is encoded once and queued count times; a count of zero or less queues nothing.
    const QByteArray frame = RelayLink::zakoduj(RelayMessage{RelayMessage::Failure{code, std::move(detail)}});
    for (int i = 0; i < count; ++i)
        m_loginAnswers.push_back(frame);
}

void TestRelay::answerLoginsWith(QByteArray frame, int count)
{
    // Shares m_loginAnswers with failLogins, so scripted answers of both kinds are used in the
    // order they were queued, one per login.
    for (int i = 0; i < count; ++i)
        m_loginAnswers.push_back(frame);
}

void TestRelay::sendFailure(const DeviceID &device, RelayFailure code, std::string detail)
{
    send(device, RelayLink::zakoduj(RelayMessage{RelayMessage::Failure{code, std::move(detail)}}));
}

void TestRelay::sendRaw(const DeviceID &device, const QByteArray &frame, bool binary)
{
    // Like send, does nothing when the device has no live session.
    if (auto *session = sessionOf(device)) {
        if (binary)
            session->socket->sendBinary(frame);
        else
            session->socket->sendText(frame);
    }
}

void TestRelay::deliver(const DeviceID &device, const QByteArray &frame)
{
    send(device, frame);
}

void TestRelay::drop(const DeviceID &device)
{
    // The session is not removed here; serve removes it when its read loop ends.
    if (auto *session = sessionOf(device))
        session->socket->prerus(QStringLiteral("Relay spojení zahodil."));
}

void TestRelay::failNextHttp(int status, QByteArray body)
{
    // routeTcp uses queued answers in order, one per non-upgrade request, before looking at the
    // method or path.
    m_httpAnswers.emplace_back(status, std::move(body));
}

bool TestRelay::isOnline(const DeviceID &device) const
{
    return sessionOf(device) != nullptr;
}

int TestRelay::acceptedLogins(const DeviceID &device) const
{
    // Counts only logins that passed checkLogin; scripted answers and refusals are not counted,
    // and an unknown device gives 0.
    const auto found = m_logins.find(device);
    return found == m_logins.end() ? 0 : found->second;
}

std::vector<QByteArray> TestRelay::framesFrom(const DeviceID &device) const
{
    const auto found = m_frames.find(device);
    return found == m_frames.end() ? std::vector<QByteArray>{}
                                   : std::vector<QByteArray>(found->second.begin(), found->second.end());
}

std::optional<PairID> TestRelay::lastPair() const
{
    return m_lastPair;
}

bool TestRelay::isRevoked(const PairID &pair, const DeviceID &device) const
{
    const Pair *found = pairOf(pair);
    return found && found->revoked.contains(device);
}

TestRelay::Session *TestRelay::sessionOf(const DeviceID &device)
{
    const auto found = m_sessions.find(device);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

const TestRelay::Session *TestRelay::sessionOf(const DeviceID &device) const
{
    const auto found = m_sessions.find(device);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

TestRelay::Pair *TestRelay::pairOf(const PairID &pair)
{
    const auto found = m_pairs.find(pair);
    return found == m_pairs.end() ? nullptr : &found->second;
}

const TestRelay::Pair *TestRelay::pairOf(const PairID &pair) const
{
    const auto found = m_pairs.find(pair);
    return found == m_pairs.end() ? nullptr : &found->second;
}

std::optional<DeviceID> TestRelay::otherMember(const PairID &pair, const DeviceID &device) const
{
    // Returns the first member whose id differs from device; an unknown pair, or a pair with one
    // member before join, has none.
    if (const Pair *found = pairOf(pair))
        for (const Member &member : found->members)
            if (member.id != device)
                return member.id;
    return std::nullopt;
}

void TestRelay::record(const DeviceID &device, const QByteArray &frame)
{
    // The newest frames only, so a relay left running does not grow without
    // end: a thousand large results would otherwise keep gigabytes, and a
    // benchmark would measure the heap growing instead of the road.
    auto &frames = m_frames[device];
    // m_frameBytes holds the total size of m_frames[device], kept in step on each push and pop so
    // the cap is checked without summing.
    qsizetype &bytes = m_frameBytes[device];
    frames.push_back(frame);
    bytes += frame.size();
    // Example: with 15 MiB kept, a 20 MiB frame pushes bytes past s_keptBytes, so older frames are
    // popped until only it remains; the size() > 1 guard keeps the newest frame even when it alone
    // exceeds the cap.
    while (frames.size() > 1 && (frames.size() > s_keptFrames || bytes > s_keptBytes)) {
        bytes -= frames.front().size();
        frames.pop_front();
    }
}

void TestRelay::send(const DeviceID &device, const QByteArray &frame)
{
    // Always a text frame; a device without a session gets nothing.
    if (auto *session = sessionOf(device))
        session->socket->sendText(frame);
}

void TestRelay::acceptSockets()
{
    while (QWebSocket *ws = m_webSockets.nextPendingConnection()) {
        ++m_socketCount;
        // Every accepted socket counts in m_socketCount, including echo and refused ones; the
        // shared_ptr keeps the RelaySocket alive for the coroutine and for a Session that copies
        // it.
        startDetached(serve(std::make_shared<RelaySocket>(ws)), "test relay connection");
    }
}

std::optional<RelayFailure> TestRelay::checkLogin(const RelayMessage::Authenticate &login, const Bytes &nonce) const
{
    // The checks run in order: unknown pair, device not a member (also unknownPair), revoked, then
    // signature.
    const Pair *pair = pairOf(login.pair);
    if (!pair)
        return RelayFailure::unknownPair;
    const auto member = std::find_if(pair->members.begin(), pair->members.end(),
                                     [&](const Member &m) { return m.id == login.device; });
    if (member == pair->members.end())
        return RelayFailure::unknownPair;
    if (pair->revoked.contains(login.device))
        return RelayFailure::revoked;
    // The key's otisk must equal the device id, the key must equal the one registered at create or
    // join, and overPodpis must accept the signature over this connection's nonce.
    if (login.key.otisk() != login.device || !(login.key == member->key)
        || !overPodpis(login.signature, nonce, login.key.raw()))
        return RelayFailure::badSignature;
    return std::nullopt;
}

QCoro::Task<> TestRelay::echo(std::shared_ptr<RelaySocket> socket)
{
    QPointer self(this);
    // Each frame is sent back with the kind it arrived as; the loop ends when prijmi yields
    // nothing.
    while (auto frame = co_await socket->prijmi()) {
        if (!self)
            co_return;
        if (frame->binary)
            socket->sendBinary(frame->data);
        else
            socket->sendText(frame->data);
    }
}

QCoro::Task<> TestRelay::serve(std::shared_ptr<RelaySocket> socket)
{
    QPointer self(this);
    const QUrl url = socket->requestUrl();
    if (url.path() == QLatin1String("/echo")) {
        co_await echo(socket);
        co_return;
    }
    // Sends the failure as text, then closes with a policy-violation code.
    auto refuse = [&socket](RelayFailure code, std::string detail) {
        socket->sendText(RelayLink::zakoduj(RelayMessage{RelayMessage::Failure{code, std::move(detail)}}));
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    };
    // Paths other than /echo and /v1/ws are closed without a failure frame.
    if (url.path() != QLatin1String("/v1/ws")) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        co_return;
    }
    const std::string version = QUrlQuery(url).queryItemValue(QStringLiteral("v")).toStdString();
    try {
        // The v parameter is wrapped as a JSON string and decoded as a ProtocolVersion; a decoding
        // exception is answered as malformed, an incompatible version as protocolMismatch.
        const auto theirs = decodeJson<ProtocolVersion>(nlohmann::json(version).dump(), DateCoding::wire);
        if (!theirs.jeKompatibilni(ProtocolVersion::aktualni)) {
            refuse(RelayFailure::protocolMismatch, "Nepodporovaná verze protokolu.");
            co_return;
        }
    } catch (const std::exception &) {
        refuse(RelayFailure::malformed, "Chybí verze protokolu.");
        co_return;
    }
    if (m_silent) {
        // Frames are read and dropped until the socket ends, so the client waits for a challenge
        // that never comes.
        while (co_await socket->prijmi()) {
        }
        co_return;
    }

    Bytes nonce(32);
    randombytes_buf(nonce.data(), nonce.size());
    // A fixed nonce from setChallengeNonce replaces the random one for every later connection;
    // checkLogin verifies against whichever nonce was sent.
    if (m_challengeNonce)
        nonce = *m_challengeNonce;
    // Decoded for each connection, so setChallengeVersion applies from the next connection on.
    const auto challengeVersion = decodeJson<ProtocolVersion>(nlohmann::json(m_challengeVersion).dump(), DateCoding::wire);
    socket->sendText(RelayLink::zakoduj(RelayMessage{RelayMessage::Challenge{nonce, challengeVersion}}));

    // Only the first frame after the challenge is taken as the login.
    const auto answer = co_await socket->prijmi();
    if (!self || !answer)
        co_return;
    std::optional<RelayMessage::Authenticate> login;
    try {
        const RelayMessage message = RelayLink::decode(answer->data);
        if (const auto *authenticate = std::get_if<RelayMessage::Authenticate>(&message.value))
            login = *authenticate;
    } catch (const std::exception &) {
    }
    // A frame that fails to decode, or decodes to another message, leaves login empty.
    if (!login) {
        refuse(RelayFailure::notAuthenticated, "Nejdřív se přihlas.");
        co_return;
    }
    // Recorded before scripted answers and checks, so framesFrom also shows logins that were
    // refused.
    record(login->device, answer->data);
    if (!m_loginAnswers.empty()) {
        socket->sendText(m_loginAnswers.front());
        m_loginAnswers.pop_front();
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        co_return;
    }
    if (const auto failure = checkLogin(*login, nonce)) {
        refuse(*failure, "Přihlášení odmítnuto.");
        co_return;
    }

    // A newer connection of a device replaces the older one; the peer is not
    // told that the device went away.
    if (auto *old = sessionOf(login->device)) {
        // replaced stops the old serve from announcing PeerOnline false when its loop ends, and
        // its cleanup then finds the newer session in the map and leaves it.
        old->replaced = true;
        old->socket->prerus(QStringLiteral("Nahrazeno novějším spojením."));
    }
    auto session = std::make_shared<Session>(Session{socket, login->pair, login->device, false});
    m_sessions[login->device] = session;
    ++m_logins[login->device];
    // other is fixed here; a member that joins the pair after this login is not told when this
    // device leaves.
    const auto other = otherMember(login->pair, login->device);
    const bool otherOnline = other && sessionOf(*other);
    // In one step, before the newcomer's next frame is read: its answer first,
    // then the other device learns of it, so an introduction never overtakes
    // either announcement.
    socket->sendText(RelayLink::zakoduj(RelayMessage{RelayMessage::Authenticated{otherOnline}}));
    if (otherOnline)
        send(*other, RelayLink::zakoduj(RelayMessage{RelayMessage::PeerOnline{true}}));
    Q_EMIT loggedIn(QString::fromStdString(login->device.rawValue));

    while (true) {
        const auto frame = co_await socket->prijmi();
        if (!self)
            co_return;
        if (!frame)
            break;
        record(session->device, frame->data);
        Q_EMIT frameReceived(QString::fromStdString(session->device.rawValue));
        try {
            // Like a real relay, route an envelope by its pair and sender and
            // leave the rest to the receiving device; a hook that rewrites
            // envelopes, and any other frame, get the whole frame decoded.
            auto route = m_envelopeHook ? std::nullopt : routeOf(frame->data);
            std::optional<Envelope> envelope;
            // The full decode runs when a hook is set or routeOf found no envelope; only a Forward
            // message yields an envelope and a route, and other messages get no answer.
            if (!route) {
                const RelayMessage message = RelayLink::decode(frame->data);
                if (const auto *forwarded = std::get_if<RelayMessage::Forward>(&message.value)) {
                    envelope = forwarded->envelope;
                    route = std::pair(envelope->pair.rawValue, envelope->from.rawValue);
                }
            }
            if (route) {
                // A device may only send envelopes of its own pair and device id; a mismatch is
                // answered as malformed and the connection stays open.
                if (route->first != session->pair.rawValue || route->second != session->device.rawValue)
                    socket->sendText(RelayLink::zakoduj(
                        RelayMessage{RelayMessage::Failure{RelayFailure::malformed, "Obálka nepatří tomuto spojení."}}));
                else
                    forward(*session, frame->data, envelope);
            }
        } catch (const std::exception &) {
            // routeOf's CodingError and decode failures land here; the connection stays open.
            socket->sendText(
                RelayLink::zakoduj(RelayMessage{RelayMessage::Failure{RelayFailure::malformed, "Rámci nerozumím."}}));
        }
    }
    const auto current = m_sessions.find(session->device);
    // Only the session still registered for this device is removed, so a replaced connection
    // ending late never takes its successor offline.
    if (current != m_sessions.end() && current->second == session) {
        m_sessions.erase(current);
        if (other && !session->replaced)
            send(*other, RelayLink::zakoduj(RelayMessage{RelayMessage::PeerOnline{false}}));
    }
}

std::optional<std::pair<std::string, std::string>> TestRelay::routeOf(const QByteArray &frame)
{
    // Example: {"envelope":{"_0":{"pair":"p","from":"d"}}} yields ("p","d"), {"other":{}} yields
    // nothing, and {"envelope":5} throws.
    const nlohmann::json json = parseJson(std::string_view(frame.constData(), std::size_t(frame.size())));
    if (!json.is_object() || json.size() != 1 || !json.contains("envelope"))
        return std::nullopt;
    const auto &envelope = json["envelope"];
    if (!envelope.is_object() || envelope.size() != 1 || !envelope.contains("_0") || !envelope["_0"].is_object())
        throw CodingError(CodingError::Case::dataCorrupted, {}, "Not an envelope.");
    const auto &fields = envelope["_0"];
    const auto pair = fields.find("pair");
    const auto from = fields.find("from");
    if (pair == fields.end() || from == fields.end() || !pair->is_string() || !from->is_string())
        throw CodingError(CodingError::Case::dataCorrupted, {}, "An envelope without its route.");
    return std::pair(pair->get<std::string>(), from->get<std::string>());
}

void TestRelay::forward(const Session &from, const QByteArray &frame, const std::optional<Envelope> &envelope)
{
    const auto other = otherMember(from.pair, from.device);
    // An absent or offline peer is answered to the sender as peerOffline; the frame is not kept
    // for later.
    if (!other || !sessionOf(*other)) {
        from.socket->sendText(RelayLink::zakoduj(
            RelayMessage{RelayMessage::Failure{RelayFailure::peerOffline, "Protějšek není připojen."}}));
        return;
    }
    // The hook sees only envelopes from the full decode, which serve always does when a hook is
    // set; an empty result drops the frame.
    const std::vector<QByteArray> frames =
        m_envelopeHook && envelope ? m_envelopeHook(*envelope, frame) : std::vector<QByteArray>{frame};
    for (const QByteArray &out : frames)
        send(*other, out);
}
