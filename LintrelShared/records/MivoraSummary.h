#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lintrel {

/// A periodic summary made on the phone. Lists are keyed by `id`. JSON: all eight keys
/// required; "sources" may be an empty array but is never left out.
struct MivoraSummary {
    Uuid id;
    std::string title;
    std::string body;
    Date createdAt;
    Date periodStart;
    Date periodEnd;
    std::vector<std::string> sources;
    std::uint64_t revision = 0;

    bool operator==(const MivoraSummary&) const = default;
};

nlohmann::json toJson(const MivoraSummary& summary, const JsonWriter& out);
MivoraSummary fromJson(const JsonReader& in, std::type_identity<MivoraSummary>);

} // namespace lintrel
