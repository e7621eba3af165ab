#include "LintrelShared/coding/JsonCoding.h"

#include "LintrelShared/coding/JsonText.h"

#include <simdjson.h>

#include <cstring>
#include <memory>

namespace lintrel {

namespace {

using Json = nlohmann::json;
namespace ondemand = simdjson::ondemand;

enum class Refusal {
    invalid,
    tooDeep,
    tooManyValues,
};

struct Refused {
    Refusal why;
};

[[noreturn]] void refuse(Refusal why) { throw Refused{why}; }

void check(simdjson::error_code error)
{
    if (error == simdjson::DEPTH_ERROR)
        refuse(Refusal::tooDeep);
    if (error != simdjson::SUCCESS)
        refuse(Refusal::invalid);
}

// The text of a number token, without the whitespace simdjson leaves after it.
std::string_view trimmed(std::string_view token)
{
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

std::string_view tokenOf(ondemand::value& value) { return trimmed(value.raw_json_token()); }

// Builds the nlohmann tree while simdjson walks the document, with the values nlohmann's
// own parser would give: the decoders were written against those (number kinds included).
class TreeBuilder
{
public:
    explicit TreeBuilder(const JsonLimits& limits) : m_limits(limits) {}

    // Reads the text wrapped as "[text]" (see `Workspace::wrapped`): the one element of
    // that array is the document's root.
    void wrapped(ondemand::document& document, std::string_view wrapper, Json& out)
    {
        // simdjson stops reading after the array's closing bracket; nothing may follow
        // it. The array is first skipped over without building anything to find it.
        std::string_view array;
        check(document.raw_json().get(array));
        if (array.data() != wrapper.data() || array.size() != wrapper.size())
            refuse(Refusal::invalid);
        document.rewind();
        ondemand::array elements;
        check(document.get_array().get(elements));
        bool first = true;
        for (auto element : elements) {
            if (!first)
                refuse(Refusal::invalid); // "1,2" is not one document
            first = false;
            ondemand::value value;
            check(element.get(value));
            readValue(value, out, 0);
        }
        if (first)
            refuse(Refusal::invalid); // nothing but whitespace
    }

private:
    void counted()
    {
        if (++m_values > m_limits.maxValues)
            refuse(Refusal::tooManyValues);
    }

    void readValue(ondemand::value value, Json& out, std::size_t depth)
    {
        counted();
        ondemand::json_type type;
        check(value.type().get(type));
        if (type == ondemand::json_type::array) {
            ondemand::array array;
            check(value.get_array().get(array));
            readArray(array, out, depth + 1);
        } else if (type == ondemand::json_type::object) {
            ondemand::object object;
            check(value.get_object().get(object));
            readObject(object, out, depth + 1);
        } else {
            readScalar(value, type, out);
        }
    }

    void readArray(ondemand::array& array, Json& out, std::size_t depth)
    {
        if (depth > m_limits.maxDepth)
            refuse(Refusal::tooDeep);
        out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        for (auto element : array) {
            ondemand::value value;
            check(element.get(value));
            readValue(value, items.emplace_back(), depth);
        }
    }

    void readObject(ondemand::object& object, Json& out, std::size_t depth)
    {
        if (depth > m_limits.maxDepth)
            refuse(Refusal::tooDeep);
        out = Json::object();
        auto& members = out.get_ref<Json::object_t&>();
        for (auto member : object) {
            ondemand::field field;
            check(std::move(member).get(field));
            std::string_view key;
            check(field.unescaped_key().get(key));
            // A repeated key keeps its last value.
            readValue(field.value(), members[std::string(key)], depth);
        }
    }

    void readScalar(ondemand::value& source, ondemand::json_type type, Json& out)
    {
        switch (type) {
        case ondemand::json_type::string: {
            std::string_view text;
            check(source.get_string().get(text));
            out = Json::string_t(text);
            return;
        }
        case ondemand::json_type::boolean: {
            bool value = false;
            check(source.get_bool().get(value));
            out = value;
            return;
        }
        case ondemand::json_type::null: {
            bool isNull = false;
            check(source.is_null().get(isNull));
            if (!isNull)
                refuse(Refusal::invalid);
            out = nullptr;
            return;
        }
        case ondemand::json_type::number:
            readNumber(source, out);
            return;
        default:
            refuse(Refusal::invalid);
        }
    }

    void readNumber(ondemand::value& source, Json& out)
    {
        ondemand::number_type kind;
        if (source.get_number_type().get(kind) == simdjson::SUCCESS) {
            if (kind == ondemand::number_type::unsigned_integer) {
                std::uint64_t value = 0;
                if (source.get_uint64().get(value) == simdjson::SUCCESS) {
                    out = value;
                    return;
                }
            } else if (kind == ondemand::number_type::signed_integer) {
                std::int64_t value = 0;
                if (source.get_int64().get(value) == simdjson::SUCCESS) {
                    // Non-negative integers are unsigned, as nlohmann makes them; "-0" is signed.
                    if (value > 0 || (value == 0 && tokenOf(source).front() != '-'))
                        out = static_cast<std::uint64_t>(value);
                    else
                        out = value;
                    return;
                }
            }
        }
        // Floats and integers beyond 64 bits are read by nlohmann itself: simdjson refuses
        // such integers (nlohmann makes them floats), and simdjson 3.0 reads some floats
        // with many digits wrongly. Only number characters go to nlohmann, which would
        // take a NUL byte for the end of its text.
        const std::string_view token = tokenOf(source);
        if (token.find_first_not_of("0123456789+-.eE") != std::string_view::npos)
            refuse(Refusal::invalid);
        Json number = Json::parse(token, nullptr, false);
        if (!number.is_number())
            refuse(Refusal::invalid);
        out = std::move(number);
    }

    const JsonLimits& m_limits;
    std::size_t m_values = 0;
};

// simdjson reads a few bytes past the text, so the text is copied into a padded buffer;
// its parser keeps buffers of several times the largest text it has seen. Each thread
// keeps one of both for ordinary documents; a larger document gets its own, freed as
// soon as it is parsed, so one big frame does not pin tens of megabytes.
struct Workspace {
    ondemand::parser parser;
    std::unique_ptr<char[]> buffer;
    std::size_t bufferSize = 0;

    // The text inside brackets: simdjson's readers of a root scalar (a document that
    // is one number, say) read long numbers wrongly, its readers of array elements
    // do not. So the root is always an element.
    std::string_view wrapped(std::string_view text)
    {
        const std::size_t length = text.size() + 2;
        if (bufferSize < length + simdjson::SIMDJSON_PADDING) {
            bufferSize = length + simdjson::SIMDJSON_PADDING;
            buffer = std::make_unique_for_overwrite<char[]>(bufferSize);
        }
        buffer[0] = '[';
        std::memcpy(buffer.get() + 1, text.data(), text.size());
        buffer[length - 1] = ']';
        std::memset(buffer.get() + length, 0, simdjson::SIMDJSON_PADDING);
        return {buffer.get(), length};
    }
};

constexpr std::size_t s_keptWorkspaceBytes = 1024 * 1024;

void parseInto(Workspace& workspace, std::string_view text, const JsonLimits& limits, Json& out)
{
    const std::string_view wrapper = workspace.wrapped(text);
    ondemand::document document;
    check(workspace.parser.iterate(wrapper.data(), wrapper.size(), workspace.bufferSize).get(document));
    TreeBuilder(limits).wrapped(document, wrapper, out);
}

} // namespace

nlohmann::json parseJson(std::string_view text, const JsonLimits& limits)
{
    if (text.size() > limits.maxBytes)
        throw CodingError(CodingError::Case::dataCorrupted, {}, "The given data is too large.");
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    Json json;
    try {
        if (text.size() <= s_keptWorkspaceBytes) {
            thread_local Workspace kept;
            parseInto(kept, text, limits, json);
        } else {
            Workspace once;
            parseInto(once, text, limits, json);
        }
        return json;
    } catch (const Refused& refused) {
        switch (refused.why) {
        case Refusal::tooDeep:
            throw CodingError(CodingError::Case::dataCorrupted, {}, "The given data is nested too deeply.");
        case Refusal::tooManyValues:
            throw CodingError(CodingError::Case::dataCorrupted, {}, "The given data holds too many values.");
        case Refusal::invalid:
            break;
        }
    }
    throw CodingError(CodingError::Case::dataCorrupted, {}, "The given data was not valid JSON.");
}

std::string dumpJson(const nlohmann::json& value)
{
    return jsonText(value);
}

std::string dumpJsonWithBase64(const nlohmann::json& value)
{
    std::string out;
    appendJsonTextWithBase64(out, value);
    return out;
}

} // namespace lintrel
