#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/EnumTexts.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/Uuid.h"

#include <string>

namespace lintrel {

/// Who spoke in a conversation turn.
enum class ConversationRole { user, assistant };

template <>
struct EnumTexts<ConversationRole> {
    static constexpr std::pair<ConversationRole, std::string_view> cases[] = {
        {ConversationRole::user, "user"},
        {ConversationRole::assistant, "assistant"},
    };
};

/// One turn of a conversation between the user and the assistant (phone app records;
/// the Mac neither sends nor receives them).
struct ConversationTurn {
    Uuid id;
    ConversationRole role = ConversationRole::user;
    std::string text;
    Date createdAt;

    bool operator==(const ConversationTurn&) const = default;
};

inline nlohmann::json toJson(const ConversationTurn& turn, const JsonWriter& out)
{
    return out.object()
        .put("id", turn.id)
        .put("role", turn.role)
        .put("text", turn.text)
        .put("createdAt", turn.createdAt)
        .take();
}

inline ConversationTurn fromJson(const JsonReader& in, std::type_identity<ConversationTurn>)
{
    return {in.field<Uuid>("id"), in.field<ConversationRole>("role"), in.field<std::string>("text"),
            in.field<Date>("createdAt")};
}

} // namespace lintrel
