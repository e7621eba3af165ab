#pragma once

#include "LintrelShared/coding/Base64.h"
#include "LintrelShared/base/Bytes.h"
#include "LintrelShared/coding/CodingTraits.h"
#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/coding/DateCoding.h"
#include "LintrelShared/coding/EnumTexts.h"
#include "LintrelShared/base/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lintrel {

class JsonWriter;

template <class T>
concept WritableRecord = requires(const T& value, const JsonWriter& w) {
    { toJson(value, w) } -> std::same_as<nlohmann::json>;
};

/// Turns values into JSON in one date coding. Records are written by a free function
/// found by argument-dependent lookup:
///
///     nlohmann::json toJson(const MivoraNote& note, const JsonWriter& out) {
///         return out.object().put("id", note.id).put("title", note.title)
///                   .put("deletedAt", note.deletedAt).take();
///     }
///
/// `put` leaves an absent std::optional out entirely (no null). Values without a JSON
/// form (a non-finite Double, a wire date outside the years 1 to 9999) throw
/// CodingError of kind invalidValue.
class JsonWriter {
public:
    /// How data fields (Bytes) go into the tree: as base64 strings, or as binary values
    /// for a writer that base64-codes them itself (dumpJsonWithBase64).
    enum class DataForm { text, binary };

    explicit JsonWriter(DateCoding dates, DataForm data = DataForm::text) : m_dates(dates), m_data(data) {}
    DateCoding dates() const { return m_dates; }

    template <class T>
    nlohmann::json write(const T& value) const;

    /// Builds one JSON object member by member.
    class Object {
    public:
        explicit Object(const JsonWriter& writer) : m_writer(writer), m_json(nlohmann::json::object()) {}
        template <class T>
        Object& put(std::string_view key, const T& value)
        {
            if constexpr (detail::isOptional<T>) {
                if (value)
                    m_json[std::string(key)] = m_writer.write(*value);
            } else {
                m_json[std::string(key)] = m_writer.write(value);
            }
            return *this;
        }
        nlohmann::json take() { return std::move(m_json); }

    private:
        const JsonWriter& m_writer;
        nlohmann::json m_json;
    };
    Object object() const { return Object(*this); }

    /// A tagged-union case: {"name": values}, where `values` is the case's object.
    static nlohmann::json taggedCase(std::string_view name, nlohmann::json values)
    {
        nlohmann::json out = nlohmann::json::object();
        out[std::string(name)] = std::move(values);
        return out;
    }
    /// A case with one unlabelled value: {"name": {"_0": value}}.
    template <class T>
    nlohmann::json singleValueCase(std::string_view name, const T& value) const
    {
        return taggedCase(name, object().put("_0", value).take());
    }
    /// A case without values: {"name": {}}.
    static nlohmann::json emptyCase(std::string_view name) { return taggedCase(name, nlohmann::json::object()); }

private:
    nlohmann::json writeDouble(double value) const;
    nlohmann::json writeDate(Date value) const;

    DateCoding m_dates;
    DataForm m_data;
};

template <class T>
nlohmann::json JsonWriter::write(const T& value) const
{
    if constexpr (detail::isOptional<T>)
        return value ? write(*value) : nlohmann::json();
    else if constexpr (std::is_same_v<T, std::string>)
        return value;
    else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>)
        return value;
    else if constexpr (std::is_same_v<T, double>)
        return writeDouble(value);
    else if constexpr (std::is_same_v<T, Bytes>)
        return m_data == DataForm::binary ? nlohmann::json::binary(value) : nlohmann::json(Base64::encode(value));
    else if constexpr (std::is_same_v<T, Uuid>)
        return value.text();
    else if constexpr (std::is_same_v<T, Date>)
        return writeDate(value);
    else if constexpr (detail::isVector<T>) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& element : value)
            out.push_back(write(element));
        return out;
    } else if constexpr (HasEnumTexts<T>)
        return std::string(rawText(value));
    else {
        static_assert(WritableRecord<T>, "no toJson(const T&, const JsonWriter&) for this type");
        return toJson(value, *this);
    }
}

} // namespace lintrel
