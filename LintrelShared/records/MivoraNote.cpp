/*
 * Encodes a MivoraNote as a JSON object with seven keys and decodes it from the same keys. The
 * deletion time is read as an optional value, which marks whether the note is a tombstone.
 */
#include "LintrelShared/records/MivoraNote.h"

namespace lintrel {

nlohmann::json toJson(const MivoraNote& note, const JsonWriter& out)
{
    return out.object()
        .put("id", note.id)
        .put("title", note.title)
        .put("body", note.body)
        .put("createdAt", note.createdAt)
        .put("updatedAt", note.updatedAt)
        .put("revision", note.revision)
        .put("deletedAt", note.deletedAt)
        .take();
}

MivoraNote fromJson(const JsonReader& in, std::type_identity<MivoraNote>)
{
    // The values must stay in member order, and the revision is read as an unsigned 64-bit number.
    return {in.field<Uuid>("id"),          in.field<std::string>("title"),   in.field<std::string>("body"),
            in.field<Date>("createdAt"),   in.field<Date>("updatedAt"),      in.field<std::uint64_t>("revision"),
            in.field<std::optional<Date>>("deletedAt")};
}

} // namespace lintrel
