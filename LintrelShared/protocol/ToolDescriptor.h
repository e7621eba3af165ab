#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/protocol/ToolRisk.h"

#include <string>

namespace lintrel {

/// One offered tool as the phone and the voice model see it. Lists of descriptors are
/// keyed by `name`. JSON: all five keys required; `parametersJSON` is a JSON Schema
/// carried as a string, never as a nested object.
struct ToolDescriptor {
    std::string name;
    std::string summary;
    ToolRisk risk = ToolRisk::safeRead;
    std::string parametersJSON;
    bool streamsProgress = false;

    bool operator==(const ToolDescriptor&) const = default;
};

nlohmann::json toJson(const ToolDescriptor& tool, const JsonWriter& out);
ToolDescriptor fromJson(const JsonReader& in, std::type_identity<ToolDescriptor>);

} // namespace lintrel
