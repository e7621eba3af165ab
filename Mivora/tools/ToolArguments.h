#pragma once

#include "LintrelShared/base/Uuid.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Reading a tool call's arguments by kind. A missing key, null or a value of
/// another kind counts as absent; texts come back exactly as sent.
namespace ToolArguments {

/// A JSON string.
std::optional<std::string> text(const nlohmann::json &argumenty, const char *klic);
/// A JSON string, as Qt text.
std::optional<QString> textQt(const nlohmann::json &argumenty, const char *klic);
/// A JSON string in the canonical UUID form (either letter case).
std::optional<lintrel::Uuid> uuid(const nlohmann::json &argumenty, const char *klic);
/// A JSON number with an integral value (5 and 5.0 both count); one past the
/// 64-bit range is clamped to its nearest end.
std::optional<std::int64_t> cislo(const nlohmann::json &argumenty, const char *klic);
/// A JSON true or false.
std::optional<bool> boolean(const nlohmann::json &argumenty, const char *klic);
/// A JSON array whose elements are all strings.
std::optional<std::vector<std::string>> textList(const nlohmann::json &argumenty, const char *klic);

} // namespace ToolArguments
