/*
 * Lookups over the fixed list of thirty tool names and their function-style forms.
 */
#include "LintrelShared/protocol/MacToolName.h"

#include <algorithm>

namespace lintrel::MacToolName {

bool isKnown(std::string_view name) { return std::find(vsechny.begin(), vsechny.end(), name) != vsechny.end(); }

std::string nazevFunkce(std::string_view name)
{
    std::string out(name);
    std::replace(out.begin(), out.end(), '.', '_');
    return out;
}

// Scans all thirty names and converts each one. For example, "mac_files_read" gives
// "mac.files.read". Unknown text gives nothing.
std::optional<std::string_view> puvodni(std::string_view funkce)
{
    for (const std::string_view name : vsechny)
        if (nazevFunkce(name) == funkce)
            return name;
    return std::nullopt;
}

} // namespace lintrel::MacToolName
