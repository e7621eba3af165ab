#pragma once

#include "LintrelShared/protocol/AgentStatus.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelShared/protocol/RunningTask.h"
#include "LintrelShared/protocol/ToolDescriptor.h"

#include <optional>
#include <string>
#include <vector>

namespace lintrel {

/// What the Mac reports about itself to the phone. An idle Mac has no "runningTask" key.
struct MacStatus {
    ProtocolVersion protocolVersion;
    std::string appVersion;
    std::string deviceName;
    std::vector<ToolDescriptor> tools; ///< in catalog order
    AgentStatus claude;
    AgentStatus codex;
    bool mailAvailable = false;
    std::vector<std::string> allowedFolders;
    std::optional<RunningTask> runningTask;
    bool onPower = false;
    Date sentAt;

    bool operator==(const MacStatus&) const = default;
};

nlohmann::json toJson(const MacStatus& status, const JsonWriter& out);
MacStatus fromJson(const JsonReader& in, std::type_identity<MacStatus>);

} // namespace lintrel
