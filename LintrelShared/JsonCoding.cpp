/*
 * Wraps JsonParser with the caller's size cap and turns its results into CodingError, and writes
 * JSON through jsonText.
 */
#include "JsonCoding.h"

#include "JsonParser.h"
#include "JsonText.h"

namespace lintrel {

nlohmann::json parseJson(std::string_view text, const JsonLimits& limits)
{
    // Size is checked before any parsing, so oversized input costs no parser work.
    if (text.size() > limits.maxBytes)
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data is too large.");
    nlohmann::json json;
    switch (JsonParser::parse(text, limits.maxDepth, json)) {
    case JsonParser::Result::ok:
        return json;
    case JsonParser::Result::tooDeep:
        throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data is nested too deeply.");
    case JsonParser::Result::invalid:
        break;
    }
    // Reached for invalid results; all three failures share the dataCorrupted kind and differ only
    // in message.
    throw CodingError(CodingError::Kind::dataCorrupted, {}, "The given data was not valid JSON.");
}

std::string dumpJson(const nlohmann::json& value)
{
    return jsonText(value);
}

} // namespace lintrel
