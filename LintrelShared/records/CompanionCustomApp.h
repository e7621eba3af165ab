#pragma once

#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"

#include <string>

namespace lintrel {

/// A custom MCP app configured on the phone. `token` is a secret: it goes to the
/// keychain and never into logs or error texts. Identified by `id`.
struct CompanionCustomApp {
    std::string id;
    std::string name;
    std::string endpoint;
    std::string token;

    bool operator==(const CompanionCustomApp&) const = default;
};

inline nlohmann::json toJson(const CompanionCustomApp& app, const JsonWriter& out)
{
    return out.object()
        .put("id", app.id)
        .put("name", app.name)
        .put("endpoint", app.endpoint)
        .put("token", app.token)
        .take();
}

inline CompanionCustomApp fromJson(const JsonReader& in, std::type_identity<CompanionCustomApp>)
{
    return {in.field<std::string>("id"), in.field<std::string>("name"), in.field<std::string>("endpoint"),
            in.field<std::string>("token")};
}

} // namespace lintrel
