// The relay link against the test relay on loopback: login on the wire,
// back-off and its reset, the failures that stop reconnecting, the heartbeat,
// the login limit and the hardened refusals.
#include "LintrelShared/coding/Base64.h"
#include "EventRecorder.h"
#include "FreezeProxy.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/crypto/Signature.h"
#include "RelayFixtures.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"
#include "TestRelay.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace lintrel;
using namespace std::chrono_literals;
using U = RelayLinkEvent;

namespace {

// Returns true when the event's variant `hodnota` holds alternative T. Written as a plain function
// template so `je<U::X>` can be passed straight to `nextMatching` as a predicate.
template<class T>
bool je(const U &u)
{
    return std::holds_alternative<T>(u.hodnota);
}

// Uses `std::get`, which throws `std::bad_variant_access` on the wrong alternative. That is why
// every call follows an assertion with `je` on the same event.
template<class T>
const T &jako(const U &u)
{
    return std::get<T>(u.hodnota);
}

// Before each test the relay listens on loopback and a pair between `mac` and `phone` is created
// on it. Tests then build links for that pair through `link()`.
class RelayLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // `createPair` talks to the relay, so it may only run once listening succeeded; an
        // assertion failure in `SetUp` ends the test before the body runs.
        ASSERT_TRUE(relay.listen());
        pair = RelayFixtures::createPair(relay, mac, phone);
    }

    // An empty `adresa` falls back to the fixture relay. Tests pass a proxy address or a closed
    // port to route the link elsewhere. Every link gets `fastTimings()`, so the waits asserted
    // below are that table's values.
    std::unique_ptr<RelayLink> link(const DeviceIdentity &kdo, QUrl adresa = {})
    {
        return std::make_unique<RelayLink>(adresa.isEmpty() ? relay.address() : adresa, kdo, pair, RelayFixtures::fastTimings());
    }

    TestRelay relay;
    DeviceIdentity mac;
    DeviceIdentity phone;
    PairID pair;
};

TEST(RelayLinkAddress, SocketAddressFollowsTheRelayAddress)
{
    // Each case pairs a relay URL with the socket URL expected from it. `https` in any letter case
    // becomes `wss`, anything else becomes `ws`. The query and fragment are dropped, the base path
    // is kept, and `/v1/ws?v=1.4` is appended.
    struct Case {
        const char *relay;
        const char *socket;
    };
    const Case pripady[] = {
        {"https://relay.example.org:8443/base?x=1#f", "wss://relay.example.org:8443/base/v1/ws?v=1.4"},
        {"HTTPS://relay.example.org/", "wss://relay.example.org/v1/ws?v=1.4"}, // letter case never means clear text
        {"http://127.0.0.1:8787", "ws://127.0.0.1:8787/v1/ws?v=1.4"},
        {"ftp://relay.example.org/x/", "ws://relay.example.org/x/v1/ws?v=1.4"},
    };
    // The relay text is streamed into the failure message so a failing case names itself.
    for (const auto &errorCase : pripady)
        EXPECT_EQ(RelayLink::socketAddress(QUrl(QString::fromUtf8(errorCase.relay))).toString(), QString::fromUtf8(errorCase.socket))
            << errorCase.relay;
}

// `redacted` must keep the device id readable but leave out the signing key, signature, nonce and
// ciphertext. Absence is checked by searching for each value's Base64 form.
TEST(RelayLinkLog, FramesAreLoggedWithoutKeysSignaturesOrBytes)
{
    const DeviceIdentity kdo;
    // A 64-byte run of one value gives a Base64 string that cannot appear in the text by chance.
    const Bytes podpis(64, 0x42);
    const RelayMessage prihlaseni{RelayMessage::Authenticate{PairID{"P1"}, kdo.deviceID(),
                                                             SigningPublicKey(kdo.podpisovyVerejny()), podpis}};
    const QString text = RelayLink::redacted(prihlaseni);
    EXPECT_TRUE(text.contains(QString::fromStdString(kdo.deviceID().rawValue)));
    EXPECT_FALSE(text.contains(QString::fromStdString(Base64::encode(kdo.podpisovyVerejny()))));
    EXPECT_FALSE(text.contains(QString::fromStdString(Base64::encode(podpis))));

    const RelayMessage vyzva{RelayMessage::Challenge{Bytes(32, 0x43), ProtocolVersion::aktualni}};
    EXPECT_FALSE(RelayLink::redacted(vyzva).contains(QString::fromStdString(Base64::encode(Bytes(32, 0x43)))));

    Envelope obalka = Envelope::vymenaKlicu(PairID{"P1"}, kdo.deviceID(), DeviceID{"B"}, "session", Bytes(48, 0x44));
    EXPECT_FALSE(RelayLink::redacted(RelayMessage{RelayMessage::Forward{obalka}})
                     .contains(QString::fromStdString(Base64::encode(obalka.ciphertext))));
}

// The relay is given a fixed nonce, so the test can recompute the expected signature and compare
// the whole first frame as a string.
TEST_F(RelayLinkTest, LogsInWithTheExactAuthenticateFrame)
{
    const Bytes nonce(32, 0x5a);
    relay.setChallengeNonce(nonce);
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();

    // The first attempt is numbered 1 and starts with no wait.
    auto first = udalosti.next();
    ASSERT_TRUE(first && je<U::Pripojuji>(*first));
    EXPECT_EQ(jako<U::Pripojuji>(*first).pokus, 1);
    EXPECT_EQ(jako<U::Pripojuji>(*first).za, 0.0);
    auto prihlaseni = udalosti.next();
    ASSERT_TRUE(prihlaseni && je<U::Prihlaseno>(*prihlaseni));
    // The phone never connects in this test, so the login reports the counterpart as offline.
    EXPECT_FALSE(jako<U::Prihlaseno>(*prihlaseni).protejsekOnline);

    // The frame on the wire, byte for byte: keys sorted, the nonce signed as
    // received, the id being the key's fingerprint.
    const auto podpis = mac.podepis(nonce);
    const std::string ocekavany = R"({"authenticate":{"device":")" + mac.deviceID().rawValue + R"(","key":")"
        + Base64::encode(mac.podpisovyVerejny()) + R"(","pair":")" + pair.rawValue + R"(","signature":")"
        + Base64::encode(podpis) + R"("}})";
    const auto ramce = relay.framesFrom(mac.deviceID());
    ASSERT_FALSE(ramce.empty());
    // A whole-string comparison, so any extra field, different order or added whitespace fails.
    EXPECT_EQ(ramce.front().toStdString(), ocekavany);
    EXPECT_TRUE(overPodpis(podpis, nonce, mac.podpisovyVerejny()));
    EXPECT_TRUE(spojeni->isSignedIn());
}

TEST_F(RelayLinkTest, BacksOffByTheTableAndResetsAfterAnAcceptedLogin)
{
    // The relay refuses the next four logins as rate-limited with this detail, so the fifth
    // attempt is the first to succeed.
    relay.failLogins(RelayFailure::rateLimited, "Pomaleji.", 4);
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();

    // Seconds waited before attempts 1 to 5. The first attempt waits nothing; each refused login
    // moves one step down the table.
    const double cekani[] = {0, 0.01, 0.02, 0.05, 0.1};
    for (int pokus = 1; pokus <= 5; ++pokus) {
        auto pripojuji = udalosti.nextMatching(je<U::Pripojuji>);
        ASSERT_TRUE(pripojuji);
        EXPECT_EQ(jako<U::Pripojuji>(*pripojuji).pokus, pokus);
        EXPECT_DOUBLE_EQ(jako<U::Pripojuji>(*pripojuji).za, cekani[pokus - 1]);
        // Only attempts 1–4 are refused. Each refusal yields a `Selhalo` with the relay's code and
        // detail, then one more event, before the next `Pripojuji`.
        if (pokus < 5) {
            auto selhalo = udalosti.next();
            ASSERT_TRUE(selhalo && je<U::Selhalo>(*selhalo));
            EXPECT_EQ(jako<U::Selhalo>(*selhalo).kod, RelayFailure::rateLimited);
            EXPECT_EQ(jako<U::Selhalo>(*selhalo).detail, QStringLiteral("Pomaleji."));
            ASSERT_TRUE(udalosti.next().has_value()); // odpojeno
        }
    }
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));

    // The relay drops the logged-in connection: the counter was reset by the
    // login, so the next attempt is the second with a one-step wait.
    relay.drop(mac.deviceID());
    auto odpojeno = udalosti.next();
    ASSERT_TRUE(odpojeno && je<U::Odpojeno>(*odpojeno));
    auto znovu = udalosti.next();
    ASSERT_TRUE(znovu && je<U::Pripojuji>(*znovu));
    EXPECT_EQ(jako<U::Pripojuji>(*znovu).pokus, 2);
    EXPECT_DOUBLE_EQ(jako<U::Pripojuji>(*znovu).za, 0.01);
    EXPECT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
    // One login came after the back-off and one after the drop.
    EXPECT_EQ(relay.acceptedLogins(mac.deviceID()), 2);
}

TEST_F(RelayLinkTest, RefusalsAtLoginStopReconnectingButMidSessionOnlyReport)
{
    // All three codes are refusals at login. Each must surface as the same `notPaired` reason
    // carrying the relay's detail.
    for (const RelayFailure kod : {RelayFailure::revoked, RelayFailure::unknownPair, RelayFailure::protocolMismatch}) {
        relay.failLogins(kod, "Konec.");
        auto spojeni = link(mac);
        EventRecorder<U> udalosti(spojeni->udalosti());
        spojeni->spust();
        ASSERT_TRUE(udalosti.nextMatching(je<U::Selhalo>));
        auto odpojeno = udalosti.next();
        ASSERT_TRUE(odpojeno && je<U::Odpojeno>(*odpojeno));
        EXPECT_EQ(jako<U::Odpojeno>(*odpojeno).duvod,
                  QString::fromStdString(LintrelError::notPaired("Konec.").errorDescription()));
        // With no further `Pripojuji` within 150 ms and `chceBezet` false, the link has given up
        // rather than backing off.
        EXPECT_TRUE(udalosti.drainFor(150ms).empty()) << "no further attempt";
        EXPECT_FALSE(spojeni->chceBezet());
    }

    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
    // The same code sent after login only produces a `Selhalo`; the link stays signed in and still
    // wants to run.
    relay.sendFailure(mac.deviceID(), RelayFailure::revoked, "Odvoláno.");
    auto selhalo = udalosti.next();
    ASSERT_TRUE(selhalo && je<U::Selhalo>(*selhalo));
    EXPECT_TRUE(udalosti.drainFor(100ms).empty());
    EXPECT_TRUE(spojeni->isSignedIn());
    EXPECT_TRUE(spojeni->chceBezet());
}

TEST_F(RelayLinkTest, UnansweredPingDropsTheConnectionAndReconnects)
{
    // The link connects through the proxy. `freeze` stops it passing traffic, so the link's pings
    // go unanswered while the TCP connection stays open.
    FreezeProxy proxy(relay.port());
    auto spojeni = link(mac, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(proxy.port())));
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));

    proxy.freeze();
    // A longer wait than the default, leaving room for the unanswered heartbeat to time out.
    auto odpojeno = udalosti.nextMatching(je<U::Odpojeno>, 2000ms);
    ASSERT_TRUE(odpojeno);
    EXPECT_TRUE(jako<U::Odpojeno>(*odpojeno).duvod.contains(QStringLiteral("1006")));
    proxy.thaw();
    auto znovu = udalosti.nextMatching(je<U::Pripojuji>);
    ASSERT_TRUE(znovu);
    // Attempt 2, not a higher one: the earlier accepted login reset the counter.
    EXPECT_EQ(jako<U::Pripojuji>(*znovu).pokus, 2);
    EXPECT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>, 3000ms));
}

TEST_F(RelayLinkTest, SilentRelayIsLeftAfterTheLoginLimit)
{
    // While the relay stays silent no login can complete, so only the link's own login limit can
    // end the attempt within the 3 s wait.
    relay.setSilent(true);
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    auto odpojeno = udalosti.nextMatching(je<U::Odpojeno>, 3000ms);
    ASSERT_TRUE(odpojeno);
    relay.setSilent(false);
    EXPECT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>, 3000ms));
}

TEST_F(RelayLinkTest, RefusesToSignNoncesShapedLikeOurOwnSignedTexts)
{
    // Both prefixes begin texts this code base signs with the same key elsewhere (`revoke|` is the
    // revoke text in the pairing tests). A relay must not be able to obtain such a signature as a
    // login.
    for (const std::string zacatek : {"qz-session-hello|", "revoke|"}) {
        const std::string text = zacatek + "P|A|B";
        // The nonce bytes are the ASCII text itself.
        relay.setChallengeNonce(Bytes(text.begin(), text.end()));
        auto spojeni = link(mac);
        EventRecorder<U> udalosti(spojeni->udalosti());
        spojeni->spust();
        ASSERT_TRUE(udalosti.nextMatching(je<U::Odpojeno>));
        // No authenticate frame was sent, so nothing was signed.
        EXPECT_TRUE(relay.framesFrom(mac.deviceID()).empty()) << "nothing was signed for " << zacatek;
        auto znovu = udalosti.next();
        ASSERT_TRUE(znovu && je<U::Pripojuji>(*znovu)); // reconnects after the back-off
        // Attempt 2 shows a refused nonce is treated like a failed attempt, not like a refusal
        // that stops reconnecting.
        EXPECT_EQ(jako<U::Pripojuji>(*znovu).pokus, 2);
        // The link is stopped before the next iteration builds another link for the same device.
        spojeni->zastav();
    }
}

TEST_F(RelayLinkTest, ChallengeVersionMustShareTheMajor)
{
    // Major 2 against the link's 1.4 is refused with a `protocolMismatch` reason. Unlike a relay
    // refusal at login, the link keeps retrying, and the next attempt after switching to `1.9`
    // (same major) logs in.
    relay.setChallengeVersion("2.0");
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    auto odpojeno = udalosti.nextMatching(je<U::Odpojeno>);
    ASSERT_TRUE(odpojeno);
    EXPECT_EQ(jako<U::Odpojeno>(*odpojeno).duvod,
              QString::fromStdString(LintrelError::protocolMismatch("1.4", "2.0").errorDescription()));
    relay.setChallengeVersion("1.9");
    EXPECT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
}

TEST_F(RelayLinkTest, FramesFromTheRelayBecomeEventsAndGarbageEndsTheConnection)
{
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));

    // A binary frame with a valid frame is read like a text frame.
    relay.sendRaw(mac.deviceID(), R"({"peerOnline":{"_0":true}})", true);
    auto online = udalosti.next();
    ASSERT_TRUE(online && je<U::Protejsek>(*online));
    EXPECT_TRUE(jako<U::Protejsek>(*online).online);

    // Text that does not parse as a frame ends the connection with a fixed reason; the link then
    // reconnects and logs in again.
    relay.sendRaw(mac.deviceID(), "this is no frame");
    auto odpojeno = udalosti.nextMatching(je<U::Odpojeno>);
    ASSERT_TRUE(odpojeno);
    EXPECT_EQ(jako<U::Odpojeno>(*odpojeno).duvod, QStringLiteral("Relay poslal zprávu, které nerozumím."));
    EXPECT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
}

// Regression: the reason shown to the user was Qt's English error string
// ("Connection refused").
TEST_F(RelayLinkTest, ReasonsForALostConnectionAreOurOwnTexts)
{
    // Listening and then closing yields a local port with nothing behind it, so the connect is
    // refused.
    QTcpServer zavreny;
    ASSERT_TRUE(zavreny.listen(QHostAddress::LocalHost));
    const quint16 port = zavreny.serverPort();
    zavreny.close();
    auto spojeni = link(mac, QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    auto odpojeno = udalosti.nextMatching(je<U::Odpojeno>, 3000ms);
    ASSERT_TRUE(odpojeno);
    EXPECT_EQ(jako<U::Odpojeno>(*odpojeno).duvod, QStringLiteral("Relay odmítl spojení."));

    // Each socket error maps to a fixed user text, independent of Qt's own error string.
    const struct {
        QAbstractSocket::SocketError chyba;
        const char *text;
    } pripady[] = {
        {QAbstractSocket::ConnectionRefusedError, "Relay odmítl spojení."},
        {QAbstractSocket::RemoteHostClosedError, "Relay ukončil spojení."},
        {QAbstractSocket::HostNotFoundError, "Adresu relaye se nepodařilo najít."},
        {QAbstractSocket::SocketTimeoutError, "Relay neodpověděl včas."},
        {QAbstractSocket::NetworkError, "Síť není dostupná."},
        {QAbstractSocket::SslHandshakeFailedError, "Zabezpečené spojení s relayem se nepodařilo navázat."},
        {QAbstractSocket::ProxyConnectionRefusedError, "Spojení přes proxy selhalo."},
        {QAbstractSocket::UnknownSocketError, "Spojení s relayem selhalo."},
    };
    for (const auto &errorCase : pripady)
        EXPECT_EQ(RelaySocket::describeError(errorCase.chyba), QString::fromUtf8(errorCase.text)) << errorCase.text;
}

TEST_F(RelayLinkTest, OversizedMessageDropsTheConnection)
{
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    spojeni->spust();
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
    // One byte over `RelaySocket::s_maxZprava` must end the connection.
    relay.sendRaw(mac.deviceID(), QByteArray(RelaySocket::s_maxZprava + 1, 'x'));
    ASSERT_TRUE(udalosti.nextMatching(je<U::Odpojeno>, 5000ms));
}

TEST_F(RelayLinkTest, SendingNeedsASocketAndStopEndsTheLink)
{
    auto spojeni = link(mac);
    EventRecorder<U> udalosti(spojeni->udalosti());
    const Envelope obalka = Envelope::vymenaKlicu(pair, mac.deviceID(), phone.deviceID(), "session", Bytes{1, 2});
    // With no socket yet, sending throws `macOffline` instead of queuing the envelope.
    try {
        spojeni->posli(obalka);
        FAIL() << "sent without a socket";
    } catch (const LintrelError &chyba) {
        EXPECT_EQ(chyba, LintrelError::macOffline());
    }
    spojeni->spust();
    ASSERT_TRUE(udalosti.nextMatching(je<U::Prihlaseno>));
    spojeni->zastav();
    // `zastav` closes the socket, so the relay sees the device go offline.
    EXPECT_TRUE(waitUntil([&] { return !relay.isOnline(mac.deviceID()); }, 2000ms));
    // Any events still arriving after stop may be reports of the close, but none may be a new
    // attempt.
    for (const auto &u : udalosti.drainFor(100ms))
        EXPECT_FALSE(je<U::Pripojuji>(u)) << "no attempt after stop";
}

} // namespace
