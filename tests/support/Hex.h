#pragma once

// Hex text helpers for test vectors and fixtures.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testhex {

inline std::vector<std::uint8_t> fromHex(std::string_view hex)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hex digit");
    };
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ' && c != '\n' && c != ':')
            digits.push_back(c);
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("odd hex length");
    for (std::size_t i = 0; i < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(nibble(digits[i]) * 16 + nibble(digits[i + 1])));
    return out;
}

template<typename Range>
std::string toHex(const Range &bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

/// The bytes from, from + 1, ... (count of them), as test vectors often use.
inline std::vector<std::uint8_t> range(int from, int count)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(from + i));
    return out;
}

} // namespace testhex
