/*
 * Derives key material by HKDF with HMAC-SHA256: an extract step hashes the input key material
 * under the salt into a 32-byte pseudorandom key, and an expand step chains HMAC blocks keyed by
 * it until the output span is full. The hmac helper feeds its parts to libsodium's incremental
 * HMAC in order, so they are hashed as one concatenated message. Every secret intermediate lives
 * in a holder that wipes it on exit.
 */
#include "LintrelShared/crypto/Hkdf.h"

#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/crypto/SecretArray.h"
#include "LintrelShared/crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <array>

namespace lintrel {

namespace {

constexpr std::size_t hashSize = crypto_auth_hmacsha256_BYTES;

// Wipes the HMAC state however the function is left.
struct HmacState {
    crypto_auth_hmacsha256_state state;
    ~HmacState() { sodium_memzero(&state, sizeof state); }
};

void hmac(std::span<const std::uint8_t> key, std::initializer_list<std::span<const std::uint8_t>> parts,
          std::uint8_t *out)
{
    HmacState h;
    crypto_auth_hmacsha256_init(&h.state, key.data(), key.size());
    for (const auto &part : parts)
        crypto_auth_hmacsha256_update(&h.state, part.data(), part.size());
    crypto_auth_hmacsha256_final(&h.state, out);
}

} // namespace

void hkdfSha256(std::span<const std::uint8_t> inputKeyMaterial,
                std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info,
                std::span<std::uint8_t> output)
{
    // The counter is one byte, so 255 blocks of 32 bytes (8160 bytes) is the most expand can give,
    // and the counter never wraps.
    if (output.empty() || output.size() > 255 * hashSize)
        throw CryptoError(CryptoError::Case::incorrectParameterSize);
    ensureSodium();

    static constexpr std::array<std::uint8_t, hashSize> zeroSalt{};
    const auto effectiveSalt = salt.empty() ? std::span<const std::uint8_t>(zeroSalt) : salt;

    // Extract: PRK = HMAC(salt, IKM).
    SecretArray<hashSize> prk;
    hmac(effectiveSalt, {inputKeyMaterial}, prk.data());

    // Expand: T(i) = HMAC(PRK, T(i-1) | info | i).
    SecretArray<hashSize> block;
    std::size_t produced = 0;
    for (std::uint8_t counter = 1; produced < output.size(); ++counter) {
        const std::uint8_t counterByte[1] = {counter};
        // T(0) is empty, so the first block hashes only info and the counter byte.
        const auto previous = counter == 1 ? std::span<const std::uint8_t>() : std::span<const std::uint8_t>(block.bytes());
        SecretArray<hashSize> next;
        hmac(prk.bytes(), {previous, info, std::span<const std::uint8_t>(counterByte)}, next.data());
        block = std::move(next);
        // Only the last block is cut short: a 40-byte output takes all 32 bytes of T(1) and 8 of
        // T(2).
        const std::size_t take = std::min(hashSize, output.size() - produced);
        std::copy_n(block.data(), take, output.data() + produced);
        produced += take;
    }
}

} // namespace lintrel
