#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lintrel {

/// A note kept in step between the phone and the Mac. A deleted note stays as a
/// tombstone with its deletion time and a new revision. Lists are keyed by `id`.
struct MivoraNote {
    Uuid id;
    std::string title;
    std::string body;
    Date createdAt;
    Date updatedAt;
    std::uint64_t revision = 0;
    std::optional<Date> deletedAt; ///< absent while the note is live

    /// True for a tombstone, whatever its title and body hold.
    bool jeSmazana() const { return deletedAt.has_value(); }

    bool operator==(const MivoraNote&) const = default;
};

nlohmann::json toJson(const MivoraNote& note, const JsonWriter& out);
MivoraNote fromJson(const JsonReader& in, std::type_identity<MivoraNote>);

} // namespace lintrel
