// The cryptographic primitives against their published test vectors.

#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/crypto/ChaChaPoly.h"
#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/crypto/Hkdf.h"
#include "LintrelShared/crypto/Sha256.h"
#include "LintrelShared/crypto/SigningPrivateKey.h"

#include "Hex.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <string>

using namespace lintrel;
using testhex::fromHex;
using testhex::range;
using testhex::toHex;

namespace {


// Views the characters of the text as bytes without copying them. The span points into the
// caller's string, so it is only usable while that text lives: string literals, as in every call
// here, always do.
std::span<const std::uint8_t> textBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

// RFC 7748 section 5.2: two single scalar multiplications.
TEST(CryptoVectors, X25519ScalarMultiplicationRfc7748Section5_2)
{
    // One scalar-multiplication vector: the private scalar, the peer's u-coordinate and the
    // expected result, all as hex.
    struct Case {
        const char *scalar;
        const char *u;
        const char *result;
    };
    const Case cases[] = {
        {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
         "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
         "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
        {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
         "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
         "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
    };
    for (const auto &c : cases) {
        // The scalar goes in as a raw private key and the u-coordinate as the peer's public key.
        // The shared secret is compared as hex, so a mismatch prints both values in full.
        const auto key = AgreementPrivateKey::fromRaw(fromHex(c.scalar));
        EXPECT_EQ(toHex(key.sharedSecret(fromHex(c.u)).bytes()), c.result);
    }
}

// RFC 7748 section 6.1: Alice and Bob's key pairs and their shared secret.
TEST(CryptoVectors, X25519DiffieHellmanRfc7748Section6_1)
{
    const auto alice = AgreementPrivateKey::fromRaw(fromHex("7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb"));
    const auto bob = AgreementPrivateKey::fromRaw(fromHex("5dafade0eaed6963904de9d7bc9a6208e7f665b912b9747ce6c2049c571ebee6"));
    // Both public keys are derived from the private scalars and checked first. The exchange below
    // then uses these derived keys rather than the published hex, so a wrong derivation fails
    // twice.
    const auto alicePublic = alice.publicKeyRaw();
    const auto bobPublic = bob.publicKeyRaw();
    EXPECT_EQ(toHex(alicePublic), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(toHex(bobPublic), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const char *shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // The agreement must be symmetric. Each side combines its own private key with the other's
    // public key, and both must reach the one published secret.
    EXPECT_EQ(toHex(alice.sharedSecret(bobPublic).bytes()), shared);
    EXPECT_EQ(toHex(bob.sharedSecret(alicePublic).bytes()), shared);
}

TEST(CryptoVectors, X25519RefusesWrongLengthAndLowOrderPoints)
{
    const auto key = AgreementPrivateKey::generate();
    // Only exactly 32 bytes is a valid public key. The sizes 0, 31 and 33 are empty, one short and
    // one long, and each must be refused as a size error rather than as an unusable key.
    for (std::size_t size : {0u, 31u, 33u}) {
        try {
            (void)key.sharedSecret(std::vector<std::uint8_t>(size, 9));
            FAIL() << "accepted a " << size << "-byte public key";
        } catch (const CryptoError &e) {
            EXPECT_EQ(e.errorCase(), CryptoError::Case::incorrectKeySize);
        }
    }
    // The point 0 and the point 1 have small order: the result would be all zero.
    std::vector<std::uint8_t> one(32, 0);
    // The u-coordinate is little-endian, so a first byte of 1 followed by zeros is the point u =
    // 1.
    one[0] = 1;
    // Both low-order points have the right length, so they get past the size check. They must fail
    // with the separate unusableKey case, which shows the all-zero result is caught after the
    // multiplication.
    for (const auto &point : {std::vector<std::uint8_t>(32, 0), one}) {
        try {
            (void)key.sharedSecret(point);
            FAIL() << "accepted a low-order point";
        } catch (const CryptoError &e) {
            EXPECT_EQ(e.errorCase(), CryptoError::Case::unusableKey);
        }
    }
    // A 31-byte scalar is refused already when the key is built, not later when it is used.
    EXPECT_THROW((void)AgreementPrivateKey::fromRaw(std::vector<std::uint8_t>(31, 1)), CryptoError);
}

TEST(CryptoVectors, AgreementKeyRawFormRoundTrips)
{
    const auto key = AgreementPrivateKey::generate();
    const auto raw = key.rawRepresentation();
    const auto again = AgreementPrivateKey::fromRaw(raw.bytes());
    // The secret bytes are not compared directly. Equal public keys show that the raw form rebuilt
    // the same scalar.
    EXPECT_EQ(again.publicKeyRaw(), key.publicKeyRaw());
}

// RFC 8032 section 7.1, tests 1 to 3.
TEST(CryptoVectors, Ed25519Rfc8032Section7_1)
{
    struct Case {
        const char *secret;
        const char *publicKey;
        const char *message;
        const char *signature;
    };
    const Case cases[] = {
        {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
         "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
         "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
        {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
         "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
         "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc027beceea1ec40a"},
    };
    for (const auto &c : cases) {
        // Each key is built from its 32-byte seed alone. The first case's message is the empty hex
        // string, so it signs zero bytes.
        const auto key = SigningPrivateKey::fromSeed(fromHex(c.secret));
        EXPECT_EQ(toHex(key.publicKeyRaw()), c.publicKey);
        EXPECT_EQ(toHex(key.sign(fromHex(c.message))), c.signature);
        // The seed must come back exactly as it went in. Later code rebuilds keys from this value.
        EXPECT_EQ(toHex(key.rawSeed().bytes()), c.secret);
    }
}

TEST(CryptoVectors, SigningKeyRefusesWrongSeedLength)
{
    // Zero, one short and twice the valid length. Each must give incorrectKeySize rather than some
    // other error.
    for (std::size_t size : {0u, 31u, 64u}) {
        try {
            (void)SigningPrivateKey::fromSeed(std::vector<std::uint8_t>(size, 1));
            FAIL() << "accepted a " << size << "-byte seed";
        } catch (const CryptoError &e) {
            EXPECT_EQ(e.errorCase(), CryptoError::Case::incorrectKeySize);
        }
    }
}

TEST(CryptoVectors, GeneratedSigningKeyRebuildsFromItsSeed)
{
    const auto key = SigningPrivateKey::generate();
    const auto again = SigningPrivateKey::fromSeed(key.rawSeed().bytes());
    EXPECT_EQ(again.publicKeyRaw(), key.publicKeyRaw());
    const auto message = textBytes("qz-test");
    const auto signature = key.sign(message);
    // The signature is checked by libsodium's own verifier, not by this code, so a sign and verify
    // pair that agree only with each other would still fail. A return value of 0 means valid.
    EXPECT_EQ(crypto_sign_ed25519_verify_detached(signature.data(), message.data(), message.size(),
                                                  key.publicKeyRaw().data()),
              0);
}

TEST(CryptoVectors, MovedKeyLeavesItsSourceWiped)
{
    auto source = SecretArray<32>::fromBytes(std::vector<std::uint8_t>(32, 0xAB));
    // The move constructor must copy the 32 bytes into the target and zero the source, so no
    // second copy of the secret stays in memory.
    const SecretArray<32> target(std::move(source));
    EXPECT_EQ(toHex(target.bytes()), toHex(std::vector<std::uint8_t>(32, 0xAB)));
    // 64 hex zeros are 32 zero bytes. The moved-from source still has its full size but holds
    // nothing.
    EXPECT_EQ(toHex(source.bytes()), std::string(64, '0'));
}

// RFC 5869 appendix A.1 to A.3 (the SHA-256 cases).
TEST(CryptoVectors, HkdfSha256Rfc5869AppendixA)
{
    struct Case {
        const char *name;
        std::vector<std::uint8_t> ikm;
        std::vector<std::uint8_t> salt;
        std::vector<std::uint8_t> info;
        const char *okm;
    };
    const Case cases[] = {
        {"A.1", std::vector<std::uint8_t>(22, 0x0b), range(0x00, 13), range(0xf0, 10),
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"A.2", range(0x00, 80), range(0x60, 80), range(0xb0, 80),
         "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
        {"A.3", std::vector<std::uint8_t>(22, 0x0b), {}, {},
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    for (const auto &c : cases) {
        // The output length asked for is taken from the expected hex, two digits per byte. An
        // 84-digit okm, for example, asks for 42 bytes, so each case also checks a length that is
        // not a whole number of 32-byte blocks.
        std::vector<std::uint8_t> okm(std::string_view(c.okm).size() / 2);
        hkdfSha256(c.ikm, c.salt, c.info, okm);
        EXPECT_EQ(toHex(okm), c.okm) << c.name;
    }
}

TEST(CryptoVectors, HkdfEmptySaltEqualsThirtyTwoZeroBytes)
{
    const auto ikm = range(1, 32);
    std::vector<std::uint8_t> withEmpty(32), withZeros(32);
    // An empty salt must behave exactly like 32 zero bytes, the SHA-256 output size. Both calls
    // share the same key material and info, so only the salt differs.
    hkdfSha256(ikm, {}, textBytes("qz-sas"), withEmpty);
    hkdfSha256(ikm, std::vector<std::uint8_t>(32, 0), textBytes("qz-sas"), withZeros);
    EXPECT_EQ(withEmpty, withZeros);
}

TEST(CryptoVectors, HkdfRefusesImpossibleLengths)
{
    std::vector<std::uint8_t> empty;
    // HKDF-SHA-256 can give at most 255 blocks of 32 bytes, which is 8160 bytes. One byte more,
    // like zero bytes, must throw rather than return a short or empty key.
    std::vector<std::uint8_t> tooLong(255 * 32 + 1);
    EXPECT_THROW(hkdfSha256(range(0, 32), {}, {}, empty), CryptoError);
    EXPECT_THROW(hkdfSha256(range(0, 32), {}, {}, tooLong), CryptoError);
}

// FIPS 180-2 example "abc".
TEST(CryptoVectors, Sha256OfAbc)
{
    EXPECT_EQ(toHex(sha256(textBytes("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// RFC 8439 section 2.8.2: AEAD_CHACHA20_POLY1305 sealing and opening.
TEST(CryptoVectors, ChaCha20Poly1305Rfc8439Section2_8_2)
{
    const std::string plaintext = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for "
                                  "the future, sunscreen would be it.";
    const auto aad = fromHex("50515253c0c1c2c3c4c5c6c7");
    const auto key = SymmetricKey::fromBytes(range(0x80, 32));
    const auto nonce = fromHex("070000004041424344454647");
    const char *ciphertext =
        "d31a8d34648e60db7b86afbc53ef7ec2a4aded51296e08fea9e2b5a736ee62d63dbea45e8ca9671282fafb69da92728b1a71de0a9e06"
        "0b2905d6a5b67ecd3b3692ddbd7f2d778b8c9803aee328091b58fab324e4fad675945585808b4831d7bc3ff4def08e4b7a9de576d265"
        "86cec64b6116";
    const char *tag = "1ae10b594f09e26a7e902ecbd0600691";

    // Sealing returns the ciphertext and the 16-byte tag separately. Both must match the published
    // values, which checks key, nonce and AAD handling together.
    const auto box = ChaChaPoly::seal(key, nonce, textBytes(plaintext), aad);
    EXPECT_EQ(toHex(box.ciphertext), ciphertext);
    EXPECT_EQ(toHex(box.tag), tag);

    // Opening starts from the published hex, not from the box just made, so it checks decryption
    // on its own.
    const auto opened = ChaChaPoly::open(key, nonce, fromHex(ciphertext), fromHex(tag), aad);
    EXPECT_EQ(std::string(opened.begin(), opened.end()), plaintext);
}

TEST(CryptoVectors, ChaCha20Poly1305RefusesBadSizesAndForgeries)
{
    const auto key = SymmetricKey::fromBytes(range(0x80, 32));
    const auto nonce = range(0, 12);
    const auto box = ChaChaPoly::seal(key, nonce, textBytes("payload"), textBytes("aad"));
    // Runs the call and expects a CryptoError of the given case. ADD_FAILURE records the missing
    // error without aborting, so the later checks in the test still run.
    auto expectKind = [](auto &&call, CryptoError::Case kind) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const CryptoError &e) {
            EXPECT_EQ(e.errorCase(), kind);
        }
    };
    // The tag is copied into a byte vector, the form passed to open in every call below.
    const auto tag = std::vector<std::uint8_t>(box.tag.begin(), box.tag.end());
    // The nonce must be exactly 12 bytes and the tag exactly 16. An 11-byte nonce and a 15-byte
    // tag are rejected by size before any authentication is tried.
    expectKind([&] { (void)ChaChaPoly::seal(key, range(0, 11), textBytes("x"), {}); },
               CryptoError::Case::incorrectParameterSize);
    expectKind([&] { (void)ChaChaPoly::open(key, range(0, 11), box.ciphertext, tag, textBytes("aad")); },
               CryptoError::Case::incorrectParameterSize);
    expectKind([&] { (void)ChaChaPoly::open(key, nonce, box.ciphertext, range(0, 15), textBytes("aad")); },
               CryptoError::Case::incorrectParameterSize);
    // Changing one letter's case in the associated data, or one bit of the ciphertext, must give
    // authenticationFailure and no plaintext.
    expectKind([&] { (void)ChaChaPoly::open(key, nonce, box.ciphertext, tag, textBytes("aaD")); },
               CryptoError::Case::authenticationFailure);
    auto flipped = box.ciphertext;
    flipped[0] ^= 1;
    expectKind([&] { (void)ChaChaPoly::open(key, nonce, flipped, tag, textBytes("aad")); },
               CryptoError::Case::authenticationFailure);
}
