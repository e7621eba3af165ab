// The protocol error with its Czech texts, and the protocol version text.
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/protocol/ProtocolVersion.h"

#include <gtest/gtest.h>

using namespace lintrel;

// The age is cut toward zero for the text, so 42.9 reads as 42 and -3.7 as -3, and a negative age
// is written as it is.
TEST(ProtocolError, CzechUserTexts)
{
    const std::pair<LintrelError, std::string> cases[] = {
        {LintrelError::protocolMismatch("1.4", "2.0"),
         "Telefon a Mac mluví jinou verzí protokolu (1.4 proti 2.0). Aktualizuj tu starší aplikaci."},
        {LintrelError::notPaired("Chybí klíč."), "Zařízení není spárované. Chybí klíč."},
        {LintrelError::badSignature(), "Podpis zprávy nesedí. Spojení jsem zahodil."},
        {LintrelError::expired(42.9), "Zpráva dorazila pozdě, po 42 vteřinách. Neprovedl jsem ji."},
        {LintrelError::expired(-3.7), "Zpráva dorazila pozdě, po -3 vteřinách. Neprovedl jsem ji."},
        {LintrelError::replay(), "Tuhle zprávu jsem už jednou zpracoval. Podruhé ji neprovádím."},
        {LintrelError::macOffline(), "Mac není dostupný."},
        {LintrelError::macBusy("píše kód"), "Mac právě pracuje: píše kód."},
        {LintrelError::toolUnavailable("mac.x", "vypnuto"), "Nástroj mac.x není na Macu k dispozici: vypnuto"},
        {LintrelError::notAllowed("mac.x", "zakázáno"), "Nástroj mac.x není povolený: zakázáno"},
        {LintrelError::approvalRequired("odeslání"), "Tohle potřebuje potvrzení: odeslání"},
        {LintrelError::rejected(), "Zamítnuto."},
        {LintrelError::rejected("ne"), "Zamítnuto: ne"},
        {LintrelError::rejected(""), "Zamítnuto: "},
        {LintrelError::timedOut(900), "Operace překročila limit 900 vteřin a byla zastavena."},
        {LintrelError::cancelled(), "Zrušeno."},
        {LintrelError::outsideAllowedFolders("/etc"), "Cesta /etc leží mimo povolené složky. Nesahám na ni."},
        {LintrelError::toolFailed("codex", ""), "codex skončil chybou: "},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(error.errorDescription(), expected);
        // what() gives the same text as errorDescription().
        EXPECT_STREQ(error.what(), expected.c_str());
    }
    // Out-of-range ages still give a text.
    EXPECT_NO_THROW(LintrelError::expired(1e300).errorDescription());
}

TEST(ProtocolError, JsonRoundTripAndForms)
{
    const LintrelError all[] = {
        LintrelError::protocolMismatch("1.4", "2.0"), LintrelError::notPaired("x"), LintrelError::badSignature(),
        LintrelError::expired(1.5), LintrelError::replay(), LintrelError::macOffline(), LintrelError::macBusy("y"),
        LintrelError::toolUnavailable("t", "r"), LintrelError::notAllowed("t", "r"),
        LintrelError::approvalRequired("z"), LintrelError::rejected(), LintrelError::rejected("r"),
        LintrelError::timedOut(5), LintrelError::cancelled(), LintrelError::outsideAllowedFolders("/p"),
        LintrelError::toolFailed("t", "m"),
    };
    for (const auto& error : all)
        EXPECT_EQ(decodeJson<LintrelError>(encodeJson(error, DateCoding::wire), DateCoding::wire), error)
            << error.what();
    // A case without values is an empty object, and an unlabelled value is keyed "_0".
    EXPECT_EQ(encodeJson(LintrelError::rejected(), DateCoding::wire), R"({"rejected":{}})");
    EXPECT_EQ(encodeJson(LintrelError::notPaired("x"), DateCoding::wire), R"({"notPaired":{"_0":"x"}})");
    // An explicit null reason decodes as rejected without a reason.
    EXPECT_EQ(decodeJson<LintrelError>(R"({"rejected":{"reason":null}})", DateCoding::wire), LintrelError::rejected());
    // Extra top-level keys next to one known case are ignored.
    EXPECT_EQ(decodeJson<LintrelError>(R"({"replay":{},"note":1})", DateCoding::wire), LintrelError::replay());
    // Refused here: no case, two cases, a number written as a string, and a missing value.
    for (const char* bad : {R"({})", R"({"replay":{},"cancelled":{}})", R"({"timedOut":{"seconds":"5"}})",
                            R"({"macBusy":{}})", R"({"expired":{"age":"1"}})"})
        EXPECT_THROW(decodeJson<LintrelError>(bad, DateCoding::wire), CodingError) << bad;
}

TEST(ProtocolError, EqualityAndPassingTroubles)
{
    EXPECT_EQ(LintrelError::expired(2.5), LintrelError::expired(2.5));
    EXPECT_NE(LintrelError::notPaired("a"), LintrelError::notPaired("b"));
    // An absent reason and an empty one are not equal.
    EXPECT_NE(LintrelError::rejected(), LintrelError::rejected(""));
    // Busy, timed out and offline count as passing troubles whatever their details; cancelled and
    // rejected do not.
    EXPECT_TRUE(LintrelError::macBusy("").jePrechodna());
    EXPECT_TRUE(LintrelError::timedOut(1).jePrechodna());
    EXPECT_TRUE(LintrelError::macOffline().jePrechodna());
    EXPECT_FALSE(LintrelError::cancelled().jePrechodna());
    EXPECT_FALSE(LintrelError::rejected().jePrechodna());
}

TEST(ProtocolVersionText, GoodTexts)
{
    // The parser accepts leading zeros, a plus sign and negative parts, and it skips empty parts,
    // so "1..4" and ".1.4." still give 1.4 as long as exactly two numbers remain.
    const std::pair<const char*, ProtocolVersion> cases[] = {
        {"1.4", {1, 4}}, {"01.04", {1, 4}}, {"+1.4", {1, 4}}, {"2.0", {2, 0}},
        {"1..4", {1, 4}}, {".1.4.", {1, 4}}, {"-1.-2", {-1, -2}},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(ProtocolVersion::fromText(text), version) << text;
    // The written form drops leading zeros, so "01.04" encodes as "1.4".
    EXPECT_EQ(encodeJson(ProtocolVersion::fromText("01.04"), DateCoding::wire), R"("1.4")");
    EXPECT_EQ(ProtocolVersion({-1, 2}).description(), "-1.2");
    // A different major part is incompatible, while minor parts above or below the current one are
    // compatible.
    EXPECT_FALSE(ProtocolVersion::fromText("2.0").jeKompatibilni(ProtocolVersion::aktualni));
    EXPECT_TRUE(ProtocolVersion({1, 9}).jeKompatibilni(ProtocolVersion::aktualni));
    EXPECT_TRUE(ProtocolVersion({1, 0}).jeKompatibilni(ProtocolVersion::aktualni));
}

TEST(ProtocolVersionText, MalformedTextsAreAProtocolMismatch)
{
    // Each of these texts has a number of numeric parts other than two, surrounding spaces, a
    // number too large, a hex prefix, or doubled or bare signs.
    for (const char* text : {"1", "1.4.0", "", ".", "a.b", " 1.4", "1.4 ", "1.99999999999999999999", "0x1.4", "1.+-4",
                             "1.-", "+.4"}) {
        try {
            (void)ProtocolVersion::fromText(text);
            ADD_FAILURE() << text;
        } catch (const LintrelError& e) {
            // The error names the current version "1.4" first and the refused text second, exactly
            // as it was given.
            EXPECT_EQ(e, LintrelError::protocolMismatch("1.4", text));
        }
    }
    // Through JSON the protocol error arrives unwrapped; a number is a type mismatch.
    EXPECT_THROW(decodeJson<ProtocolVersion>(R"("1")", DateCoding::wire), LintrelError);
    try {
        (void)decodeJson<ProtocolVersion>("1.4", DateCoding::wire);
        ADD_FAILURE();
    } catch (const CodingError& e) {
        // A JSON number where the version string belongs is a typeMismatch coding error.
        EXPECT_EQ(e.errorCase(), CodingError::Case::typeMismatch);
    }
}
