// The relay pairing calls against the test relay, and a whole pairing:
// both sides derive the same records and the same six-digit code.
#include "LintrelShared/coding/CodingError.h"
#include "EventRecorder.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/pairing/PairingBundle.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelShared/pairing/Parovani.h"
#include "RelayFixtures.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelayParovani.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"

#include <gtest/gtest.h>

using namespace lintrel;
using namespace std::chrono_literals;
using RelayParovani::RelayChyba;

namespace {

// Runs a call to its end and hands back what it threw (waitFor must not see a throw).
template<class Calls>
std::exception_ptr chybaZ(Calls calls)
{
    std::exception_ptr chyba;
    // The coroutine takes pointers instead of captures. `waitFor` blocks until it finishes, so the
    // locals it writes to outlive it. A null result means the call completed without throwing.
    QCoro::waitFor([](Calls *calls, std::exception_ptr *chyba) -> QCoro::Task<> {
        try {
            co_await (*calls)();
        } catch (...) {
            *chyba = std::current_exception();
        }
    }(&calls, &chyba));
    return chyba;
}

// Only the relay and the Mac identity are shared; each test creates its own pair or phone as
// needed.
class RelayParovaniTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(relay.listen()); }

    TestRelay relay;
    DeviceIdentity mac;
};

TEST_F(RelayParovaniTest, PairingGivesBothSidesTheSameRecordsAndCode)
{
    // `zaloz` creates the pair on the relay; the result's pair id is the one the relay recorded
    // and expires in the future.
    const auto zalozeni = QCoro::waitFor(RelayParovani::zaloz(relay.address(), mac.podpisovy(), DeviceRole::mac));
    EXPECT_EQ(relay.lastPair(), zalozeni.pairID);
    EXPECT_GT(zalozeni.platiDo, Date::now());
    // The bundle the Mac would show as a QR code. The phone pairs from its `qrText()`.
    const PairingBundle bundle{ProtocolVersion::aktualni,
                               relay.address().toString().toStdString(),
                               zalozeni.pairID,
                               zalozeni.pairingToken,
                               SigningPublicKey(mac.podpisovyVerejny()),
                               AgreementPublicKey(mac.dohodovyVerejny())};

    // The Mac listens on a relay link of its own for the new pair; the
    // creator may log in before the phone has joined.
    RelayLink parovaci(relay.address(), mac, zalozeni.pairID, RelayFixtures::fastTimings());
    EventRecorder<RelayLinkEvent> udalosti(parovaci.udalosti());
    // The link must already be logged in before the phone pairs, so the phone's introduction has
    // somewhere to arrive.
    parovaci.spust();
    ASSERT_TRUE(udalosti.nextMatching(
        [](const RelayLinkEvent &u) { return std::holds_alternative<RelayLinkEvent::Prihlaseno>(u.hodnota); }));

    SecureLinkSettings nastaveni;
    nastaveni.timing = RelayFixtures::fastTimings();
    SimulatedPhone phone(nastaveni);
    // The phone pairs from the QR text and returns the verification code it shows.
    const std::string kodTelefonu = QCoro::waitFor(phone.pair(bundle.qrText(), 5000ms));

    auto obalka = udalosti.nextMatching(
        [](const RelayLinkEvent &u) { return std::holds_alternative<RelayLinkEvent::Obalka>(u.hodnota); });
    ASSERT_TRUE(obalka);
    // The phone's introduction arrives as a key-exchange envelope with request id `parovani`,
    // addressed to the Mac for the new pair.
    const Envelope &predstaveni = std::get<RelayLinkEvent::Obalka>(obalka->hodnota).obalka;
    EXPECT_EQ(predstaveni.kind, EnvelopeKind::keyExchange);
    EXPECT_EQ(predstaveni.requestID, "parovani");
    EXPECT_EQ(predstaveni.pair, zalozeni.pairID);
    EXPECT_EQ(predstaveni.to, mac.deviceID());
    // During pairing the envelope's ciphertext field carries the plain JSON of a `PairingHello`,
    // decoded here with wire dates.
    const auto hello = decodeJson<PairingHello>(
        std::string_view(reinterpret_cast<const char *>(predstaveni.ciphertext.data()), predstaveni.ciphertext.size()),
        DateCoding::wire);
    ASSERT_TRUE(hello.jePlatne(zalozeni.pairID));
    EXPECT_EQ(hello.device, phone.deviceID());

    // The Mac derives the pair key from its own agreement key, the hello's agreement key and both
    // device ids. The code shown by the Mac must equal the phone's.
    const auto klic = Parovani::klicPary(mac.dohodovy(), hello.agreementKey, mac.deviceID(), hello.device);
    EXPECT_EQ(Parovani::overovaciKod(klic), kodTelefonu);
    // The phone stored the Mac as its peer, with the new pair id, the Mac's id and the Mac role.
    ASSERT_TRUE(phone.mac());
    EXPECT_EQ(phone.mac()->pairID, zalozeni.pairID);
    EXPECT_EQ(phone.mac()->deviceID, mac.deviceID());
    EXPECT_EQ(phone.mac()->role, DeviceRole::mac);
}

TEST_F(RelayParovaniTest, RefusalsCarryTheRelaysReasonOrTheStatus)
{
    struct Case {
        int status;
        QByteArray telo;
        int kod;
        QString zprava;
    };
    // A JSON `reason` becomes the message when present. Without one, the message names the status.
    // A 2 MiB body is refused as too large even with status 200.
    const Case pripady[] = {
        {409, R"({"other":1,"reason":"Pár už existuje."})", 409, QStringLiteral("Pár už existuje.")},
        {500, "", 500, QStringLiteral("Relay odmítl požadavek (500).")},
        {404, R"({"other":1})", 404, QStringLiteral("Relay odmítl požadavek (404).")},
        {200, QByteArray(2 * 1024 * 1024, ' '), 200, QStringLiteral("Odpověď relaye je příliš velká.")},
    };
    for (const auto &errorCase : pripady) {
        // Only the next HTTP request gets this answer, so each case sets it again.
        relay.failNextHttp(errorCase.status, errorCase.telo);
        const auto chyba = chybaZ([&] { return RelayParovani::zaloz(relay.address(), mac.podpisovy(), DeviceRole::mac); });
        try {
            std::rethrow_exception(chyba);
        } catch (const RelayChyba &e) {
            EXPECT_EQ(e.kod(), errorCase.kod);
            EXPECT_EQ(e.zprava(), errorCase.zprava);
        } catch (...) {
            ADD_FAILURE() << "not a RelayChyba for status " << errorCase.status;
        }
    }

    // A successful status whose body lacks what the result needs raises a `CodingError`, not a
    // `RelayChyba`.
    relay.failNextHttp(200, R"({"pairID":"p","expiresAt":"2030-01-01T00:00:00Z"})");
    EXPECT_THROW(std::rethrow_exception(chybaZ([&] {
                     return RelayParovani::zaloz(relay.address(), mac.podpisovy(), DeviceRole::mac);
                 })),
                 CodingError);

    auto zavreny = std::make_unique<TestRelay>();
    ASSERT_TRUE(zavreny->listen());
    const QUrl mrtva = zavreny->address();
    // Destroying the relay frees its port, so the request finds no listener.
    zavreny.reset(); // nothing listens there any more
    try {
        std::rethrow_exception(chybaZ([&] { return RelayParovani::zaloz(mrtva, mac.podpisovy(), DeviceRole::mac); }));
    } catch (const RelayChyba &e) {
        // Code 0 marks a failure with no HTTP status at all.
        EXPECT_EQ(e.kod(), 0);
        EXPECT_EQ(e.zprava(), QStringLiteral("Relay neodpověděl."));
    }
}

TEST_F(RelayParovaniTest, RevokeIsSignedOverWholeSeconds)
{
    DeviceIdentity phone;
    const PairID pair = RelayFixtures::createPair(relay, mac, phone);
    // A null exception pointer means the revoke succeeded; the relay then records the phone as
    // revoked.
    EXPECT_FALSE(chybaZ([&] { return RelayParovani::odvolej(relay.address(), pair, phone.deviceID(), mac.podpisovy()); }));
    EXPECT_TRUE(relay.isRevoked(pair, phone.deviceID()));

    // The relay checked the signature over the text with whole seconds; the
    // text itself drops the fraction.
    EXPECT_EQ(RelayParovani::signedText(PairID{"P"}, DeviceID{"T"}, DeviceID{"B"}, Date::fromUnix(1700000000.9)),
              "revoke|P|T|B|1700000000");

    // A 204 with an empty body also counts as success.
    relay.failNextHttp(204, {});
    EXPECT_FALSE(chybaZ([&] { return RelayParovani::odvolej(relay.address(), pair, phone.deviceID(), mac.podpisovy()); }));
}

TEST(RelayParovaniAdresa, TrailingSlashOfTheBaseMakesNoDifference)
{
    const QString cesta = QStringLiteral("v1/pair/create");
    // A base with or without a trailing slash gives the same URL, and the path is appended after
    // the base path.
    EXPECT_EQ(RelayParovani::relayUrl(QUrl(QStringLiteral("https://r.example/base/")), cesta),
              RelayParovani::relayUrl(QUrl(QStringLiteral("https://r.example/base")), cesta));
    EXPECT_EQ(RelayParovani::relayUrl(QUrl(QStringLiteral("http://127.0.0.1:8787")), cesta).toString(),
              QStringLiteral("http://127.0.0.1:8787/v1/pair/create"));
}

} // namespace
