/*
 * Computes a SHA-256 digest through libsodium, starting the library first so the call works before
 * any other primitive has run.
 */
#include "LintrelShared/crypto/Sha256.h"

#include "LintrelShared/crypto/Sodium.h"

#include <sodium.h>

namespace lintrel {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes)
{
    ensureSodium();
    std::array<std::uint8_t, 32> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

} // namespace lintrel
