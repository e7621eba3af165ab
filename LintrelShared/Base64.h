#pragma once

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lintrel::Base64 {

/// Standard base64 (RFC 4648 section 4: "+", "/", "=" padding, no line breaks).
std::string encode(std::span<const std::uint8_t> bytes);

/// Strict decoding of standard padded base64: no whitespace, no line breaks, padding
/// required, no characters after the padding and no stray bits in the last group.
/// Returns nothing for text that is not exactly such base64. The empty text gives
/// an empty byte string.
std::optional<Bytes> decode(std::string_view text);

} // namespace lintrel::Base64
