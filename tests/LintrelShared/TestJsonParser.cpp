// parseJson reads outside text with simdjson but must accept exactly what
// nlohmann/json accepts and build the same values (number kinds included), since
// every record decoder behind it was written against nlohmann's parser; where the
// two libraries differ ("-0", integers beyond 64 bits, repeated keys) nlohmann's
// results are kept. nlohmann is the reference here: a table of tricky documents,
// then a few thousand random documents with random damage. Then the limits that
// keep hostile input small: depth, NUL bytes, and the number of values.
#include "LintrelShared/coding/JsonCoding.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>

using namespace lintrel;

namespace {

// Same structure, same value kinds (5 as unsigned is not 5 as signed) and the
// same values; nlohmann's own == treats different number kinds as equal.
bool sameJson(const nlohmann::json &a, const nlohmann::json &b)
{
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        if (a.size() != b.size())
            return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameJson(*ia, *ib))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameJson(a[i], b[i]))
                return false;
        return true;
    }
    if (a.is_number_float()) {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    return a == b;
}

// Checks one text against nlohmann; returns a message on disagreement.
std::string disagreement(const std::string &text)
{
    const nlohmann::json reference = nlohmann::json::parse(text, nullptr, false);
    nlohmann::json ours;
    bool accepted = true;
    try {
        ours = parseJson(text, JsonLimits{SIZE_MAX, 1000});
    } catch (const CodingError &) {
        accepted = false;
    }
    if (reference.is_discarded() == accepted)
        return reference.is_discarded() ? "we accept what nlohmann refuses" : "we refuse what nlohmann accepts";
    if (!reference.is_discarded() && !sameJson(reference, ours))
        return "values differ: " + reference.dump() + " vs " + ours.dump();
    return {};
}

std::string hexOf(const std::string &text)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

nlohmann::json randomValue(std::mt19937 &random, int depth)
{
    switch (random() % (depth > 3 ? 6 : 8)) {
    case 0: return nullptr;
    case 1: return bool(random() % 2);
    case 2: return std::uint64_t(random()) << (random() % 33);
    case 3: return -std::int64_t(random() % 100000);
    case 4: return double(std::int32_t(random())) / double(1u << (random() % 20));
    case 5: {
        std::string text;
        for (std::size_t n = random() % 12; n > 0; --n)
            text += "ab\"\\/\n\x01\x7f\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"[random() % 18];
        return text;
    }
    case 6: {
        auto array = nlohmann::json::array();
        for (std::size_t n = random() % 4; n > 0; --n)
            array.push_back(randomValue(random, depth + 1));
        return array;
    }
    default: {
        auto object = nlohmann::json::object();
        for (std::size_t n = random() % 4; n > 0; --n)
            object[std::string(1, char('k' + random() % 5))] = randomValue(random, depth + 1);
        return object;
    }
    }
}

} // namespace

TEST(JsonParser, AgreesWithNlohmannOnTrickyDocuments)
{
    const std::string cases[] = {
        // values and whitespace
        "0", "-0", "1", "-1", "007", "1.", ".5", "1.5e3", "1E+2", "1e-2", "-1.0e-0", "1e", "1e+", "--1", "+1",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        "1e308", "1e309", "-1e309", "1e-400", "-1e-400", "4.9e-324", "2.2250738585072014e-308",
        "123456789012345678901234567890", "0.1e1", " \t\r\n 1 \t\r\n ", "1 2", "\v1", "\f1",
        "true", "false", "null", "tru", "nul", "truex", "True", "NaN", "Infinity", "",
        // strings and escapes
        R"("")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20AC")", R"("\u0000")", R"("\uD83D\uDE00")",
        R"("\uD83D")", R"("\uDE00")", R"("\uD83D\u0041")", R"("\uD83Dx")", R"("\u12")", R"("\u12G4")", R"("\x")",
        R"("\)", "\"abc", "\"a\tb\"", "\"a\x1f\"", "\"a\x7f\"", "\"\xc3\xa9\"", "\"\xe2\x82\xac\"", "\"\xf0\x9f\x98\x80\"",
        "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"", "\"\xe0\xa0\x80\"", "\"\xed\xa0\x80\"", "\"\xed\x9f\xbf\"",
        "\"\xf0\x80\x80\xaf\"", "\"\xf4\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"",
        "\"\x80\"", "\"\xc3\"", "\"\xe2\x82\"", "\"\xe2\x82\x41\"", "\"\xf0\x9f\x98\"", "\"abcdefgh\xc3\xa9ijklmnop\"",
        "\"abcdefghijklmnopqrstuvwxyz0123456789\"", "\"abcdefghijklmno\\npqrstuvwxyz\"",
        // byte order mark
        "\xef\xbb\xbf{}", "\xef\xbb{}", "\xef\xbb\xbf", " \xef\xbb\xbf{}",
        // structures
        "{}", "[]", "[1,2,3]", "[1,]", "[,1]", "[1 2]", "{\"a\":1}", "{\"a\":1,}", "{\"a\" 1}", "{a:1}", "{\"a\":}",
        "{\"a\":1,\"a\":2}", "{\"b\":1,\"a\":[{},[]]}", "[[[[]]]]", "[[[]]", "{\"a\":{\"b\":{\"c\":null}}}}", "{1:2}",
        "[\"a\",{\"b\":[true,false,null]}]", "{\"\":\"\"}", "[] []", "[]]", "{}}",
        // where simdjson on its own reads otherwise: minus zero, integers beyond 64 bits,
        // repeated keys, numbers followed by whitespace or garbage
        "[-0]", "{\"a\":-0}", "[-0 ,0]", "-0.0", "-0e0", "[-0.0e-5]", "[9223372036854775807,9223372036854775808]",
        "[18446744073709551616,-9223372036854775809]", "{\"k\":123456789012345678901234567890,\"j\":1}",
        "-123456789012345678901234567890", "0123456789012345678901", "[123456789012345678901234567890x]",
        "1" + std::string(400, '0'), "[1" + std::string(310, '0') + ".5]", "[0 ]", "[1x]", "[1.5e3x]", "[-]",
        "{\"a\":1,\"a\":{\"b\":2}}", "{\"a\":{\"x\":1},\"b\":0,\"a\":[2]}", "{\"a\":[1,{\"a\":2}],\"a\":3}",
    };
    for (const std::string &text : cases)
        EXPECT_EQ(disagreement(text), "") << hexOf(text) << " " << text;
}

TEST(JsonParser, AgreesWithNlohmannOnRandomDamage)
{
    std::mt19937 random(14122026);
    const std::string alphabet = "{}[]\",:\\/ 0123456789.eE+-tfnul\"\\u00DC\xc3\xa9\x01";
    for (int round = 0; round < 4000; ++round) {
        std::string text = randomValue(random, 0).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        for (std::size_t edits = random() % 3; edits > 0 && !text.empty(); --edits) {
            const std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text.erase(at, 1); break;
            case 1: text = text.substr(0, at) + alphabet[random() % alphabet.size()] + text.substr(at); break;
            case 2: text[at] = alphabet[random() % alphabet.size()]; break;
            default: text[at] = char(random()); break;
            }
        }
        // nlohmann takes a NUL byte for the end of the text and ignores what
        // follows; we refuse such text, as the last test shows.
        if (text.find('\0') != std::string::npos)
            continue;
        const std::string why = disagreement(text);
        ASSERT_EQ(why, "") << hexOf(text) << " " << text;
    }
}

// simdjson 3.0 reads some long numbers wrongly where they stand alone as the
// document, so numbers of every shape are checked alone and inside containers.
TEST(JsonParser, AgreesWithNlohmannOnRandomNumbers)
{
    std::mt19937 random(29122026);
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += char('0' + random() % 10);
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string number = random() % 2 ? "-" : "";
        number += digits(1 + random() % 30);
        if (random() % 3 == 0)
            number += "." + digits(random() % 25);
        if (random() % 4 == 0)
            number += std::string(1, "eE"[random() % 2]) + std::string(random() % 2 ? "" : "-") + digits(random() % 4);
        for (const std::string &text : {number, "[" + number + "]", "{\"n\":" + number + " }", "[1," + number + ",2]"})
            ASSERT_EQ(disagreement(text), "") << text;
    }
}

namespace {

CodingError parseFailure(const std::string &text, const JsonLimits &limits = JsonLimits::network())
{
    try {
        (void)parseJson(text, limits);
    } catch (const CodingError &e) {
        return e;
    }
    ADD_FAILURE() << "parsed: " << text.substr(0, 40);
    return CodingError(CodingError::Case::invalidValue, {}, "none");
}

const std::string tooDeep = "The given data is nested too deeply.";
const std::string notJson = "The given data was not valid JSON.";
const std::string tooMany = "The given data holds too many values.";

} // namespace

TEST(JsonParser, RefusesDeepNestingAndNulBytes)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(parseJson(nested(64)));
    EXPECT_EQ(parseFailure(nested(65)).description(), tooDeep);
    EXPECT_EQ(parseFailure("{\"a\":" + nested(64) + "}").description(), tooDeep);
    EXPECT_EQ(parseFailure(std::string("1\0garbage", 10)).description(), notJson);
    EXPECT_EQ(parseFailure(std::string("\"a\0b\"", 5)).description(), notJson);
    // A hostile document is refused without recursing into all of it.
    EXPECT_EQ(parseFailure(nested(1'000'000)).description(), tooDeep);
    EXPECT_EQ(parseFailure(std::string(1'000'000, '[')).errorCase(), CodingError::Case::dataCorrupted);
}

// Every allocation of this program is counted, so a test can see the most memory
// the code under test held at once. Not under AddressSanitizer, which brings its
// own operator new.
namespace {
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
#ifdef __SANITIZE_ADDRESS__
constexpr bool allocationsCounted = false;
#else
constexpr bool allocationsCounted = true;
#endif
} // namespace

#ifndef __SANITIZE_ADDRESS__

void *operator new(std::size_t size)
{
    void *p = std::malloc(size == 0 ? 1 : size);
    if (!p)
        throw std::bad_alloc();
    const long long live = liveBytes += static_cast<long long>(malloc_usable_size(p));
    for (long long peak = peakBytes.load(); live > peak && !peakBytes.compare_exchange_weak(peak, live);) {
    }
    return p;
}

void operator delete(void *p) noexcept
{
    if (!p)
        return;
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

struct Footprint {
    long long peak;     ///< the most held at once above the start
    long long retained; ///< still held at the end
};

template <class F>
Footprint footprintOf(F &&run)
{
    const long long start = liveBytes;
    peakBytes = start;
    run();
    return {peakBytes - start, liveBytes - start};
}

// A frame of `size` bytes: `item` repeated inside brackets or braces.
std::string filledFrame(std::size_t size, char open, char close, const auto &item)
{
    std::string text(1, open);
    for (std::size_t i = 0; text.size() + 32 < size; ++i) {
        if (i > 0)
            text += ',';
        text += item(i);
    }
    text += close;
    return text;
}

} // namespace

TEST(JsonParser, AnEightMebibyteFrameOfTinyValuesIsRefusedInBoundedMemory)
{
    const std::size_t size = JsonLimits::network().maxBytes;
    // Built whole, each of these would take hundreds of megabytes: four million
    // zeros, three million empty objects, nearly a million members.
    const std::string frames[] = {
        filledFrame(size, '[', ']', [](std::size_t) { return "0"; }),
        filledFrame(size, '[', ']', [](std::size_t) { return "{}"; }),
        filledFrame(size, '{', '}', [](std::size_t i) { return "\"" + std::to_string(i) + "\":0"; }),
    };
    for (const std::string &frame : frames) {
        ASSERT_LE(frame.size(), size);
        const Footprint footprint = footprintOf([&] { EXPECT_EQ(parseFailure(frame).description(), tooMany); });
        if (allocationsCounted) {
            EXPECT_LT(footprint.peak, 100ll << 20) << frame.substr(0, 20);
            EXPECT_LT(footprint.retained, 64ll << 10) << frame.substr(0, 20);
        }
    }

    // Up to the cap every value is kept; the root counts as one.
    const std::size_t cap = JsonLimits::network().maxValues;
    std::string atCap = "[0";
    for (std::size_t i = 2; i < cap; ++i)
        atCap += ",0";
    atCap += "]";
    EXPECT_EQ(parseJson(atCap).size(), cap - 1);
    atCap.back() = ',';
    EXPECT_EQ(parseFailure(atCap + "0]").description(), tooMany);
    // Local files are not capped.
    EXPECT_EQ(parseJson(frames[0], JsonLimits::localFile()).size(), (frames[0].size() - 1) / 2);
}
