#pragma once

#include "LintrelShared/records/CompanionPlace.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <optional>
#include <string>
#include <vector>

namespace lintrel {

/// Preferences chosen on the phone. Absent places and an empty list of places are
/// different values, and are written differently.
struct CompanionPreferences {
    std::string language;
    std::string voice;
    std::optional<std::vector<CompanionPlace>> places;

    bool operator==(const CompanionPreferences&) const = default;
};

inline nlohmann::json toJson(const CompanionPreferences& p, const JsonWriter& out)
{
    return out.object().put("language", p.language).put("voice", p.voice).put("places", p.places).take();
}

inline CompanionPreferences fromJson(const JsonReader& in, std::type_identity<CompanionPreferences>)
{
    return {in.field<std::string>("language"), in.field<std::string>("voice"),
            in.field<std::optional<std::vector<CompanionPlace>>>("places")};
}

} // namespace lintrel
