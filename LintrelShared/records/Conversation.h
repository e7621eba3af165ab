/*
 * Declares the Conversation record and its JSON coding. Encoding puts five keys into one object,
 * with the turns written as an array through ConversationTurn's own coding. Decoding reads the
 * same keys back into the members in declared order.
 */
#pragma once

#include "LintrelShared/records/ConversationTurn.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"

#include <string>
#include <vector>

namespace lintrel {

/// A conversation as a list of turns, in order. Lists are keyed by `id`.
struct Conversation {
    Uuid id;
    std::string title;
    Date createdAt;
    Date updatedAt;
    // The turns are kept in spoken order, and the JSON array carries that order both ways.
    std::vector<ConversationTurn> turns;

    bool operator==(const Conversation&) const = default;
};

// The "turns" array is written element by element with ConversationTurn's toJson.
inline nlohmann::json toJson(const Conversation& c, const JsonWriter& out)
{
    return out.object()
        .put("id", c.id)
        .put("title", c.title)
        .put("createdAt", c.createdAt)
        .put("updatedAt", c.updatedAt)
        .put("turns", c.turns)
        .take();
}

inline Conversation fromJson(const JsonReader& in, std::type_identity<Conversation>)
{
    // The reads must keep the member order of Conversation, because the braced list fills members
    // by position.
    return {in.field<Uuid>("id"), in.field<std::string>("title"), in.field<Date>("createdAt"),
            in.field<Date>("updatedAt"), in.field<std::vector<ConversationTurn>>("turns")};
}

} // namespace lintrel
