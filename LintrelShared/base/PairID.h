#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <compare>
#include <functional>
#include <string>
#include <type_traits>

namespace lintrel {

/// The identifier of one phone–Mac pair, issued by the relay. JSON: the bare string.
struct PairID {
    std::string rawValue;

    const std::string& text() const { return rawValue; }
    auto operator<=>(const PairID&) const = default;
};

inline nlohmann::json toJson(const PairID& id, const JsonWriter&) { return id.rawValue; }
inline PairID fromJson(const JsonReader& in, std::type_identity<PairID>) { return {in.read<std::string>()}; }

} // namespace lintrel

template <>
struct std::hash<lintrel::PairID> {
    std::size_t operator()(const lintrel::PairID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
