/*
 * Converts between libical times, Qt times and epoch seconds for the calendar store. TZIDs resolve
 * to libical's built-in zones first, then to the file's own VTIMEZONEs. Floating and date-only
 * values are read in the given local zone. Other helpers rebuild a time in the form of a sample,
 * shift times, and make and parse the string keys that identify occurrences.
 */
#include "CalendarStoreInternal.h"

#include <algorithm>

namespace CalendarStoreInternal {

// Tries the built-in zone by location name, then by TZID form. A null or empty tzid yields
// nullptr.
icaltimezone *systemZone(const char *tzid)
{
    if (!tzid || !*tzid)
        return nullptr;
    if (icaltimezone *z = icaltimezone_get_builtin_timezone(tzid))
        return z;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// A built-in zone wins over a file VTIMEZONE that has the same TZID.
icaltimezone *findZone(const char *tzid, const ZonesByTzid &zones)
{
    if (icaltimezone *z = systemZone(tzid))
        return z;
    if (!tzid || !*tzid)
        return nullptr;
    return zones.value(QByteArray(tzid));
}

// PERIOD and DATE-TIME/PERIOD values give their start time. Years outside 1–9999 and impossible
// dates such as February 30 are rejected. Date values lose any zone, and UTC values are kept as
// they are. Any other value takes the zone its TZID names; a missing or unknown TZID leaves it
// floating.
std::optional<icaltimetype> propertyTime(icalproperty *p, const ZonesByTzid &zones)
{
    if (!p)
        return std::nullopt;
    const icalvalue *v = icalproperty_get_value(p);
    if (!v)
        return std::nullopt;
    icaltimetype t;
    switch (icalvalue_isa(v)) {
    case ICAL_DATE_VALUE:
    case ICAL_DATETIME_VALUE:
        t = icalvalue_get_datetime(v);
        break;
    case ICAL_DATETIMEPERIOD_VALUE: {
        const icaldatetimeperiodtype dp = icalvalue_get_datetimeperiod(v);
        t = icaltime_is_null_time(dp.time) ? dp.period.start : dp.time;
        break;
    }
    case ICAL_PERIOD_VALUE:
        t = icalvalue_get_period(v).start;
        break;
    default:
        return std::nullopt;
    }
    if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999 || !QDate(t.year, t.month, t.day).isValid())
        return std::nullopt;
    if (t.is_date) {
        t.zone = nullptr;
        return t;
    }
    if (icaltime_is_utc(t))
        return t;
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    t.zone = tzid ? findZone(icalparameter_get_tzid(tzid), zones) : nullptr;
    return t;
}

// Date values count from local midnight. A seconds field of 60 is clamped to 59, so QTime accepts
// it. The result is nullopt when Qt cannot form the local date-time.
std::optional<Seconds> instant(const icaltimetype &t, const QTimeZone &local)
{
    if (t.is_date || !t.zone) {
        const QDate den(t.year, t.month, t.day);
        const QTime cas = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, std::min(t.second, 59));
        const QDateTime dt(den, cas, local);
        if (!dt.isValid())
            return std::nullopt;
        return dt.toSecsSinceEpoch();
    }
    return static_cast<Seconds>(icaltime_as_timet_with_zone(t, t.zone));
}

// Rebuilds the instant s in vzor's form. A date vzor gives the local calendar date. A floating
// vzor with plovouci set gives local wall-clock fields. Otherwise the result is the wall time in
// vzor's zone, or in UTC when vzor is floating and plovouci is false.
icaltimetype inFormOf(Seconds s, const icaltimetype &vzor, const QTimeZone &local, bool plovouci)
{
    if (vzor.is_date || (!vzor.zone && plovouci)) {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(s, local);
        icaltimetype t = icaltime_null_time();
        t.year = dt.date().year();
        t.month = dt.date().month();
        t.day = dt.date().day();
        t.is_date = vzor.is_date;
        if (!vzor.is_date) {
            t.hour = dt.time().hour();
            t.minute = dt.time().minute();
            t.second = dt.time().second();
        }
        return t;
    }
    const icaltimezone *zona = vzor.zone ? vzor.zone : icaltimezone_get_utc_timezone();
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(s), 0, zona);
    // libical 3.0 leaves the result marked as UTC although it is the zone's wall time.
    t.zone = zona;
    return t;
}

// Date values move by whole days only, and the remainder is dropped: o = 90000 moves one day.
icaltimetype shifted(icaltimetype t, Seconds o)
{
    if (t.is_date)
        icaltime_adjust(&t, static_cast<int>(o / s_den), 0, 0, 0);
    else
        icaltime_adjust(&t, 0, 0, 0, static_cast<int>(o));
    return t;
}

// Callers re-apply this gap with shifted.
Seconds clockDifference(const icaltimetype &a, const icaltimetype &b)
{
    return icaldurationtype_as_int(icaltime_subtract(a, b));
}

// Date-only times key as yyyyMMdd. Others key as the UTC form yyyyMMddTHHmmssZ of s, so the same
// moment written in different zones gives the same key.
QString klic(const icaltimetype &rid, Seconds s)
{
    if (rid.is_date)
        return QString::asprintf("%04d%02d%02d", rid.year, rid.month, rid.day);
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// Inverse of klic. Eight characters mean local midnight of that date, and sixteen with T and Z
// mean UTC. Any other shape, or an invalid date or time, gives nullopt.
std::optional<Seconds> keyInstant(const QString &k, const QTimeZone &local)
{
    if (k.size() == 8) {
        const QDateTime dt(QDate::fromString(k, QStringLiteral("yyyyMMdd")), QTime(0, 0), local);
        return dt.isValid() ? std::optional<Seconds>(dt.toSecsSinceEpoch()) : std::nullopt;
    }
    if (k.size() != 16 || k[8] != QLatin1Char('T') || k[15] != QLatin1Char('Z'))
        return std::nullopt;
    const QDateTime dt(QDate::fromString(k.left(8), QStringLiteral("yyyyMMdd")),
                       QTime::fromString(k.mid(9, 6), QStringLiteral("HHmmss")), Qt::UTC);
    return dt.isValid() ? std::optional<Seconds>(dt.toSecsSinceEpoch()) : std::nullopt;
}

icaltimetype utcTed()
{
    return icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
}

// Sub-second precision is dropped.
icaltimetype utc(const QDateTime &cas)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(cas.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

QDateTime outputTime(Seconds s, const QTimeZone &local) { return QDateTime::fromSecsSinceEpoch(s, local); }

} // namespace CalendarStoreInternal
