#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string_view>

namespace lintrel {

/// Strict JSON (RFC 8259) parser building nlohmann/json values, with the same
/// acceptance and the same values as `nlohmann::json::parse`: a leading UTF-8
/// byte order mark is skipped, strings must be valid UTF-8, a duplicate key keeps
/// its last value, integers become unsigned, signed or (when out of range) float
/// values as nlohmann's do, and a float that overflows is refused.
///
/// It exists for speed: relay frames and sealed payloads carry long base64 and
/// escaped strings, which this parser copies in runs instead of byte by byte.
/// Nesting deeper than `maxDepth` arrays and objects is refused without
/// recursing further.
class JsonParser
{
public:
    enum class Result {
        ok,
        invalid,
        tooDeep,
    };

    /// Parses all of `text` into `out`. On failure `out` is left unspecified.
    static Result parse(std::string_view text, std::size_t maxDepth, nlohmann::json &out);
};

} // namespace lintrel
