#pragma once

#include "LintrelShared/coding/EnumTexts.h"

#include <array>
#include <optional>
#include <string_view>

namespace lintrel {

/// Which side of a pair a device is. JSON: its raw text, "phone" or "mac".
enum class DeviceRole { phone, mac };

template <>
struct EnumTexts<DeviceRole> {
    static constexpr std::pair<DeviceRole, std::string_view> cases[] = {
        {DeviceRole::phone, "phone"},
        {DeviceRole::mac, "mac"},
    };
};

/// All roles in declared order.
inline constexpr std::array<DeviceRole, 2> vsechnyRole = {DeviceRole::phone, DeviceRole::mac};

/// The role with exactly this raw text ("Phone" or "MAC" give nothing).
constexpr std::optional<DeviceRole> deviceRoleFromRaw(std::string_view text) { return fromRawText<DeviceRole>(text); }
constexpr std::string_view rawValue(DeviceRole role) { return rawText(role); }

/// The display name: "iPhone" or "Mac".
constexpr std::string_view nazev(DeviceRole role) { return role == DeviceRole::phone ? "iPhone" : "Mac"; }

/// The opposite side of the pair.
constexpr DeviceRole protejsi(DeviceRole role) { return role == DeviceRole::phone ? DeviceRole::mac : DeviceRole::phone; }

} // namespace lintrel
