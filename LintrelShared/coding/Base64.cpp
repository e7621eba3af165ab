#include "LintrelShared/coding/Base64.h"

#include <algorithm>

namespace lintrel::Base64 {

namespace {

// Both directions use arithmetic instead of lookup tables and branch only on
// lengths and padding, which are public: the timing does not depend on the
// bytes themselves. It is also several times faster than a general-purpose
// routine (libsodium's included), which matters because every relay frame
// carries its ciphertext as base64. The tests hold it to libsodium's strict
// decoder on every kind of input.

inline char toChar(std::int16_t v)
{
    return char(v + 'A' + (((25 - v) >> 8) & 6) - (((51 - v) >> 8) & 75) - (((61 - v) >> 8) & 15)
                + (((62 - v) >> 8) & 3));
}

// The six-bit value of `c`; `valid` loses its bits when `c` is not a base64
// letter. Sixteen-bit lanes, so the loops below vectorize.
inline std::int16_t fromChar(std::int16_t c, std::int16_t& valid)
{
    const auto in = [c](std::int16_t lo, std::int16_t hi) { return std::int16_t(((lo - 1 - c) & (c - hi - 1)) >> 8); };
    const std::int16_t upper = in('A', 'Z');
    const std::int16_t lower = in('a', 'z');
    const std::int16_t digit = in('0', '9');
    const std::int16_t plus = in('+', '+');
    const std::int16_t slash = in('/', '/');
    // No byte above 0x7F is a letter, whatever the ranges above say of it.
    const std::int16_t ascii = std::int16_t(((c & 0x80) >> 7) - 1);
    valid &= std::int16_t((upper | lower | digit | plus | slash) & ascii);
    return std::int16_t((upper & (c - 'A')) | (lower & (c - 'a' + 26)) | (digit & (c - '0' + 52)) | (plus & 62)
                        | (slash & 63));
}

// Long texts go through a small buffer in two simple passes (letters to
// values, values to bytes), which the compiler turns into vector code.
constexpr std::size_t s_chunk = 256;

} // namespace

void encodeInto(std::span<const std::uint8_t> bytes, char* o)
{
    const std::size_t whole = bytes.size() / 3 * 3;
    std::uint8_t values[s_chunk];
    for (std::size_t start = 0; start < whole; start += s_chunk / 4 * 3) {
        const std::size_t length = std::min(s_chunk / 4 * 3, whole - start);
        const std::uint8_t* b = bytes.data() + start;
        for (std::size_t i = 0, j = 0; i < length; i += 3, j += 4) {
            values[j] = b[i] >> 2;
            values[j + 1] = std::uint8_t(((b[i] & 3) << 4) | (b[i + 1] >> 4));
            values[j + 2] = std::uint8_t(((b[i + 1] & 15) << 2) | (b[i + 2] >> 6));
            values[j + 3] = b[i + 2] & 63;
        }
        const std::size_t letters = length / 3 * 4;
        for (std::size_t j = 0; j < letters; ++j)
            o[j] = toChar(values[j]);
        o += letters;
    }
    if (const std::size_t rest = bytes.size() - whole; rest > 0) {
        const int v = (bytes[whole] << 16) | (rest == 2 ? bytes[whole + 1] << 8 : 0);
        o[0] = toChar(std::int16_t(v >> 18));
        o[1] = toChar(std::int16_t((v >> 12) & 63));
        o[2] = rest == 2 ? toChar(std::int16_t((v >> 6) & 63)) : '=';
        o[3] = '=';
    }
}

std::string encode(std::span<const std::uint8_t> bytes)
{
    std::string out(encodedSize(bytes.size()), '\0');
    encodeInto(bytes, out.data());
    return out;
}

std::optional<Bytes> decode(std::string_view text)
{
    if (text.empty())
        return Bytes{};
    // Padded base64 always comes in whole groups of four.
    if (text.size() % 4 != 0)
        return std::nullopt;
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t groups = text.size() / 4;
    const std::size_t last = (groups - 1) * 4;
    std::size_t padding = 0;
    if (t[last + 3] == '=')
        padding = t[last + 2] == '=' ? 2 : 1;

    Bytes out(groups * 3 - padding);
    std::uint8_t* o = out.data();
    std::int16_t valid = -1;
    std::uint8_t values[s_chunk];
    for (std::size_t start = 0; start < last; start += s_chunk) {
        const std::size_t length = std::min(s_chunk, last - start);
        for (std::size_t i = 0; i < length; ++i)
            values[i] = std::uint8_t(fromChar(t[start + i], valid));
        for (std::size_t i = 0; i < length; i += 4, o += 3) {
            o[0] = std::uint8_t((values[i] << 2) | (values[i + 1] >> 4));
            o[1] = std::uint8_t((values[i + 1] << 4) | (values[i + 2] >> 2));
            o[2] = std::uint8_t((values[i + 2] << 6) | values[i + 3]);
        }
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
