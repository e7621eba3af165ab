/*
 * Typed readers for a tool call's arguments. Each reader goes through hodnota, which gives null
 * when the arguments are not an object or lack the key. A value of the wrong kind yields nullopt
 * rather than throwing. textQt and uuid are built on text, so they inherit its rules.
 */
#include "ToolArguments.h"

#include <cmath>

namespace ToolArguments {

namespace {

const nlohmann::json *hodnota(const nlohmann::json &argumenty, const char *klic)
{
    // Arguments that are not an object count as having no keys.
    if (!argumenty.is_object())
        return nullptr;
    const auto it = argumenty.find(klic);
    return it == argumenty.end() ? nullptr : &*it;
}

} // namespace

std::optional<std::string> text(const nlohmann::json &argumenty, const char *klic)
{
    const nlohmann::json *h = hodnota(argumenty, klic);
    if (!h || !h->is_string())
        return std::nullopt;
    return h->get<std::string>();
}

std::optional<QString> textQt(const nlohmann::json &argumenty, const char *klic)
{
    std::optional<std::string> hodnota = text(argumenty, klic);
    if (!hodnota)
        return std::nullopt;
    return QString::fromStdString(*hodnota);
}

std::optional<lintrel::Uuid> uuid(const nlohmann::json &argumenty, const char *klic)
{
    std::optional<std::string> hodnota = text(argumenty, klic);
    if (!hodnota)
        return std::nullopt;
    return lintrel::Uuid::fromText(*hodnota);
}

std::optional<std::int64_t> cislo(const nlohmann::json &argumenty, const char *klic)
{
    const nlohmann::json *h = hodnota(argumenty, klic);
    if (!h)
        return std::nullopt;
    // nlohmann parses a number without a minus sign as unsigned, so a plain 5 takes the unsigned
    // branch below; this branch catches the negative integers.
    if (h->is_number_integer() && !h->is_number_unsigned())
        return h->get<std::int64_t>();
    // A whole number past the 64-bit range is still a whole number: it is
    // clamped to the nearest end, so a huge "limit" means "as many as allowed"
    // rather than the default.
    if (h->is_number_unsigned()) {
        const auto u = h->get<std::uint64_t>();
        // For example, 18446744073709551615 exceeds INT64_MAX and comes back as INT64_MAX, while 5
        // comes back as 5.
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return INT64_MAX;
        return static_cast<std::int64_t>(u);
    }
    if (h->is_number_float()) {
        const double d = h->get<double>();
        // NaN, infinities and fractions such as 5.5 are rejected; 5.0 passes and becomes 5.
        if (!std::isfinite(d) || d != std::trunc(d))
            return std::nullopt;
        // 2^63 is the first double past the range; -2^63 is still inside.
        if (d >= 9223372036854775808.0)
            return INT64_MAX;
        // Below -2^63, for example -1e19, the value clamps to INT64_MIN.
        if (d < -9223372036854775808.0)
            return INT64_MIN;
        // Here d is whole and lies within [-2^63, 2^63), so the conversion is exact.
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json &argumenty, const char *klic)
{
    const nlohmann::json *h = hodnota(argumenty, klic);
    if (!h || !h->is_boolean())
        return std::nullopt;
    return h->get<bool>();
}

std::optional<std::vector<std::string>> textList(const nlohmann::json &argumenty, const char *klic)
{
    const nlohmann::json *h = hodnota(argumenty, klic);
    if (!h || !h->is_array())
        return std::nullopt;
    std::vector<std::string> seznam;
    for (const nlohmann::json &prvek : *h) {
        // A single non-string element rejects the whole list: ["a", 1] gives nullopt, not ["a"].
        // An empty array gives an empty list.
        if (!prvek.is_string())
            return std::nullopt;
        seznam.push_back(prvek.get<std::string>());
    }
    return seznam;
}

} // namespace ToolArguments
