/*
 * Encodes a RunningTask as a JSON object under five fixed keys and decodes it from the same keys.
 * The work item ID and the progress are read as optional values.
 */
#include "LintrelShared/protocol/RunningTask.h"

namespace lintrel {

nlohmann::json toJson(const RunningTask& task, const JsonWriter& out)
{
    return out.object()
        .put("requestID", task.requestID)
        .put("workItemID", task.workItemID)
        .put("tool", task.tool)
        .put("startedAt", task.startedAt)
        .put("progress", task.progress)
        .take();
}

RunningTask fromJson(const JsonReader& in, std::type_identity<RunningTask>)
{
    // The braced list fills the members in declared order, so each read must stay at the position
    // of its member.
    return {in.field<std::string>("requestID"), in.field<std::optional<Uuid>>("workItemID"),
            in.field<std::string>("tool"), in.field<Date>("startedAt"),
            in.field<std::optional<std::string>>("progress")};
}

} // namespace lintrel
