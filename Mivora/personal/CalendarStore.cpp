/*
 * Lists event occurrences and finds events by id over a Memory that caches parsed files. A listing
 * walks each collection's cached files and passes over those out of range, past the deadline or
 * over budget. It expands series under a per-file step budget, lets overrides replace the
 * occurrences they stand for, then tags the results with their collection and sorts them stably. A
 * lookup matches by UID, or by UID, "#" and recurrence key, first in collection and path order.
 */
#include "CalendarStore.h"
#include "CalendarStoreInternal.h"

#include <QTimeZone>

#include <algorithm>
#include <mutex>

using namespace CalendarStoreInternal;

CalendarStore::Error CalendarStore::Error::rangeTooLong()
{
    return {Case::rangeTooLong, QStringLiteral("Období kalendáře je delší než čtyři roky. Zkrať ho.")};
}

CalendarStore::Error CalendarStore::Error::tooManyOccurrences()
{
    return {Case::tooManyOccurrences, QStringLiteral("V tomto období je víc než 10 000 událostí. Zkrať ho.")};
}

CalendarStore::Error CalendarStore::Error::endBeforeStart()
{
    return {Case::endBeforeStart, QStringLiteral("Konec události nesmí být před jejím začátkem.")};
}

CalendarStore::CalendarStore() : m_pamet(std::make_unique<Memory>())
{
    // A malformed file must never abort the process, and parameters libical
    // does not know are kept rather than dropped. Process-wide settings, set
    // once before any store reads a file on whichever thread.
    static std::once_flag s_nastaveno;
    std::call_once(s_nastaveno, [] {
        icalerror_set_errors_are_fatal(0);
        ical_set_unknown_token_handling_setting(ICAL_ASSUME_IANA_TOKEN);
    });
}

CalendarStore::~CalendarStore() = default;

std::vector<CalendarStore::Udalost> CalendarStore::udalosti(const std::vector<Collection> &collections,
                                                                const QDateTime &od, const QDateTime &do_)
{
    // An invalid bound answers with no events rather than an error.
    if (!od.isValid() || !do_.isValid())
        return {};
    const Seconds odS = od.toSecsSinceEpoch();
    const Seconds doS = do_.toSecsSinceEpoch();
    // The length check comes first. A reversed range has a negative span, so it passes this check
    // and yields nothing below. A span one second over s_longestSpanDays times s_den throws.
    if (doS - odS > Seconds(s_longestSpanDays) * s_den)
        throw Error::rangeTooLong();
    if (doS <= odS)
        return {};
    // Taken afresh on each listing, so a change of the system zone shows in the next one, and also
    // stored in Memory.
    const QTimeZone local = m_pamet->local = QTimeZone::systemTimeZone();

    std::vector<Udalost> vysledek;
    const auto pridej = [&](const Vevent &e, const QString &id, Seconds zac, Seconds kon) {
        // Overlap is half-open with [od, do). With od 100 and do 200, an event 50–100 is out,
        // 150–150 is in, and 200–200 is out. A zero-length event counts only when its instant lies
        // in the range.
        const bool prekryva = zac < doS && (kon > odS || (kon == zac && zac >= odS));
        if (!prekryva)
            return;
        // Checked before the push, so the 10 001st overlapping occurrence throws. This error is
        // not caught per file and ends the whole listing.
        if (vysledek.size() >= static_cast<std::size_t>(s_maxOccurrences))
            throw Error::tooManyOccurrences();
        vysledek.push_back({id, e.nazev, outputTime(zac, local), outputTime(kon, local),
                            bool(e.zacatek.is_date), e.location, {}});
    };

    const auto pridejZeSouboru = [&](const Soubor &soubor, Budget &budget) {
        // The occurrences each series has overridden, by the series' index.
        QHash<int, QStringList> prepisy;
        for (const Vevent &o : soubor.udalosti) {
            if (o.rid && o.series >= 0) {
                if (const auto s = instant(*o.rid, local))
                    prepisy[o.series].append(klic(*o.rid, *s));
            }
        }
        for (std::size_t i = 0; i < soubor.udalosti.size(); ++i) {
            const Vevent &e = soubor.udalosti[i];
            const auto zac = instant(e.zacatek, local);
            if (!zac)
                continue;
            if (e.rid) {
                // An override stands on its own times.
                const auto rid = instant(*e.rid, local);
                if (!rid)
                    continue;
                const QString ridKlic = klic(*e.rid, *rid);
                // An override whose key isException finds on its series is left out altogether.
                if (e.series >= 0 && isException(soubor.udalosti[e.series], ridKlic, local))
                    continue;
                // The id is the uid, "#" and the key, the form findInFile takes apart.
                pridej(e, e.uid + QLatin1Char('#') + ridKlic, *zac, *occurrenceEnd(e, e.zacatek, *zac, local));
                continue;
            }
            if (!e.recurs()) {
                pridej(e, e.uid, *zac, *occurrenceEnd(e, e.zacatek, *zac, local));
                continue;
            }
            const QStringList prepsane = prepisy.value(static_cast<int>(i));
            // Starts from one duration (and a daylight-saving hour) before
            // the range can still overlap it.
            const Seconds duration = *occurrenceEnd(e, e.zacatek, *zac, local) - *zac;
            // For a one-hour event and od at T, expansion starts at T − 10800, so an occurrence
            // from T − 3000 to T + 600 is still found.
            for (const Occurrence &v : occurrences(e, odS - duration - 2 * 3600, doS, local, budget)) {
                const QString vyskytKlic = klic(v.zacatek, v.instant);
                // An overridden occurrence is listed only through its override, at the override's
                // own times.
                if (prepsane.contains(vyskytKlic))
                    continue;
                pridej(e, e.uid + QLatin1Char('#') + vyskytKlic, v.instant,
                       *occurrenceEnd(e, v.zacatek, v.instant, local));
            }
        }
    };

    SkippedFiles skipped(m_pamet->skipped, s_calendarKind);
    // Counters start at zero on each listing, so lastWork describes only this one.
    m_pamet->work = {};
    // One deadline covers the whole listing and is shared by all collections.
    const QDeadlineTimer deadline(m_pamet->listingBudget);
    for (const Collection &k : collections) {
        const std::size_t first = vysledek.size();
        for (const auto &[cesta, soubor] : m_pamet->nacti(k, s_calendarKind, deadline)) {
            if (skipped.skips(k, cesta, soubor))
                continue;
            // Nothing in the file can reach the range.
            if (soubor.latest < odS || soubor.earliest >= doS)
                continue;
            // The range test runs before the deadline test, so files that cannot overlap are never
            // named as unread. After expiry, each remaining candidate is named instead of walked.
            if (deadline.hasExpired()) {
                skipped.unread(k, cesta);
                continue;
            }
            ++m_pamet->work.walked;
            // Marks where this file's occurrences start, so an overrun removes only its own.
            const std::size_t predSouborem = vysledek.size();
            // Each file gets a fresh step budget.
            Budget budget;
            try {
                pridejZeSouboru(soubor, budget);
            } catch (const OverBudget &) {
                qCWarning(lcKalendar) << "Skipping an item whose series take too many steps" << cesta;
                vysledek.erase(vysledek.begin() + static_cast<std::ptrdiff_t>(predSouborem), vysledek.end());
                skipped.overBudget(k, cesta);
                // Until it changes, the file is not walked again.
                m_pamet->slozky[k.cesta][cesta].overBudget = true;
            }
        }
        skipped.endCollection(k);
        // Ids are set after the collection's files are read, from the index where the collection
        // began.
        for (std::size_t i = first; i < vysledek.size(); ++i)
            vysledek[i].collectionID = k.id;
    }
    // The sort is stable, so equal starts keep collection and path order.
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Udalost &a, const Udalost &b) { return a.zacatek < b.zacatek; });
    return vysledek;
}

std::optional<CalendarStore::Memory::Match> CalendarStore::Memory::findEvent(
    const std::vector<Collection> &collections, const QString &id)
{
    // Refreshed because findInFile reads this zone for every instant it computes.
    local = QTimeZone::systemTimeZone();
    for (const Collection &k : collections) {
        for (const auto &[cesta, soubor] : nacti(k, s_calendarKind)) {
            if (auto nalez = findInFile(k, cesta, soubor, id))
                return nalez;
        }
    }
    return std::nullopt;
}

std::optional<CalendarStore::Memory::Match> CalendarStore::Memory::findInFile(const Collection &k,
                                                                                   const QString &cesta,
                                                                                   const Soubor &soubor,
                                                                                   const QString &id)
{
    // A file whose series walk past the budget is not searched further.
    Budget budget;
    try {
        for (const Vevent &e : soubor.udalosti) {
            Match nalez{&k, cesta, e.uid, e.withoutUid, {}, {}, {}};
            // A plain single event matches on its bare uid; overrides and series need the uid#key
            // form.
            if (!e.rid && !e.recurs() && e.uid == id) {
                nalez.nazev = e.nazev.value_or(QString());
                return nalez;
            }
            if (!id.startsWith(e.uid + QLatin1Char('#')))
                continue;
            // For "ABC#20250314T080000Z" and uid "ABC", the key is "20250314T080000Z".
            nalez.klic = id.mid(e.uid.size() + 1);
            if (e.rid) {
                const auto s = instant(*e.rid, local);
                // The override matches only when its own key equals the id's and its series, if
                // known, does not list that key as an exception.
                if (s && klic(*e.rid, *s) == nalez.klic
                    && (e.series < 0 || !isException(soubor.udalosti[e.series], nalez.klic, local))) {
                    nalez.nazev = e.nazev.value_or(QString());
                    return nalez;
                }
                continue;
            }
            if (!e.recurs())
                continue;
            // The recurrence id must be one the series really has.
            const auto s = keyInstant(nalez.klic, local);
            // An eight-character key must go with a date-valued start, and any other length with a
            // date-time one.
            if (!s || (nalez.klic.size() == 8) != bool(e.zacatek.is_date))
                continue;
            // The one-second window [s, s + 1) expands at most the occurrence that starts at s.
            for (const Occurrence &v : occurrences(e, *s, *s + 1, local, budget)) {
                if (klic(v.zacatek, v.instant) == nalez.klic) {
                    nalez.nazev = e.nazev.value_or(QString());
                    // An override of this occurrence has the title shown.
                    for (const Vevent &o : soubor.udalosti) {
                        // When several overrides share that key, the last one's title stands.
                        if (o.rid && o.uid == e.uid) {
                            const auto os = instant(*o.rid, local);
                            if (os && klic(*o.rid, *os) == nalez.klic)
                                nalez.nazev = o.nazev.value_or(QString());
                        }
                    }
                    return nalez;
                }
            }
        }
    } catch (const OverBudget &) {
        // An overrun ends the search only in this file; findEvent goes on to the next.
        qCWarning(lcKalendar) << "Not searching further in an item whose series take too many steps" << cesta;
    }
    return std::nullopt;
}

std::optional<CalendarStore::FoundEvent> CalendarStore::findEvent(const std::vector<Collection> &collections,
                                                                             const QString &id)
{
    const auto nalez = m_pamet->findEvent(collections, id);
    if (!nalez)
        return std::nullopt;
    return FoundEvent{id, nalez->collections->id, nalez->nazev};
}

const std::vector<QString> &CalendarStore::skipped() const
{
    return m_pamet->skipped;
}

CalendarStore::Work CalendarStore::lastWork() const
{
    return m_pamet->work;
}

void CalendarStore::setListingBudget(std::chrono::milliseconds budget)
{
    m_pamet->listingBudget = budget;
}

void CalendarStore::setClockAhead(std::chrono::nanoseconds ahead)
{
    m_pamet->clockAhead = ahead;
}

void CalendarStore::setWatchesTrusted(bool trusted)
{
    m_pamet->watchesTrusted = trusted;
}

std::size_t CalendarStore::memoryUse() const
{
    std::size_t pocet = 0;
    for (const auto &[slozka, soubory] : m_pamet->slozky)
        pocet += soubory.size();
    return pocet;
}
