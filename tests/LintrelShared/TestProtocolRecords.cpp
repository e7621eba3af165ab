// The other shared records: tool vocabulary, status, work items, notes, summaries,
// conversations and the link availability texts.
#include "LintrelShared/records/Conversation.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/MacAvailability.h"
#include "LintrelShared/protocol/MacStatus.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "LintrelShared/records/MivoraNote.h"
#include "LintrelShared/records/MivoraSummary.h"
#include "LintrelShared/records/WorkItem.h"

#include <gtest/gtest.h>

using namespace lintrel;

namespace {

// Uuid::fromText gives an optional, and it is dereferenced directly, so this fixed id must always
// parse.
const Uuid someId = *Uuid::fromText("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
const Date noon = Date::fromUnix(1740830400);

// Encodes and decodes with DateCoding::wire and returns the copy, so each EXPECT_EQ(wire(x), x) is
// a full round trip through the wire JSON.
template <class T>
T wire(const T& value)
{
    return decodeJson<T>(encodeJson(value, DateCoding::wire), DateCoding::wire);
}

// Parses the encoded wire text back into a JSON object, so tests can check single keys or edit
// them before decoding again.
nlohmann::json wireObject(const auto& value) { return nlohmann::json::parse(encodeJson(value, DateCoding::wire)); }

// A minimal item with every optional field empty, status captured, source iPhone and revision 1;
// tests copy it and change one field at a time.
WorkItem sampleItem()
{
    return WorkItem{someId, std::nullopt, "T", "R", std::nullopt, WorkItemStatus(WorkItemStatus::Case::captured),
                    std::nullopt, std::nullopt, WorkItemSource::iPhone, noon, noon, 1, std::nullopt};
}

} // namespace

TEST(ToolVocabulary, RiskOrderTextsAndDescriptions)
{
    // The risks compare by severity, so change ranks above localChange and below forbidden.
    EXPECT_GT(ToolRisk::change, ToolRisk::localChange);
    EXPECT_LT(ToolRisk::change, ToolRisk::forbidden);
    EXPECT_EQ(allRisks.front(), ToolRisk::safeRead);
    EXPECT_EQ(allRisks.back(), ToolRisk::forbidden);
    // Each row gives a risk, its exact raw text and its expected popis text.
    const std::tuple<ToolRisk, const char*, const char*> cases[] = {
        {ToolRisk::safeRead, "safe_read", "jen čte"},
        {ToolRisk::guardedRead, "guarded_read", "čte tvoje data"},
        {ToolRisk::localChange, "local_change", "mění místní název"},
        {ToolRisk::change, "change", "mění nebo odesílá"},
        {ToolRisk::forbidden, "forbidden", "zakázáno"},
    };
    for (const auto& [risk, raw, description] : cases) {
        EXPECT_EQ(rawText(risk), raw);
        EXPECT_EQ(popis(risk), description);
        // Over these five risks, jeZmena must be true for change alone, so localChange must not
        // count as a change.
        EXPECT_EQ(jeZmena(risk), risk == ToolRisk::change);
    }
}

TEST(ToolVocabulary, DescriptorJsonAndEquality)
{
    const ToolDescriptor tool{"mac.files.read", "Čte soubor", ToolRisk::guardedRead, R"({"type":"object"})", true};
    EXPECT_EQ(wire(tool), tool);
    // The parameter schema travels as a JSON string, not as a nested object.
    EXPECT_TRUE(wireObject(tool)["parametersJSON"].is_string());
    auto json = wireObject(tool);
    json["risk"] = "risky";
    // A risk text outside the known raw texts must make decoding throw CodingError.
    EXPECT_THROW(decodeJsonValue<ToolDescriptor>(json, DateCoding::wire), CodingError);
    ToolDescriptor other = tool;
    other.summary = "jiný";
    // Equality covers summary as well as name, so two descriptors with the same name but different
    // summaries differ.
    EXPECT_NE(other, tool);
    EXPECT_EQ(other.name, tool.name);
}

TEST(ToolVocabulary, FunctionNames)
{
    // The known list holds exactly 30 dotted tool names.
    EXPECT_EQ(MacToolName::vsechny.size(), 30u);
    // nazevFunkce turns every dot into an underscore and accepts any name, known or not.
    EXPECT_EQ(MacToolName::nazevFunkce("mac.calendar.calendars"), "mac_calendar_calendars");
    EXPECT_EQ(MacToolName::nazevFunkce("mac.custom.app.tool"), "mac_custom_app_tool");
    EXPECT_EQ(MacToolName::puvodni("mac_calendar_calendars"), "mac.calendar.calendars");
    EXPECT_EQ(MacToolName::puvodni("mac_app_open"), "mac.app.open");
    // The reverse map is case-sensitive and only resolves names in vsechny, so an unknown but
    // well-formed function name gives nullopt.
    EXPECT_EQ(MacToolName::puvodni("MAC_STATUS"), std::nullopt);
    EXPECT_EQ(MacToolName::puvodni("mac_custom_app_tool"), std::nullopt);
    // Every known name must survive the trip to a function name and back unchanged.
    for (const auto name : MacToolName::vsechny)
        EXPECT_EQ(MacToolName::puvodni(MacToolName::nazevFunkce(name)), name);
    EXPECT_TRUE(MacToolName::isKnown("mac.web.search"));
    // isKnown takes only the dotted form.
    EXPECT_FALSE(MacToolName::isKnown("mac_web_search"));
}

TEST(StatusRecords, JsonForms)
{
    // An agent that is not installed encodes as a single installed:false field.
    EXPECT_EQ(encodeJson(AgentStatus::notInstalled, DateCoding::wire), R"({"installed":false})");
    MacStatus status{ProtocolVersion::aktualni, "1", "Mac", {}, AgentStatus::notInstalled, AgentStatus::notInstalled,
                     false, {}, std::nullopt, true, noon};
    const auto json = wireObject(status);
    // runningTask is empty here, and an empty optional is left out rather than written as null.
    EXPECT_FALSE(json.contains("runningTask"));
    EXPECT_EQ(json["tools"], nlohmann::json::array());
    // ProtocolVersion::aktualni is written as the text "1.4".
    EXPECT_EQ(json["protocolVersion"], "1.4");
    EXPECT_EQ(wire(status), status);
    MacStatus later = status;
    // Date arithmetic is in seconds, so a status sent one second later must differ.
    later.sentAt = noon + 1.0;
    EXPECT_NE(later, status);
    status.runningTask = RunningTask{"req", someId, "mac.codex.run", noon, "50 %"};
    EXPECT_EQ(wire(status), status);
    auto bad = wireObject(status);
    bad["protocolVersion"] = "x";
    // A version text that does not parse throws a LintrelError, which the test does not narrow to
    // CodingError.
    EXPECT_THROW(decodeJsonValue<MacStatus>(bad, DateCoding::wire), LintrelError);
}

TEST(WorkItems, StatusTextsAreKeptWhateverTheyAre)
{
    // Status texts match exactly, case included; anything else decodes as unknown.
    const std::pair<const char*, WorkItemStatus::Case> cases[] = {
        {"waiting_for_approval", WorkItemStatus::Case::waitingForApproval},
        {"in_progress", WorkItemStatus::Case::inProgress},
        {"In_Progress", WorkItemStatus::Case::unknown},
        {"paused", WorkItemStatus::Case::unknown},
    };
    for (const auto& [text, expected] : cases) {
        WorkItem item = sampleItem();
        item.status = WorkItemStatus::fromText(text);
        EXPECT_EQ(item.status.value(), expected) << text;
        // Even an unknown status keeps its original text, so "In_Progress" and "paused" encode
        // back unchanged.
        EXPECT_EQ(wireObject(item)["status"], text);
        EXPECT_EQ(wire(item), item);
    }
    // unknown still resolves a known text, so unknown("failed") equals the failed case.
    EXPECT_EQ(WorkItemStatus::unknown("failed"), WorkItemStatus(WorkItemStatus::Case::failed));
}

TEST(WorkItems, OptionalsSourceAndRevision)
{
    WorkItem item = sampleItem();
    const auto json = wireObject(item);
    // Empty agent and summary fields are left out of the JSON.
    EXPECT_FALSE(json.contains("agent"));
    EXPECT_FALSE(json.contains("summary"));
    EXPECT_EQ(json["source"], "iPhone");
    // Set to 2^63, one past the largest signed 64-bit value, so revisions must round-trip as
    // unsigned.
    item.revision = 9223372036854775808ull;
    item.agent = AgentContinuation{"claude-code", std::nullopt, "Projekt"};
    EXPECT_EQ(wire(item), item);
    auto bad = wireObject(item);
    // Source texts are exact, so "ipad" is refused.
    bad["source"] = "ipad";
    EXPECT_THROW(decodeJsonValue<WorkItem>(bad, DateCoding::wire), CodingError);
    WorkItem later = sampleItem();
    later.updatedAt = noon + 1.0;
    // updatedAt takes part in equality.
    EXPECT_NE(later, sampleItem());
}

TEST(Notes, TombstonesAndDateCodings)
{
    // updatedAt is a quarter second past noon, so the two date codings can be told apart.
    MivoraNote note{someId, "T", "B", noon, noon + 0.25, 2, std::nullopt};
    EXPECT_FALSE(wireObject(note).contains("deletedAt"));
    EXPECT_FALSE(note.jeSmazana());
    // Over the wire the fraction is lost, in the archive it stays.
    EXPECT_NE(wire(note), note);
    // On the wire the extra 0.25 s is dropped, and updatedAt comes back as exactly noon.
    EXPECT_EQ(wire(note).updatedAt, noon);
    EXPECT_EQ(decodeJson<MivoraNote>(encodeJson(note, DateCoding::archive), DateCoding::archive), note);
    // The archive coding writes dates as JSON numbers.
    EXPECT_TRUE(nlohmann::json::parse(encodeJson(note, DateCoding::archive))["createdAt"].is_number());

    auto withNull = wireObject(note);
    // An explicit null deletedAt decodes the same as a missing one, as not deleted.
    withNull["deletedAt"] = nullptr;
    EXPECT_FALSE(decodeJsonValue<MivoraNote>(withNull, DateCoding::wire).jeSmazana());
    MivoraNote deleted = note;
    deleted.deletedAt = noon;
    EXPECT_TRUE(deleted.jeSmazana());
    EXPECT_NE(deleted, note);
    // Each of these six keys is required; removing any one makes decoding throw.
    for (const char* key : {"id", "title", "body", "createdAt", "updatedAt", "revision"}) {
        auto missing = wireObject(note);
        missing.erase(key);
        EXPECT_THROW(decodeJsonValue<MivoraNote>(missing, DateCoding::wire), CodingError) << key;
    }
    auto fractional = wireObject(note);
    // revision must be a whole number; 1.5 is refused, not rounded.
    fractional["revision"] = 1.5;
    EXPECT_THROW(decodeJsonValue<MivoraNote>(fractional, DateCoding::wire), CodingError);
}

TEST(Summaries, SourcesAndRevision)
{
    // A summary covering the day before noon (86400 s), with no sources and revision 3.
    const MivoraSummary summary{someId, "T", "B", noon, noon - 86400.0, noon, {}, 3};
    // An empty source list is still written, as an empty array.
    EXPECT_EQ(wireObject(summary)["sources"], nlohmann::json::array());
    EXPECT_EQ(wire(summary), summary);
    auto missing = wireObject(summary);
    // revision is required here too.
    missing.erase("revision");
    EXPECT_THROW(decodeJsonValue<MivoraSummary>(missing, DateCoding::wire), CodingError);
    MivoraSummary newer = summary;
    newer.revision = 4;
    EXPECT_NE(newer, summary);
}

TEST(Conversations, TurnsAndRoles)
{
    const ConversationTurn a{someId, ConversationRole::user, "Ahoj", noon};
    const ConversationTurn b{Uuid::random(), ConversationRole::assistant, "Dobrý den", noon};
    const Conversation empty{someId, "C", noon, noon, {}};
    // An empty turn list is written as an empty array.
    EXPECT_EQ(wireObject(empty)["turns"], nlohmann::json::array());
    EXPECT_EQ(wire(empty), empty);
    const Conversation ab{someId, "C", noon, noon, {a, b}};
    const Conversation ba{someId, "C", noon, noon, {b, a}};
    EXPECT_EQ(wire(ab), ab);
    // Turn order takes part in equality, so the same two turns swapped differ.
    EXPECT_NE(ab, ba);
    auto bad = wireObject(ab);
    // A role text other than user and assistant, here "system" on the second turn, fails the whole
    // conversation.
    bad["turns"][1]["role"] = "system";
    EXPECT_THROW(decodeJsonValue<Conversation>(bad, DateCoding::wire), CodingError);
}

TEST(LinkAvailability, CzechTexts)
{
    const Date now = noon;
    using A = MacAvailability;
    // The minute counts are whole minutes and never below 1: 30 s, 59 s and a time 600 s in the
    // future all show 1, 150 s shows 2 and 3600 s shows 60.
    const std::pair<A, std::string> cases[] = {
        {{A::NeplatneParovani{"chybí klíč"}}, "Párování neplatí — chybí klíč"},
        {{A::Spanek{now - 30.0}}, "Mac spí (1 min)"},
        {{A::Spanek{now - 59.0}}, "Mac spí (1 min)"},
        {{A::Spanek{now - 150.0}}, "Mac spí (2 min)"},
        {{A::Spanek{now - 3600.0}}, "Mac spí (60 min)"},
        {{A::Spanek{now + 600.0}}, "Mac spí (1 min)"},
        {{A::Pripojuji{1, 0}}, "Připojuji…"},
        {{A::Pripojuji{2, 1}}, "Připojuji… (2. pokus)"},
        {{A::Preruseno{"relay spadl"}}, "Spojení přerušeno — relay spadl"},
        {{A::Zaneprazdneny{""}}, "Pracuje: "},
        {{A::Nesparovano{}}, "Nespárováno"},
        {{A::Offline{}}, "Mac není připojený"},
        {{A::Pripraveny{}}, "Připraven"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(state.popis("Mac", now), text);
    // The device name passed to popis replaces "Mac" in the text.
    EXPECT_EQ(A{A::Offline{}}.popis("Pracovní Mac", now), "Pracovní Mac není připojený");
    EXPECT_EQ(A{A::Spanek{now - 120.0}}.popis("Studio", now), "Studio spí (2 min)");
}

TEST(LinkAvailability, ReachabilityAndEquality)
{
    using A = MacAvailability;
    // jeDostupny is true for a busy Mac and a ready one, and false for each of the six states
    // looped over below.
    EXPECT_TRUE(A{A::Zaneprazdneny{""}}.jeDostupny());
    EXPECT_TRUE(A{A::Pripraveny{}}.jeDostupny());
    for (const A& state : {A{A::Offline{}}, A{A::Pripojuji{1, 0}}, A{A::Spanek{noon}}, A{A::Nesparovano{}},
                           A{A::NeplatneParovani{""}}, A{A::Preruseno{""}}})
        EXPECT_FALSE(state.jeDostupny());
    // The second field of Pripojuji takes part in equality, so 1.0 and 2.0 differ.
    EXPECT_NE((A{A::Pripojuji{3, 1.0}}), (A{A::Pripojuji{3, 2.0}}));
    EXPECT_EQ((A{A::Pripojuji{3, 1.0}}), (A{A::Pripojuji{3, 1.0}}));
}
