#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <string>

namespace lintrel {

/// One of the user's named places, as the phone sends it.
struct CompanionPlace {
    std::string name;
    std::string address;

    bool operator==(const CompanionPlace&) const = default;
};

inline nlohmann::json toJson(const CompanionPlace& place, const JsonWriter& out)
{
    return out.object().put("name", place.name).put("address", place.address).take();
}

inline CompanionPlace fromJson(const JsonReader& in, std::type_identity<CompanionPlace>)
{
    return {in.field<std::string>("name"), in.field<std::string>("address")};
}

} // namespace lintrel
