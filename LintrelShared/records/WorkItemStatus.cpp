/*
 * Maps WorkItemStatus cases to their wire texts and back. A single table of eight pairs serves
 * both the constructor, which looks up the text for a case, and fromText, which looks up the case
 * for a text. Any text not in the table is kept as an unknown status carrying that text.
 */
#include "LintrelShared/records/WorkItemStatus.h"

#include <array>
#include <utility>

namespace lintrel {

namespace {

// Each known case appears exactly once with its text. A case added to the enum needs a row here,
// or it gets no text.
constexpr std::array<std::pair<WorkItemStatus::Case, std::string_view>, 8> knownTexts = {{
    {WorkItemStatus::Case::captured, "captured"},
    {WorkItemStatus::Case::inProgress, "in_progress"},
    {WorkItemStatus::Case::waitingForMac, "waiting_for_mac"},
    {WorkItemStatus::Case::waitingForApproval, "waiting_for_approval"},
    {WorkItemStatus::Case::completed, "completed"},
    {WorkItemStatus::Case::failed, "failed"},
    {WorkItemStatus::Case::cancelled, "cancelled"},
    {WorkItemStatus::Case::interrupted, "interrupted"},
}};

} // namespace

// The constructor scans the table for the given case and copies its text into m_text.
WorkItemStatus::WorkItemStatus(Case known) : m_case(known)
{
    for (const auto& [value, text] : knownTexts)
        if (value == known)
            m_text = text;
}

WorkItemStatus WorkItemStatus::unknown(std::string text) { return WorkItemStatus(Case::unknown, std::move(text)); }

// The match is exact and case-sensitive, so "Failed" or "in-progress" becomes unknown.
WorkItemStatus WorkItemStatus::fromText(std::string text)
{
    for (const auto& [value, known] : knownTexts)
        if (known == text)
            return WorkItemStatus(value);
    return unknown(std::move(text));
}

} // namespace lintrel
