#pragma once

#include "LintrelShared/coding/EnumTexts.h"

#include <array>
#include <string_view>

namespace lintrel {

/// A tool's risk level. The declared order is the order of risk, so the built-in
/// comparisons of the enum (<, <=, >, >=) compare risk.
enum class ToolRisk { safeRead, guardedRead, localChange, change, forbidden };

template <>
struct EnumTexts<ToolRisk> {
    static constexpr std::pair<ToolRisk, std::string_view> cases[] = {
        {ToolRisk::safeRead, "safe_read"},
        {ToolRisk::guardedRead, "guarded_read"},
        {ToolRisk::localChange, "local_change"},
        {ToolRisk::change, "change"},
        {ToolRisk::forbidden, "forbidden"},
    };
};

/// All levels, lowest risk first.
inline constexpr std::array<ToolRisk, 5> allRisks = {ToolRisk::safeRead, ToolRisk::guardedRead,
                                                          ToolRisk::localChange, ToolRisk::change, ToolRisk::forbidden};

/// The Czech description of a level.
constexpr std::string_view popis(ToolRisk risk)
{
    switch (risk) {
    case ToolRisk::safeRead:
        return "jen čte";
    case ToolRisk::guardedRead:
        return "čte tvoje data";
    case ToolRisk::localChange:
        return "mění místní název";
    case ToolRisk::change:
        return "mění nebo odesílá";
    case ToolRisk::forbidden:
        break;
    }
    return "zakázáno";
}

/// True exactly for `change`, the level the voice road asks approval for.
constexpr bool jeZmena(ToolRisk risk) { return risk == ToolRisk::change; }

} // namespace lintrel
