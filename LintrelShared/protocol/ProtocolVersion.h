#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/protocol/LintrelError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace lintrel {

/// The phone–Mac protocol version, written as one text "major.minor". Two versions are
/// compatible when their majors are equal. There is no ordering between versions.
struct ProtocolVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;

    /// The version this build speaks: 1.4.
    static const ProtocolVersion aktualni;

    /// "1.4": both numbers in decimal without padding; a negative number keeps its sign.
    std::string description() const;
    bool jeKompatibilni(const ProtocolVersion& other) const { return major == other.major; }

    /// Reads a version text: split at "." dropping empty pieces; exactly two pieces,
    /// each an optional sign and decimal digits within the 64-bit range. Anything else
    /// throws LintrelError::protocolMismatch naming "1.4" and the text as received.
    static ProtocolVersion fromText(std::string_view text);

    bool operator==(const ProtocolVersion&) const = default;
};

inline constexpr ProtocolVersion ProtocolVersion::aktualni{1, 4};

nlohmann::json toJson(const ProtocolVersion& version, const JsonWriter& out);
/// A JSON value that is not a string is a type mismatch (CodingError); a malformed text
/// throws LintrelError::protocolMismatch, unwrapped.
ProtocolVersion fromJson(const JsonReader& in, std::type_identity<ProtocolVersion>);

} // namespace lintrel

template <>
struct std::hash<lintrel::ProtocolVersion> {
    std::size_t operator()(const lintrel::ProtocolVersion& v) const noexcept
    {
        return std::hash<std::int64_t>{}(v.major) * 31 + std::hash<std::int64_t>{}(v.minor);
    }
};
