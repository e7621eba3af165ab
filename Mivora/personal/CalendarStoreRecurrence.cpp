/*
 * Expands one VEVENT into the occurrences that start inside the half-open window [od, do_), and
 * works out where a single occurrence ends. occurrences collects DTSTART, the instances of each
 * RRULE and the RDATE values. It then orders them by instant, drops repeats of the same instant
 * and removes EXDATE matches. occurrenceEnd derives an end from DTEND, DURATION or an all-day
 * start. isException compares occurrence keys with the series' EXDATEs. Running past the caller's
 * Budget or the occurrence cap ends the call with an exception, not a shortened list.
 */
#include "CalendarStoreInternal.h"

#include <algorithm>

namespace CalendarStoreInternal {

// zac is the occurrence's start and zacS its instant. When DTEND has DTSTART's zone and date-ness,
// the wall-clock gap between them is re-applied to zac. A 09:00–10:00 event therefore keeps those
// clock times on days after a DST change. Otherwise the absolute gap in seconds between the two
// resolved instants is added. An all-day start with neither DTEND nor DURATION lasts one s_den.
// Missing, unresolvable or inverted ends fall back to zacS, so the result is never before the
// start.
std::optional<Seconds> occurrenceEnd(const Vevent &e, const icaltimetype &zac, Seconds zacS, const QTimeZone &local)
{
    std::optional<Seconds> end;
    if (e.end) {
        if (e.end->zone == e.zacatek.zone && e.end->is_date == e.zacatek.is_date) {
            end = instant(shifted(zac, clockDifference(*e.end, e.zacatek)), local);
        } else {
            const auto a = instant(e.zacatek, local);
            const auto b = instant(*e.end, local);
            if (a && b)
                end = zacS + (*b - *a);
        }
    } else if (e.duration) {
        end = instant(shifted(zac, icaldurationtype_as_int(*e.duration)), local);
    } else if (zac.is_date) {
        end = instant(shifted(zac, s_den), local);
    }
    return std::max(end.value_or(zacS), zacS);
}

std::vector<Occurrence> occurrences(const Vevent &e, Seconds od, Seconds do_, const QTimeZone &local, Budget &budget)
{
    std::vector<Occurrence> vysledek;
    // Drops times that instant cannot resolve, as well as those outside [od, do_). The cap is
    // checked on raw candidates, before repeats and EXDATEs are removed.
    const auto pridej = [&](const icaltimetype &t) {
        const auto s = instant(t, local);
        if (!s || *s < od || *s >= do_)
            return;
        vysledek.push_back({t, *s});
        if (vysledek.size() > 2 * static_cast<std::size_t>(CalendarStore::s_maxOccurrences))
            throw CalendarStore::Error::tooManyOccurrences();
    };
    // DTSTART counts as an occurrence even when no rule produces it.
    pridej(e.zacatek);
    for (const QByteArray &text : e.rules) {
        const icalrecurrencetype pravidlo = icalrecurrencetype_from_string(text.constData());
        // Clears any error libical's global errno kept from parsing the rule text, so later
        // libical calls do not see it. A rule without a frequency is then skipped.
        icalerror_clear_errno();
        if (pravidlo.freq == ICAL_NO_RECURRENCE)
            continue;
        if (!ruleWithinBudget(pravidlo))
            throw OverBudget{};
        std::unique_ptr<icalrecur_iterator, FreeIterator> it(icalrecur_iterator_new(pravidlo, e.zacatek));
        if (!it)
            continue;
        // Without COUNT the rule can start next to the range instead of
        // walking from a DTSTART that may lie decades back.
        if (pravidlo.count == 0) {
            // Jumps to two days before od, expressed in DTSTART's form. Instances before od that
            // this margin lets through are dropped by pridej.
            const icaltimetype start = inFormOf(od - 2 * s_den, e.zacatek, local, true);
            // Some rules cannot be started late; they walk from DTSTART.
            if (icaltime_compare(start, e.zacatek) > 0 && !icalrecur_iterator_set_start(it.get(), start))
                it.reset(icalrecur_iterator_new(pravidlo, e.zacatek));
            if (!it)
                continue;
        }
        for (;;) {
            // Each iterator step is charged to the budget, including steps that land before od.
            budget.spend();
            icaltimetype n = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(n))
                break;
            // Instances take DTSTART's zone and date-ness, so instant reads them the same way it
            // reads DTSTART.
            n.zone = e.zacatek.zone;
            n.is_date = e.zacatek.is_date;
            const auto s = instant(n, local);
            if (s && *s >= do_)
                break;
            pridej(n);
        }
    }
    for (const icaltimetype &t : e.rdata)
        pridej(t);
    // The sort is stable, so when DTSTART, a rule instance and an RDATE share an instant, the
    // first one added is the one unique keeps.
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Occurrence &a, const Occurrence &b) { return a.instant < b.instant; });
    vysledek.erase(std::unique(vysledek.begin(), vysledek.end(),
                               [](const Occurrence &a, const Occurrence &b) { return a.instant == b.instant; }),
                   vysledek.end());
    if (!e.exdata.empty()) {
        std::erase_if(vysledek, [&](const Occurrence &v) {
            return std::any_of(e.exdata.begin(), e.exdata.end(), [&](const icaltimetype &x) {
                // A date-only EXDATE removes every occurrence on that calendar day, whatever its
                // time. Any other EXDATE must hit the exact instant.
                if (x.is_date)
                    return x.year == v.zacatek.year && x.month == v.zacatek.month && x.day == v.zacatek.day;
                return instant(x, local) == v.instant;
            });
        });
    }
    return vysledek;
}

// hledany is a key in klic's form. EXDATEs that have no instant never match.
bool isException(const Vevent &series, const QString &hledany, const QTimeZone &local)
{
    return std::any_of(series.exdata.begin(), series.exdata.end(), [&](const icaltimetype &x) {
        const auto s = instant(x, local);
        return s && klic(x, *s) == hledany;
    });
}

} // namespace CalendarStoreInternal
