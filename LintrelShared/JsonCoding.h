#pragma once

// The JSON codec of the protocol model, on nlohmann/json. Every record shared with the
// phone is written and read through it:
//
// - encodeJson(value, DateCoding::wire) gives compact JSON text; decodeJson<T>(text,
//   DateCoding::wire) reads it back or throws.
// - Two codings (DateCoding.h) differ only in dates: the wire coding writes RFC 3339
//   UTC text with whole seconds and "Z"; the archive coding writes seconds since
//   2001-01-01 as a number with its fraction.
// - Records: one object per record, keyed by the field names. An absent optional is
//   left out; a missing key or null reads as absent. A missing or null required field
//   fails. Unknown keys are ignored at every level.
// - Int/UInt64 are exact (2^64-1 survives); a whole-valued float is accepted, a
//   fraction, a negative UInt64 or an out-of-range number is not.
// - Data is strict padded standard base64 (Base64.h); UUIDs are written upper case and
//   read in either case (Uuid.h); enumerations without values are their raw texts
//   (EnumTexts.h); tagged unions are {"case": {labelled values}} with "_0" for a single
//   unlabelled value, and reading with none or several case keys fails with
//   "Invalid number of keys found, expected one." (JsonReader::taggedCase).
// - Failures are CodingError (kind plus key path). A malformed protocol version throws
//   LintrelError::protocolMismatch and a bad public key throws KryptoChyba: both pass
//   through decodeJson unchanged, so callers of decodeJson catch std::exception.
// - Outside input is parsed with limits (JsonLimits): input size and nesting depth are
//   capped before the parser runs. Writing never fails on text that is not valid UTF-8:
//   invalid sequences are replaced by U+FFFD.
//
// Records implement `nlohmann::json toJson(const T&, const JsonWriter&)` and
// `T fromJson(const JsonReader&, std::type_identity<T>)` next to their type.

#include "CodingError.h"
#include "DateCoding.h"
#include "JsonReader.h"
#include "JsonWriter.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lintrel {

/// Caps applied before outside JSON text is parsed.
struct JsonLimits {
    std::size_t maxBytes;
    std::size_t maxDepth;

    /// Network input (relay frames, sealed payloads, HTTP bodies, keychain records).
    static constexpr JsonLimits network() { return {8u * 1024u * 1024u, 64}; }
    /// Local archive files: no size cap, the same depth cap.
    static constexpr JsonLimits localFile() { return {SIZE_MAX, 64}; }
};

/// Parses JSON text. Throws CodingError (dataCorrupted) for text that is not JSON
/// (invalid UTF-8 included), larger than `limits.maxBytes` or nested deeper than
/// `limits.maxDepth` arrays and objects.
nlohmann::json parseJson(std::string_view text, const JsonLimits& limits = JsonLimits::network());

/// Compact JSON text; strings that are not valid UTF-8 get U+FFFD for each bad sequence.
std::string dumpJson(const nlohmann::json& value);

/// Writes a value as compact JSON text in the given date coding.
template <class T>
std::string encodeJson(const T& value, DateCoding dates)
{
    return dumpJson(JsonWriter(dates).write(value));
}

/// Reads a value from an already parsed JSON value.
template <class T>
T decodeJsonValue(const nlohmann::json& json, DateCoding dates)
{
    return JsonReader(json, dates).read<T>();
}

/// Parses and reads a value from JSON text; throws CodingError, or the value's own error
/// where its type defines one (see the comment at the top).
template <class T>
T decodeJson(std::string_view text, DateCoding dates, const JsonLimits& limits = JsonLimits::network())
{
    const nlohmann::json json = parseJson(text, limits);
    return decodeJsonValue<T>(json, dates);
}

} // namespace lintrel
