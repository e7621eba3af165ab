/*
 * Converts doubles and dates to JSON for JsonWriter, throwing CodingError invalidValue with an
 * empty path when a value has no JSON form.
 */
#include "LintrelShared/coding/JsonWriter.h"

#include <cmath>

namespace lintrel {

nlohmann::json JsonWriter::writeDouble(double value) const
{
    if (!std::isfinite(value))
        throw CodingError(CodingError::Case::invalidValue, {}, "Unable to encode a non-finite number.");
    return value;
}

nlohmann::json JsonWriter::writeDate(Date value) const
{
    // Archive dates go through writeDouble, so non-finite seconds fail there.
    if (m_dates == DateCoding::archive)
        return writeDouble(value.secondsSinceReference());
    auto text = value.wireText();
    if (!text)
        throw CodingError(CodingError::Case::invalidValue, {}, "Unable to encode a date outside the years 1 to 9999.");
    return std::move(*text);
}

} // namespace lintrel
