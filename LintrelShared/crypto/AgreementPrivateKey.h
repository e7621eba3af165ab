#pragma once

#include "LintrelShared/crypto/SecretArray.h"

#include <array>
#include <cstdint>
#include <span>

namespace lintrel {

/// An X25519 key-agreement private key (RFC 7748): a device's long-term key
/// or a session's ephemeral one. Its raw form is the 32-byte scalar as
/// generated (clamping happens inside the scalar multiplication). Move-only,
/// wiped when it dies, never printed.
class AgreementPrivateKey {
public:
    static constexpr std::size_t rawSize = 32;
    static constexpr std::size_t publicKeySize = 32;

    /// A new key from the system's random source.
    static AgreementPrivateKey generate();

    /// The key with this 32-byte raw form; any other length throws
    /// CryptoError (incorrectKeySize).
    static AgreementPrivateKey fromRaw(std::span<const std::uint8_t> raw);

    AgreementPrivateKey(AgreementPrivateKey &&) noexcept = default;
    AgreementPrivateKey &operator=(AgreementPrivateKey &&) noexcept = default;
    AgreementPrivateKey(const AgreementPrivateKey &) = delete;
    AgreementPrivateKey &operator=(const AgreementPrivateKey &) = delete;
    ~AgreementPrivateKey() = default;

    /// The raw form kept in the keychain: the 32-byte scalar.
    [[nodiscard]] SecretArray<rawSize> rawRepresentation() const;

    /// The raw 32-byte X25519 public key.
    [[nodiscard]] std::array<std::uint8_t, publicKeySize> publicKeyRaw() const;

    /// The X25519 shared secret with the peer's raw public key. A key that is
    /// not 32 bytes throws CryptoError (incorrectKeySize); a public key of low
    /// order, which makes the result all zero, throws CryptoError (unusableKey)
    /// rather than handing out a secret every attacker knows.
    [[nodiscard]] SecretArray<32> sharedSecret(std::span<const std::uint8_t> peerPublicKey) const;

private:
    AgreementPrivateKey() = default;

    SecretArray<rawSize> m_scalar;
};

} // namespace lintrel
