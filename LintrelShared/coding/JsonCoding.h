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
// - Outside input is parsed with limits (JsonLimits): input size is capped before the
//   parser runs, nesting depth and the number of values while it runs, so a frame of
//   tiny values cannot grow into a tree hundreds of times its size. Writing never fails
//   on text that is not valid UTF-8: invalid sequences are replaced by U+FFFD.
// - Parsing accepts exactly what nlohmann's parser accepts and builds the same values:
//   a leading byte order mark is skipped, "-0" is the integer 0, an integer beyond 64
//   bits is a float, a repeated key keeps its last value. Text after a NUL byte is not
//   ignored (the document is refused).
//
// Records implement `nlohmann::json toJson(const T&, const JsonWriter&)` and
// `T fromJson(const JsonReader&, std::type_identity<T>)` next to their type.

#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/coding/DateCoding.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lintrel {

/// Caps applied to outside JSON text.
struct JsonLimits {
    std::size_t maxBytes;
    std::size_t maxDepth;
    /// Values of every kind, the root and each array element and member value included.
    std::size_t maxValues = SIZE_MAX;

    /// Network input (relay frames, sealed payloads, HTTP bodies, keychain records).
    /// A quarter million values is far beyond any message, and caps the parsed tree at
    /// a few tens of megabytes however the 8 MiB are spent.
    static constexpr JsonLimits network() { return {8u * 1024u * 1024u, 64, 256u * 1024u}; }
    /// Local archive files: no size or value cap, the same depth cap.
    static constexpr JsonLimits localFile() { return {SIZE_MAX, 64}; }
};

/// Parses JSON text. Throws CodingError (dataCorrupted) for text that is not JSON
/// (invalid UTF-8 included), larger than `limits.maxBytes`, nested deeper than
/// `limits.maxDepth` arrays and objects or holding more than `limits.maxValues` values.
nlohmann::json parseJson(std::string_view text, const JsonLimits& limits = JsonLimits::network());

/// Compact JSON text; strings that are not valid UTF-8 get U+FFFD for each bad sequence.
/// Byte for byte what nlohmann's dump writes (JsonText.h), only faster on long strings.
std::string dumpJson(const nlohmann::json& value);

/// dumpJson, with binary values written as the JSON strings of their base64 text.
std::string dumpJsonWithBase64(const nlohmann::json& value);

/// Writes a value as compact JSON text in the given date coding.
template <class T>
std::string encodeJson(const T& value, DateCoding dates)
{
    return dumpJson(JsonWriter(dates).write(value));
}

/// The same text as encodeJson, with the data fields (Bytes) written as base64
/// straight from their bytes instead of through a string in the tree: for the relay
/// frames, whose ciphertext is most of their length.
template <class T>
std::string encodeJsonWithBase64(const T& value, DateCoding dates)
{
    return dumpJsonWithBase64(JsonWriter(dates, JsonWriter::DataForm::binary).write(value));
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
