#include "LintrelShared/coding/JsonText.h"

#include "LintrelShared/coding/Base64.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace lintrel {

namespace {

using Json = nlohmann::json;

std::string nlohmannText(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Byte positions are found from the low end of a word loaded from memory.
static_assert(std::endian::native == std::endian::little, "the word scans assume a little-endian machine");

constexpr std::uint64_t everyByte(std::uint8_t b) { return 0x0101010101010101ull * b; }
constexpr std::uint64_t highBits = everyByte(0x80);

inline std::uint64_t load(const unsigned char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The high bit of each of the eight bytes that is a control character, a quote or a
// backslash, exactly: every test is done on seven-bit lanes, so no borrow or carry
// crosses into the next byte, and bytes from 0x80 up are never marked.
inline std::uint64_t escapeMask(std::uint64_t w)
{
    constexpr std::uint64_t low7 = everyByte(0x7F);
    const auto zeroBytes = [](std::uint64_t x) { return ~(((x & low7) + low7) | x) & highBits; };
    const std::uint64_t belowSpace = ~(((w & low7) + everyByte(0x80 - 0x20)) | w) & highBits;
    return belowSpace | zeroBytes(w ^ everyByte('"')) | zeroBytes(w ^ everyByte('\\'));
}

inline unsigned byteIndex(std::uint64_t bit) { return static_cast<unsigned>(std::countr_zero(bit)) / 8; }

// Text is written at one of two depths: 1 is plain JSON, 2 is that JSON again inside a
// JSON string (a document carried as text), where every quote and backslash the first
// depth writes is escaped once more. The second depth never writes a raw control
// character, so that is all it changes.
template <int Depth>
constexpr std::string_view quote = Depth == 1 ? std::string_view("\"") : std::string_view("\\\"");

// How many bytes each ASCII byte grows by when escaped: at depth 1 one for the
// two-character escapes and five for \u00XX; at depth 2 the backslash of each escape
// is doubled, and a quote or backslash becomes four backslash-escaped bytes.
template <int Depth>
constexpr std::array<std::uint8_t, 128> escapeGrowth = [] {
    std::array<std::uint8_t, 128> growth{};
    for (int c = 0; c < 0x20; ++c)
        growth[c] = Depth == 1 ? 5 : 6;
    for (const char c : {'\b', '\f', '\n', '\r', '\t'})
        growth[static_cast<unsigned char>(c)] = Depth == 1 ? 1 : 2;
    for (const char c : {'"', '\\'})
        growth[static_cast<unsigned char>(c)] = Depth == 1 ? 1 : 3;
    return growth;
}();

inline bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence starting with the non-ASCII byte at `p`, or
// 0 when it is not one. These are exactly the sequences nlohmann's decoder accepts: no
// overlong forms, no UTF-16 surrogates, nothing above U+10FFFF.
inline std::size_t utf8Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (lead >= 0xC2 && lead <= 0xDF)
        return left >= 2 && continuation(p[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3)
            return 0;
        const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && continuation(p[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4)
            return 0;
        const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && continuation(p[2]) && continuation(p[3]) ? 4 : 0;
    }
    return 0;
}

// First pass: the length of the escaped text, or nothing when it is not valid UTF-8.
// Knowing the exact length lets the second pass write without any capacity checks.
template <int Depth>
std::optional<std::size_t> escapedLength(const unsigned char* p, const unsigned char* const end)
{
    std::size_t length = static_cast<std::size_t>(end - p);
    const auto grow = [&](std::uint64_t marks) {
        for (; marks != 0; marks &= marks - 1)
            length += escapeGrowth<Depth>[p[byteIndex(marks)]];
    };
    while (end - p >= 8) {
        const std::uint64_t w = load(p);
        const std::uint64_t marks = escapeMask(w);
        const std::uint64_t nonAscii = w & highBits;
        if (nonAscii == 0) {
            grow(marks);
            p += 8;
            continue;
        }
        // Count the escapes before the first non-ASCII byte, check its sequence and go
        // on right after it (the next word load need not be aligned).
        const unsigned k = byteIndex(nonAscii);
        grow(marks & ((std::uint64_t{1} << (8 * k)) - 1));
        const std::size_t n = utf8Length(p + k, end);
        if (n == 0)
            return std::nullopt;
        p += k + n;
    }
    while (p < end) {
        if (*p < 0x80) {
            length += escapeGrowth<Depth>[*p++];
            continue;
        }
        const std::size_t n = utf8Length(p, end);
        if (n == 0)
            return std::nullopt;
        p += n;
    }
    return length;
}

// Second pass over text already known to be valid UTF-8: copies the runs that need no
// escaping in bulk and returns the end of what it wrote.
template <int Depth>
char* writeEscaped(char* out, const unsigned char* p, const unsigned char* const end)
{
    static constexpr char hex[] = "0123456789abcdef";
    const unsigned char* run = p; // start of the bytes not yet copied
    const auto escape = [&](const unsigned char* at) {
        std::memcpy(out, run, static_cast<std::size_t>(at - run));
        out += at - run;
        run = at + 1;
        *out++ = '\\';
        if constexpr (Depth == 2)
            *out++ = '\\';
        switch (const unsigned char c = *at) {
        case '"':
        case '\\':
            if constexpr (Depth == 2)
                *out++ = '\\';
            *out++ = static_cast<char>(c);
            break;
        case '\b': *out++ = 'b'; break;
        case '\f': *out++ = 'f'; break;
        case '\n': *out++ = 'n'; break;
        case '\r': *out++ = 'r'; break;
        case '\t': *out++ = 't'; break;
        default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = hex[c >> 4];
            *out++ = hex[c & 0xF];
            break;
        }
    };
    for (; end - p >= 8; p += 8) {
        for (std::uint64_t marks = escapeMask(load(p)); marks != 0; marks &= marks - 1)
            escape(p + byteIndex(marks));
    }
    for (; p < end; ++p) {
        if (*p < 0x80 && escapeGrowth<Depth>[*p] != 0)
            escape(p);
    }
    std::memcpy(out, run, static_cast<std::size_t>(end - run));
    return out + (end - run);
}

// Appends the escaped bytes of `s` (without quotes); false when `s` is not valid UTF-8
// and nothing was written.
template <int Depth>
bool appendEscaped(std::string& out, std::string_view s)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const end = begin + s.size();
    const std::optional<std::size_t> length = escapedLength<Depth>(begin, end);
    if (!length)
        return false;
    const std::size_t start = out.size();
    out.resize(start + *length);
    // Nothing grew: nothing to escape, so the text goes over in one copy.
    if (*length == s.size())
        std::memcpy(out.data() + start, s.data(), s.size());
    else
        writeEscaped<Depth>(out.data() + start, begin, end);
    return true;
}

// nlohmann's own text of a value, at the given depth. Its text is valid UTF-8 and
// holds no raw control character.
template <int Depth>
void appendNlohmann(std::string& out, const Json& value)
{
    if constexpr (Depth == 1)
        out += nlohmannText(value);
    else
        appendEscaped<1>(out, nlohmannText(value));
}

template <int Depth>
void appendString(std::string& out, const std::string& s)
{
    out += quote<Depth>;
    if (!appendEscaped<Depth>(out, s)) {
        out.resize(out.size() - quote<Depth>.size());
        appendNlohmann<Depth>(out, Json(s));
        return;
    }
    out += quote<Depth>;
}

template <class Integer>
void appendInteger(std::string& out, Integer value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

template <int Depth, bool Base64Binary>
void append(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        out.append("null", 4);
        return;
    case Json::value_t::boolean:
        if (value.get<bool>())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case Json::value_t::number_integer:
        appendInteger(out, value.get<Json::number_integer_t>());
        return;
    case Json::value_t::number_unsigned:
        appendInteger(out, value.get<Json::number_unsigned_t>());
        return;
    case Json::value_t::string:
        appendString<Depth>(out, value.get_ref<const Json::string_t&>());
        return;
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json& element : value.get_ref<const Json::array_t&>()) {
            if (!first)
                out.push_back(',');
            first = false;
            append<Depth, Base64Binary>(out, element);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, element] : value.get_ref<const Json::object_t&>()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendString<Depth>(out, key);
            out.push_back(':');
            append<Depth, Base64Binary>(out, element);
        }
        out.push_back('}');
        return;
    }
    case Json::value_t::binary:
        if constexpr (Base64Binary) {
            // The base64 alphabet needs no escaping at any depth.
            const auto& bytes = value.get_binary();
            const std::size_t start = out.size();
            out.resize(start + Base64::encodedSize(bytes.size()) + 2 * quote<Depth>.size());
            char* at = out.data() + start;
            std::memcpy(at, quote<Depth>.data(), quote<Depth>.size());
            at += quote<Depth>.size();
            Base64::encodeInto(bytes, at);
            at += Base64::encodedSize(bytes.size());
            std::memcpy(at, quote<Depth>.data(), quote<Depth>.size());
            return;
        }
        break;
    default:
        break;
    }
    // Floats, binary values and the parser's discarded marker.
    appendNlohmann<Depth>(out, value);
}

} // namespace

void appendJsonText(std::string& out, const Json& value) { append<1, false>(out, value); }

void appendJsonTextWithBase64(std::string& out, const Json& value) { append<1, true>(out, value); }

void appendJsonTextAsString(std::string& out, const Json& value)
{
    out.push_back('"');
    append<2, false>(out, value);
    out.push_back('"');
}

std::string jsonText(const Json& value)
{
    std::string out;
    append<1, false>(out, value);
    return out;
}

} // namespace lintrel
