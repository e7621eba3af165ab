/*
 * Converts MacStatus to and from a JSON object with one key per field. The keys in toJson and
 * fromJson must stay paired.
 */
#include "LintrelShared/protocol/MacStatus.h"

namespace lintrel {

nlohmann::json toJson(const MacStatus& s, const JsonWriter& out)
{
    return out.object()
        .put("protocolVersion", s.protocolVersion)
        .put("appVersion", s.appVersion)
        .put("deviceName", s.deviceName)
        .put("tools", s.tools)
        .put("claude", s.claude)
        .put("codex", s.codex)
        .put("mailAvailable", s.mailAvailable)
        .put("allowedFolders", s.allowedFolders)
        .put("runningTask", s.runningTask)
        .put("onPower", s.onPower)
        .put("sentAt", s.sentAt)
        .take();
}

MacStatus fromJson(const JsonReader& in, std::type_identity<MacStatus>)
{
    // This is positional aggregate initialisation, so it follows MacStatus's declared field order.
    // Reordering the fields would silently swap same-typed values, such as appVersion with
    // deviceName, claude with codex, or mailAvailable with onPower.
    return {in.field<ProtocolVersion>("protocolVersion"),
            in.field<std::string>("appVersion"),
            in.field<std::string>("deviceName"),
            in.field<std::vector<ToolDescriptor>>("tools"),
            in.field<AgentStatus>("claude"),
            in.field<AgentStatus>("codex"),
            in.field<bool>("mailAvailable"),
            in.field<std::vector<std::string>>("allowedFolders"),
            in.field<std::optional<RunningTask>>("runningTask"),
            in.field<bool>("onPower"),
            in.field<Date>("sentAt")};
}

} // namespace lintrel
