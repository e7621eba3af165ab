#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

namespace lintrel {

/// The key error of the public key types. It has no user text of its own: what()
/// gives a generic description, and no case ever carries key bytes.
class KryptoChyba : public std::exception, public UserFacingError {
public:
    /// A key does not have the expected length (`ocekavano` is always 32).
    struct SpatnaDelkaKlice {
        std::int64_t ocekavano;
        std::int64_t dostal;
        bool operator==(const SpatnaDelkaKlice&) const = default;
    };
    /// A key text cannot be read.
    struct NeplatnyKlic {
        std::string text;
        bool operator==(const NeplatnyKlic&) const = default;
    };
    /// A key does not match a fingerprint.
    struct NesedicOtisk {
        bool operator==(const NesedicOtisk&) const = default;
    };
    using Case = std::variant<SpatnaDelkaKlice, NeplatnyKlic, NesedicOtisk>;

    /// The only text `neplatnyKlic` is used with.
    static constexpr const char* unreadableBase64 = "Nejde to přečíst jako base64.";

    explicit KryptoChyba(Case value);
    static KryptoChyba spatnaDelkaKlice(std::int64_t dostal) { return KryptoChyba(SpatnaDelkaKlice{32, dostal}); }
    static KryptoChyba neplatnyKlic(std::string text = unreadableBase64)
    {
        return KryptoChyba(NeplatnyKlic{std::move(text)});
    }
    static KryptoChyba nesedicOtisk() { return KryptoChyba(NesedicOtisk{}); }

    const Case& value() const { return m_value; }
    const char* what() const noexcept override { return m_what.c_str(); }

    bool operator==(const KryptoChyba& other) const { return m_value == other.m_value; }

private:
    Case m_value;
    std::string m_what;
};

} // namespace lintrel
