#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <optional>
#include <string>

namespace lintrel {

/// The state of one coding-agent command-line program.
struct AgentStatus {
    bool installed = false;
    std::optional<std::string> version;
    std::optional<std::string> source;  ///< where it was found
    std::optional<std::string> problem; ///< a problem to show

    /// Not installed, no texts: written as {"installed":false}.
    static const AgentStatus notInstalled;

    bool operator==(const AgentStatus&) const = default;
};

inline const AgentStatus AgentStatus::notInstalled{};

nlohmann::json toJson(const AgentStatus& status, const JsonWriter& out);
AgentStatus fromJson(const JsonReader& in, std::type_identity<AgentStatus>);

} // namespace lintrel
