/*
 * Encodes and decodes MacPayload as a tagged-union JSON object. caseNames gives the tag, toJson
 * builds each case's field object, and fromJson maps the tag's index back to a case struct.
 * encodeToolResult writes the toolResult form as text directly, so its output has to keep matching
 * what toJson produces for that case.
 */
#include "LintrelShared/protocol/MacPayload.h"

#include "LintrelShared/coding/JsonText.h"
#include "LintrelShared/base/Overloaded.h"

namespace lintrel {

namespace {

// Tags by variant index. The order must match MacPayload::Case, and fromJson's case numbers follow
// it too. The static_assert below checks only the count.
constexpr std::string_view caseNames[] = {
    "status", "toolCall", "toolProgress", "toolResult", "workItemUpdate", "workItemAck",
    "noteUpdate", "noteAck", "summaryUpdate", "summaryAck", "openAICredential", "companionPreferences",
    "customApps", "cancel", "approvalRequest", "approvalDecision",
};
static_assert(std::size(caseNames) == std::variant_size_v<MacPayload::Case>);

} // namespace

// Only the tag is returned, so logging it shows nothing of the case's values.
std::string_view MacPayload::caseName() const { return caseNames[value.index()]; }

nlohmann::json toJson(const MacPayload& payload, const JsonWriter& out)
{
    using P = MacPayload;
    // The three ack cases share one shape: {"id":…,"revision":…}.
    auto ack = [&](const Uuid& id, std::uint64_t revision) { return out.object().put("id", id).put("revision", revision).take(); };
    // Cases holding one unnamed value put it under "_0", the same key fromJson reads.
    auto single = [&](const auto& value) { return out.object().put("_0", value).take(); };
    const nlohmann::json values = std::visit(
        Overloaded{
            [&](const P::Status& c) { return single(c.value); },
            [&](const P::ToolCall& c) { return out.object().put("name", c.name).put("argumentsJSON", c.argumentsJSON).take(); },
            [&](const P::ToolProgress& c) { return out.object().put("text", c.text).take(); },
            [&](const P::ToolResult& c) { return out.object().put("ok", c.ok).put("json", c.json).take(); },
            [&](const P::WorkItemUpdate& c) { return single(c.value); },
            [&](const P::WorkItemAck& c) { return ack(c.id, c.revision); },
            [&](const P::NoteUpdate& c) { return single(c.value); },
            [&](const P::NoteAck& c) { return ack(c.id, c.revision); },
            [&](const P::SummaryUpdate& c) { return single(c.value); },
            [&](const P::SummaryAck& c) { return ack(c.id, c.revision); },
            [&](const P::OpenAICredential& c) { return out.object().put("value", c.value).take(); },
            [&](const P::Preferences& c) { return single(c.value); },
            [&](const P::CustomApps& c) { return single(c.value); },
            [&](const P::Cancel&) { return nlohmann::json::object(); },
            [&](const P::Approval& c) { return single(c.value); },
            [&](const P::ApprovalDecision& c) {
                // The reason is optional.
                return out.object().put("id", c.id).put("approved", c.approved).put("reason", c.reason).take();
            },
        },
        payload.value);
    return JsonWriter::taggedCase(payload.caseName(), values);
}

// Must stay byte-identical to the general path. nlohmann's default object keeps keys sorted, so
// "json" is written before "ok". A change to the key names or the nesting in toJson has to be
// repeated here.
std::string encodeToolResult(bool ok, const nlohmann::json& result)
{
    // Keys in nlohmann's order (sorted), as toJson's tree is written.
    std::string out;
    out += R"({"toolResult":{"json":)";
    // Appends the result's JSON text as a quoted string value, matching ToolResult::json, which is
    // a string holding a JSON document.
    appendJsonTextAsString(out, result);
    out += ok ? R"(,"ok":true}})" : R"(,"ok":false}})";
    return out;
}

MacPayload fromJson(const JsonReader& in, std::type_identity<MacPayload>)
{
    using P = MacPayload;
    // Returns the index of the matched tag in caseNames and a reader over the inner object.
    const auto c = in.taggedCase(caseNames);
    const JsonReader& v = c.value;
    switch (c.index) {
    case 0:
        return {P::Status{v.field<MacStatus>("_0")}};
    case 1:
        return {P::ToolCall{v.field<std::string>("name"), v.field<std::string>("argumentsJSON")}};
    case 2:
        return {P::ToolProgress{v.field<std::string>("text")}};
    case 3:
        return {P::ToolResult{v.field<bool>("ok"), v.field<std::string>("json")}};
    case 4:
        return {P::WorkItemUpdate{v.field<WorkItem>("_0")}};
    case 5:
        return {P::WorkItemAck{v.field<Uuid>("id"), v.field<std::uint64_t>("revision")}};
    case 6:
        return {P::NoteUpdate{v.field<MivoraNote>("_0")}};
    case 7:
        return {P::NoteAck{v.field<Uuid>("id"), v.field<std::uint64_t>("revision")}};
    case 8:
        return {P::SummaryUpdate{v.field<MivoraSummary>("_0")}};
    case 9:
        return {P::SummaryAck{v.field<Uuid>("id"), v.field<std::uint64_t>("revision")}};
    case 10:
        return {P::OpenAICredential{v.field<std::string>("value")}};
    case 11:
        return {P::Preferences{v.field<CompanionPreferences>("_0")}};
    case 12:
        return {P::CustomApps{v.field<std::vector<CompanionCustomApp>>("_0")}};
    case 13:
        return {P::Cancel{}};
    case 14:
        return {P::Approval{v.field<ApprovalRequest>("_0")}};
    // Index 15, approvalDecision. Any index past 14 lands here.
    default:
        return {P::ApprovalDecision{v.field<std::string>("id"), v.field<bool>("approved"),
                                    v.field<std::optional<std::string>>("reason")}};
    }
}

} // namespace lintrel
