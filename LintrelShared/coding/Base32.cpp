/*
 * Encodes bytes as unpadded Base32 by shifting each byte into a bit buffer and emitting five bits
 * at a time, most significant first.
 */
#include "LintrelShared/coding/Base32.h"

namespace lintrel::Base32 {

std::string zakoduj(std::span<const std::uint8_t> bytes)
{
    std::string out;
    out.reserve((bytes.size() * 8 + 4) / 5);
    std::uint32_t buffer = 0;
    unsigned bits = 0;
    for (const std::uint8_t byte : bytes) {
        buffer = buffer << 8 | byte;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.push_back(alphabet[(buffer >> bits) & 31]);
        }
    }
    // A single input byte leaves 3 bits here, which are shifted left by 2 and zero-filled to make
    // the final character.
    if (bits > 0)
        out.push_back(alphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

} // namespace lintrel::Base32
