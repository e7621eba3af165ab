#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <string>

namespace lintrel {

/// A request for the user's approval, shown on the Mac and sent to the phone.
/// Identified by `id`; `contentHash` is a short digest of `detail`.
struct ApprovalRequest {
    std::string id;
    std::string tool;
    std::string title;
    std::string spoken; ///< the sentence read aloud
    std::string detail;
    Date expiresAt;
    std::string contentHash;

    /// True while `now` is earlier than `expiresAt` (false at `expiresAt` exactly).
    bool jePlatna(Date now = Date::now()) const { return now < expiresAt; }

    bool operator==(const ApprovalRequest&) const = default;
};

inline nlohmann::json toJson(const ApprovalRequest& r, const JsonWriter& out)
{
    return out.object()
        .put("id", r.id)
        .put("tool", r.tool)
        .put("title", r.title)
        .put("spoken", r.spoken)
        .put("detail", r.detail)
        .put("expiresAt", r.expiresAt)
        .put("contentHash", r.contentHash)
        .take();
}

inline ApprovalRequest fromJson(const JsonReader& in, std::type_identity<ApprovalRequest>)
{
    return {in.field<std::string>("id"),     in.field<std::string>("tool"),   in.field<std::string>("title"),
            in.field<std::string>("spoken"), in.field<std::string>("detail"), in.field<Date>("expiresAt"),
            in.field<std::string>("contentHash")};
}

} // namespace lintrel
