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
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lintrel {

class JsonReader;

template <class T>
concept ReadableRecord = requires(const JsonReader& r) {
    { fromJson(r, std::type_identity<T>{}) } -> std::same_as<T>;
};

/// A view of one parsed JSON value during reading: the value, the date coding in use
/// and the path that leads to it (kept as a chain of parent readers on the stack, only
/// turned into text when an error is raised).
///
/// Records are read by a free function found by argument-dependent lookup:
///
///     MivoraNote fromJson(const JsonReader& in, std::type_identity<MivoraNote>) {
///         return {in.field<Uuid>("id"), in.field<std::string>("title"), ...,
///                 in.field<std::optional<Date>>("deletedAt")};
///     }
///
/// `field<T>` reads a member: a missing key is keyNotFound, null is valueNotFound,
/// unless T is std::optional, where both give nothing. Unknown members are never looked
/// at. Every failure throws CodingError with the path; nested records that throw their
/// own errors (a malformed protocol version, a bad key) pass through unchanged.
class JsonReader {
public:
    JsonReader(const nlohmann::json& value, DateCoding dates) : m_value(&value), m_dates(dates) {}

    const nlohmann::json& json() const { return *m_value; }
    DateCoding dates() const { return m_dates; }
    std::vector<std::string> path() const;

    /// This value read as T.
    template <class T>
    T read() const;

    /// The member `key` of this object read as T (see the class comment for optionals).
    template <class T>
    T field(std::string_view key) const
    {
        const auto& object = expectObject();
        const auto found = object.find(key);
        if constexpr (detail::isOptional<T>) {
            if (found == object.end() || found->is_null())
                return std::nullopt;
            return JsonReader(*this, *found, key).read<typename T::value_type>();
        } else {
            if (found == object.end())
                keyNotFound(key);
            return JsonReader(*this, *found, key).read<T>();
        }
    }

    /// The case of a tagged union: of this object's keys only the names in `caseNames`
    /// count; exactly one must be present, and its value must be an object.
    struct TaggedCase;
    TaggedCase taggedCase(std::span<const std::string_view> caseNames) const;

    /// The JSON object this value holds; a type mismatch otherwise.
    const nlohmann::json& expectObject() const;

    [[noreturn]] void fail(CodingError::Case kind, std::string description) const;

private:
    JsonReader(const JsonReader& parent, const nlohmann::json& value, std::string_view key)
        : m_value(&value), m_dates(parent.m_dates), m_parent(&parent), m_key(key)
    {
    }
    JsonReader(const JsonReader& parent, const nlohmann::json& value, std::size_t index)
        : m_value(&value), m_dates(parent.m_dates), m_parent(&parent), m_index(index), m_isElement(true)
    {
    }

    [[noreturn]] void typeMismatch(const char* expected) const;
    [[noreturn]] void keyNotFound(std::string_view key) const;
    std::string readString() const;
    bool readBool() const;
    std::int64_t readInt() const;
    std::uint64_t readUInt() const;
    double readDouble() const;
    Bytes readBytes() const;
    Uuid readUuid() const;
    Date readDate() const;

    const nlohmann::json* m_value;
    DateCoding m_dates;
    const JsonReader* m_parent = nullptr;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_isElement = false;
};

struct JsonReader::TaggedCase {
    std::size_t index; ///< position of the case in `caseNames`
    JsonReader value;  ///< the case's object of values
};

template <class T>
T JsonReader::read() const
{
    if constexpr (detail::isOptional<T>) {
        if (m_value->is_null())
            return std::nullopt;
        return read<typename T::value_type>();
    } else {
        if (m_value->is_null())
            fail(CodingError::Case::valueNotFound, "Expected a value but found null instead.");
        if constexpr (std::is_same_v<T, std::string>)
            return readString();
        else if constexpr (std::is_same_v<T, bool>)
            return readBool();
        else if constexpr (std::is_same_v<T, std::int64_t>)
            return readInt();
        else if constexpr (std::is_same_v<T, std::uint64_t>)
            return readUInt();
        else if constexpr (std::is_same_v<T, double>)
            return readDouble();
        else if constexpr (std::is_same_v<T, Bytes>)
            return readBytes();
        else if constexpr (std::is_same_v<T, Uuid>)
            return readUuid();
        else if constexpr (std::is_same_v<T, Date>)
            return readDate();
        else if constexpr (detail::isVector<T>) {
            if (!m_value->is_array())
                typeMismatch("an array");
            T out;
            out.reserve(m_value->size());
            for (std::size_t i = 0; i < m_value->size(); ++i)
                out.push_back(JsonReader(*this, (*m_value)[i], i).read<typename T::value_type>());
            return out;
        } else if constexpr (HasEnumTexts<T>) {
            const auto value = fromRawText<T>(readString());
            if (!value)
                fail(CodingError::Case::dataCorrupted, "Cannot initialize the enumeration from this text.");
            return *value;
        } else {
            static_assert(ReadableRecord<T>, "no fromJson(const JsonReader&, std::type_identity<T>) for this type");
            return fromJson(*this, std::type_identity<T>{});
        }
    }
}

} // namespace lintrel
