// dumpJson must produce exactly the bytes nlohmann writes with the `replace` error
// handler, for every value: peers and stored files compare and hash these texts, so
// "equivalent JSON" is not enough.
#include "LintrelShared/coding/Base64.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/coding/JsonText.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelShared/relay/RelayMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using namespace lintrel;
using Json = nlohmann::json;

namespace {

std::string reference(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string bytes(std::initializer_list<unsigned> list)
{
    std::string s;
    for (const unsigned b : list)
        s.push_back(static_cast<char>(b));
    return s;
}

// Shows the differing texts with their bytes, so a failure can be read.
::testing::AssertionResult sameAsNlohmann(const Json& value)
{
    const std::string expected = reference(value);
    const std::string actual = dumpJson(value);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "nlohmann: " << ::testing::PrintToString(expected)
                                         << "\nours:     " << ::testing::PrintToString(actual);
}

std::vector<Json> trickyValues()
{
    std::vector<Json> values = {
        Json(), true, false, "", Json::object(), Json::array(), Json::array({Json::array(), Json::object()}),
        "\"quoted\\path\"/", "tab\there\r\nnext\b\f", bytes({0x7F}), "plain ascii long enough to take the word path",
        // Well-formed UTF-8 of every length, at the edges of each range.
        "řádek Ž", bytes({0xC2, 0x80}), bytes({0xDF, 0xBF}), bytes({0xE0, 0xA0, 0x80}), bytes({0xED, 0x9F, 0xBF}),
        bytes({0xEE, 0x80, 0x80}), bytes({0xEF, 0xBF, 0xBF}), bytes({0xF0, 0x90, 0x80, 0x80}),
        bytes({0xF4, 0x8F, 0xBF, 0xBF}), "😀 emoji in a longer text 😀",
        // Overlong forms, UTF-16 surrogates, code points above U+10FFFF.
        bytes({0xC0, 0x80}), bytes({0xC1, 0xBF}), bytes({0xE0, 0x9F, 0xBF}), bytes({0xF0, 0x8F, 0xBF, 0xBF}),
        bytes({0xED, 0xA0, 0x80}), bytes({0xED, 0xBF, 0xBF}), bytes({0xF4, 0x90, 0x80, 0x80}),
        // Truncated sequences at the end and in the middle, lone continuation bytes.
        bytes({'a', 0xC3}), bytes({'a', 0xE2, 0x82}), bytes({'a', 0xF0, 0x9F, 0x98}), bytes({0xE2, 0x82, 'x', 'y'}),
        bytes({0xF0, 0x9F, '"', 0x98, 0x80}), bytes({0x80}), bytes({'a', 0xBF, 0x80, 'b'}),
        bytes({0xC3, 0xC3, 0xA1}), bytes({0xE2, 0xE2, 0x82, 0xAC}),
        bytes({0xF5, 0x80, 0x80, 0x80}), bytes({0xF8}), bytes({0xFE, 0xFF}), bytes({0xFF, 'x', 0x00, '\n'}),
        // Integers at their limits, and floats (delegated, but placed inside containers).
        0, -1, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
        std::numeric_limits<std::uint64_t>::max(), 0.0, -0.0, 0.1, -1.5e-300, 1e300, 123456789.0,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        Json::binary({1, 2, 255}), Json::binary({}, 7),
        // Czech text long enough for the word scan, with quotes, escapes and line ends
        // falling on every offset of a word.
        "Příliš žluťoučký kůň úpěl \"ďábelské\" ódy\n\tŘeřicha, čeřen, \\ šťovík; "
        "Ďáblova ŽÁBA\r\n\u0001konec",
    };
    // Every control character alone and between plain bytes.
    for (int c = 0; c < 0x20; ++c) {
        values.push_back(std::string(1, static_cast<char>(c)));
        values.push_back("ab" + std::string(1, static_cast<char>(c)) + "cdefghijkl");
    }
    // Nested containers whose keys need escaping or are invalid UTF-8.
    values.push_back(Json{{"b", {1, "x\ny", nullptr}}, {"a", {{"", Json::object()}, {"\t\"", -0.0}}},
                          {bytes({'k', 0xFF}), Json::array({true, bytes({0xC3})})}, {"ž", 2.5}});
    return values;
}

TEST(JsonWriting, TrickyValuesAreWrittenAsNlohmannWritesThem)
{
    const std::vector<Json> values = trickyValues();
    for (const Json& value : values)
        EXPECT_TRUE(sameAsNlohmann(value));
    // The same values, all in one document.
    EXPECT_TRUE(sameAsNlohmann(Json(values)));
}

// Strings mix plain runs, escapes, well-formed multi-byte characters and random bytes,
// so valid and invalid UTF-8 both occur often and at every offset of the word scan.
std::string randomString(std::mt19937_64& rng)
{
    static const std::vector<std::string> pieces = {
        "abcdefgh", "\"", "\\", "\n", "\x01", "\x7f", "č", "€", "😀", bytes({0xED, 0xA0, 0x80}), bytes({0xF4, 0x90})};
    std::string s;
    const int count = static_cast<int>(rng() % 12);
    for (int i = 0; i < count; ++i) {
        switch (rng() % 4) {
        case 0:
            s += std::string(rng() % 20, static_cast<char>('A' + rng() % 26));
            break;
        case 1:
            s += pieces[rng() % pieces.size()];
            break;
        case 2:
            s.push_back(static_cast<char>(rng() % 256));
            break;
        default:
            for (int n = static_cast<int>(rng() % 6); n > 0; --n)
                s.push_back(static_cast<char>(0x80 + rng() % 0x80)); // continuation-range noise
            break;
        }
    }
    return s;
}

Json randomValue(std::mt19937_64& rng, int depth)
{
    switch (rng() % (depth > 3 ? 6 : 8)) {
    case 0:
        return nullptr;
    case 1:
        return rng() % 2 == 0;
    case 2:
        return static_cast<std::int64_t>(rng());
    case 3:
        return rng();
    case 4:
        return std::ldexp(static_cast<double>(static_cast<std::int64_t>(rng())), static_cast<int>(rng() % 200) - 100);
    case 5:
        return randomString(rng);
    case 6: {
        Json array = Json::array();
        for (int n = static_cast<int>(rng() % 5); n > 0; --n)
            array.push_back(randomValue(rng, depth + 1));
        return array;
    }
    default: {
        Json object = Json::object();
        for (int n = static_cast<int>(rng() % 5); n > 0; --n)
            object[randomString(rng)] = randomValue(rng, depth + 1);
        return object;
    }
    }
}

TEST(JsonWriting, RandomDocumentsAreWrittenAsNlohmannWritesThem)
{
    std::mt19937_64 rng(20261214);
    for (int i = 0; i < 5000; ++i) {
        const Json document = randomValue(rng, 0);
        ASSERT_TRUE(sameAsNlohmann(document)) << "document " << i;
    }
}

// A document carried inside another as text is written in one pass, with the bytes
// of nlohmann's dump of nlohmann's dump.
TEST(JsonWriting, DocumentsCarriedAsTextAreWrittenAsNlohmannWritesThem)
{
    const auto check = [](const Json& value) {
        std::string out = "prefix:";
        appendJsonTextAsString(out, value);
        return out == "prefix:" + reference(Json(reference(value)));
    };
    const std::vector<Json> values = trickyValues();
    for (const Json& value : values)
        EXPECT_TRUE(check(value)) << reference(value);
    EXPECT_TRUE(check(Json(values)));
    std::mt19937_64 rng(20261215);
    for (int i = 0; i < 3000; ++i) {
        const Json document = randomValue(rng, 0);
        ASSERT_TRUE(check(document)) << "document " << i << ": " << reference(document);
    }
}

// A toolResult payload written straight from the result object is the payload the
// record's own encoder writes.
TEST(JsonWriting, ToolResultsAreWrittenAsThePayloadEncoderWritesThem)
{
    std::vector<Json> results = trickyValues();
    std::mt19937_64 rng(20261216);
    for (int i = 0; i < 500; ++i)
        results.push_back(randomValue(rng, 0));
    results.push_back(Json{{"content", std::string(300000, 'x') + "\"\n" + std::string(1000, 'y')}});
    for (const Json& result : results) {
        for (const bool ok : {true, false}) {
            const MacPayload payload{MacPayload::ToolResult{ok, dumpJson(result)}};
            ASSERT_EQ(encodeToolResult(ok, result), encodeJson(payload, DateCoding::wire)) << reference(result);
        }
    }
}

// Binary values written as base64 straight from their bytes give the text of the same
// tree with base64 strings in their place; a relay frame is written that way.
TEST(JsonWriting, BinaryValuesAreWrittenAsTheirBase64)
{
    std::mt19937_64 rng(20261217);
    for (int i = 0; i < 300; ++i) {
        Json::binary_t::container_type bytes(rng() % 700);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        const Json other = randomValue(rng, 1);
        const Json withBinary = {{"a", other}, {"data", Json::binary(bytes)}, {"list", {Json::binary(bytes), 1}}};
        const std::string text = Base64::encode(bytes);
        const Json withText = {{"a", other}, {"data", text}, {"list", {text, 1}}};
        ASSERT_EQ(dumpJsonWithBase64(withBinary), reference(withText));
    }

    Envelope envelope = Envelope::make(ProtocolVersion::aktualni, PairID{"pár-1"}, DeviceID{"mac"}, DeviceID{"phone"},
                                       "msg", "požadavek \"1\"", EnvelopeKind::data, Date::now(), 60, 7,
                                       Bytes(12, 1), Bytes(262144 + 17, 0xA5), Bytes(16, 2));
    const RelayMessage frame{RelayMessage::Forward{envelope}};
    EXPECT_EQ(encodeJsonWithBase64(frame, DateCoding::wire), encodeJson(frame, DateCoding::wire));
    envelope.nonce.clear();
    envelope.ciphertext.clear();
    EXPECT_EQ(encodeJsonWithBase64(envelope, DateCoding::wire), encodeJson(envelope, DateCoding::wire));
}

} // namespace
