/*
 * Converts UUIDs between 16 bytes and the 36-character 8-4-4-4-12 text form, and makes random
 * version-4 ones from libsodium's random source. Parsing accepts hex digits in either case, but
 * text() always writes upper case, so a lower-case input does not come back unchanged.
 */
#include "LintrelShared/base/Uuid.h"

#include <sodium.h>

#include <stdexcept>

namespace lintrel {

namespace {

// Dashes sit after 8, 4, 4 and 4 hex digits, which puts them at indices 8, 13, 18 and 23 of the
// text.
constexpr bool isDashPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// Gives -1 for any non-hex character, and fromText rejects the whole text on that.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

Uuid Uuid::random()
{
    // Idempotent and thread-safe; picks the system random source before first use.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
    std::array<std::uint8_t, 16> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // Keeps the low nibble and sets the high nibble to 4, so 0xA7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // Forces the top two bits to 10, so 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromText(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t out = 0;
    // i steps by 1 over a dash and by 2 over a hex pair, so the 32 digits fill exactly 16 bytes.
    for (std::size_t i = 0; i < 36;) {
        if (isDashPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        // text[i + 1] stays in range because the last pair starts at index 34.
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0 || isDashPosition(i + 1))
            return std::nullopt;
        bytes[out++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives groups of 8, 4, 4, 4 and 12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        // The high nibble is written first, so byte 0x4A becomes "4A".
        out.push_back(hex[m_bytes[i] >> 4]);
        out.push_back(hex[m_bytes[i] & 0x0F]);
    }
    return out;
}

} // namespace lintrel
