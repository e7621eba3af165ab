/*
 * Maps AgentContinuation to and from a JSON object whose keys match its field names. tool is read
 * as a string, and sessionID and folderAlias as optional strings.
 */
#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <optional>
#include <string>

namespace lintrel {

/// How to continue a coding-agent task.
struct AgentContinuation {
    std::string tool;
    std::optional<std::string> sessionID;
    std::optional<std::string> folderAlias;

    bool operator==(const AgentContinuation&) const = default;
};

inline nlohmann::json toJson(const AgentContinuation& agent, const JsonWriter& out)
{
    return out.object()
        .put("tool", agent.tool)
        .put("sessionID", agent.sessionID)
        .put("folderAlias", agent.folderAlias)
        .take();
}

// Fields are read in declaration order, because the braces fill the struct's members by position.
inline AgentContinuation fromJson(const JsonReader& in, std::type_identity<AgentContinuation>)
{
    return {in.field<std::string>("tool"), in.field<std::optional<std::string>>("sessionID"),
            in.field<std::optional<std::string>>("folderAlias")};
}

} // namespace lintrel
