#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <compare>
#include <functional>
#include <string>
#include <type_traits>

namespace lintrel {

/// A device's identifier. For a real device the text is the fingerprint of its Ed25519
/// signing key (26 upper-case Base32 characters, see otisk); the type accepts any text.
/// JSON: the bare string.
struct DeviceID {
    std::string rawValue;

    /// Short form for display: longer than 12 user-perceived characters gives the first
    /// 6, "…" and the last 4; anything shorter is returned whole.
    std::string zkracene() const;
    /// The text form is the whole raw value.
    const std::string& text() const { return rawValue; }

    auto operator<=>(const DeviceID&) const = default;
};

nlohmann::json toJson(const DeviceID& id, const JsonWriter& out);
DeviceID fromJson(const JsonReader& in, std::type_identity<DeviceID>);

} // namespace lintrel

template <>
struct std::hash<lintrel::DeviceID> {
    std::size_t operator()(const lintrel::DeviceID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
