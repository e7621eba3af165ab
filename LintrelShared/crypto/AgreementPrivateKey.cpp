/*
 * Implements the X25519 private key on libsodium: generating or loading the 32-byte scalar,
 * deriving the public key from the base point and computing a shared secret with a peer's public
 * key. The methods that call into libsodium first run ensureSodium; fromRaw and rawRepresentation
 * only move bytes through SecretArray.
 */
#include "LintrelShared/crypto/AgreementPrivateKey.h"

#include "LintrelShared/crypto/Sodium.h"

#include <sodium.h>

namespace lintrel {

// These asserts tie the class's sizes to libsodium's, so the raw buffers can be passed straight to
// its calls.
static_assert(crypto_scalarmult_curve25519_SCALARBYTES == AgreementPrivateKey::rawSize);
static_assert(crypto_scalarmult_curve25519_BYTES == AgreementPrivateKey::publicKeySize);

AgreementPrivateKey AgreementPrivateKey::generate()
{
    ensureSodium();
    AgreementPrivateKey key;
    randombytes_buf(key.m_scalar.data(), rawSize);
    return key;
}

AgreementPrivateKey AgreementPrivateKey::fromRaw(std::span<const std::uint8_t> raw)
{
    AgreementPrivateKey key;
    key.m_scalar = SecretArray<rawSize>::fromBytes(raw);
    return key;
}

SecretArray<AgreementPrivateKey::rawSize> AgreementPrivateKey::rawRepresentation() const
{
    return SecretArray<rawSize>::fromBytes(m_scalar.bytes());
}

std::array<std::uint8_t, AgreementPrivateKey::publicKeySize> AgreementPrivateKey::publicKeyRaw() const
{
    ensureSodium();
    std::array<std::uint8_t, publicKeySize> publicKey{};
    if (crypto_scalarmult_curve25519_base(publicKey.data(), m_scalar.data()) != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return publicKey;
}

SecretArray<32> AgreementPrivateKey::sharedSecret(std::span<const std::uint8_t> peerPublicKey) const
{
    // The length is checked before any libsodium call reads 32 bytes from the span.
    if (peerPublicKey.size() != publicKeySize)
        throw CryptoError(CryptoError::Case::incorrectKeySize);
    ensureSodium();
    SecretArray<32> secret;
    // libsodium returns -1 when the result is all zero (a low-order point).
    if (crypto_scalarmult_curve25519(secret.data(), m_scalar.data(), peerPublicKey.data()) != 0)
        throw CryptoError(CryptoError::Case::unusableKey);
    return secret;
}

} // namespace lintrel
