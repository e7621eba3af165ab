// Mac payloads: every case's wire form, the payload-only records and the refusals.
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/MacPayload.h"

#include <gtest/gtest.h>

using namespace lintrel;

namespace {

// fromText returns an optional that is dereferenced at once, so the literal must parse. The id is
// written back in uppercase, as the wire forms below show.
const Uuid someId = *Uuid::fromText("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
// A whole second, because wire coding drops fractions of a second (see ApprovalRequestOnTheWire),
// so records carrying it come back equal.
const Date whole = Date::fromUnix(1740830400); // 2025-03-01T12:00:00Z

// Encodes and then decodes with the same wire date coding, so any field lost or changed on the way
// makes the result differ.
MacPayload roundTrip(const MacPayload& payload)
{
    return decodeJson<MacPayload>(encodeJson(payload, DateCoding::wire), DateCoding::wire);
}

// Has one agent present and one not installed, and both set and empty optionals, so a status round
// trip covers both shapes.
MacStatus sampleStatus()
{
    return MacStatus{ProtocolVersion::aktualni,
                     "0.1.0",
                     "Mac",
                     {ToolDescriptor{"mac.status", "Stav", ToolRisk::safeRead, R"({"type":"object"})", false}},
                     AgentStatus{true, "1.0", "/usr/bin/codex", std::nullopt},
                     AgentStatus::notInstalled,
                     true,
                     {"Plocha"},
                     std::nullopt,
                     false,
                     whole};
}

} // namespace

TEST(MacPayload, SimpleCasesHaveTheirExactWireForm)
{
    // Each payload is an object with a single key, the case name, which holds the case's fields
    // with their keys in alphabetical order (argumentsJSON before name, json before ok). Text
    // carrying JSON is written as an escaped string, an empty optional reason is left out, and an
    // unlabelled value is keyed "_0".
    const std::pair<MacPayload, std::string> cases[] = {
        {{MacPayload::Cancel{}}, R"({"cancel":{}})"},
        {{MacPayload::ToolProgress{"50 %"}}, R"({"toolProgress":{"text":"50 %"}})"},
        {{MacPayload::ToolResult{true, R"({"a":1})"}}, R"({"toolResult":{"json":"{\"a\":1}","ok":true}})"},
        {{MacPayload::ToolCall{"mac.files.read", R"({"path":"a.txt"})"}},
         R"({"toolCall":{"argumentsJSON":"{\"path\":\"a.txt\"}","name":"mac.files.read"}})"},
        {{MacPayload::NoteAck{someId, 3}}, R"({"noteAck":{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","revision":3}})"},
        {{MacPayload::OpenAICredential{"sk"}}, R"({"openAICredential":{"value":"sk"}})"},
        {{MacPayload::CustomApps{}}, R"({"customApps":{"_0":[]}})"},
        {{MacPayload::ApprovalDecision{"X", false, std::nullopt}}, R"({"approvalDecision":{"approved":false,"id":"X"}})"},
        {{MacPayload::ApprovalDecision{"X", true, "ok"}}, R"({"approvalDecision":{"approved":true,"id":"X","reason":"ok"}})"},
    };
    for (const auto& [payload, json] : cases) {
        EXPECT_EQ(encodeJson(payload, DateCoding::wire), json);
        // Only value is compared, since that holds the case and its fields.
        EXPECT_EQ(decodeJson<MacPayload>(json, DateCoding::wire).value, payload.value) << json;
    }
}

TEST(MacPayload, RecordCasesRoundTrip)
{
    const WorkItem item{someId, std::nullopt, "Úkol", "Oprav testy", std::nullopt,
                        WorkItemStatus(WorkItemStatus::Case::inProgress), std::nullopt, std::nullopt,
                        WorkItemSource::mac, whole, whole + 5.0, 2, AgentContinuation{"codex", "s1", std::nullopt}};
    const MivoraNote note{someId, "Nákup", "mléko", whole, whole, 1, std::nullopt};
    // 604800 seconds are seven days of 86400 seconds.
    const MivoraSummary summary{someId, "Týden", "…", whole, whole - 604800.0, whole, {}, 4};
    const ApprovalRequest request{"ID", "mac.mail.send", "Odeslat", "Mám odeslat?", "Komu: a", whole + 120.0,
                                  "0123456789abcdef"};
    const MacPayload payloads[] = {
        {MacPayload::Status{sampleStatus()}},
        {MacPayload::WorkItemUpdate{item}},
        {MacPayload::WorkItemAck{someId, UINT64_MAX}},
        {MacPayload::NoteUpdate{note}},
        {MacPayload::SummaryUpdate{summary}},
        {MacPayload::SummaryAck{someId, 4}},
        {MacPayload::Preferences{CompanionPreferences{"cs", "alloy", std::vector<CompanionPlace>{{"Doma", "Praha"}}}}},
        {MacPayload::CustomApps{{CompanionCustomApp{"a", "App", "https://x", "t"}}}},
        {MacPayload::Approval{request}},
    };
    for (const auto& payload : payloads)
        EXPECT_EQ(roundTrip(payload).value, payload.value) << payload.caseName();
}

TEST(MacPayload, ArgumentsTextComesBackExactly)
{
    // The spacing and escapes inside the arguments must survive byte for byte, because the text is
    // not reparsed into another form.
    const std::string arguments = R"({"query": "a \"b\"\n"})";
    const auto back = roundTrip({MacPayload::ToolCall{"mac.notes.search", arguments}});
    EXPECT_EQ(std::get<MacPayload::ToolCall>(back.value).argumentsJSON, arguments);
}

TEST(MacPayload, RefusedPayloads)
{
    // Refused here: a case body that is not an object or is null, a case name in other capitals,
    // no case or two cases, fields of the wrong JSON type, an id that is not a UUID, a negative
    // revision, and records missing required fields.
    const char* bad[] = {
        R"({"cancel":true})",
        R"({"cancel":null})",
        R"({"Cancel":{}})",
        R"({})",
        R"({"cancel":{},"toolProgress":{"text":"x"}})",
        R"({"toolResult":{"ok":"true","json":"{}"}})",
        R"({"toolCall":{"name":"x","argumentsJSON":{}}})",
        R"({"noteAck":{"id":"not-a-uuid","revision":1}})",
        R"({"workItemAck":{"id":"3F2504E0-4F89-11D3-9A0C-0305E82C3301","revision":-1}})",
        R"({"customApps":{"_0":[{"id":"a","name":"b","endpoint":"c"}]}})",
        R"({"companionPreferences":{"_0":{"language":"cs"}}})",
        R"({"approvalDecision":{"id":"X"}})",
    };
    for (const char* json : bad)
        EXPECT_THROW(decodeJson<MacPayload>(json, DateCoding::wire), CodingError) << json;
    // Unknown fields inside the case body and unknown top-level keys are ignored, as long as
    // exactly one known case is present.
    EXPECT_NO_THROW(decodeJson<MacPayload>(R"({"cancel":{"x":1},"unknown":{}})", DateCoding::wire));
    const auto decision = decodeJson<MacPayload>(R"({"approvalDecision":{"id":"X","approved":true,"reason":null}})",
                                                 DateCoding::wire);
    // An explicit null reason reads as an empty optional, the same as an absent one.
    EXPECT_EQ(std::get<MacPayload::ApprovalDecision>(decision.value).reason, std::nullopt);
}

TEST(MacPayload, PreferencesDistinguishAbsentAndEmptyPlaces)
{
    const CompanionPreferences absent{"cs", "alloy", std::nullopt};
    const CompanionPreferences empty{"cs", "alloy", std::vector<CompanionPlace>{}};
    // Absent places leave the key out, while an empty list writes "places":[], so the two stay
    // distinct and both survive a round trip.
    EXPECT_EQ(encodeJson(absent, DateCoding::wire), R"({"language":"cs","voice":"alloy"})");
    EXPECT_EQ(encodeJson(empty, DateCoding::wire), R"({"language":"cs","places":[],"voice":"alloy"})");
    EXPECT_NE(absent, empty);
    EXPECT_EQ(decodeJson<CompanionPreferences>(encodeJson(empty, DateCoding::wire), DateCoding::wire), empty);
}

TEST(MacPayload, ApprovalRequestOnTheWire)
{
    const ApprovalRequest request{"ID", "t", "T", "S", "D", Date::fromUnix(1740830400.5), "h"};
    const auto back = decodeJson<ApprovalRequest>(encodeJson(request, DateCoding::wire), DateCoding::wire);
    // The half second is gone after the round trip, so the decoded request no longer equals the
    // original.
    EXPECT_EQ(back.expiresAt, Date::fromUnix(1740830400));
    EXPECT_NE(back, request);
    // The request is valid strictly before expiresAt and stops being valid at that instant.
    EXPECT_TRUE(request.jePlatna(request.expiresAt - 0.001));
    EXPECT_FALSE(request.jePlatna(request.expiresAt));
}
