#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/relay/RelayFailure.h"
#include "LintrelShared/relay/RelayMessage.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"
#include "LintrelShared/crypto/SigningPublicKey.h"
#endif

#include <QObject>
#include <QTcpServer>
#include <QWebSocketServer>
#include <QUrl>

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QTcpSocket;

/// A relay server on 127.0.0.1 for tests and for trying the app without a
/// phone. One port serves the pairing calls (POST v1/pair/create, v1/pair/join,
/// v1/device/revoke) and the WebSocket v1/ws?v=1.4: it mints pairs and tokens,
/// checks every login and revoke signature, forwards envelopes between the two
/// devices of a pair in order and announces presence. Script hooks let a test
/// make it misbehave (silence, garbage, failure codes, dropped, duplicated,
/// delayed, reordered or tampered envelopes). "/echo" echoes every message,
/// as the raw baseline of the round-trip benchmark.
class TestRelay : public QObject {
    Q_OBJECT
public:
    /// What the relay does with one envelope frame on its way: the frames to
    /// deliver instead (none drops it, two duplicates it, a changed one
    /// tampers with it). A test that delays or reorders keeps the frame and
    /// hands it to deliver() later.
    using EnvelopeHook = std::function<std::vector<QByteArray>(const lintrel::Envelope &, const QByteArray &frame)>;

    static constexpr std::size_t s_keptFrames = 1000;
    static constexpr qsizetype s_keptBytes = 16 * 1024 * 1024;

    explicit TestRelay(QObject *parent = nullptr);
    ~TestRelay() override;

    /// Listens on 127.0.0.1 (0 picks a free port).
    bool listen(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    /// The relay's base address, http://127.0.0.1:<port>.
    [[nodiscard]] QUrl address() const;

    // Script hooks.
    /// Accepts sockets but never sends the challenge.
    void setSilent(bool silent) { m_silent = silent; }
    /// The version the challenge names (default the current one).
    void setChallengeVersion(std::string version) { m_challengeVersion = std::move(version); }
    /// The bytes of the next challenge nonces (default random).
    void setChallengeNonce(std::optional<lintrel::Bytes> nonce) { m_challengeNonce = std::move(nonce); }
    /// Answers the next `count` logins with this failure instead of checking them.
    void failLogins(lintrel::RelayFailure code, std::string detail, int count = 1);
    /// Answers the next `count` logins with this raw frame.
    void answerLoginsWith(QByteArray frame, int count = 1);
    /// Sends a failure frame to a logged-in device.
    void sendFailure(const lintrel::DeviceID &device, lintrel::RelayFailure code, std::string detail);
    /// Sends raw bytes as a text (or binary) frame to a logged-in device.
    void sendRaw(const lintrel::DeviceID &device, const QByteArray &frame, bool binary = false);
    /// Delivers a frame to a logged-in device as if forwarded.
    void deliver(const lintrel::DeviceID &device, const QByteArray &frame);
    /// Aborts the device's connection.
    void drop(const lintrel::DeviceID &device);
    void setEnvelopeHook(EnvelopeHook hook) { m_envelopeHook = std::move(hook); }
    /// Answers the next HTTP call with this status and body.
    void failNextHttp(int status, QByteArray body);

    // What happened.
    [[nodiscard]] bool isOnline(const lintrel::DeviceID &device) const;
    [[nodiscard]] int acceptedLogins(const lintrel::DeviceID &device) const;
    [[nodiscard]] int socketCount() const { return m_socketCount; }
    /// The text frames a device sent, raw, in order: the newest s_keptFrames,
    /// and fewer when they hold more than s_keptBytes (the newest one always).
    [[nodiscard]] std::vector<QByteArray> framesFrom(const lintrel::DeviceID &device) const;
    [[nodiscard]] std::optional<lintrel::PairID> lastPair() const;
    [[nodiscard]] bool isRevoked(const lintrel::PairID &pair, const lintrel::DeviceID &device) const;

Q_SIGNALS:
    void loggedIn(QString device);
    void frameReceived(QString device);

private:
    struct Member {
        lintrel::DeviceID id;
        lintrel::SigningPublicKey key;
        lintrel::DeviceRole role;
    };
    struct Pair {
        lintrel::PairID id;
        std::string token;
        lintrel::Date tokenExpires;
        std::vector<Member> members;
        std::set<lintrel::DeviceID> revoked;
    };
    struct Session {
        std::shared_ptr<RelaySocket> socket;
        lintrel::PairID pair;
        lintrel::DeviceID device;
        bool replaced = false;
    };

    struct HttpAnswer {
        int status = 200;
        QByteArray body;
    };

    // One port for both: a connection is read up to the end of its request
    // head, then handed to the WebSocket server (an upgrade) or answered as
    // one small HTTP request (TestRelayHttp.cpp).
    void acceptTcp();
    void routeTcp(QTcpSocket *socket);
    HttpAnswer answerHttp(const QByteArray &method, const QByteArray &path, const QByteArray &body);
    HttpAnswer create(const QByteArray &body);
    HttpAnswer join(const QByteArray &body);
    HttpAnswer revoke(const QByteArray &body);

    // WebSocket.
    void acceptSockets();
    [[nodiscard]] QCoro::Task<> serve(std::shared_ptr<RelaySocket> socket);
    [[nodiscard]] QCoro::Task<> echo(std::shared_ptr<RelaySocket> socket);
    std::optional<lintrel::RelayFailure> checkLogin(const lintrel::RelayMessage::Authenticate &login,
                                                    const lintrel::Bytes &nonce) const;
    // The pair and sender of an envelope frame, read without decoding the
    // rest; nothing for other frames; throws for a broken envelope frame.
    static std::optional<std::pair<std::string, std::string>> routeOf(const QByteArray &frame);
    void forward(const Session &from, const QByteArray &frame, const std::optional<lintrel::Envelope> &envelope);
    void send(const lintrel::DeviceID &device, const QByteArray &frame);
    void record(const lintrel::DeviceID &device, const QByteArray &frame);
    Session *sessionOf(const lintrel::DeviceID &device);
    const Session *sessionOf(const lintrel::DeviceID &device) const;
    std::optional<lintrel::DeviceID> otherMember(const lintrel::PairID &pair, const lintrel::DeviceID &device) const;
    Pair *pairOf(const lintrel::PairID &pair);
    const Pair *pairOf(const lintrel::PairID &pair) const;

    QTcpServer m_tcp;
    QWebSocketServer m_webSockets;
    quint16 m_port = 0;
    std::map<lintrel::PairID, Pair> m_pairs;
    std::optional<lintrel::PairID> m_lastPair;
    std::map<lintrel::DeviceID, std::shared_ptr<Session>> m_sessions;
    std::map<lintrel::DeviceID, int> m_logins;
    std::map<lintrel::DeviceID, std::deque<QByteArray>> m_frames;
    std::map<lintrel::DeviceID, qsizetype> m_frameBytes;
    int m_socketCount = 0;
    int m_nextPair = 1;

    bool m_silent = false;
    std::string m_challengeVersion;
    std::optional<lintrel::Bytes> m_challengeNonce;
    std::deque<QByteArray> m_loginAnswers;
    std::deque<std::pair<int, QByteArray>> m_httpAnswers;
    EnvelopeHook m_envelopeHook;
};
