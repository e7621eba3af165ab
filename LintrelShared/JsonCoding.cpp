#include "JsonCoding.h"

namespace lintrel {

namespace {

// Finds the deepest nesting of arrays and objects without parsing, so a hostile
// document is refused before any structure is built for it. Malformed text is left
// to the parser to refuse.
bool nestingWithin(std::string_view text, std::size_t maxDepth)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

nlohmann::json parseJson(std::string_view text, const JsonLimits& limits)
{
    if (text.size() > limits.maxBytes)
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data is too large.");
    if (text.empty())
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
    if (!nestingWithin(text, limits.maxDepth))
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data is nested too deeply.");
    nlohmann::json json = nlohmann::json::parse(text.data(), text.data() + text.size(), nullptr, false);
    if (json.is_discarded())
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
    return json;
}

std::string dumpJson(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace lintrel
