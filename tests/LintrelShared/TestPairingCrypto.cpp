// Pairing: the signed introductions, the QR bundle text, the pair key and
// the comparison code.
//
// The golden pair key and code were generated once with Debian's
// python3-cryptography by tests/fixtures/make_pairing_golden.py and are
// committed here; the test does not need Python.

#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/KryptoChyba.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/crypto/Otisk.h"
#include "LintrelShared/pairing/PairingBundle.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelShared/pairing/Parovani.h"
#include "LintrelShared/channel/SessionHello.h"
#include "LintrelShared/crypto/SigningPrivateKey.h"

#include "Hex.h"

#include <gtest/gtest.h>

using namespace lintrel;
using testhex::fromHex;
using testhex::range;
using testhex::toHex;

namespace {


// The fixture devices: seeds and scalars as in make_pairing_golden.py.
struct Device {
    // Both private keys of one fixture device; all its public parts and its id are derived from
    // them.
    SigningPrivateKey signing;
    AgreementPrivateKey agreement;

    SigningPublicKey signingPublic() const { return SigningPublicKey(signing.publicKeyRaw()); }
    AgreementPublicKey agreementPublic() const { return AgreementPublicKey(agreement.publicKeyRaw()); }
    // The id is the fingerprint of the raw signing public key, which jePlatne checks against the
    // key a hello carries.
    DeviceID id() const { return otisk(signing.publicKeyRaw()); }
};

// Fixed seeds and scalars, so the ids, the pair key and the code are the same on every run and
// match the golden values.
Device mac() { return {SigningPrivateKey::fromSeed(range(0x01, 32)), AgreementPrivateKey::fromRaw(range(0x21, 32))}; }
Device phone() { return {SigningPrivateKey::fromSeed(range(0x41, 32)), AgreementPrivateKey::fromRaw(range(0x61, 32))}; }

// Copies the signature into Bytes, the type the hello structs store.
Bytes sign(const SigningPrivateKey &key, const Bytes &message)
{
    const auto signature = key.sign(message);
    return Bytes(signature.begin(), signature.end());
}

// Signs the pairing transcript of pair, id and agreement key with the device's signing key; the
// hello also carries the signing public key that checks it.
PairingHello pairingHelloOf(const Device &device, const PairID &pair)
{
    const auto data = PairingHello::podepisovanaData(pair, device.id(), device.agreementPublic());
    return {device.id(), device.signingPublic(), device.agreementPublic(), sign(device.signing, data)};
}

// A session hello carries no signing key, so the receiver checks it against a key it stored at
// pairing.
SessionHello sessionHelloOf(const Device &device, const PairID &pair, const AgreementPublicKey &ephemeral)
{
    const auto data = SessionHello::podepisovanaData(pair, device.id(), ephemeral);
    return {device.id(), ephemeral, sign(device.signing, data)};
}

const PairID pair{"PAIR-1"};

} // namespace

TEST(PairingCrypto, PairKeyAndCodeMatchTheGoldenValuesOnBothSides)
{
    const Device m = mac(), p = phone();
    // The ids follow from the fixed seeds; if the seeds change, the golden key and code below
    // change too.
    ASSERT_EQ(m.id().rawValue, "MW3AM46W5WEEX4A4FQRC3AVNUA");
    ASSERT_EQ(p.id().rawValue, "XKARF6SLUPLPSNFSVUVKA2LGAI");
    const char *golden = "41edb43c20cbf40b426b668ea32bf09addeef3c7dc23b14197fb2075814f5664";

    const auto onMac = Parovani::klicPary(m.agreement, p.agreementPublic(), m.id(), p.id());
    const auto onPhone = Parovani::klicPary(p.agreement, m.agreementPublic(), p.id(), m.id());
    // The pair key is the same on both sides and for either order of the two ids, so the ids enter
    // it without regard to order.
    const auto idsSwapped = Parovani::klicPary(m.agreement, p.agreementPublic(), p.id(), m.id());
    EXPECT_EQ(toHex(onMac.bytes()), golden);
    EXPECT_EQ(toHex(onPhone.bytes()), golden);
    EXPECT_EQ(toHex(idsSwapped.bytes()), golden);
    // The code is derived from the pair key, so both sides show the same six digits.
    EXPECT_EQ(Parovani::overovaciKod(onMac), "312 141");
}

TEST(PairingCrypto, OneChangedIdChangesKeyAndCode)
{
    const Device m = mac(), p = phone();
    const auto genuine = Parovani::klicPary(m.agreement, p.agreementPublic(), m.id(), p.id());
    DeviceID other = p.id();
    // Swapping the last character between 'A' and 'B' keeps a valid Base32 id that differs in one
    // place, which shows that both ids are bound into the key.
    other.rawValue.back() = other.rawValue.back() == 'A' ? 'B' : 'A';
    const auto changed = Parovani::klicPary(m.agreement, p.agreementPublic(), m.id(), other);
    EXPECT_NE(toHex(changed.bytes()), toHex(genuine.bytes()));
    EXPECT_NE(Parovani::overovaciKod(changed), Parovani::overovaciKod(genuine));
}

TEST(PairingCrypto, PairKeyRefusesALowOrderPeerKey)
{
    const Device m = mac();
    // A low-order peer key is refused with CryptoError instead of producing a pair key.
    EXPECT_THROW((void)Parovani::klicPary(m.agreement, AgreementPublicKey(std::array<std::uint8_t, 32>{}), m.id(),
                                          DeviceID{"X"}),
                 CryptoError);
}

TEST(PairingCrypto, CodeHasSixDigitsSplitBySpace)
{
    const std::pair<std::uint32_t, const char *> cases[] = {
        {1'234'567, "234 567"}, {42, "000 042"}, {0, "000 000"}, {999'999, "999 999"}, {4'294'967'295u, "967 295"}};
    for (const auto &[number, text] : cases)
        EXPECT_EQ(Parovani::codeFromNumber(number), text) << number;
}

TEST(PairingCrypto, TranscriptsHaveTheirFixedLayout)
{
    const AgreementPublicKey key(std::array<std::uint8_t, 32>{});
    const std::string zeros = "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    // Both transcripts join the label, the pair id, the device id and the key's base64 with '|'.
    // They differ only in the label, so a signature over one does not verify as the other.
    const Bytes pairing = PairingHello::podepisovanaData(PairID{"P1"}, DeviceID{"D1"}, key);
    const Bytes session = SessionHello::podepisovanaData(PairID{"P1"}, DeviceID{"D1"}, key);
    EXPECT_EQ(std::string(pairing.begin(), pairing.end()), "qz-pair-hello|P1|D1|" + zeros);
    EXPECT_EQ(std::string(session.begin(), session.end()), "qz-session-hello|P1|D1|" + zeros);
}

TEST(PairingCrypto, PairingHelloIsGenuineOnlyWhenIdAndSignatureFit)
{
    const Device p = phone();
    const PairingHello genuine = pairingHelloOf(p, pair);
    // A hello is valid only when its id is the fingerprint of the signing key it carries and its
    // signature checks over the transcript for the given pair.
    EXPECT_TRUE(genuine.jePlatne(pair));

    PairingHello wrongDevice = genuine;
    wrongDevice.device = mac().id();
    EXPECT_FALSE(wrongDevice.jePlatne(pair)) << "id is not the fingerprint of the key";
    EXPECT_FALSE(genuine.jePlatne(PairID{"PAIR-2"})) << "signed over another pair";

    PairingHello badSignature = genuine;
    // One flipped bit or one missing byte of the signature makes the hello invalid, without an
    // exception.
    badSignature.signature[10] ^= 1;
    EXPECT_FALSE(badSignature.jePlatne(pair));
    PairingHello shortSignature = genuine;
    shortSignature.signature.pop_back();
    EXPECT_FALSE(shortSignature.jePlatne(pair));

    // Another agreement key than the signed one.
    PairingHello swappedKey = genuine;
    // The agreement key is part of the signed transcript, so replacing it breaks the signature.
    swappedKey.agreementKey = mac().agreementPublic();
    EXPECT_FALSE(swappedKey.jePlatne(pair));
}

TEST(PairingCrypto, SessionHelloIsCheckedAgainstTheStoredPeerKey)
{
    const Device p = phone(), m = mac();
    // A fresh ephemeral key is used; its value does not matter, only that the signature covers it.
    const AgreementPublicKey ephemeral(AgreementPrivateKey::generate().publicKeyRaw());
    const SessionHello genuine = sessionHelloOf(p, pair, ephemeral);
    EXPECT_TRUE(genuine.jePlatne(pair, p.signingPublic()));
    EXPECT_FALSE(genuine.jePlatne(PairID{"PAIR-2"}, p.signingPublic()));

    // Consistent in itself, but signed by a key other than the stored one.
    const SessionHello impostor = sessionHelloOf(m, pair, ephemeral);
    // The impostor's signature and id agree with each other but not with the phone's stored key.
    EXPECT_FALSE(impostor.jePlatne(pair, p.signingPublic()));
    SessionHello claimsPhone = impostor;
    claimsPhone.device = p.id();
    // Claiming the phone's id does not help, since the signature was made with the Mac's key.
    EXPECT_FALSE(claimsPhone.jePlatne(pair, p.signingPublic()));
}

TEST(PairingCrypto, HellosRoundTripThroughJson)
{
    const Device p = phone();
    const PairingHello pairing = pairingHelloOf(p, pair);
    EXPECT_EQ(decodeJson<PairingHello>(encodeJson(pairing, DateCoding::wire), DateCoding::wire), pairing);
    const SessionHello session = sessionHelloOf(p, pair, p.agreementPublic());
    const std::string json = encodeJson(session, DateCoding::wire);
    EXPECT_EQ(decodeJson<SessionHello>(json, DateCoding::wire), session);
    // The ephemeral key is written under the field name "ephemeral".
    EXPECT_NE(json.find("\"ephemeral\""), std::string::npos);
}

TEST(PairingCrypto, BundleQrTextIsSortedCompactWithEscapedSlashesAndReadsBack)
{
    const Device m = mac();
    const PairingBundle bundle{ProtocolVersion::aktualni, "https://relay.example/base/", PairID{"PAIR-1"},
                               "tok-123", m.signingPublic(), m.agreementPublic()};
    // The QR text is compact JSON with its keys sorted, every '/' written as "\/" and the version
    // written as "1.4".
    const std::string text = bundle.qrText();
    const std::string expected = R"({"agreementKey":")" + m.agreementPublic().base64() + R"(","pairID":"PAIR-1",)"
                                 + R"("pairingToken":"tok-123","relayURL":"https:\/\/relay.example\/base\/",)"
                                 + R"("signingKey":")" + m.signingPublic().base64() + R"(","v":"1.4"})";
    // Builds the escaped form from the readable one: each '/' not already preceded by a backslash
    // gets one, so the slashes already escaped in relayURL are not escaped twice.
    std::string escapedExpected;
    // Base64 keys may hold "/" too; the encoder escapes those as well.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const bool alreadyEscaped = i > 0 && expected[i - 1] == '\\';
        if (expected[i] == '/' && !alreadyEscaped)
            escapedExpected += "\\/";
        else
            escapedExpected += expected[i];
    }
    EXPECT_EQ(text, escapedExpected);
    // The escaped text reads back to an equal bundle.
    EXPECT_EQ(PairingBundle::fromQrText(text), bundle);
}

TEST(PairingCrypto, BadQrTextsFailWithTheirOwnErrors)
{
    const Device m = mac();
    const PairingBundle bundle{ProtocolVersion::aktualni, "http://r", PairID{"P"}, "t", m.signingPublic(),
                               m.agreementPublic()};
    // Both helpers edit the bundle's own QR text as parsed JSON, so each bad text differs from a
    // good one in a single field.
    auto withField = [&](const std::string &key, const nlohmann::json &value) {
        auto json = nlohmann::json::parse(bundle.qrText());
        json[key] = value;
        return json.dump();
    };
    auto without = [&](const std::string &key) {
        auto json = nlohmann::json::parse(bundle.qrText());
        json.erase(key);
        return json.dump();
    };
    // Text that is not JSON, a missing field and a null URL are coding errors. A key of the wrong
    // length or one that is not base64 surfaces as KryptoChyba, and a malformed version as
    // LintrelError, each unwrapped.
    EXPECT_THROW((void)PairingBundle::fromQrText("not json"), CodingError);
    EXPECT_THROW((void)PairingBundle::fromQrText(without("pairingToken")), CodingError);
    EXPECT_THROW((void)PairingBundle::fromQrText(withField("relayURL", nullptr)), CodingError);
    EXPECT_THROW((void)PairingBundle::fromQrText(withField("signingKey", "AAAA")), KryptoChyba);
    EXPECT_THROW((void)PairingBundle::fromQrText(withField("agreementKey", "not base64!")), KryptoChyba);
    EXPECT_THROW((void)PairingBundle::fromQrText(withField("v", "1.4.0")), LintrelError);
}
