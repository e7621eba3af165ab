/*
 * Encodes a WorkItem as a JSON object with thirteen keys and decodes it back. The status and
 * source go through their own codings. The conversation ID, summary, next action, last error and
 * agent continuation are read as optional values.
 */
#include "LintrelShared/records/WorkItem.h"

namespace lintrel {

nlohmann::json toJson(const WorkItem& item, const JsonWriter& out)
{
    // The status is written as its text, so an unknown status goes out exactly as it arrived.
    return out.object()
        .put("id", item.id)
        .put("conversationID", item.conversationID)
        .put("title", item.title)
        .put("originalRequest", item.originalRequest)
        .put("summary", item.summary)
        .put("status", item.status)
        .put("nextAction", item.nextAction)
        .put("lastError", item.lastError)
        .put("source", item.source)
        .put("createdAt", item.createdAt)
        .put("updatedAt", item.updatedAt)
        .put("revision", item.revision)
        .put("agent", item.agent)
        .take();
}

WorkItem fromJson(const JsonReader& in, std::type_identity<WorkItem>)
{
    // The reads follow the member order of WorkItem. The status passes through
    // WorkItemStatus::fromText, so a text outside the eight known ones is kept as unknown and does
    // not fail the read.
    return {in.field<Uuid>("id"),
            in.field<std::optional<Uuid>>("conversationID"),
            in.field<std::string>("title"),
            in.field<std::string>("originalRequest"),
            in.field<std::optional<std::string>>("summary"),
            in.field<WorkItemStatus>("status"),
            in.field<std::optional<std::string>>("nextAction"),
            in.field<std::optional<std::string>>("lastError"),
            in.field<WorkItemSource>("source"),
            in.field<Date>("createdAt"),
            in.field<Date>("updatedAt"),
            in.field<std::uint64_t>("revision"),
            in.field<std::optional<AgentContinuation>>("agent")};
}

} // namespace lintrel
