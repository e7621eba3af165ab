#pragma once

// A compact JSON writer whose output is byte-identical to
// `value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)`, only faster
// on long strings: runs of bytes that need no escaping are copied in bulk instead of
// one character at a time.
//
// Everything whose exact text is subtle is left to nlohmann itself, so both writers
// can never drift apart: floating-point numbers (shortest round-trip formatting),
// binary values, and any string that is not valid UTF-8 (the rules for which bytes
// become U+FFFD are nlohmann's).

#include <nlohmann/json.hpp>

#include <string>

namespace lintrel {

/// Compact JSON text of `value`; strings that are not valid UTF-8 get U+FFFD for each
/// bad sequence, exactly as nlohmann's `replace` error handler writes them.
std::string jsonText(const nlohmann::json& value);

/// Appends the compact JSON text of `value` to `out`.
void appendJsonText(std::string& out, const nlohmann::json& value);

/// Appends the compact JSON text of `value` with its binary values written as JSON
/// strings of their padded base64 text, straight from the bytes. For a tree whose
/// binary values stand for base64 fields: the text is the one the tree with those
/// fields as strings would give.
void appendJsonTextWithBase64(std::string& out, const nlohmann::json& value);

/// Appends a JSON string whose content is the compact JSON text of `value`, as
/// `appendJsonText(out, jsonText(value))` would, but written in one pass: a JSON
/// document carried inside another as text.
void appendJsonTextAsString(std::string& out, const nlohmann::json& value);

} // namespace lintrel
