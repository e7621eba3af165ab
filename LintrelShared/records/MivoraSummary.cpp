/*
 * Encodes a MivoraSummary as a JSON object with eight keys and decodes it from the same keys. The
 * sources list is read as a required array of strings, so an empty list still has its key.
 */
#include "LintrelShared/records/MivoraSummary.h"

namespace lintrel {

nlohmann::json toJson(const MivoraSummary& s, const JsonWriter& out)
{
    return out.object()
        .put("id", s.id)
        .put("title", s.title)
        .put("body", s.body)
        .put("createdAt", s.createdAt)
        .put("periodStart", s.periodStart)
        .put("periodEnd", s.periodEnd)
        .put("sources", s.sources)
        .put("revision", s.revision)
        .take();
}

MivoraSummary fromJson(const JsonReader& in, std::type_identity<MivoraSummary>)
{
    // The braced list fills the members by position, so the order of these eight reads must match
    // the declaration of MivoraSummary.
    return {in.field<Uuid>("id"),
            in.field<std::string>("title"),
            in.field<std::string>("body"),
            in.field<Date>("createdAt"),
            in.field<Date>("periodStart"),
            in.field<Date>("periodEnd"),
            in.field<std::vector<std::string>>("sources"),
            in.field<std::uint64_t>("revision")};
}

} // namespace lintrel
