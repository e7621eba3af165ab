/*
 * Converts AgentStatus to and from a JSON object keyed by field name. installed is a bool, and
 * version, source and problem are optional strings.
 */
#include "LintrelShared/protocol/AgentStatus.h"

namespace lintrel {

nlohmann::json toJson(const AgentStatus& status, const JsonWriter& out)
{
    return out.object()
        .put("installed", status.installed)
        .put("version", status.version)
        .put("source", status.source)
        .put("problem", status.problem)
        .take();
}

AgentStatus fromJson(const JsonReader& in, std::type_identity<AgentStatus>)
{
    // The braces fill the fields by position.
    return {in.field<bool>("installed"), in.field<std::optional<std::string>>("version"),
            in.field<std::optional<std::string>>("source"), in.field<std::optional<std::string>>("problem")};
}

} // namespace lintrel
