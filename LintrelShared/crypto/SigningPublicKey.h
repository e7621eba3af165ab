#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/crypto/KryptoChyba.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace lintrel {

/// A device's Ed25519 signing public key (32 raw bytes). JSON: one standard base64 string of the
/// raw bytes (44 characters). Every checking path guarantees exactly 32 bytes, so the
/// raw form can go to libsodium as it is.
class SigningPublicKey {
public:
    static constexpr std::size_t size = 32;

    /// Wraps the raw form of a key made by the crypto library itself: no check needed.
    explicit SigningPublicKey(const std::array<std::uint8_t, size>& raw) : m_raw(raw) {}

    /// From raw bytes; throws KryptoChyba::spatnaDelkaKlice unless there are 32.
    static SigningPublicKey fromRaw(std::span<const std::uint8_t> raw);
    /// From standard padded base64; throws KryptoChyba::neplatnyKlic for text that is
    /// not base64, then KryptoChyba::spatnaDelkaKlice when it does not decode to 32 bytes.
    static SigningPublicKey fromBase64(std::string_view text);

    const std::array<std::uint8_t, size>& raw() const { return m_raw; }
    std::string base64() const;

    /// The fingerprint of the key: its owner's device id.
    DeviceID otisk() const;
    /// The text form of the key is its fingerprint.
    std::string description() const { return otisk().rawValue; }

    bool operator==(const SigningPublicKey&) const = default;

private:
    std::array<std::uint8_t, size> m_raw;
};

nlohmann::json toJson(const SigningPublicKey& key, const JsonWriter& out);
/// Reads one string, then behaves like fromBase64; its KryptoChyba passes through.
SigningPublicKey fromJson(const JsonReader& in, std::type_identity<SigningPublicKey>);

} // namespace lintrel

template <>
struct std::hash<lintrel::SigningPublicKey> {
    std::size_t operator()(const lintrel::SigningPublicKey& key) const noexcept
    {
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(key.raw().data()), key.raw().size()));
    }
};
