#include "CalendarStoreInternal.h"

#include <QFileInfo>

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

bool ruleWithinBudget(const icalrecurrencetype &rule)
{
    // libical walks a rule finer than a day one period at a time until a
    // date part matches, inside a single step: FREQ=SECONDLY;BYMONTH=1 from
    // March takes minutes before its first occurrence, and a date that never
    // comes takes hours. Such rules have no place in a person's calendar.
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE
        && rule.freq != ICAL_HOURLY_RECURRENCE)
        return true;
    const auto empty = [](const short *part) { return part[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    if (!empty(rule.by_day) || !empty(rule.by_month_day) || !empty(rule.by_year_day) || !empty(rule.by_week_no)
        || !empty(rule.by_month) || !empty(rule.by_set_pos))
        return false;
    return rule.freq != ICAL_SECONDLY_RECURRENCE || empty(rule.by_hour);
}

QString skippedText(const Collection &collections, const QString &path)
{
    return QStringLiteral("Kalendářní soubor „%1“ v kalendáři „%2“ je příliš složitý, přeskočil jsem ho.")
        .arg(QFileInfo(path).fileName(), collections.nazev);
}

} // namespace CalendarStoreInternal
