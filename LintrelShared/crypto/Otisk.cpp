/*
 * Hashes the bytes with SHA-256 and Base32-encodes the first 16 of the 32 digest bytes as the
 * DeviceID's value.
 */
#include "LintrelShared/crypto/Otisk.h"

#include "LintrelShared/coding/Base32.h"

#include <sodium.h>

#include <array>

namespace lintrel {

DeviceID otisk(std::span<const std::uint8_t> bytes)
{
    std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return DeviceID{Base32::zakoduj(std::span(digest).first(16))};
}

} // namespace lintrel
