/*
 * Parses JSON text in one forward pass over a byte cursor: document strips a byte order mark, then
 * value picks the object, array, string, literal or number reader from the first byte, and these
 * recurse and write straight into the nlohmann value they are handed. Every error throws Failure,
 * which parse turns into a Result, so no reader returns a status. Depth grows by one per container
 * and is checked before the container is entered. Strings are copied in plain runs, found eight
 * bytes at a time, between escapes and multibyte sequences.
 */
#include "JsonParser.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

namespace lintrel {

namespace {

// Carries the result out of the recursive readers; parse catches only this type, so other
// exceptions, such as failed allocations, still propagate.
class Failure
{
public:
    explicit Failure(JsonParser::Result why) : result(why) {}
    JsonParser::Result result;
};

// True when any of the eight bytes in `word` ends a plain run of string text:
// a control character, a quote, a backslash or a byte above 0x7F.
inline bool endsRun(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // The usual zero-byte test: a zero byte borrows in the subtraction while its high bit stays
    // set in ~v, so the result is nonzero exactly when some byte is zero.
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    // The same test against 0x20 finds bytes below 0x20 among those under 0x80; bytes from 0x80 up
    // are caught by word & highs instead. Borrows can flag extra bytes only next to a real hit,
    // and the byte loop in string rechecks anyway.
    const std::uint64_t below20 = (word - ones * 0x20) & ~word & highs;
    // XOR with a repeated quote or backslash turns exactly those bytes into zero, so hasZero finds
    // them.
    return (below20 | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\')) | (word & highs)) != 0;
}

class Reader
{
public:
    // Casting to unsigned char makes comparisons with 0x80 and above work whatever the signedness
    // of char.
    Reader(std::string_view text, std::size_t maxDepth)
        : m_p(reinterpret_cast<const unsigned char *>(text.data()))
        , m_end(m_p + text.size())
        , m_maxDepth(maxDepth)
    {
    }

    void document(nlohmann::json &out)
    {
        // Only a byte order mark at the very start is skipped; the length test keeps the three
        // reads in bounds.
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_p += 3;
        value(out, 0);
        skipSpace();
        // Empty or all-space text already failed in value; anything but whitespace after the value
        // fails here.
        if (m_p != m_end)
            invalid();
    }

private:
    [[noreturn]] static void invalid() { throw Failure(JsonParser::Result::invalid); }

    void skipSpace()
    {
        // Only the four whitespace bytes RFC 8259 allows; a form feed ends the skip and then fails
        // as an unexpected byte.
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    void expect(const char *word)
    {
        const std::size_t n = std::strlen(word);
        // Length is checked before memcmp so it never reads past the end; text such as truex
        // passes here and fails at the next token check.
        if (std::size_t(m_end - m_p) < n || std::memcmp(m_p, word, n) != 0)
            invalid();
        m_p += n;
    }

    void value(nlohmann::json &out, std::size_t depth)
    {
        skipSpace();
        if (m_p == m_end)
            invalid();
        // The first byte picks the reader; containers get depth + 1, so a top-level object or
        // array is at depth 1. Any other byte, a stray close bracket included, goes to number,
        // which refuses it.
        switch (*m_p) {
        case '{':
            object(out, depth + 1);
            return;
        case '[':
            array(out, depth + 1);
            return;
        case '"': {
            std::string text;
            string(text);
            out = std::move(text);
            return;
        }
        case 't':
            expect("true");
            out = true;
            return;
        case 'f':
            expect("false");
            out = false;
            return;
        case 'n':
            expect("null");
            out = nullptr;
            return;
        default:
            number(out);
            return;
        }
    }

    void object(nlohmann::json &out, std::size_t depth)
    {
        out = nlohmann::json::object();
        // The reference stays valid because out is not reassigned while members are read.
        auto &members = out.get_ref<nlohmann::json::object_t &>();
        if (opensEmpty(depth, '}'))
            return;
        // Each pass reads one key, a colon and a value; a trailing comma fails because the next
        // pass needs a quote.
        do {
            skipSpace();
            if (m_p == m_end || *m_p != '"')
                invalid();
            std::string key;
            string(key);
            skipSpace();
            if (m_p == m_end || *m_p != ':')
                invalid();
            ++m_p;
            // A repeated key keeps its last value.
            value(members[std::move(key)], depth);
        } while (another('}'));
    }

    void array(nlohmann::json &out, std::size_t depth)
    {
        out = nlohmann::json::array();
        auto &items = out.get_ref<nlohmann::json::array_t &>();
        if (opensEmpty(depth, ']'))
            return;
        // emplace_back appends a null that value fills in place, and the reference is used up
        // before the next append can move the storage. A trailing comma fails because value then
        // meets the close bracket.
        do
            value(items.emplace_back(), depth);
        while (another(']'));
    }

    // Steps over the opening bracket of an object or array at `depth`; true
    // when `close` follows at once (and is stepped over too).
    bool opensEmpty(std::size_t depth, char close)
    {
        // With maxDepth 64, sixty-four nested containers pass and the sixty-fifth throws tooDeep
        // before its bracket is consumed, so recursion never goes deeper.
        if (depth > m_maxDepth)
            throw Failure(JsonParser::Result::tooDeep);
        ++m_p;
        skipSpace();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            return true;
        }
        return false;
    }

    // After an item: true when a comma announces another, false once `close`
    // ends the container.
    bool another(char close)
    {
        skipSpace();
        // Text that ends inside a container is refused, never closed implicitly.
        if (m_p == m_end)
            invalid();
        if (*m_p == ',') {
            ++m_p;
            return true;
        }
        if (*m_p != close)
            invalid();
        ++m_p;
        return false;
    }

    // Reads a string starting at its opening quote.
    void string(std::string &out)
    {
        // Steps over the opening quote; out collects the decoded text with escapes resolved.
        ++m_p;
        while (true) {
            const unsigned char *run = m_p;
            // Strides eight bytes while none ends the run; memcpy avoids an unaligned load. A
            // flagged word, or fewer than eight bytes left, hands over to the byte loop below,
            // which stops at the exact byte.
            while (m_end - m_p >= 8) {
                std::uint64_t word;
                std::memcpy(&word, m_p, 8);
                if (endsRun(word))
                    break;
                m_p += 8;
            }
            while (m_p != m_end && *m_p >= 0x20 && *m_p < 0x80 && *m_p != '"' && *m_p != '\\')
                ++m_p;
            // Appended in one call, also when empty because an escape or multibyte sequence comes
            // first.
            out.append(reinterpret_cast<const char *>(run), std::size_t(m_p - run));
            // Text ending before the closing quote is refused.
            if (m_p == m_end)
                invalid();
            const unsigned char c = *m_p;
            if (c == '"') {
                ++m_p;
                return;
            }
            if (c == '\\')
                escape(out);
            else if (c >= 0x80)
                multibyte(out);
            else
                invalid(); // a control character
        }
    }

    void escape(std::string &out)
    {
        ++m_p;
        if (m_p == m_end)
            invalid();
        const unsigned char c = *m_p++;
        switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: invalid();
        }
        std::uint32_t code = hex4();
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate must be followed by an escaped low one.
            if (m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u')
                invalid();
            m_p += 2;
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                invalid();
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            // A low surrogate without a high one before it is refused.
            invalid();
        }
        appendUtf8(out, code);
    }

    std::uint32_t hex4()
    {
        // All four digits must be present before any is read.
        if (m_end - m_p < 4)
            invalid();
        std::uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char h = *m_p++;
            std::uint32_t digit;
            if (h >= '0' && h <= '9')
                digit = h - '0';
            else if (h >= 'a' && h <= 'f')
                digit = h - 'a' + 10;
            else if (h >= 'A' && h <= 'F')
                digit = h - 'A' + 10;
            else
                invalid();
            code = code << 4 | digit;
        }
        return code;
    }

    static void appendUtf8(std::string &out, std::uint32_t code)
    {
        // code is at most 0x10FFFF, since escape passes only single non-surrogate values up to
        // 0xFFFF or combined pairs. Example: U+00E9 becomes 0xC3 0xA9.
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // One UTF-8 sequence of two to four bytes, as RFC 3629 allows them: no
    // overlong forms, no surrogates, nothing above U+10FFFF.
    void multibyte(std::string &out)
    {
        const unsigned char lead = *m_p;
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads 0xC0 and 0xC1 could only start overlong forms and 0xF5 up would exceed U+10FFFF,
        // so they fall to invalid, as do bare continuation bytes 0x80 to 0xBF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The second byte's range narrows for four leads: 0xE0 needs at least 0xA0 and 0xF0 at
            // least 0x90 to exclude overlong forms, 0xED at most 0x9F to exclude surrogates, and
            // 0xF4 at most 0x8F to stay within U+10FFFF.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            invalid();
        }
        // The length is checked before any continuation byte is read.
        if (std::size_t(m_end - m_p) < length)
            invalid();
        if (m_p[1] < low || m_p[1] > high)
            invalid();
        for (std::size_t i = 2; i < length; ++i)
            if (m_p[i] < 0x80 || m_p[i] > 0xBF)
                invalid();
        out.append(reinterpret_cast<const char *>(m_p), length);
        m_p += length;
    }

    void number(nlohmann::json &out)
    {
        const unsigned char *start = m_p;
        const bool negative = *m_p == '-';
        if (negative)
            ++m_p;
        // A lone minus at the end of the text is refused here, and one before a non-digit below.
        if (m_p == m_end)
            invalid();
        // A leading 0 ends the integer part at once, so 01 reads as 0 followed by a stray 1, which
        // the caller refuses.
        if (*m_p == '0') {
            ++m_p;
        } else if (*m_p >= '1' && *m_p <= '9') {
            while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
                ++m_p;
        } else {
            invalid();
        }
        bool integral = true;
        if (m_p != m_end && *m_p == '.') {
            integral = false;
            ++m_p;
            digits();
        }
        if (m_p != m_end && (*m_p == 'e' || *m_p == 'E')) {
            integral = false;
            ++m_p;
            if (m_p != m_end && (*m_p == '+' || *m_p == '-'))
                ++m_p;
            digits();
        }
        const char *first = reinterpret_cast<const char *>(start);
        const char *last = reinterpret_cast<const char *>(m_p);
        // Example: -5 fits int64 and 42 fits uint64; 18446744073709551616 fits neither and reaches
        // the double path below.
        if (integral) {
            // Out of range integers fall back to a float, as nlohmann's do.
            if (negative) {
                std::int64_t v = 0;
                if (const auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                    out = v;
                    return;
                }
            } else {
                std::uint64_t v = 0;
                if (const auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) {
                    out = v;
                    return;
                }
            }
        }
        double v = 0;
        const auto r = std::from_chars(first, last, v);
        // The grammar was already checked, so from_chars must consume exactly the scanned text;
        // any error but out of range fails.
        if (r.ptr != last || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
            invalid();
        // Overflow is refused; underflow reads as the nearest value, zero included.
        if (r.ec == std::errc::result_out_of_range) {
            // Example: 1e-400 reads as 0.0 and -1e-400 as -0.0, while 1e400 is refused.
            if (!underflows(first, last))
                invalid();
            v = negative ? -0.0 : 0.0;
        }
        if (!std::isfinite(v))
            invalid();
        out = v;
    }

    // Whether a float text that from_chars reported out of range is too small
    // rather than too large: its exponent is negative.
    static bool underflows(const char *first, const char *last)
    {
        // The exponent letter is the only e or E in a number, and a minus right after it means a
        // negative exponent.
        const char *e = first;
        while (e != last && *e != 'e' && *e != 'E')
            ++e;
        return e != last && e + 1 != last && e[1] == '-';
    }

    void digits()
    {
        // At least one digit is required, so 1. and 1e are refused.
        if (m_p == m_end || *m_p < '0' || *m_p > '9')
            invalid();
        while (m_p != m_end && *m_p >= '0' && *m_p <= '9')
            ++m_p;
    }

    // m_p is the cursor and m_end one past the last byte; the readers compare with m_end before
    // dereferencing.
    const unsigned char *m_p;
    const unsigned char *m_end;
    std::size_t m_maxDepth;
};

} // namespace

// On failure out keeps whatever was built so far.
JsonParser::Result JsonParser::parse(std::string_view text, std::size_t maxDepth, nlohmann::json &out)
{
    try {
        Reader(text, maxDepth).document(out);
        return Result::ok;
    } catch (const Failure &failure) {
        return failure.result;
    }
}

} // namespace lintrel
