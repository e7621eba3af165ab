#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <string>
#include <string_view>

namespace lintrel {

/// Where a work item stands: one of eight known texts, or any other text carried
/// unchanged as `unknown`. Two statuses are equal when their texts are equal, so
/// `unknown` carrying "failed" equals `failed`. JSON: the text.
class WorkItemStatus {
public:
    enum class Case {
        captured,
        inProgress,
        waitingForMac,
        waitingForApproval,
        completed,
        failed,
        cancelled,
        interrupted,
        unknown,
    };

    /// A known case (for `Case::unknown` use `unknown(text)`).
    explicit WorkItemStatus(Case known);
    /// Any status text outside the eight, carried unchanged.
    static WorkItemStatus unknown(std::string text);
    /// The case with exactly this text (case-sensitive), else `unknown` with the text.
    static WorkItemStatus fromText(std::string text);

    Case value() const { return m_case; }
    const std::string& text() const { return m_text; }

    bool operator==(const WorkItemStatus& other) const { return m_text == other.m_text; }

private:
    WorkItemStatus(Case value, std::string text) : m_case(value), m_text(std::move(text)) {}
    Case m_case;
    std::string m_text;
};

inline nlohmann::json toJson(const WorkItemStatus& status, const JsonWriter&) { return status.text(); }
inline WorkItemStatus fromJson(const JsonReader& in, std::type_identity<WorkItemStatus>)
{
    return WorkItemStatus::fromText(in.read<std::string>());
}

} // namespace lintrel
