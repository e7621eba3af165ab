// Our JSON parser must accept exactly what nlohmann/json accepts and build the
// same values (number kinds included), since every record decoder behind it was
// written against nlohmann's parser. nlohmann is the reference here: a table of
// tricky documents, then a few thousand random documents with random damage.
#include "JsonParser.h"

#include <gtest/gtest.h>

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
    const auto result = JsonParser::parse(text, 10000, ours);
    if (reference.is_discarded() != (result != JsonParser::Result::ok))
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

TEST(JsonParser, RefusesDeepNestingAndNulBytes)
{
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    nlohmann::json out;
    EXPECT_EQ(JsonParser::parse(nested(64), 64, out), JsonParser::Result::ok);
    EXPECT_EQ(JsonParser::parse(nested(65), 64, out), JsonParser::Result::tooDeep);
    EXPECT_EQ(JsonParser::parse("{\"a\":" + nested(64) + "}", 64, out), JsonParser::Result::tooDeep);
    // A hostile document is refused without recursing into all of it.
    EXPECT_EQ(JsonParser::parse(std::string("1\0garbage", 10), 64, out), JsonParser::Result::invalid);
    EXPECT_EQ(JsonParser::parse(std::string("\"a\0b\"", 5), 64, out), JsonParser::Result::invalid);
    EXPECT_EQ(JsonParser::parse(std::string(1'000'000, '['), 64, out), JsonParser::Result::tooDeep);
}
