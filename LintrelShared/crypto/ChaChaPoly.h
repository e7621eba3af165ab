#pragma once

#include "LintrelShared/crypto/SecretArray.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lintrel {

/// ChaCha20-Poly1305 in its IETF form (RFC 8439): 32-byte key, 12-byte nonce,
/// 16-byte tag, ciphertext as long as the plaintext. Every length is checked
/// here before libsodium, which reads fixed sizes, sees a pointer.
namespace ChaChaPoly {

inline constexpr std::size_t nonceSize = 12;
inline constexpr std::size_t tagSize = 16;

struct SealedBox {
    std::vector<std::uint8_t> ciphertext;
    std::array<std::uint8_t, tagSize> tag{};
};

/// Seals the plaintext; a nonce that is not 12 bytes throws CryptoError
/// (incorrectParameterSize).
[[nodiscard]] SealedBox seal(const SymmetricKey &key, std::span<const std::uint8_t> nonce,
                             std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> associatedData);

/// Opens a sealed box. A nonce that is not 12 bytes or a tag that is not 16
/// bytes throws CryptoError (incorrectParameterSize); a box that does not
/// authenticate throws CryptoError (authenticationFailure) and releases no
/// plaintext.
[[nodiscard]] std::vector<std::uint8_t> open(const SymmetricKey &key, std::span<const std::uint8_t> nonce,
                                             std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag,
                                             std::span<const std::uint8_t> associatedData);

} // namespace ChaChaPoly

} // namespace lintrel
