#pragma once

#include "LintrelShared/crypto/CryptoError.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lintrel {

/// A fixed-size secret (a symmetric key, a private key's raw form, a shared
/// secret). It cannot be copied, only moved; a move wipes the source, and the
/// bytes are wiped when the object dies, so no stale copy of a key stays in
/// memory. It has no printing or text form on purpose.
template<std::size_t N>
class SecretArray {
public:
    static constexpr std::size_t size() noexcept { return N; }

    /// All zero bytes; callers fill it through data().
    SecretArray() noexcept = default;

    /// Copies exactly N bytes; any other length is a CryptoError
    /// (incorrectKeySize) and nothing is kept.
    static SecretArray fromBytes(std::span<const std::uint8_t> bytes)
    {
        if (bytes.size() != N)
            throw CryptoError(CryptoError::Case::incorrectKeySize);
        SecretArray result;
        std::copy(bytes.begin(), bytes.end(), result.m_bytes.begin());
        return result;
    }

    SecretArray(const SecretArray &) = delete;
    SecretArray &operator=(const SecretArray &) = delete;

    SecretArray(SecretArray &&other) noexcept
    {
        m_bytes = other.m_bytes;
        other.wipe();
    }

    SecretArray &operator=(SecretArray &&other) noexcept
    {
        if (this != &other) {
            m_bytes = other.m_bytes;
            other.wipe();
        }
        return *this;
    }

    ~SecretArray() { wipe(); }

    [[nodiscard]] std::uint8_t *data() noexcept { return m_bytes.data(); }
    [[nodiscard]] const std::uint8_t *data() const noexcept { return m_bytes.data(); }
    [[nodiscard]] std::span<const std::uint8_t, N> bytes() const noexcept { return std::span<const std::uint8_t, N>(m_bytes); }
    [[nodiscard]] std::span<std::uint8_t, N> bytes() noexcept { return std::span<std::uint8_t, N>(m_bytes); }

    /// Constant-time comparison, so that equality tests leak no timing.
    friend bool operator==(const SecretArray &a, const SecretArray &b) noexcept
    {
        return sodium_memcmp(a.m_bytes.data(), b.m_bytes.data(), N) == 0;
    }

    void wipe() noexcept { sodium_memzero(m_bytes.data(), N); }

private:
    std::array<std::uint8_t, N> m_bytes{};
};

/// A 256-bit symmetric key: the pair key, a session key, a directional key.
using SymmetricKey = SecretArray<32>;

} // namespace lintrel
