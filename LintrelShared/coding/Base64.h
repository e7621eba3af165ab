#pragma once

#include "LintrelShared/base/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lintrel::Base64 {

/// Standard base64 (RFC 4648 section 4: "+", "/", "=" padding, no line breaks).
std::string encode(std::span<const std::uint8_t> bytes);

/// The length of the base64 text of `size` bytes.
constexpr std::size_t encodedSize(std::size_t size) { return (size + 2) / 3 * 4; }

/// Writes the base64 text of `bytes` to `out`, which has room for
/// encodedSize(bytes.size()) characters; for writers that place it straight into
/// a larger text.
void encodeInto(std::span<const std::uint8_t> bytes, char* out);

/// Strict decoding of standard padded base64: no whitespace, no line breaks, padding
/// required, no characters after the padding and no stray bits in the last group.
/// Returns nothing for text that is not exactly such base64. The empty text gives
/// an empty byte string.
std::optional<Bytes> decode(std::string_view text);

} // namespace lintrel::Base64
