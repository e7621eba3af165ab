/*
 * Works out where one event occurrence ends and expands a VEVENT's RRULE, RDATE and EXDATE data
 * into concrete instants inside a window, using libical's recurrence iterator. Each iterator step
 * is charged to the caller's Budget; a rule that fails ruleWithinBudget raises OverBudget, while
 * too many occurrences raise a Chyba. jeVyjimkou tells whether an occurrence key is among a
 * series' EXDATEs, which the range query and the lookup use to drop excluded overrides.
 */
#include "KalendarniSkladVnitrek.h"

#include <algorithm>

namespace KalendarniSkladVnitrek {

std::optional<Sekundy> konecVyskytu(const Vevent &e, const icaltimetype &zac, Sekundy zacS, const QTimeZone &mistni)
{
    std::optional<Sekundy> konec;
    if (e.konec) {
        // When DTEND shares DTSTART's zone and date form, this occurrence's start is shifted by
        // rozdilHodin of the two and then converted. Otherwise the absolute gap between the first
        // start and end is added to this occurrence's instant.
        if (e.konec->zone == e.zacatek.zone && e.konec->is_date == e.zacatek.is_date) {
            konec = okamzik(posun(zac, rozdilHodin(*e.konec, e.zacatek)), mistni);
        } else {
            const auto a = okamzik(e.zacatek, mistni);
            const auto b = okamzik(*e.konec, mistni);
            if (a && b)
                konec = zacS + (*b - *a);
        }
    } else if (e.trvani) {
        konec = okamzik(posun(zac, icaldurationtype_as_int(*e.trvani)), mistni);
    } else if (zac.is_date) {
        konec = okamzik(posun(zac, s_den), mistni);
    }
    // A missing end, or one before the start, gives the start itself, so the result always has a
    // value and is never earlier than zacS.
    return std::max(konec.value_or(zacS), zacS);
}

std::vector<Vyskyt> vyskyty(const Vevent &e, Sekundy od, Sekundy do_, const QTimeZone &mistni, Budget &budget)
{
    std::vector<Vyskyt> vysledek;
    const auto pridej = [&](const icaltimetype &t) {
        const auto s = okamzik(t, mistni);
        if (!s || *s < od || *s >= do_)
            return;
        vysledek.push_back({t, *s});
        // The cap is twice the query limit because the window can reach past the query range. It
        // throws a Chyba rather than OverBudget, so udalosti does not catch it and the whole query
        // fails.
        if (vysledek.size() > 2 * static_cast<std::size_t>(KalendarniSklad::s_nejvicVyskytu))
            throw KalendarniSklad::Chyba::tooManyOccurrences();
    };
    // DTSTART counts as an occurrence even when the rule would not produce it; any duplicate is
    // removed after sorting.
    pridej(e.zacatek);
    for (const QByteArray &text : e.pravidla) {
        const icalrecurrencetype pravidlo = icalrecurrencetype_from_string(text.constData());
        // Clears any error state libical left from parsing the rule text, before later libical
        // calls.
        icalerror_clear_errno();
        if (pravidlo.freq == ICAL_NO_RECURRENCE)
            continue;
        if (!ruleWithinBudget(pravidlo))
            throw OverBudget{};
        std::unique_ptr<icalrecur_iterator, UvolniIterator> it(icalrecur_iterator_new(pravidlo, e.zacatek));
        if (!it)
            continue;
        // Without COUNT the rule can start next to the range instead of
        // walking from a DTSTART that may lie decades back.
        if (pravidlo.count == 0) {
            // The start is two days before the window, in DTSTART's zone and form; a window from
            // midnight of one day starts the iterator at midnight two days earlier.
            const icaltimetype start = veForme(od - 2 * s_den, e.zacatek, mistni, true);
            // Some rules cannot be started late; they walk from DTSTART.
            if (icaltime_compare(start, e.zacatek) > 0 && !icalrecur_iterator_set_start(it.get(), start))
                it.reset(icalrecur_iterator_new(pravidlo, e.zacatek));
            if (!it)
                continue;
        }
        for (;;) {
            budget.spend();
            icaltimetype n = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(n))
                break;
            // The iterator's output takes DTSTART's zone and date flag, so okamzik converts it the
            // same way as the start.
            n.zone = e.zacatek.zone;
            n.is_date = e.zacatek.is_date;
            const auto s = okamzik(n, mistni);
            // The iterator yields times in ascending order, so the first one at or past do_ ends
            // this rule.
            if (s && *s >= do_)
                break;
            pridej(n);
        }
    }
    for (const icaltimetype &t : e.rdata)
        pridej(t);
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Vyskyt &a, const Vyskyt &b) { return a.okamzik < b.okamzik; });
    // Entries with equal instants are merged, such as an RDATE that repeats a generated occurrence
    // or DTSTART.
    vysledek.erase(std::unique(vysledek.begin(), vysledek.end(),
                               [](const Vyskyt &a, const Vyskyt &b) { return a.okamzik == b.okamzik; }),
                   vysledek.end());
    if (!e.exdata.empty()) {
        std::erase_if(vysledek, [&](const Vyskyt &v) {
            return std::any_of(e.exdata.begin(), e.exdata.end(), [&](const icaltimetype &x) {
                // A date-only EXDATE removes any occurrence on that calendar day, compared on the
                // occurrence's own date fields.
                if (x.is_date)
                    return x.year == v.zacatek.year && x.month == v.zacatek.month && x.day == v.zacatek.day;
                return okamzik(x, mistni) == v.okamzik;
            });
        });
    }
    return vysledek;
}

bool jeVyjimkou(const Vevent &serie, const QString &hledany, const QTimeZone &mistni)
{
    return std::any_of(serie.exdata.begin(), serie.exdata.end(), [&](const icaltimetype &x) {
        const auto s = okamzik(x, mistni);
        // Exclusions are compared by key, the same form by which overrides and ids name an
        // occurrence.
        return s && klic(x, *s) == hledany;
    });
}

} // namespace KalendarniSkladVnitrek
