// Public key types, Base32, the key fingerprint and the Ed25519 signature check.
#include "LintrelShared/crypto/AgreementPublicKey.h"
#include "LintrelShared/coding/Base32.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/KryptoChyba.h"
#include "LintrelShared/crypto/Otisk.h"
#include "LintrelShared/crypto/Signature.h"
#include "LintrelShared/crypto/SigningPublicKey.h"

#include <gtest/gtest.h>

#include <string>

using namespace lintrel;

namespace {

// Reads the text two hex digits at a time through std::stoi in base 16; with an odd length the
// last digit is skipped, since the loop needs both digits of a pair.
Bytes fromHex(std::string_view hex)
{
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Copies the characters as bytes, with no terminating zero, so "abc" gives three bytes.
Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Runs the callable and returns the KryptoChyba it throws; other exception types are not caught
// and leave the test. When nothing is thrown it records a failure and returns nesedicOtisk(), so
// the caller's EXPECT_EQ still has a value to compare.
KryptoChyba keyErrorOf(auto make)
{
    try {
        make();
    } catch (const KryptoChyba& e) {
        return e;
    }
    ADD_FAILURE() << "no KryptoChyba";
    return KryptoChyba::nesedicOtisk();
}

// RFC 8032 section 7.1, TEST 1 and TEST 2.
const Bytes rfcKey1 = fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const Bytes rfcSig1 = fromHex("e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
const Bytes rfcKey2 = fromHex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const Bytes rfcMsg2 = fromHex("72");
const Bytes rfcSig2 = fromHex("92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");

} // namespace

TEST(KeyMaterial, Base32MatchesRfc4648)
{
    // RFC 4648 section 10 vectors, without the padding.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foob", "MZXW6YQ"},
        {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"}, {"abc", "MFRGG"},
    };
    // The expected texts carry no '=' padding: "f" is 8 bits, which need two 5-bit symbols, so it
    // becomes "MY" alone.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Base32::zakoduj(textBytes(input)), expected) << input;
    // A single byte also gives two symbols, the second only partly filled.
    EXPECT_EQ(Base32::zakoduj(Bytes{0}), "AA");
    // 16 bytes are 128 bits, and 128 / 5 rounds up to 26 symbols, the fingerprint length checked
    // below.
    EXPECT_EQ(Base32::zakoduj(Bytes(16, 0xFF)).size(), 26u);
}

TEST(KeyMaterial, FingerprintIsBase32OfTruncatedSha256)
{
    // 26 unpadded Base32 symbols hold 16 bytes, so the fingerprint keeps only the first part of
    // the digest.
    EXPECT_EQ(otisk(textBytes("abc")).rawValue, "XJ4BNP4PAHH6UQKBIDPF3LRCEM");
    const std::string id = otisk(rfcKey1).rawValue;
    EXPECT_EQ(id.size(), 26u);
    // Only the uppercase letters and the digits 2 to 7 may appear, with no lowercase and no
    // padding.
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos);
    const auto key = SigningPublicKey::fromRaw(rfcKey1);
    // The key's fingerprint and its description must both equal the fingerprint of its raw bytes.
    EXPECT_EQ(key.otisk().rawValue, id);
    EXPECT_EQ(key.description(), id);
}

TEST(KeyMaterial, KeysRoundTripAsOneBase64String)
{
    const auto key = SigningPublicKey::fromRaw(rfcKey1);
    // 32 bytes in base64 take 11 groups of 4, that is 44 characters ending in one '=' (32 mod 3 is
    // 2), and the JSON adds the two quotes.
    const std::string json = encodeJson(key, DateCoding::wire);
    EXPECT_EQ(json.size(), 44u + 2u);
    // The character before the closing quote is the pad and the one before that is not, so there
    // is exactly one pad.
    EXPECT_EQ(json[json.size() - 2], '=');
    EXPECT_NE(json[json.size() - 3], '=');
    EXPECT_EQ(decodeJson<SigningPublicKey>(json, DateCoding::wire), key);
    const auto agreement = AgreementPublicKey::fromRaw(rfcKey2);
    EXPECT_EQ(decodeJson<AgreementPublicKey>(encodeJson(agreement, DateCoding::wire), DateCoding::wire), agreement);
    // Keys equal by their bytes hash the same, whichever way they were built.
    EXPECT_EQ(std::hash<SigningPublicKey>{}(key), std::hash<SigningPublicKey>{}(SigningPublicKey::fromBase64(key.base64())));
}

TEST(KeyMaterial, WrongKeysGiveTheirKeyError)
{
    struct Case {
        std::string base64;
        KryptoChyba expected;
    };
    // The first three decode as base64 but have the wrong length, which the error carries, and an
    // empty text counts as zero bytes rather than as bad base64. A leading space, or a text cut to
    // 43 characters so that its pad is gone, is refused as base64.
    const Case cases[] = {
        {Base64::encode(Bytes(31, 1)), KryptoChyba::spatnaDelkaKlice(31)},
        {Base64::encode(Bytes(33, 1)), KryptoChyba::spatnaDelkaKlice(33)},
        {"", KryptoChyba::spatnaDelkaKlice(0)},
        {"not base64!", KryptoChyba::neplatnyKlic()},
        {" " + Base64::encode(Bytes(32, 1)), KryptoChyba::neplatnyKlic()},
        {Base64::encode(Bytes(32, 1)).substr(0, 43), KryptoChyba::neplatnyKlic()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyErrorOf([&] { (void)SigningPublicKey::fromBase64(c.base64); }), c.expected) << c.base64;
        EXPECT_EQ(keyErrorOf([&] { (void)AgreementPublicKey::fromBase64(c.base64); }), c.expected) << c.base64;
        // Through JSON the key error reaches the caller unchanged.
        EXPECT_EQ(keyErrorOf([&] { (void)decodeJson<SigningPublicKey>("\"" + c.base64 + "\"", DateCoding::wire); }),
                  c.expected);
    }
    // fromRaw checks the length the same way fromBase64 does.
    EXPECT_EQ(keyErrorOf([] { (void)AgreementPublicKey::fromRaw(Bytes(5)); }), KryptoChyba::spatnaDelkaKlice(5));
    EXPECT_EQ(KryptoChyba::neplatnyKlic().value(), KryptoChyba::Case(KryptoChyba::NeplatnyKlic{"Nejde to přečíst jako base64."}));
    // The length is part of the error's equality.
    EXPECT_NE(KryptoChyba::spatnaDelkaKlice(31), KryptoChyba::spatnaDelkaKlice(33));
    EXPECT_NE(KryptoChyba::spatnaDelkaKlice(31), KryptoChyba::neplatnyKlic());
    // A JSON number where the key's string belongs is a coding error, not a key error.
    EXPECT_THROW(decodeJson<SigningPublicKey>("32", DateCoding::wire), CodingError);
}

TEST(KeyMaterial, SignatureCheckFollowsRfc8032AndNeverThrows)
{
    // The first vector signs an empty message.
    EXPECT_TRUE(overPodpis(rfcSig1, Bytes{}, rfcKey1));
    EXPECT_TRUE(overPodpis(rfcSig2, rfcMsg2, rfcKey2));
    EXPECT_FALSE(overPodpis(rfcSig2, textBytes("other"), rfcKey2));
    // A genuine signature checked under another key fails.
    EXPECT_FALSE(overPodpis(rfcSig1, Bytes{}, rfcKey2));
    // A 31-byte key, and below it a 63-byte signature, give false rather than an exception.
    EXPECT_FALSE(overPodpis(rfcSig1, Bytes{}, Bytes(rfcKey1.begin(), rfcKey1.end() - 1)));
    EXPECT_FALSE(overPodpis(Bytes(rfcSig1.begin(), rfcSig1.end() - 1), Bytes{}, rfcKey1));
    EXPECT_FALSE(overPodpis(Bytes{}, Bytes{}, Bytes{}));
    Bytes tampered = rfcSig2;
    // One flipped bit anywhere in the signature is enough to fail.
    tampered[5] ^= 1;
    EXPECT_FALSE(overPodpis(tampered, rfcMsg2, rfcKey2));
}
