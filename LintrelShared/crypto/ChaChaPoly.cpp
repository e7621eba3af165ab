/*
 * Wraps libsodium's IETF ChaCha20-Poly1305 AEAD in its detached form: seal returns the ciphertext
 * and tag separately, and open takes them separately and returns the plaintext only when the tag
 * verifies for that key, nonce and associated data. Sizes are checked before libsodium is
 * initialised, and every failure becomes a CryptoError case.
 */
#include "LintrelShared/crypto/ChaChaPoly.h"

#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/crypto/Sodium.h"

#include <sodium.h>

namespace lintrel::ChaChaPoly {

// Key, nonce and tag sizes must equal libsodium's constants, since its calls read and write that
// many bytes without being told a length.
static_assert(crypto_aead_chacha20poly1305_ietf_KEYBYTES == SymmetricKey::size());
static_assert(crypto_aead_chacha20poly1305_ietf_NPUBBYTES == nonceSize);
static_assert(crypto_aead_chacha20poly1305_ietf_ABYTES == tagSize);

SealedBox seal(const SymmetricKey &key, std::span<const std::uint8_t> nonce,
               std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> associatedData)
{
    if (nonce.size() != nonceSize)
        throw CryptoError(CryptoError::Case::incorrectParameterSize);
    // Plaintext above libsodium's message limit is rejected as a parameter size error.
    if (plaintext.size() > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX)
        throw CryptoError(CryptoError::Case::incorrectParameterSize);
    ensureSodium();
    SealedBox box;
    // The ciphertext is exactly as long as the plaintext; the tag goes into the box's own buffer.
    box.ciphertext.resize(plaintext.size());
    if (crypto_aead_chacha20poly1305_ietf_encrypt_detached(box.ciphertext.data(), box.tag.data(), nullptr,
                                                           plaintext.data(), plaintext.size(),
                                                           associatedData.data(), associatedData.size(), nullptr,
                                                           nonce.data(), key.data())
        != 0)
        throw CryptoError(CryptoError::Case::internalFailure);
    return box;
}

std::vector<std::uint8_t> open(const SymmetricKey &key, std::span<const std::uint8_t> nonce,
                               std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag,
                               std::span<const std::uint8_t> associatedData)
{
    if (nonce.size() != nonceSize || tag.size() != tagSize)
        throw CryptoError(CryptoError::Case::incorrectParameterSize);
    ensureSodium();
    // The output buffer is sized to the ciphertext, since detached decryption yields plaintext of
    // equal length.
    std::vector<std::uint8_t> plaintext(ciphertext.size());
    if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(plaintext.data(), nullptr, ciphertext.data(),
                                                           ciphertext.size(), tag.data(), associatedData.data(),
                                                           associatedData.size(), nonce.data(), key.data())
        != 0) {
        // libsodium already clears the output on failure; wipe regardless.
        sodium_memzero(plaintext.data(), plaintext.size());
        throw CryptoError(CryptoError::Case::authenticationFailure);
    }
    return plaintext;
}

} // namespace lintrel::ChaChaPoly
