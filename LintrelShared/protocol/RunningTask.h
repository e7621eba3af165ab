#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"

#include <optional>
#include <string>

namespace lintrel {

/// The tool call the Mac is busy with.
struct RunningTask {
    std::string requestID;
    std::optional<Uuid> workItemID;
    std::string tool;
    Date startedAt;
    std::optional<std::string> progress; ///< the last progress text

    bool operator==(const RunningTask&) const = default;
};

nlohmann::json toJson(const RunningTask& task, const JsonWriter& out);
RunningTask fromJson(const JsonReader& in, std::type_identity<RunningTask>);

} // namespace lintrel
