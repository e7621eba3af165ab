/*
 * Reads typed values out of a parsed nlohmann tree and throws CodingError with the key path on any
 * mismatch. Each child reader keeps its parent and its key or element index, so path() rebuilds
 * the location by walking up that chain. A tagged union is read by finding exactly one case key
 * and returning a child reader on its object. Numbers are range-checked against the target integer
 * type, and dates follow the reader's date coding.
 */
#include "LintrelShared/coding/JsonReader.h"

#include <cmath>
#include <limits>

namespace lintrel {

std::vector<std::string> JsonReader::path() const
{
    std::vector<std::string> out;
    // Collects the key or "[index]" of each reader up to the root, which has no parent and adds
    // nothing; the list is reversed so it reads from the top down.
    for (const JsonReader* r = this; r->m_parent; r = r->m_parent)
        out.push_back(r->m_isElement ? "[" + std::to_string(r->m_index) + "]" : std::string(r->m_key));
    return {out.rbegin(), out.rend()};
}

void JsonReader::fail(CodingError::Case kind, std::string description) const
{
    throw CodingError(kind, path(), std::move(description));
}

void JsonReader::typeMismatch(const char* expected) const
{
    fail(CodingError::Case::typeMismatch,
         std::string("Expected ") + expected + " but found " + m_value->type_name() + " instead.");
}

void JsonReader::keyNotFound(std::string_view key) const
{
    // The missing key has no reader of its own, so it is appended by hand: in a reader at
    // tools[2], key "risk" gives the path tools[2].risk.
    auto where = path();
    where.emplace_back(key);
    throw CodingError(CodingError::Case::keyNotFound, std::move(where),
                      "No value associated with key \"" + std::string(key) + "\".");
}

const nlohmann::json& JsonReader::expectObject() const
{
    if (!m_value->is_object())
        typeMismatch("an object");
    return *m_value;
}

JsonReader::TaggedCase JsonReader::taggedCase(std::span<const std::string_view> caseNames) const
{
    const auto& object = expectObject();
    std::size_t count = 0;
    std::size_t index = 0;
    const nlohmann::json* value = nullptr;
    // Every case name is looked up rather than stopping at the first hit, so an object with two
    // case keys is counted and refused.
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
        const auto found = object.find(caseNames[i]);
        if (found == object.end())
            continue;
        ++count;
        index = i;
        value = &*found;
    }
    if (count != 1)
        fail(CodingError::Case::typeMismatch, "Invalid number of keys found, expected one.");
    // The child reader's path names the case key, and the case's value must itself be an object.
    JsonReader inner(*this, *value, caseNames[index]);
    inner.expectObject();
    return {index, inner};
}

std::string JsonReader::readString() const
{
    if (!m_value->is_string())
        typeMismatch("a string");
    return m_value->get_ref<const std::string&>();
}

bool JsonReader::readBool() const
{
    if (!m_value->is_boolean())
        typeMismatch("a boolean");
    return m_value->get<bool>();
}

std::int64_t JsonReader::readInt() const
{
    if (m_value->is_number_integer() && !m_value->is_number_unsigned())
        return m_value->get<std::int64_t>();
    // An unsigned value above INT64_MAX, such as 2^63, cannot be represented and fails.
    if (m_value->is_number_unsigned()) {
        const auto value = m_value->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(CodingError::Case::dataCorrupted, "Number does not fit in a signed 64-bit integer.");
        return static_cast<std::int64_t>(value);
    }
    if (m_value->is_number_float()) {
        // A whole number written with a fraction or an exponent (1.0, 1e3) is accepted.
        const double value = m_value->get<double>();
        // The bounds are exactly -2^63 inclusive and 2^63 exclusive: 1e3 gives 1000, while 9.3e18
        // or 1.5 fails.
        if (std::trunc(value) != value || value < -9223372036854775808.0 || value >= 9223372036854775808.0)
            fail(CodingError::Case::dataCorrupted, "Number is not a whole number in the signed 64-bit range.");
        return static_cast<std::int64_t>(value);
    }
    typeMismatch("a number");
}

std::uint64_t JsonReader::readUInt() const
{
    if (m_value->is_number_unsigned())
        return m_value->get<std::uint64_t>();
    // The parser keeps "-0" as a signed zero; it is still the whole number 0.
    if (m_value->is_number_integer() && m_value->get<std::int64_t>() == 0)
        return 0;
    if (m_value->is_number_integer())
        fail(CodingError::Case::dataCorrupted, "Negative number where an unsigned integer is expected.");
    if (m_value->is_number_float()) {
        const double value = m_value->get<double>();
        // 2^64 is the first value out of range; a negative or fractional float such as -1.0 or 2.5
        // fails.
        if (std::trunc(value) != value || value < 0.0 || value >= 18446744073709551616.0)
            fail(CodingError::Case::dataCorrupted, "Number is not a whole number in the unsigned 64-bit range.");
        return static_cast<std::uint64_t>(value);
    }
    typeMismatch("a number");
}

double JsonReader::readDouble() const
{
    if (!m_value->is_number())
        typeMismatch("a number");
    // Integers of either kind are also accepted here and converted to double, which can round
    // values above 2^53.
    return m_value->get<double>();
}

Bytes JsonReader::readBytes() const
{
    // readString runs first, so a value that is not a string fails as a type mismatch before any
    // base64 decoding is tried.
    auto bytes = Base64::decode(readString());
    if (!bytes)
        fail(CodingError::Case::dataCorrupted, "Encountered Data is not valid Base64.");
    return std::move(*bytes);
}

Uuid JsonReader::readUuid() const
{
    const auto id = Uuid::fromText(readString());
    if (!id)
        fail(CodingError::Case::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    return *id;
}

Date JsonReader::readDate() const
{
    if (m_dates == DateCoding::archive) {
        if (!m_value->is_number())
            typeMismatch("a number");
        const double seconds = m_value->get<double>();
        // NaN and infinity are refused here, so only finite seconds reach Date::sinceReference.
        if (!std::isfinite(seconds))
            fail(CodingError::Case::dataCorrupted, "Date is not a finite number.");
        return Date::sinceReference(seconds);
    }
    const auto date = Date::fromWireText(readString());
    if (!date)
        fail(CodingError::Case::dataCorrupted, "Expected date string to be ISO8601-formatted.");
    return *date;
}

} // namespace lintrel
