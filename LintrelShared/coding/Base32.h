#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace lintrel::Base32 {

/// The RFC 4648 Base32 alphabet.
inline constexpr std::array<char, 32> alphabet = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K',
                                                 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 'U', 'V',
                                                 'W', 'X', 'Y', 'Z', '2', '3', '4', '5', '6', '7'};

/// RFC 4648 Base32 of any bytes, upper case, without "=" padding: ceil(8n/5) characters.
std::string zakoduj(std::span<const std::uint8_t> bytes);

} // namespace lintrel::Base32
