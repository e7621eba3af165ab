#pragma once

#include "LintrelShared/protocol/ApprovalRequest.h"
#include "LintrelShared/records/CompanionCustomApp.h"
#include "LintrelShared/records/CompanionPreferences.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/protocol/MacStatus.h"
#include "LintrelShared/records/MivoraNote.h"
#include "LintrelShared/records/MivoraSummary.h"
#include "LintrelShared/base/Uuid.h"
#include "LintrelShared/records/WorkItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lintrel {

/// The plaintext of a data envelope: a tagged union of sixteen cases. Only the case
/// names and values reach the wire; `argumentsJSON` and `json` are JSON documents
/// carried as plain strings. `OpenAICredential::value` and the apps' tokens are
/// secrets and are never logged.
struct MacPayload {
    struct Status {
        MacStatus value;
        bool operator==(const Status&) const = default;
    };
    struct ToolCall {
        std::string name;
        std::string argumentsJSON;
        bool operator==(const ToolCall&) const = default;
    };
    struct ToolProgress {
        std::string text;
        bool operator==(const ToolProgress&) const = default;
    };
    struct ToolResult {
        bool ok = false;
        std::string json;
        bool operator==(const ToolResult&) const = default;
    };
    struct WorkItemUpdate {
        WorkItem value;
        bool operator==(const WorkItemUpdate&) const = default;
    };
    struct WorkItemAck {
        Uuid id;
        std::uint64_t revision = 0;
        bool operator==(const WorkItemAck&) const = default;
    };
    struct NoteUpdate {
        MivoraNote value;
        bool operator==(const NoteUpdate&) const = default;
    };
    struct NoteAck {
        Uuid id;
        std::uint64_t revision = 0;
        bool operator==(const NoteAck&) const = default;
    };
    struct SummaryUpdate {
        MivoraSummary value;
        bool operator==(const SummaryUpdate&) const = default;
    };
    struct SummaryAck {
        Uuid id;
        std::uint64_t revision = 0;
        bool operator==(const SummaryAck&) const = default;
    };
    struct OpenAICredential {
        std::string value;
        bool operator==(const OpenAICredential&) const = default;
    };
    struct Preferences {
        CompanionPreferences value;
        bool operator==(const Preferences&) const = default;
    };
    struct CustomApps {
        std::vector<CompanionCustomApp> value;
        bool operator==(const CustomApps&) const = default;
    };
    struct Cancel {
        bool operator==(const Cancel&) const = default;
    };
    struct Approval {
        ApprovalRequest value;
        bool operator==(const Approval&) const = default;
    };
    struct ApprovalDecision {
        std::string id;
        bool approved = false;
        std::optional<std::string> reason;
        bool operator==(const ApprovalDecision&) const = default;
    };

    /// The cases in declared order: status, toolCall, toolProgress, toolResult,
    /// workItemUpdate, workItemAck, noteUpdate, noteAck, summaryUpdate, summaryAck,
    /// openAICredential, companionPreferences, customApps, cancel, approvalRequest,
    /// approvalDecision.
    using Case = std::variant<Status, ToolCall, ToolProgress, ToolResult, WorkItemUpdate, WorkItemAck, NoteUpdate,
                              NoteAck, SummaryUpdate, SummaryAck, OpenAICredential, Preferences, CustomApps, Cancel,
                              Approval, ApprovalDecision>;
    Case value;

    /// The wire name of the case, for logs ("toolCall"); never the values.
    std::string_view caseName() const;
};

nlohmann::json toJson(const MacPayload& payload, const JsonWriter& out);
MacPayload fromJson(const JsonReader& in, std::type_identity<MacPayload>);

/// The wire text of a toolResult payload carrying `result`: exactly what
/// encodeJson(MacPayload{ToolResult{ok, dumpJson(result)}}, DateCoding::wire) gives,
/// with the result written once, straight into it. A tool's result can be a quarter
/// of a megabyte of file text.
std::string encodeToolResult(bool ok, const nlohmann::json& result);

} // namespace lintrel
