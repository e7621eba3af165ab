#pragma once

#include <QByteArray>

// Calendar files that once hung or stalled the app, for the tests that show
// they are now skipped within a budget while the app keeps answering.
namespace mivoratest {

inline QByteArray calendarFile(const QByteArray &body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

// 0.4 kB: an event in a zone of its own whose rule changes every second.
// libical expands a zone's changes up to a few years ahead, in memory.
inline QByteArray secondlyZone()
{
    return calendarFile("BEGIN:VTIMEZONE\r\nTZID:Hostile/Seconds\r\n"
                        "BEGIN:STANDARD\r\nDTSTART:20200101T000000\r\nRRULE:FREQ=SECONDLY\r\n"
                        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\n"
                        "BEGIN:DAYLIGHT\r\nDTSTART:20200101T000000\r\nRRULE:FREQ=SECONDLY\r\n"
                        "TZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
                        "BEGIN:VEVENT\r\nUID:hostile-zone\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART;TZID=Hostile/Seconds:20250310T100000\r\nSUMMARY:Z\r\nEND:VEVENT\r\n");
}

// A yearly rule that still changes the zone every day, from year 1.
inline QByteArray dailyYearlyZone()
{
    return calendarFile("BEGIN:VTIMEZONE\r\nTZID:Hostile/Days\r\n"
                        "BEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n"
                        "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;"
                        "BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28\r\n"
                        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
                        "BEGIN:VEVENT\r\nUID:hostile-days\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART;TZID=Hostile/Days:20250310T100000\r\nSUMMARY:D\r\nEND:VEVENT\r\n");
}

// An event with a 9 MiB description on one line.
inline QByteArray hugeLine()
{
    return calendarFile("BEGIN:VEVENT\r\nUID:hostile-line\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART:20250310T100000Z\r\nSUMMARY:L\r\nDESCRIPTION:"
                        + QByteArray(9 * 1024 * 1024, 'x') + "\r\nEND:VEVENT\r\n");
}

// A series with `count` extra dates, a hundred to a line.
inline QByteArray manyDates(int count)
{
    QByteArray rdates;
    for (int i = 0; i < count; i += 100) {
        rdates += "RDATE:";
        for (int j = i; j < i + 100 && j < count; ++j) {
            if (j > i)
                rdates += ',';
            rdates += QByteArray::number(20250101 + j % 28) + 'T' + QByteArray::number(100000 + j % 50).rightJustified(6, '0') + 'Z';
        }
        rdates += "\r\n";
    }
    return calendarFile("BEGIN:VEVENT\r\nUID:hostile-dates\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART:20250310T100000Z\r\nSUMMARY:R\r\n" + rdates + "END:VEVENT\r\n");
}

// A counted rule from long ago: its count cannot be skipped, so reaching
// the range means walking millions of steps.
inline QByteArray longWalk()
{
    return calendarFile("BEGIN:VEVENT\r\nUID:hostile-walk\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART:19900101T000000Z\r\nRRULE:FREQ=MINUTELY;COUNT=100000000\r\nSUMMARY:W\r\nEND:VEVENT\r\n");
}

// A rule libical steps through second by second until January comes: minutes
// inside a single step, before the first occurrence.
inline QByteArray secondsUntilJanuary()
{
    return calendarFile("BEGIN:VEVENT\r\nUID:hostile-rule\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART:20250310T100000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=1\r\nSUMMARY:S\r\nEND:VEVENT\r\n");
}

// Under 0.3 kB: an event whose rule can never match (`rule`, e.g. a leap second
// libical accepts but never produces). libical waits for a match inside a
// single step, up to its far horizon: minutes at full CPU for the
// leap second.
inline QByteArray impossibleRule(const QByteArray &rule = "FREQ=SECONDLY;BYSECOND=60")
{
    return calendarFile("BEGIN:VEVENT\r\nUID:hostile-never\r\nDTSTAMP:20250101T000000Z\r\n"
                        "DTSTART:20250310T100000Z\r\nDTEND:20250310T110000Z\r\nRRULE:"
                        + rule
                        + "\r\n"
                          "SUMMARY:Never\r\nEND:VEVENT\r\n");
}

} // namespace mivoratest
