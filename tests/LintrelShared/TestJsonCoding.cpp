// The JSON codec rules every shared record relies on: optional/null/missing, unknown
// keys, exact integers, strict base64, UUID case, both date codings, tagged unions,
// error paths and the parse limits for outside input.
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/coding/Base64.h"

#include <sodium.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using namespace lintrel;

namespace {

// Test record for the codec. The optional note covers absent versus null, and the recursive
// children let an error path reach into nested arrays, such as "children[1].count". The defaulted
// == lets a decoded value be compared with the original in one step.
struct Sample {
    std::string name;
    std::optional<std::string> note;
    std::uint64_t count = 0;
    std::vector<Sample> children;
    bool operator==(const Sample&) const = default;
};

nlohmann::json toJson(const Sample& s, const JsonWriter& out)
{
    // The key order in the output does not follow the order of these put calls: the test below
    // expects "children", "count", "name", with the nullopt note left out entirely.
    return out.object().put("name", s.name).put("note", s.note).put("count", s.count).put("children", s.children).take();
}

// Found through the type_identity tag. Fields are read in the struct's member order. The optional
// note reads a missing key or null as nullopt, while the three required fields throw a CodingError
// that carries the failing path.
Sample fromJson(const JsonReader& in, std::type_identity<Sample>)
{
    return {in.field<std::string>("name"), in.field<std::optional<std::string>>("note"),
            in.field<std::uint64_t>("count"), in.field<std::vector<Sample>>("children")};
}

// A small tagged union in the style of the protocol's payloads.
struct Shape {
    // Any value other than 0 or 1 falls into toJson's default branch and is written as "none".
    int which = 0; // 0 circle(radius), 1 label(_0), 2 none
    double radius = 0;
    std::string label;
};

// The order here must match the switch in toJson, because fromJson turns the index that taggedCase
// returns straight into which.
constexpr std::string_view shapeCases[] = {"circle", "label", "none"};

nlohmann::json toJson(const Shape& s, const JsonWriter& out)
{
    switch (s.which) {
    case 0:
        // The circle case wraps an ordinary object under its case key, giving
        // {"circle":{"radius":2.5}}.
        return JsonWriter::taggedCase("circle", out.object().put("radius", s.radius).take());
    case 1:
        // A single value is stored under "_0" inside the case object, giving {"label":{"_0":"x"}}.
        // fromJson reads it back from that key.
        return out.singleValueCase("label", s.label);
    default:
        // Needs no writer state and produces {"none":{}}.
        return JsonWriter::emptyCase("none");
    }
}

Shape fromJson(const JsonReader& in, std::type_identity<Shape>)
{
    // Per the tests below, exactly one key must match a name in shapeCases, with exact case. Zero
    // matches or two matches throw typeMismatch, while unrelated extra keys beside one match are
    // ignored.
    const auto c = in.taggedCase(shapeCases);
    Shape s;
    s.which = static_cast<int>(c.index);
    // Index 2 ("none") reads nothing, so whatever its object holds is ignored.
    if (c.index == 0)
        s.radius = c.value.field<double>("radius");
    else if (c.index == 1)
        s.label = c.value.field<std::string>("_0");
    return s;
}

// Returns the CodingError that decode throws. If decode does not throw, it records a non-fatal
// test failure and still returns an error, so the caller's checks on kind and path keep running.
CodingError decodeFailure(auto decode)
{
    try {
        decode();
    } catch (const CodingError& e) {
        return e;
    }
    ADD_FAILURE() << "decoding succeeded";
    return CodingError(CodingError::Case::invalidValue, {}, "none");
}

template <class T>
CodingError failureOf(std::string_view text, DateCoding dates = DateCoding::wire)
{
    // The document is decoded as T and the result discarded, so only the thrown error matters.
    return decodeFailure([&] { (void)decodeJson<T>(text, dates); });
}

} // namespace

TEST(JsonCoding, AbsentOptionalIsLeftOutAndMissingOrNullReadAsAbsent)
{
    const Sample s{"a", std::nullopt, 1, {}};
    const std::string json = encodeJson(s, DateCoding::wire);
    // An absent optional is left out of the object rather than written as null.
    EXPECT_EQ(json, R"({"children":[],"count":1,"name":"a"})");
    EXPECT_EQ(decodeJson<Sample>(json, DateCoding::wire), s);
    // An explicit null decodes to the same value as a missing key.
    EXPECT_EQ(decodeJson<Sample>(R"({"name":"a","note":null,"count":1,"children":[]})", DateCoding::wire), s);
}

TEST(JsonCoding, RequiredFieldsFailWithKindAndPath)
{
    struct Case {
        const char* json;
        CodingError::Case kind;
        const char* path;
    };
    // A null in a required field reports valueNotFound, not typeMismatch. A wrong JSON type
    // reports typeMismatch. A root-level failure has an empty path. Trailing garbage after a
    // complete document is caught by the parser as dataCorrupted.
    const Case cases[] = {
        {R"({"count":1,"children":[]})", CodingError::Case::keyNotFound, "name"},
        {R"({"name":null,"count":1,"children":[]})", CodingError::Case::valueNotFound, "name"},
        {R"({"name":"a","count":"1","children":[]})", CodingError::Case::typeMismatch, "count"},
        {R"({"name":"a","count":1,"children":[{"name":"b","count":1,"children":[]},{"name":"c","children":[]}]})",
         CodingError::Case::keyNotFound, "children[1].count"},
        {R"({"name":"a","count":1,"children":[null]})", CodingError::Case::valueNotFound, "children[0]"},
        {R"([1,2])", CodingError::Case::typeMismatch, ""},
        {R"({"name":"a","count":1,"children":[]} x)", CodingError::Case::dataCorrupted, ""},
    };
    for (const auto& c : cases) {
        const auto e = failureOf<Sample>(c.json);
        EXPECT_EQ(e.errorCase(), c.kind) << c.json;
        EXPECT_EQ(e.pathText(), c.path) << c.json;
    }
}

TEST(JsonCoding, UnknownKeysAreIgnoredAtEveryLevel)
{
    // Unknown keys are skipped at the root and inside a child, including one whose value is null.
    const auto s = decodeJson<Sample>(
        R"({"extra":{"deep":[1]},"name":"a","count":2,"children":[{"name":"b","count":3,"children":[],"x":null}]})",
        DateCoding::wire);
    EXPECT_EQ(s, (Sample{"a", std::nullopt, 2, {Sample{"b", std::nullopt, 3, {}}}}));
    // Even one whose number no 64-bit integer holds.
    EXPECT_EQ(decodeJson<Sample>(R"({"big":123456789012345678901234567890,"name":"a","count":2,"children":[]})",
                                 DateCoding::wire),
              (Sample{"a", std::nullopt, 2, {}}));
}

TEST(JsonCoding, IntegersAreExactAndRangeChecked)
{
    // A value is taken as an integer when it is integral, so 1e2, -0 and 7.0 decode. A fraction, a
    // negative sign on an unsigned type, or a value out of range gives dataCorrupted. A string or
    // boolean gives typeMismatch instead.
    const std::uint64_t maxU = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(encodeJson(maxU, DateCoding::wire), "18446744073709551615");
    EXPECT_EQ(decodeJson<std::uint64_t>("18446744073709551615", DateCoding::wire), maxU);
    EXPECT_EQ(decodeJson<std::uint64_t>("9223372036854775808", DateCoding::wire), 9223372036854775808ull);
    EXPECT_EQ(decodeJson<std::uint64_t>("1e2", DateCoding::wire), 100u);
    EXPECT_EQ(decodeJson<std::uint64_t>("-0", DateCoding::wire), 0u);
    EXPECT_EQ(decodeJson<std::int64_t>("-9223372036854775808", DateCoding::wire),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(decodeJson<std::int64_t>("7.0", DateCoding::wire), 7);

    const std::pair<const char *, CodingError::Case> badUnsigned[] = {
        {"-1", CodingError::Case::dataCorrupted},
        {"1.5", CodingError::Case::dataCorrupted},
        {"18446744073709551616", CodingError::Case::dataCorrupted},
        {"1e30", CodingError::Case::dataCorrupted},
        {"\"5\"", CodingError::Case::typeMismatch},
        {"true", CodingError::Case::typeMismatch},
    };
    for (const auto& [json, kind] : badUnsigned)
        EXPECT_EQ(failureOf<std::uint64_t>(json).errorCase(), kind) << json;
    // 9223372036854775808 fits uint64 but is one past int64's maximum, and -9.3e18 lies below
    // int64's minimum of about -9.22e18.
    for (const char* json : {"9223372036854775808", "0.5", "-9.3e18"})
        EXPECT_EQ(failureOf<std::int64_t>(json).errorCase(), CodingError::Case::dataCorrupted) << json;
}

TEST(JsonCoding, Base64IsStrictAndPadded)
{
    // Worked example: 0xFB 0xFF is the bits 11111011 11111111. Split into 6-bit groups this is 62
    // ('+'), 63 ('/') and 111100 = 60 ('8'), and one '=' pads the group out to four characters.
    EXPECT_EQ(encodeJson(Bytes{0xFB, 0xFF}, DateCoding::wire), R"("+/8=")");
    EXPECT_EQ(encodeJson(Bytes{}, DateCoding::wire), R"("")");
    EXPECT_EQ(decodeJson<Bytes>(R"("+/8=")", DateCoding::wire), (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(decodeJson<Bytes>(R"("")", DateCoding::wire), Bytes{});
    EXPECT_EQ(decodeJson<Bytes>(R"("YWJj")", DateCoding::wire), (Bytes{'a', 'b', 'c'}));
    // Every one of these must be refused. The list covers missing or wrong padding, spaces and
    // newlines, data after the padding, the URL-safe alphabet, and "AB==", where 'B' leaves
    // non-zero bits after the single decoded byte.
    for (const char* bad : {R"("AA")", R"("AA=")", R"("A===")", R"(" AA==")", R"("AA==\n")", R"("AA==AA==")",
                            R"("-_8=")", R"("AB==")", R"("YW Jj")", R"("====")"})
        EXPECT_EQ(failureOf<Bytes>(bad).errorCase(), CodingError::Case::dataCorrupted) << bad;
}

// Base64 is libsodium's, called in its strict form (no ignored characters,
// exact padding, nothing after the padding); the RFC 4648 vectors pin the
// alphabet, and on every ASCII input, valid or not, the result must be what
// libsodium's strict decoder alone gives. libsodium lets bytes above 0x7F
// through as letters; they are refused.
TEST(JsonCoding, Base64AgreesWithRfc4648AndLibsodium)
{
    // Each pair is checked both ways: encoding the plain text and decoding the coded text.
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        const Bytes bytes(plain, plain + std::strlen(plain));
        EXPECT_EQ(Base64::encode(bytes), coded);
        EXPECT_EQ(Base64::decode(coded), bytes) << coded;
    }

    // Reference decoder. Empty text is answered directly as empty bytes, and a length that is not
    // a multiple of four is refused before libsodium is called. The buffer is sized for three
    // bytes per four characters, then trimmed to what was written; for "Zm8=" that is a buffer of
    // 3 trimmed to 2. Passing no characters to ignore keeps the decode strict.
    const auto sodiumDecode = [](const std::string& text) -> std::optional<Bytes> {
        if (text.empty())
            return Bytes{};
        if (text.size() % 4 != 0)
            return std::nullopt;
        Bytes out(text.size() / 4 * 3);
        std::size_t written = 0;
        if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0)
            return std::nullopt;
        out.resize(written);
        return out;
    };
    // The fixed seed makes every run see the same inputs.
    std::mt19937 random(20261214);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int round = 0; round < 20000; ++round) {
        // Lengths from 0 to 39 give all three remainders modulo 3, so every padding shape occurs.
        Bytes bytes(random() % 40);
        for (auto& b : bytes)
            b = std::uint8_t(random());
        std::string text = Base64::encode(bytes);
        // ENCODED_LEN includes room for the terminating NUL that sodium_bin2base64 writes, which
        // is why the string is shortened by one afterwards.
        std::string reference(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
        sodium_bin2base64(reference.data(), reference.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
        reference.resize(reference.size() - 1);
        ASSERT_EQ(text, reference);
        // Then spoil it half of the time: a letter, '=', or any byte at a random place.
        if (round % 2 == 1 && !text.empty()) {
            const std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = alphabet[random() % alphabet.size()]; break;
            case 1: text[at] = '='; break;
            // Kept below 128 so the comparison stays on ASCII, where the two decoders must agree;
            // bytes above 0x7F are tested on their own below.
            default: text[at] = char(random() % 128); break;
            }
        }
        ASSERT_EQ(Base64::decode(text), sodiumDecode(text)) << text;
    }
    for (int high = 0x80; high <= 0xFF; ++high) {
        // A high byte at the end or at the start must fail, whatever libsodium alone would return.
        EXPECT_EQ(Base64::decode(std::string("Zm9") + char(high)), std::nullopt) << high;
        EXPECT_EQ(Base64::decode(char(high) + std::string("m9vYmFy")), std::nullopt) << high;
    }
}

TEST(JsonCoding, UuidsAreWrittenUpperCaseAndReadInEitherCase)
{
    // Lower-case input decodes, is written back upper-case, and the upper-case form decodes to the
    // same value.
    const auto id = decodeJson<Uuid>(R"("3f2504e0-4f89-11d3-9a0c-0305e82c3301")", DateCoding::wire);
    EXPECT_EQ(encodeJson(id, DateCoding::wire), R"("3F2504E0-4F89-11D3-9A0C-0305E82C3301")");
    EXPECT_EQ(decodeJson<Uuid>(R"("3F2504E0-4F89-11D3-9A0C-0305E82C3301")", DateCoding::wire), id);
    const auto fresh = Uuid::random();
    EXPECT_EQ(fresh.text().size(), 36u);
    // Index 14 is the version digit, so a value from Uuid::random must have version 4.
    EXPECT_EQ(fresh.text()[14], '4');
    // Refused forms: no hyphens, one digit short, one digit long, a non-hex character, braces
    // around the value, and a wrong separator.
    for (const char* bad : {R"("3F2504E04F8911D39A0C0305E82C3301")", R"("3F2504E0-4F89-11D3-9A0C-0305E82C330")",
                            R"("3F2504E0-4F89-11D3-9A0C-0305E82C33011")", R"("G F2504E0-4F89-11D3-9A0C-0305E82C33")",
                            R"("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")", R"("3F2504E0+4F89-11D3-9A0C-0305E82C3301")"})
        EXPECT_EQ(failureOf<Uuid>(bad).errorCase(), CodingError::Case::dataCorrupted) << bad;
}

TEST(JsonCoding, WireDatesHaveWholeSecondsArchiveDatesKeepTheFraction)
{
    // 2025-03-01T12:00:00.750Z
    const Date date = Date::fromUnix(1740830400.75);
    // The wire form drops the fraction, so a wire round trip gives back the whole second.
    EXPECT_EQ(encodeJson(date, DateCoding::wire), R"("2025-03-01T12:00:00Z")");
    EXPECT_EQ(decodeJson<Date>(encodeJson(date, DateCoding::wire), DateCoding::wire), Date::fromUnix(1740830400));
    EXPECT_EQ(decodeJson<Date>(encodeJson(date, DateCoding::archive), DateCoding::archive), date);
    // The archive form is a plain number of seconds relative to the reference point, and it keeps
    // the fraction.
    EXPECT_EQ(encodeJson(Date::sinceReference(-1.5), DateCoding::archive), "-1.5");
    // Half a second before the Unix epoch is written as the whole second before it, so fractions
    // are rounded down rather than toward zero.
    EXPECT_EQ(encodeJson(Date::fromUnix(-0.5), DateCoding::wire), R"("1969-12-31T23:59:59Z")");
    EXPECT_EQ(encodeJson(Date::fromUnix(951782400), DateCoding::wire), R"("2000-02-29T00:00:00Z")");
}

TEST(JsonCoding, WireDateTexts)
{
    // All three texts name the same instant. Each offset is subtracted to reach UTC, including the
    // minute-only offset -00:30.
    const std::pair<const char*, double> good[] = {
        {R"("2025-03-01T08:05:09Z")", 1740816309},
        {R"("2025-03-01T09:05:09+01:00")", 1740816309},
        {R"("2025-03-01T07:35:09-00:30")", 1740816309},
        {R"("1970-01-01T00:00:00Z")", 0},
    };
    for (const auto& [json, unix] : good)
        EXPECT_EQ(decodeJson<Date>(json, DateCoding::wire), Date::fromUnix(unix)) << json;
    // Refused: fractional seconds, a missing zone, a space separator, a day that does not exist in
    // that year, hour 24, lower-case 'z', a one-digit month, an offset without a colon, and empty
    // text.
    for (const char* bad : {R"("2025-03-01T08:05:09.5Z")", R"("2025-03-01T08:05:09")", R"("2025-03-01 08:05:09Z")",
                            R"("2025-02-29T08:05:09Z")", R"("2025-03-01T24:00:00Z")", R"("2025-03-01T08:05:09z")",
                            R"("2025-3-01T08:05:09Z")", R"("2025-03-01T08:05:09+0100")", R"("")"})
        EXPECT_EQ(failureOf<Date>(bad).errorCase(), CodingError::Case::dataCorrupted) << bad;
    // Each coding expects its own JSON type: a number under wire, or a string under archive, is
    // typeMismatch rather than dataCorrupted.
    EXPECT_EQ(failureOf<Date>("1740816309").errorCase(), CodingError::Case::typeMismatch);
    EXPECT_EQ(failureOf<Date>(R"("2025-03-01T08:05:09Z")", DateCoding::archive).errorCase(),
              CodingError::Case::typeMismatch);
}

TEST(JsonCoding, UnrepresentableValuesFailToEncode)
{
    // This instant has no wire text, yet the archive number for it encodes. NaN cannot be encoded
    // either.
    EXPECT_THROW(encodeJson(Date::fromUnix(1e15), DateCoding::wire), CodingError);
    EXPECT_THROW(encodeJson(std::numeric_limits<double>::quiet_NaN(), DateCoding::wire), CodingError);
    EXPECT_NO_THROW(encodeJson(Date::fromUnix(1e15), DateCoding::archive));
}

TEST(JsonCoding, TaggedUnionsNeedExactlyOneCaseKey)
{
    EXPECT_EQ(encodeJson(Shape{0, 2.5, {}}, DateCoding::wire), R"({"circle":{"radius":2.5}})");
    EXPECT_EQ(encodeJson(Shape{1, 0, "x"}, DateCoding::wire), R"({"label":{"_0":"x"}})");
    EXPECT_EQ(encodeJson(Shape{2, 0, {}}, DateCoding::wire), R"({"none":{}})");
    EXPECT_EQ(decodeJson<Shape>(R"({"label":{"_0":"x"},"other":1})", DateCoding::wire).label, "x");
    EXPECT_EQ(decodeJson<Shape>(R"({"none":{"ignored":true}})", DateCoding::wire).which, 2);

    // An empty object, two case keys, and a key whose case matches no name all give the same count
    // message, so only the keys in shapeCases are counted.
    for (const char* bad : {"{}", R"({"circle":{"radius":1},"none":{}})", R"({"Circle":{"radius":1}})"}) {
        const auto e = failureOf<Shape>(bad);
        EXPECT_EQ(e.errorCase(), CodingError::Case::typeMismatch) << bad;
        EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.") << bad;
    }
    // The value under a case key must be an object, and a bare string is not a union at all.
    for (const char* bad : {R"({"none":true})", R"({"none":null})", R"({"label":"x"})", R"("none")"})
        EXPECT_EQ(failureOf<Shape>(bad).errorCase(), CodingError::Case::typeMismatch) << bad;
    // An error inside a case is reported under the case key, followed by the field.
    EXPECT_EQ(failureOf<Shape>(R"({"circle":{}})").pathText(), "circle.radius");
}

TEST(JsonCoding, OutsideInputIsCappedInDepthAndSize)
{
    // Under the default limits, 64 levels of nesting parse and 65 do not.
    const std::string deepOk = std::string(64, '[') + std::string(64, ']');
    EXPECT_NO_THROW(parseJson(deepOk));
    const std::string tooDeep = std::string(65, '[') + std::string(65, ']');
    EXPECT_THROW(parseJson(tooDeep), CodingError);
    // Brackets inside strings do not count.
    EXPECT_NO_THROW(parseJson("[\"" + std::string(500, '[') + "\\\"\"]"));
    // Even the local-file limits refuse this input.
    EXPECT_THROW(parseJson(std::string(200000, '['), JsonLimits::localFile()), CodingError);
    EXPECT_THROW(parseJson("\"abc\"", JsonLimits{4, 64}), CodingError);
    EXPECT_THROW(parseJson(""), CodingError);
    EXPECT_THROW(parseJson("\"\xC3\x28\""), CodingError); // invalid UTF-8
}

TEST(JsonCoding, WritingReplacesInvalidUtf8)
{
    // The invalid byte 0xFF is written as U+FFFD (EF BF BD) instead of making the encode fail, and
    // quotes and the newline are escaped.
    EXPECT_EQ(encodeJson(std::string("a\xFF" "b"), DateCoding::wire), "\"a\xEF\xBF\xBD" "b\"");
    EXPECT_EQ(encodeJson(std::string("\"quoted\"\n"), DateCoding::wire), R"("\"quoted\"\n")");
}

TEST(Identifiers, ShortDeviceIdForDisplay)
{
    // Up to 12 characters are shown as they are. Longer ids keep the first 6 and last 4 characters
    // around an ellipsis. Characters are counted as what the reader sees, not as bytes or code
    // points.
    const std::pair<const char*, const char*> cases[] = {
        {"ABCDEFGHIJKL", "ABCDEFGHIJKL"},
        {"ABCDEFGHIJKLM", "ABCDEF\u2026JKLM"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEF\u2026WXYZ"},
        {"", ""},
        // 13 two-byte letters: counted as characters, not bytes.
        {"ÁČĎÉĚÍŇÓŘŠŤÚŮ", "ÁČĎÉĚÍ\u2026ŠŤÚŮ"},
        // A letter with a combining mark is one character: 12 in all.
        {"e\u0301BCDEFGHIJKL", "e\u0301BCDEFGHIJKL"},
    };
    for (const auto& [raw, shortForm] : cases)
        EXPECT_EQ(DeviceID{raw}.zkracene(), shortForm) << raw;
    // 10 ASCII bytes plus the 3-byte UTF-8 ellipsis make 13 bytes.
    EXPECT_EQ(DeviceID{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}.zkracene().size(), 10u + 3u); // 11 characters
}

TEST(Identifiers, IdsAreBareStringsAndRolesExactRawTexts)
{
    // Ids are written as bare strings, and an object with a rawValue key is refused as
    // typeMismatch.
    EXPECT_EQ(encodeJson(DeviceID{"ABC"}, DateCoding::wire), R"("ABC")");
    EXPECT_EQ(decodeJson<PairID>(R"("P1")", DateCoding::wire), PairID{"P1"});
    EXPECT_EQ(failureOf<DeviceID>(R"({"rawValue":"ABC"})").errorCase(), CodingError::Case::typeMismatch);

    // Raw role texts must match exactly, including case. A string of the right type but an unknown
    // text decodes as dataCorrupted.
    EXPECT_EQ(deviceRoleFromRaw("phone"), DeviceRole::phone);
    EXPECT_EQ(deviceRoleFromRaw("mac"), DeviceRole::mac);
    EXPECT_EQ(deviceRoleFromRaw("Phone"), std::nullopt);
    EXPECT_EQ(deviceRoleFromRaw("MAC"), std::nullopt);
    EXPECT_EQ(failureOf<DeviceRole>(R"("MAC")").errorCase(), CodingError::Case::dataCorrupted);
    EXPECT_EQ(encodeJson(DeviceRole::mac, DateCoding::wire), R"("mac")");
    // nazev gives each role's display name, protejsi maps each role to the other one, and
    // vsechnyRole lists phone first.
    EXPECT_EQ(nazev(DeviceRole::phone), "iPhone");
    EXPECT_EQ(nazev(DeviceRole::mac), "Mac");
    EXPECT_EQ(protejsi(DeviceRole::phone), DeviceRole::mac);
    EXPECT_EQ(protejsi(DeviceRole::mac), DeviceRole::phone);
    EXPECT_EQ(vsechnyRole[0], DeviceRole::phone);
}
