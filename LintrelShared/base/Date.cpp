/*
 * Converts between Date and its RFC 3339 wire text through day counts since 1970-01-01:
 * daysFromCivil and civilFromDays map civil dates to and from those counts, and the digit and
 * month-length helpers validate parsed fields. Both directions pass through Unix seconds, from
 * which Date adds or removes the 2001 reference offset.
 */
#include "LintrelShared/base/Date.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace lintrel {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian civil date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years count from March so February's leap day ends the year; January and February belong to
    // the previous one. Example: daysFromCivil(2001, 1, 1) is 11323, and 11323 * 86400 =
    // 978307200, the reference offset.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civilFromDays(std::int64_t z)
{
    // Shifts the epoch to 0000-03-01, splits into 400-year eras of 146097 days, then recovers
    // year, March-based month and day.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(std::int64_t y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; fromWireText checks the month before calling.
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` decimal digits at `pos`.
bool digits(std::string_view text, std::size_t pos, std::size_t count, unsigned& out)
{
    if (pos + count > text.size())
        return false;
    out = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        out = out * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// First and last representable second of the four-digit year range.
const double minUnix = static_cast<double>(daysFromCivil(1, 1, 1)) * 86400.0;
// The last second of 9999-12-31, so wireText never writes more than four year digits.
const double maxUnix = static_cast<double>(daysFromCivil(9999, 12, 31)) * 86400.0 + 86399.0;

} // namespace

Date Date::now()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return fromUnix(std::chrono::duration<double>(sinceEpoch).count());
}

std::optional<std::string> Date::wireText() const
{
    // floor rounds instants before 1970 down as well, so -0.5 becomes -1.
    const double unix = std::floor(unixSeconds());
    if (!std::isfinite(unix) || unix < minUnix || unix > maxUnix)
        return std::nullopt;
    const auto whole = static_cast<std::int64_t>(unix);
    std::int64_t days = whole / 86400;
    std::int64_t secondOfDay = whole % 86400;
    // Division truncates toward zero, so a negative remainder is moved into the previous day.
    // Example: -1 gives days -1 and second 86399, written 1969-12-31T23:59:59Z.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const Civil c = civilFromDays(days);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ", static_cast<long long>(c.year),
                  c.month, c.day, static_cast<long long>(secondOfDay / 3600),
                  static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60));
    return std::string(buffer);
}

std::optional<Date> Date::fromWireText(std::string_view text)
{
    unsigned year, month, day, hour, minute, second;
    // The size check keeps every fixed index in range; the zone is whatever follows position 19.
    if (text.size() < 20 || !digits(text, 0, 4, year) || text[4] != '-' || !digits(text, 5, 2, month)
        || text[7] != '-' || !digits(text, 8, 2, day) || text[10] != 'T' || !digits(text, 11, 2, hour)
        || text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' || !digits(text, 17, 2, second))
        return std::nullopt;
    // The month is tested before daysInMonth indexes its table; year 0, hour 24, a leap second 60
    // and day 31 of a 30-day month are refused.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59)
        return std::nullopt;
    std::int64_t offsetSeconds = 0;
    const std::string_view zone = text.substr(19);
    if (zone != "Z") {
        unsigned offHour, offMinute;
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || !digits(zone, 1, 2, offHour) || zone[3] != ':'
            || !digits(zone, 4, 2, offMinute) || offHour > 23 || offMinute > 59)
            return std::nullopt;
        // An offset is local time minus UTC, so it is subtracted: 10:00:00+02:00 is 08:00:00Z.
        offsetSeconds = (zone[0] == '+' ? 1 : -1) * static_cast<std::int64_t>(offHour * 3600 + offMinute * 60);
    }
    const std::int64_t unix = daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second
        - offsetSeconds;
    return fromUnix(static_cast<double>(unix));
}

} // namespace lintrel
