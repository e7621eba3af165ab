#include "CalendarStoreInternal.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

namespace CalendarStoreInternal {

namespace {

// The year up to which libical expands a zone's rules at most (it stops a
// few years past the current one and never beyond its fixed horizon).
constexpr int s_zoneHorizonYear = 2040;

bool startsWithName(const QByteArray &line, qsizetype from, const char *name)
{
    const qsizetype length = qsizetype(qstrlen(name));
    if (line.size() - from <= length || qstrnicmp(line.constData() + from, name, length) != 0)
        return false;
    const char after = line[from + length];
    return after == ':' || after == ';';
}

} // namespace

bool textWithinBudget(const QByteArray &text)
{
    qsizetype lineLength = 0;
    bool dateList = false;
    qint64 dateValues = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        // A line starting with a space or a tab continues the one before.
        const bool continued = start < end && (text[start] == ' ' || text[start] == '\t');
        if (!continued) {
            lineLength = 0;
            dateList = startsWithName(text, start, "RDATE") || startsWithName(text, start, "EXDATE");
            if (dateList)
                ++dateValues;
        }
        lineLength += end - start;
        if (lineLength > s_longestLine)
            return false;
        if (dateList) {
            dateValues += std::count(text.constData() + start, text.constData() + end, ',');
            if (dateValues > s_mostDateValues)
                return false;
        }
        start = end + 1;
    }
    return true;
}

bool zoneWithinBudget(icalcomponent *vtimezone, int &changes)
{
    for (icalcomponent *o = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(o);
        if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT)
            continue;
        if (--changes < 0)
            return false;
        for (icalproperty *p = icalcomponent_get_first_property(o, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(o, ICAL_RDATE_PROPERTY)) {
            if (--changes < 0)
                return false;
        }
        icalproperty *startProperty = icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY);
        const icaltimetype start = startProperty ? icalproperty_get_dtstart(startProperty) : icaltime_null_time();
        for (icalproperty *p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            if (rule.freq == ICAL_NO_RECURRENCE || icaltime_is_null_time(start))
                continue;
            // Real zones change at most a few times a year. A finer rule is
            // walked by libical second by second inside one step, which no
            // step count can bound.
            if (rule.freq != ICAL_YEARLY_RECURRENCE)
                return false;
            std::unique_ptr<icalrecur_iterator, FreeIterator> it(icalrecur_iterator_new(rule, start));
            if (!it)
                continue;
            for (;;) {
                const icaltimetype next = icalrecur_iterator_next(it.get());
                if (icaltime_is_null_time(next) || next.year > s_zoneHorizonYear)
                    break;
                if (--changes < 0)
                    return false;
            }
        }
    }
    return true;
}

namespace {

bool isEmpty(const short *part)
{
    return part[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

int countOf(const short *part, int size)
{
    int count = 0;
    while (count < size && part[count] != ICAL_RECURRENCE_ARRAY_MAX)
        ++count;
    return count;
}

bool allWithin(const short *part, int size, int lowest, int highest)
{
    for (int i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (part[i] < lowest || part[i] > highest)
            return false;
    }
    return true;
}

// Whether a rule value counted from either end (1 the first, -1 the last)
// names position `index` (1-based) of `count`.
bool names(int value, int index, int count)
{
    return value > 0 ? value == index : count + value + 1 == index;
}

bool anyNames(const short *part, int size, int index, int count)
{
    for (int i = 0; i < size && part[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (names(part[i], index, count))
            return true;
    }
    return false;
}

bool leapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int s_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : s_days[month - 1];
}

// What the date parts of a rule allow over a whole 400-year cycle of the
// Gregorian calendar, after which weekdays and leap years repeat: whether
// any day matches, and the most days one period of the rule's frequency
// (a month or a year) holds. Every day an occurrence falls on passes each
// date part read as a filter, so no matching day means no occurrence.
struct DayCoverage {
    bool anyDay = false;
    int mostPerPeriod = 0;
};

DayCoverage dayCoverage(const icalrecurrencetype &rule, bool wholeCycle)
{
    const bool monthScope =
        rule.freq == ICAL_MONTHLY_RECURRENCE || (rule.freq == ICAL_YEARLY_RECURRENCE && !isEmpty(rule.by_month));
    const bool yearScope = rule.freq == ICAL_YEARLY_RECURRENCE && isEmpty(rule.by_month);
    // Week numbers are checked where they are ISO weeks (weeks starting on
    // Monday); with another week start they are not used to reject.
    const bool weeks =
        !isEmpty(rule.by_week_no) && (rule.week_start == ICAL_MONDAY_WEEKDAY || rule.week_start == ICAL_NO_WEEKDAY);
    DayCoverage coverage;
    // 1 January 2000 was a Saturday; libical counts Sunday as 1.
    int weekday = 7;
    for (int year = 2000; year < 2400; ++year) {
        const int daysInYear = leapYear(year) ? 366 : 365;
        int dayOfYear = 0;
        int inYear = 0;
        for (int month = 1; month <= 12; ++month) {
            const int monthDays = daysInMonth(year, month);
            const bool monthAllowed = isEmpty(rule.by_month) || anyNames(rule.by_month, ICAL_BY_MONTH_SIZE, month, 12);
            int inMonth = 0;
            for (int day = 1; day <= monthDays; ++day, weekday = weekday % 7 + 1) {
                ++dayOfYear;
                if (!monthAllowed)
                    continue;
                if (!isEmpty(rule.by_month_day) && !anyNames(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE, day, monthDays))
                    continue;
                if (!isEmpty(rule.by_year_day)
                    && !anyNames(rule.by_year_day, ICAL_BY_YEARDAY_SIZE, dayOfYear, daysInYear))
                    continue;
                if (weeks) {
                    int isoYear = 0;
                    const int week = QDate(year, month, day).weekNumber(&isoYear);
                    const int weeksInYear = QDate(isoYear, 12, 28).weekNumber();
                    if (!anyNames(rule.by_week_no, ICAL_BY_WEEKNO_SIZE, week, weeksInYear))
                        continue;
                }
                if (!isEmpty(rule.by_day)) {
                    bool dayMatches = false;
                    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
                        if (int(icalrecurrencetype_day_day_of_week(rule.by_day[i])) != weekday)
                            continue;
                        const int position = icalrecurrencetype_day_position(rule.by_day[i]);
                        if (position == 0 || (!monthScope && !yearScope))
                            dayMatches = true;
                        else if (monthScope)
                            dayMatches =
                                position > 0 ? (day - 1) / 7 + 1 == position : (monthDays - day) / 7 + 1 == -position;
                        else
                            dayMatches = position > 0 ? (dayOfYear - 1) / 7 + 1 == position
                                                      : (daysInYear - dayOfYear) / 7 + 1 == -position;
                        if (dayMatches)
                            break;
                    }
                    if (!dayMatches)
                        continue;
                }
                coverage.anyDay = true;
                if (!wholeCycle)
                    return coverage;
                ++inMonth;
                ++inYear;
            }
            if (monthScope || rule.freq == ICAL_MONTHLY_RECURRENCE)
                coverage.mostPerPeriod = std::max(coverage.mostPerPeriod, inMonth);
        }
        if (rule.freq == ICAL_YEARLY_RECURRENCE)
            coverage.mostPerPeriod = std::max(coverage.mostPerPeriod, inYear);
    }
    return coverage;
}

} // namespace

bool ruleWithinBudget(const icalrecurrencetype &rule)
{
    // libical accepts a leap second in BYSECOND but never produces one, and
    // waits for it second by second until its far horizon: minutes of work
    // inside a single step for a rule that has no occurrence at all.
    if (!allWithin(rule.by_second, ICAL_BY_SECOND_SIZE, 0, 59) || !allWithin(rule.by_minute, ICAL_BY_MINUTE_SIZE, 0, 59)
        || !allWithin(rule.by_hour, ICAL_BY_HOUR_SIZE, 0, 23))
        return false;
    const bool subDaily = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE
                          || rule.freq == ICAL_HOURLY_RECURRENCE;
    if (subDaily) {
        // libical walks a rule finer than a day one period at a time until a
        // date part matches, inside a single step: FREQ=SECONDLY;BYMONTH=1
        // from March takes minutes before its first occurrence, and a date
        // that never comes takes hours. Such rules have no place in a
        // person's calendar.
        if (!isEmpty(rule.by_day) || !isEmpty(rule.by_month_day) || !isEmpty(rule.by_year_day)
            || !isEmpty(rule.by_week_no) || !isEmpty(rule.by_month) || !isEmpty(rule.by_set_pos))
            return false;
        return rule.freq != ICAL_SECONDLY_RECURRENCE || isEmpty(rule.by_hour);
    }
    // Date parts that no day satisfies together (the 31st of April, the
    // sixth Monday of a month) make libical walk day by day or month by
    // month to its horizon, seconds per step. One part alone, in its range,
    // always has days; two or more, a position in BYDAY or BYSETPOS are
    // checked against the calendar.
    const int dateParts = int(!isEmpty(rule.by_month)) + int(!isEmpty(rule.by_month_day))
                          + int(!isEmpty(rule.by_year_day)) + int(!isEmpty(rule.by_week_no))
                          + int(!isEmpty(rule.by_day));
    bool positions = false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        positions = positions || icalrecurrencetype_day_position(rule.by_day[i]) != 0;
    const bool setPositions = !isEmpty(rule.by_set_pos);
    if (dateParts < 2 && !positions && !setPositions)
        return true;
    const DayCoverage coverage = dayCoverage(rule, setPositions);
    if (!coverage.anyDay)
        return false;
    if (!setPositions)
        return true;
    // BYSETPOS picks from the set of one period: the days it can hold, each
    // with every time the time parts give. A position beyond that set is
    // never filled.
    int perDay = std::max(1, countOf(rule.by_hour, ICAL_BY_HOUR_SIZE));
    perDay *= std::max(1, countOf(rule.by_minute, ICAL_BY_MINUTE_SIZE));
    perDay *= std::max(1, countOf(rule.by_second, ICAL_BY_SECOND_SIZE));
    int days = 1;
    if (rule.freq == ICAL_WEEKLY_RECURRENCE)
        days = 7;
    else if (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE)
        days = coverage.mostPerPeriod;
    const int setSize = days * perDay;
    for (int i = 0; i < ICAL_BY_SETPOS_SIZE && rule.by_set_pos[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (rule.by_set_pos[i] != 0 && std::abs(int(rule.by_set_pos[i])) <= setSize)
            return true;
    }
    return false;
}

SkippedFiles::SkippedFiles(std::vector<QString> &texts, const QString &kind)
    : m_texts(texts)
    , m_calendar(kind == s_calendarKind)
{
    m_texts.clear();
}

void SkippedFiles::overBudget(const Collection &collections, const QString &path)
{
    m_texts.push_back((m_calendar ? QStringLiteral("Kalendářní soubor „%1“ v kalendáři „%2“ je příliš složitý, "
                                                   "přeskočil jsem ho.")
                                  : QStringLiteral("Soubor připomínek „%1“ v seznamu „%2“ je příliš složitý, "
                                                   "přeskočil jsem ho."))
                          .arg(QFileInfo(path).fileName(), collections.nazev));
}

void SkippedFiles::unread(const Collection &collections, const QString &path)
{
    if (m_unread++ >= s_mostUnreadNamed) {
        ++m_unreadHere;
        return;
    }
    m_texts.push_back((m_calendar ? QStringLiteral("Kalendářní soubor „%1“ v kalendáři „%2“ jsem nestihl přečíst, "
                                                   "zkus to prosím znovu.")
                                  : QStringLiteral("Soubor připomínek „%1“ v seznamu „%2“ jsem nestihl přečíst, "
                                                   "zkus to prosím znovu."))
                          .arg(QFileInfo(path).fileName(), collections.nazev));
}

bool SkippedFiles::skips(const Collection &collections, const QString &path, const Soubor &file)
{
    if (file.unread)
        unread(collections, path);
    else if (file.overBudget)
        overBudget(collections, path);
    return file.unread || file.overBudget;
}

void SkippedFiles::endCollection(const Collection &collections)
{
    if (m_unreadHere == 0)
        return;
    m_texts.push_back((m_calendar ? QStringLiteral("Další kalendářní soubory v kalendáři „%1“ (%2) jsem nestihl "
                                                   "přečíst, zkus to prosím znovu.")
                                  : QStringLiteral("Další soubory připomínek v seznamu „%1“ (%2) jsem nestihl "
                                                   "přečíst, zkus to prosím znovu."))
                          .arg(collections.nazev)
                          .arg(m_unreadHere));
    m_unreadHere = 0;
}

} // namespace CalendarStoreInternal
