/*
 * Declares the WorkItem record and its JSON coding functions. The record joins the item's
 * identity, an optional link to a conversation, texts for the user, a status, its source device,
 * times, a revision and an optional agent continuation.
 */
#pragma once

#include "LintrelShared/protocol/AgentContinuation.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"
#include "LintrelShared/records/WorkItemSource.h"
#include "LintrelShared/records/WorkItemStatus.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lintrel {

/// A long-running task the phone shows to the user. Lists are keyed by `id`.
struct WorkItem {
    Uuid id;
    std::optional<Uuid> conversationID;
    std::string title;
    std::string originalRequest;
    std::optional<std::string> summary;
    // A default-made item starts as captured, and its text is "captured".
    WorkItemStatus status{WorkItemStatus::Case::captured};
    std::optional<std::string> nextAction;
    std::optional<std::string> lastError;
    // A default-made item is marked as captured on the Mac.
    WorkItemSource source = WorkItemSource::mac;
    Date createdAt;
    Date updatedAt;
    // The revision is an unsigned 64-bit count, so it cannot be negative.
    std::uint64_t revision = 0;
    std::optional<AgentContinuation> agent;

    bool operator==(const WorkItem&) const = default;
};

nlohmann::json toJson(const WorkItem& item, const JsonWriter& out);
WorkItem fromJson(const JsonReader& in, std::type_identity<WorkItem>);

} // namespace lintrel
