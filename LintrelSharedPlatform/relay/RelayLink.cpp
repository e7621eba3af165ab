/*
 * Runs one device's relay connection as a detached coroutine loop. spust starts smycka, which for
 * each attempt publishes Pripojuji, sleeps the back-off and hands a fresh RelaySocket to relace.
 * relace opens the socket, signs the relay's challenge, reads the login answer, starts the
 * keep-alive hlidac and then turns each frame into an event. Every way out of relace is an
 * exception, which smycka maps to a reason shown in Odpojeno unless the run was stopped. The
 * coroutines share state with posli and dropConnection through m_socket, with isSignedIn through
 * m_prihlaseno, and with zastav through m_chceBezet and the cancel flag m_zruseni.
 */
#include "LintrelSharedPlatform/relay/RelayLink.h"

#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelSharedPlatform/relay/RelayLog.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "LintrelShared/base/UserFacingError.h"

#include <QTimer>
#include <QUrlQuery>

#include <string_view>

using namespace lintrel;

namespace {

// The run was stopped while the connection waited; ends the connection
// without an event.
struct Stopped {};

// A connection ended by the socket (closed, failed, timed out) or by a
// refusal of ours; the text becomes the `odpojeno` reason.
class ConnectionClosed : public std::exception, public UserFacingError {
public:
    // m_utf8 is built from m_duvod, so m_duvod must stay declared first; keeping the bytes as a
    // member lets what() return a pointer that lives as long as the exception.
    explicit ConnectionClosed(QString duvod) : m_duvod(std::move(duvod)), m_utf8(m_duvod.toUtf8()) {}
    const QString &duvod() const { return m_duvod; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_duvod;
    QByteArray m_utf8;
};

const QString s_zavreno = QStringLiteral("Spojení bylo uzavřeno.");
const QString s_nerozumim = QStringLiteral("Relay poslal zprávu, které nerozumím.");
const QString s_selhalo = QStringLiteral("Spojení s relayem selhalo.");

} // namespace

// The event queue is bounded at 64 MiB, counted by RelayLinkEvent::size: an envelope counts as its
// ciphertext plus 512, and any other event as 128.
RelayLink::RelayLink(QUrl relayURL, lintrel::DeviceIdentity identita, PairID pair,
                     RelayLinkTiming timing, QObject *parent)
    : RelayConnection(parent)
    , m_relayURL(std::move(relayURL))
    , m_identita(std::move(identita))
    , m_pair(std::move(pair))
    , m_timing(timing)
    , m_udalosti(64u * 1024u * 1024u, [](const RelayLinkEvent &u) { return u.size(); })
{
}

RelayLink::~RelayLink()
{
    // Clearing the flag and cancelling lets a loop that is sleeping on the back-off end; after it
    // wakes, the loop's QPointer check also sees that the link is gone.
    m_chceBezet = false;
    m_zruseni.cancel();
    if (m_socket)
        m_socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

QUrl RelayLink::socketAddress(const QUrl &relayURL)
{
    QUrl url = relayURL;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("v1/ws"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("v"), QString::fromStdString(ProtocolVersion::aktualni.description()));
    url.setQuery(query);
    url.setFragment(QString());
    // Letter case must not decide between TLS and clear text.
    url.setScheme(relayURL.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? QStringLiteral("wss")
                                                                                                : QStringLiteral("ws"));
    return url;
}

bool RelayLink::maySign(const Bytes &nonce)
{
    // The nonce bytes are read as text in place, with no copy. Only the two prefixes are refused,
    // so an empty nonce may be signed.
    const std::string_view text(reinterpret_cast<const char *>(nonce.data()), nonce.size());
    return !text.starts_with("qz-") && !text.starts_with("revoke|");
}

QByteArray RelayLink::zakoduj(const RelayMessage &zprava)
{
    return QByteArray::fromStdString(encodeJson(zprava, DateCoding::wire));
}

QString RelayLink::redacted(const RelayMessage &zprava)
{
    // The last branch handles the failure frame and logs only its code, leaving out its detail
    // text.
    return std::visit(
        [](const auto &errorCase) -> QString {
            using T = std::decay_t<decltype(errorCase)>;
            if constexpr (std::is_same_v<T, RelayMessage::Challenge>)
                return QStringLiteral("challenge v%1").arg(QString::fromStdString(errorCase.v.description()));
            else if constexpr (std::is_same_v<T, RelayMessage::Authenticate>)
                return QStringLiteral("authenticate pair=%1 device=%2")
                    .arg(QString::fromStdString(errorCase.pair.rawValue), QString::fromStdString(errorCase.device.rawValue));
            else if constexpr (std::is_same_v<T, RelayMessage::Authenticated>)
                return QStringLiteral("authenticated peerOnline=%1").arg(errorCase.peerOnline);
            else if constexpr (std::is_same_v<T, RelayMessage::PeerOnline>)
                return QStringLiteral("peerOnline %1").arg(errorCase.online);
            else if constexpr (std::is_same_v<T, RelayMessage::Forward>)
                return QStringLiteral("envelope %1 from=%2 to=%3 request=%4 counter=%5 bytes=%6")
                    .arg(QString::fromUtf8(rawText(errorCase.envelope.kind).data(), qsizetype(rawText(errorCase.envelope.kind).size())),
                         QString::fromStdString(errorCase.envelope.from.rawValue),
                         QString::fromStdString(errorCase.envelope.to.rawValue),
                         QString::fromStdString(errorCase.envelope.requestID))
                    .arg(errorCase.envelope.counter)
                    .arg(errorCase.envelope.ciphertext.size());
            else
                return QStringLiteral("failure %1").arg(QString::fromUtf8(rawText(errorCase.code).data(), qsizetype(rawText(errorCase.code).size())));
        },
        zprava.value);
}

RelayMessage RelayLink::decode(const QByteArray &data)
{
    return decodeJson<RelayMessage>(std::string_view(data.constData(), std::size_t(data.size())), DateCoding::wire);
}

void RelayLink::spust()
{
    // A second spust while running does nothing. A restart resets the attempt count and takes a
    // fresh cancel flag, so the flag cancelled by an earlier zastav cannot end the new loop.
    if (m_chceBezet)
        return;
    m_chceBezet = true;
    m_pokus = 0;
    m_zruseni = CancelFlag();
    startDetached(smycka(m_zruseni), "relay link loop");
}

void RelayLink::zastav()
{
    // Cancelling before closing means the receive in prijmi sees the cancellation and throws
    // Stopped, so no Odpojeno is published. Exchanging m_socket to null first makes later posli
    // calls throw macOffline.
    m_chceBezet = false;
    m_zruseni.cancel();
    m_prihlaseno = false;
    if (auto socket = std::exchange(m_socket, nullptr))
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void RelayLink::posli(const Envelope &obalka)
{
    // A socket that exists but is not open yet, as during login, is refused the same way as a
    // missing one.
    if (!m_socket || !m_socket->isOpen())
        throw LintrelError::macOffline();
    // Straight from the encoder's text to the socket, without another copy;
    // the ciphertext goes into the text as base64 straight from its bytes.
    const std::string ramec = encodeJsonWithBase64(RelayMessage{RelayMessage::Forward{obalka}}, DateCoding::wire);
    if (!m_socket->sendText(ramec))
        throw LintrelError::macOffline();
}

void RelayLink::dropConnection(const QString &duvod)
{
    if (m_socket)
        m_socket->prerus(duvod);
}

void RelayLink::zverejni(RelayLinkEvent udalost)
{
    // On overflow the open connection is dropped. The loop then publishes Odpojeno and reconnects
    // after the back-off, like after any failure.
    if (m_udalosti.push(std::move(udalost)) == PushResult::Overflow) {
        // Nobody drains the events fast enough: drop the connection so the
        // relay stops feeding us, rather than growing memory.
        if (m_socket && m_socket->isOpen()) {
            qCWarning(lcRelay) << "relay link events overflow; dropping the connection";
            dropConnection(QStringLiteral("Události spojení se nestíhají zpracovávat."));
        }
    }
}

QCoro::Task<> RelayLink::smycka(CancelFlag zruseni)
{
    QPointer self(this);
    // The QPointer catches a link destroyed during any co_await. No member is touched once it is
    // null.
    while (self && m_chceBezet && !zruseni.isCancelled()) {
        // The wait depends on the attempt number. A login resets m_pokus to 0, so when that
        // connection ends the increment makes it 1: the next attempt waits backoffFor(1) and is
        // announced as attempt 2.
        const auto backoff = m_timing.backoffFor(m_pokus);
        // The back-off in milliseconds is published in seconds, so 2500 ms appears as za = 2.5.
        zverejni({RelayLinkEvent::Pripojuji{m_pokus + 1, double(backoff.count()) / 1000.0}});
        if (backoff.count() > 0) {
            const SleepOutcome end = co_await zruseni.sleep(backoff);
            if (!self || end == SleepOutcome::Cancelled || !m_chceBezet)
                co_return;
        }

        auto socket = std::make_shared<RelaySocket>();
        // m_socket points at the new socket before login, so dropConnection already reaches it.
        // posli still throws until the socket is open.
        m_socket = socket;
        QString duvod;
        bool zastaveno = false;
        try {
            co_await relace(socket, zruseni);
            duvod = s_zavreno;
        } catch (const Stopped &) {
            zastaveno = true;
        } catch (const ConnectionClosed &end) {
            duvod = end.duvod();
        } catch (const LintrelError &chyba) {
            duvod = describeError(chyba);
        } catch (const CodingError &chyba) {
            // The decoder's own text is English and technical: log it, show ours.
            qCInfo(lcRelay) << "relay frame not understood:" << chyba.what();
            duvod = s_nerozumim;
        } catch (const std::exception &chyba) {
            qCInfo(lcRelay) << "relay connection failed:" << chyba.what();
            duvod = s_selhalo;
        }
        // A finished socket is aborted and released, never left half open.
        socket->prerus(duvod.isEmpty() ? s_zavreno : duvod);
        if (!self)
            co_return;
        // zastav may already have exchanged m_socket out. In that case the pointer and the login
        // flag are left alone.
        if (m_socket == socket) {
            m_socket.reset();
            m_prihlaseno = false;
        }
        // A stop publishes nothing and does not grow the attempt count.
        if (zastaveno || zruseni.isCancelled())
            co_return;
        qCInfo(lcRelay) << "relay connection ended:" << duvod;
        zverejni({RelayLinkEvent::Odpojeno{duvod}});
        ++m_pokus;
    }
}

QCoro::Task<RelayMessage> RelayLink::prijmi(std::shared_ptr<RelaySocket> socket, CancelFlag zruseni)
{
    // A stop is checked before the result, so a cancelled receive ends as Stopped even if a frame
    // or a close also arrived.
    auto ramec = co_await socket->prijmi();
    if (zruseni.isCancelled())
        throw Stopped{};
    if (!ramec)
        throw ConnectionClosed(socket->closeReason());
    // Decoding errors propagate as CodingError, which smycka logs while showing s_nerozumim
    // instead.
    co_return decode(ramec->data);
}

QCoro::Task<> RelayLink::relace(std::shared_ptr<RelaySocket> socket, CancelFlag zruseni)
{
    QPointer self(this);
    // One limit covers opening, the challenge and the answer to the login: a
    // relay that accepts the socket and stays silent ends the attempt.
    QTimer limit;
    limit.setSingleShot(true);
    // The socket is the context object, so this callback is disconnected when the socket is
    // destroyed. The timer itself is destroyed when relace exits.
    QObject::connect(&limit, &QTimer::timeout, socket.get(), [s = socket.get()] {
        s->prerus(QStringLiteral("Relay nedokončil přihlášení včas."));
    });
    limit.start(m_timing.signInLimit);

    // The open is also bounded by signInLimit, on top of the shared limit timer.
    const bool otevreno = co_await socket->openUrl(socketAddress(m_relayURL), m_timing.signInLimit);
    if (!self || zruseni.isCancelled())
        throw Stopped{};
    if (!otevreno)
        throw ConnectionClosed(socket->closeReason());

    const RelayMessage vyzva = co_await prijmi(socket, zruseni);
    if (!self)
        throw Stopped{};
    const auto *challenge = std::get_if<RelayMessage::Challenge>(&vyzva.value);
    if (!challenge)
        throw LintrelError::notPaired("Relay neposlal výzvu.");
    // The version is checked before anything is signed, so an incompatible relay never receives a
    // signature.
    if (!challenge->v.jeKompatibilni(ProtocolVersion::aktualni))
        throw LintrelError::protocolMismatch(ProtocolVersion::aktualni.description(), challenge->v.description());
    // The refusal is thrown as ConnectionClosed so that its text becomes the Odpojeno reason as it
    // stands.
    if (!maySign(challenge->nonce))
        throw ConnectionClosed(QStringLiteral("Relay poslal výzvu, kterou nejde podepsat."));

    const auto verejny = m_identita.podpisovyVerejny();
    const auto podpis = m_identita.podepis(challenge->nonce);
    RelayMessage::Authenticate prihlaseni{m_pair, m_identita.deviceID(), SigningPublicKey(verejny),
                                          Bytes(podpis.begin(), podpis.end())};
    if (!socket->sendText(zakoduj(RelayMessage{prihlaseni})))
        throw ConnectionClosed(socket->closeReason());

    const RelayMessage odpoved = co_await prijmi(socket, zruseni);
    if (!self)
        throw Stopped{};
    // The limit stops only after the login answer arrives, so a relay that stays silent after the
    // challenge is also cut off.
    limit.stop();
    if (const auto *selhani = std::get_if<RelayMessage::Failure>(&odpoved.value)) {
        const QString detail = QString::fromStdString(selhani->detail);
        zverejni({RelayLinkEvent::Selhalo{selhani->code, detail}});
        // For these three codes m_chceBezet is cleared. smycka still publishes Odpojeno, but its
        // loop condition then fails, and only a new spust tries again. Any other failure code is
        // retried after the back-off.
        if (selhani->code == RelayFailure::protocolMismatch || selhani->code == RelayFailure::unknownPair
            || selhani->code == RelayFailure::revoked)
            m_chceBezet = false;
        throw LintrelError::notPaired(selhani->detail);
    }
    const auto *prijato = std::get_if<RelayMessage::Authenticated>(&odpoved.value);
    if (!prijato)
        throw LintrelError::notPaired("Nečekaná odpověď na přihlášení.");

    // The attempt count restarts only once a login is accepted, so failed logins keep growing the
    // back-off.
    m_pokus = 0;
    m_prihlaseno = true;
    qCInfo(lcRelay) << "logged in to the relay, peer online:" << prijato->peerOnline;
    zverejni({RelayLinkEvent::Prihlaseno{prijato->peerOnline}});
    // The keep-alive holds its own shared_ptr to the socket and runs detached. It ends on its own
    // when this socket finishes.
    startDetached(hlidac(socket, m_timing), "relay keep-alive");

    // The loop leaves only through an exception from prijmi: a stop, the socket ending, or a frame
    // that does not decode.
    while (true) {
        const RelayMessage zprava = co_await prijmi(socket, zruseni);
        if (!self)
            throw Stopped{};
        qCDebug(lcRelay) << "frame:" << redacted(zprava);
        if (const auto *online = std::get_if<RelayMessage::PeerOnline>(&zprava.value)) {
            zverejni({RelayLinkEvent::Protejsek{online->online}});
        } else if (const auto *obalka = std::get_if<RelayMessage::Forward>(&zprava.value)) {
            zverejni({RelayLinkEvent::Obalka{obalka->envelope}});
        } else if (const auto *selhani = std::get_if<RelayMessage::Failure>(&zprava.value)) {
            zverejni({RelayLinkEvent::Selhalo{selhani->code, QString::fromStdString(selhani->detail)}});
        }
        // challenge, authenticate and authenticated mean nothing here.
    }
}

QCoro::Task<> RelayLink::hlidac(std::shared_ptr<RelaySocket> socket, RelayLinkTiming timing)
{
    // Each round waits up to pingEvery for the socket to finish. If it stays open, it pings and
    // waits up to pongLimit for the answer.
    while (socket->isOpen()) {
        OneShot<bool> end;
        const auto spojeni = QObject::connect(socket.get(), &RelaySocket::finished, socket.get(), [end] { end.resolve(true); });
        const std::optional<bool> finished = co_await end.wait(timing.pingEvery);
        // The connection is removed after every wait, so no stale resolver is left attached for
        // later rounds.
        QObject::disconnect(spojeni);
        if (finished || !socket->isOpen())
            co_return;
        if (!co_await socket->ping(timing.pongLimit)) {
            // 1006 is only reported locally: the connection is dropped, and
            // the receive loop ends with this reason.
            if (socket->isOpen())
                socket->prerus(QStringLiteral("Relay neodpověděl na ping (1006)."));
            co_return;
        }
    }
}
