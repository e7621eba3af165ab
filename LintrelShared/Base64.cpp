#include "Base64.h"

namespace lintrel::Base64 {

namespace {

// Both directions use arithmetic instead of lookup tables and branch only on
// lengths and padding, which are public: the same code decodes keys and
// signatures, so its timing must not depend on the bytes themselves. It is
// also several times faster than a general-purpose routine, which matters
// because every relay frame carries its ciphertext as base64.

// All ones when lo <= c <= hi, else zero.
constexpr int inRange(int c, int lo, int hi)
{
    return ((lo - 1 - c) & (c - hi - 1)) >> 8;
}

constexpr char toChar(int v)
{
    return char(v + 'A' + (((25 - v) >> 8) & 6) - (((51 - v) >> 8) & 75) - (((61 - v) >> 8) & 15)
                + (((62 - v) >> 8) & 3));
}

// The six-bit value of `c`; `valid` loses its bits when `c` is not a base64
// letter.
constexpr int fromChar(unsigned char byte, int &valid)
{
    const int c = byte;
    const int upper = inRange(c, 'A', 'Z');
    const int lower = inRange(c, 'a', 'z');
    const int digit = inRange(c, '0', '9');
    const int plus = inRange(c, '+', '+');
    const int slash = inRange(c, '/', '/');
    valid &= upper | lower | digit | plus | slash;
    return (upper & (c - 'A')) | (lower & (c - 'a' + 26)) | (digit & (c - '0' + 52)) | (plus & 62) | (slash & 63);
}

} // namespace

std::string encode(std::span<const std::uint8_t> bytes)
{
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const std::size_t whole = bytes.size() / 3 * 3;
    char *o = out.data();
    std::size_t i = 0;
    for (; i < whole; i += 3, o += 4) {
        const int v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        o[0] = toChar(v >> 18);
        o[1] = toChar((v >> 12) & 63);
        o[2] = toChar((v >> 6) & 63);
        o[3] = toChar(v & 63);
    }
    if (const std::size_t rest = bytes.size() - whole; rest > 0) {
        const int v = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        o[0] = toChar(v >> 18);
        o[1] = toChar((v >> 12) & 63);
        if (rest == 2)
            o[2] = toChar((v >> 6) & 63);
    }
    return out;
}

std::optional<Bytes> decode(std::string_view text)
{
    if (text.empty())
        return Bytes{};
    // Padded base64 always comes in whole groups of four.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto *t = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t groups = text.size() / 4;
    const std::size_t last = (groups - 1) * 4;
    std::size_t padding = 0;
    if (t[last + 3] == '=')
        padding = t[last + 2] == '=' ? 2 : 1;

    Bytes out(groups * 3 - padding);
    std::uint8_t *o = out.data();
    int valid = -1;
    for (std::size_t i = 0; i < last; i += 4, o += 3) {
        const int v = (fromChar(t[i], valid) << 18) | (fromChar(t[i + 1], valid) << 12)
                      | (fromChar(t[i + 2], valid) << 6) | fromChar(t[i + 3], valid);
        o[0] = std::uint8_t(v >> 16);
        o[1] = std::uint8_t(v >> 8);
        o[2] = std::uint8_t(v);
    }
    const int a = fromChar(t[last], valid);
    const int b = fromChar(t[last + 1], valid);
    int stray = 0;
    o[0] = std::uint8_t((a << 2) | (b >> 4));
    if (padding == 2) {
        stray = b & 15;
    } else {
        const int c = fromChar(t[last + 2], valid);
        o[1] = std::uint8_t((b << 4) | (c >> 2));
        if (padding == 1) {
            stray = c & 3;
        } else {
            const int d = fromChar(t[last + 3], valid);
            o[2] = std::uint8_t((c << 6) | d);
        }
    }
    if (valid == 0 || stray != 0)
        return std::nullopt;
    return out;
}

} // namespace lintrel::Base64
