#pragma once

#include "AgentStatus.h"
#include "Date.h"
#include "JsonReader.h"
#include "JsonWriter.h"
#include "ProtocolVersion.h"
#include "RunningTask.h"
#include "ToolDescriptor.h"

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
