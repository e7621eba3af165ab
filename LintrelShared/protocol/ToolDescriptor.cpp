/*
 * Encodes a ToolDescriptor as a JSON object with five keys and decodes it from those keys. The
 * schema in parametersJSON stays a plain string both ways.
 */
#include "LintrelShared/protocol/ToolDescriptor.h"

namespace lintrel {

nlohmann::json toJson(const ToolDescriptor& tool, const JsonWriter& out)
{
    return out.object()
        .put("name", tool.name)
        .put("summary", tool.summary)
        .put("risk", tool.risk)
        .put("parametersJSON", tool.parametersJSON)
        .put("streamsProgress", tool.streamsProgress)
        .take();
}

ToolDescriptor fromJson(const JsonReader& in, std::type_identity<ToolDescriptor>)
{
    // The values follow the member order of ToolDescriptor, and each key is read as a required
    // field of its type.
    return {in.field<std::string>("name"), in.field<std::string>("summary"), in.field<ToolRisk>("risk"),
            in.field<std::string>("parametersJSON"), in.field<bool>("streamsProgress")};
}

} // namespace lintrel
