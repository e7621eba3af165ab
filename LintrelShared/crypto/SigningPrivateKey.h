#pragma once

#include "LintrelShared/crypto/SecretArray.h"

#include <array>
#include <cstdint>
#include <span>

namespace lintrel {

/// A device's Ed25519 signing private key (RFC 8032). Its stored raw form is
/// the 32-byte seed, from which the key pair is rebuilt. The expanded secret
/// lives only inside this object and is wiped when it dies; the object is
/// move-only and never printed.
class SigningPrivateKey {
public:
    static constexpr std::size_t seedSize = 32;
    static constexpr std::size_t publicKeySize = 32;
    static constexpr std::size_t signatureSize = 64;

    /// A new key from the system's random source.
    static SigningPrivateKey generate();

    /// The key whose raw form is this 32-byte seed; any other length throws
    /// CryptoError (incorrectKeySize).
    static SigningPrivateKey fromSeed(std::span<const std::uint8_t> seed);

    SigningPrivateKey(SigningPrivateKey &&) noexcept = default;
    SigningPrivateKey &operator=(SigningPrivateKey &&) noexcept = default;
    SigningPrivateKey(const SigningPrivateKey &) = delete;
    SigningPrivateKey &operator=(const SigningPrivateKey &) = delete;
    ~SigningPrivateKey() = default;

    /// The raw form kept in the keychain: the 32-byte seed.
    [[nodiscard]] SecretArray<seedSize> rawSeed() const;

    /// The raw 32-byte Ed25519 public key.
    [[nodiscard]] std::array<std::uint8_t, publicKeySize> publicKeyRaw() const;

    /// The 64-byte Ed25519 signature of the whole message (no prehashing).
    [[nodiscard]] std::array<std::uint8_t, signatureSize> sign(std::span<const std::uint8_t> message) const;

private:
    SigningPrivateKey() = default;

    // libsodium's secret key: the seed followed by the public key.
    SecretArray<64> m_secret;
};

} // namespace lintrel
