/*
 * Builds and uses Ed25519 signing keys held as libsodium's 64-byte secret key, the seed followed
 * by the public key. generate and fromSeed both end in the seed-to-key-pair derivation, so every
 * key starts from a 32-byte seed. rawSeed and publicKeyRaw read the two halves back out, and sign
 * uses the whole secret. Any nonzero libsodium return becomes CryptoError internalFailure.
 */
#include "LintrelShared/crypto/SigningPrivateKey.h"

#include "LintrelShared/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>

namespace lintrel {

// The class's size constants must match libsodium's, because buffers sized from them go to
// libsodium as bare pointers.
static_assert(crypto_sign_ed25519_SEEDBYTES == SigningPrivateKey::seedSize);
static_assert(crypto_sign_ed25519_PUBLICKEYBYTES == SigningPrivateKey::publicKeySize);
static_assert(crypto_sign_ed25519_BYTES == SigningPrivateKey::signatureSize);
static_assert(crypto_sign_ed25519_SECRETKEYBYTES == 64);

SigningPrivateKey SigningPrivateKey::generate()
{
    ensureSodium();
    SecretArray<seedSize> seed;
    // The random seed sits in a SecretArray, so it is wiped once fromSeed has expanded it.
    randombytes_buf(seed.data(), seed.size());
    return fromSeed(seed.bytes());
}

SigningPrivateKey SigningPrivateKey::fromSeed(std::span<const std::uint8_t> seed)
{
    if (seed.size() != seedSize)
        throw CryptoError(CryptoError::Case::incorrectKeySize);
    ensureSodium();
    SigningPrivateKey key;
    std::array<std::uint8_t, publicKeySize> publicKey{};
    // The public half goes to a local array only because the call needs an output for it; the
    // secret key already holds it.
    if (crypto_sign_ed25519_seed_keypair(publicKey.data(), key.m_secret.data(), seed.data()) != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return key;
}

SecretArray<SigningPrivateKey::seedSize> SigningPrivateKey::rawSeed() const
{
    SecretArray<seedSize> seed;
    if (crypto_sign_ed25519_sk_to_seed(seed.data(), m_secret.data()) != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return seed;
}

std::array<std::uint8_t, SigningPrivateKey::publicKeySize> SigningPrivateKey::publicKeyRaw() const
{
    std::array<std::uint8_t, publicKeySize> publicKey{};
    if (crypto_sign_ed25519_sk_to_pk(publicKey.data(), m_secret.data()) != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return publicKey;
}

std::array<std::uint8_t, SigningPrivateKey::signatureSize> SigningPrivateKey::sign(std::span<const std::uint8_t> message) const
{
    ensureSodium();
    std::array<std::uint8_t, signatureSize> signature{};
    // libsodium reads the message pointer only for the given length; an
    // empty span may carry a null pointer, which it accepts with length 0.
    if (crypto_sign_ed25519_detached(signature.data(), nullptr, message.data(), message.size(), m_secret.data()) != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return signature;
}

} // namespace lintrel
