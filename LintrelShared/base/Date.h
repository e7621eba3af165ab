#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace lintrel {

/// A point in time with sub-second precision: seconds since 2001-01-01T00:00:00Z as a
/// double, the form the phone app keeps and the archive coding writes. Keeping the
/// same representation means an archive round trip returns the exact same instant.
class Date {
public:
    /// Seconds between 1970-01-01T00:00:00Z and 2001-01-01T00:00:00Z.
    static constexpr double unixToReference = 978307200.0;

    constexpr Date() = default;

    static constexpr Date sinceReference(double seconds) { return Date(seconds); }
    static constexpr Date fromUnix(double seconds) { return Date(seconds - unixToReference); }
    /// The current wall-clock time.
    static Date now();

    constexpr double secondsSinceReference() const { return m_seconds; }
    constexpr double unixSeconds() const { return m_seconds + unixToReference; }

    constexpr Date operator+(double seconds) const { return Date(m_seconds + seconds); }
    constexpr Date operator-(double seconds) const { return Date(m_seconds - seconds); }
    /// Seconds from `other` to this date.
    constexpr double operator-(Date other) const { return m_seconds - other.m_seconds; }

    constexpr auto operator<=>(const Date&) const = default;

    /// RFC 3339 in UTC with whole seconds and "Z" (2025-03-01T08:05:09Z): the wire form.
    /// The fraction of a second is dropped (rounded down to the containing second).
    /// Nothing for instants outside the years 0001 to 9999 or non-finite values.
    std::optional<std::string> wireText() const;

    /// Reads the wire form: "YYYY-MM-DDTHH:MM:SS" followed by "Z" or a "+HH:MM"/"-HH:MM"
    /// offset. A fraction of a second, missing parts or out-of-range fields are refused.
    static std::optional<Date> fromWireText(std::string_view text);

private:
    constexpr explicit Date(double seconds) : m_seconds(seconds) {}
    double m_seconds = 0.0;
};

} // namespace lintrel
