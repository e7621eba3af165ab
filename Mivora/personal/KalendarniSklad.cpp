/*
 * Reads calendar events from vdir collections of .ics files through a parse cache (Pamet) and
 * answers range queries and lookups by id. udalosti() loads each collection through the cache and
 * expands recurring series into occurrences overlapping the range. It lets overrides replace the
 * occurrences they stand for, tags every result with its collection id and sorts by start. Single
 * events are known by their uid and occurrences by uid#key; najdiUdalost resolves such an id back
 * to its collection, file and title. Files that go over the step budget are listed by skipped()
 * for the last query, and vPameti() counts the cached files.
 */
#include "KalendarniSklad.h"
#include "KalendarniSkladVnitrek.h"

#include <QTimeZone>

#include <algorithm>
#include <mutex>

using namespace KalendarniSkladVnitrek;

// Each factory pairs a Case value, which callers can test, with the message shown to the user.
KalendarniSklad::Chyba KalendarniSklad::Chyba::rangeTooLong()
{
    return {Case::rangeTooLong, QStringLiteral("Období kalendáře je delší než čtyři roky. Zkrať ho.")};
}

KalendarniSklad::Chyba KalendarniSklad::Chyba::tooManyOccurrences()
{
    return {Case::tooManyOccurrences, QStringLiteral("V tomto období je víc než 10 000 událostí. Zkrať ho.")};
}

KalendarniSklad::Chyba KalendarniSklad::Chyba::endBeforeStart()
{
    return {Case::endBeforeStart, QStringLiteral("Konec události nesmí být před jejím začátkem.")};
}

KalendarniSklad::KalendarniSklad() : m_pamet(std::make_unique<Pamet>())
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

KalendarniSklad::~KalendarniSklad() = default;

std::vector<KalendarniSklad::Udalost> KalendarniSklad::udalosti(const std::vector<Kolekce> &kolekce,
                                                                const QDateTime &od, const QDateTime &do_)
{
    // An invalid bound yields an empty list rather than an error.
    if (!od.isValid() || !do_.isValid())
        return {};
    const Sekundy odS = od.toSecsSinceEpoch();
    const Sekundy doS = do_.toSecsSinceEpoch();
    // Only a forward range can exceed the limit; a reversed or empty range (do_ equal to od) falls
    // through to the empty result below.
    if (doS - odS > Sekundy(s_nejdelsiObdobiDni) * s_den)
        throw Chyba::rangeTooLong();
    if (doS <= odS)
        return {};
    // The system zone is also stored in the cache, where the lookup and edit paths read it, so ids
    // and times there are computed in the same zone as here.
    const QTimeZone mistni = m_pamet->mistni = QTimeZone::systemTimeZone();

    std::vector<Udalost> vysledek;
    const auto pridej = [&](const Vevent &e, const QString &id, Sekundy zac, Sekundy kon) {
        // Overlap is tested on half-open intervals. With a range of 10:00–11:00, an event from
        // 9:00 to 10:00 is left out because its end equals the range start, while a zero-length
        // event at 10:00 is kept.
        const bool prekryva = zac < doS && (kon > odS || (kon == zac && zac >= odS));
        if (!prekryva)
            return;
        // The limit is checked before the push, so at most s_nejvicVyskytu results are collected
        // and the next overlapping one throws.
        if (vysledek.size() >= static_cast<std::size_t>(s_nejvicVyskytu))
            throw Chyba::tooManyOccurrences();
        // The collection id stays empty here; it is filled in once all files of the collection
        // have been read.
        vysledek.push_back({id, e.nazev, casVystupu(zac, mistni), casVystupu(kon, mistni),
                            bool(e.zacatek.is_date), e.umisteni, {}});
    };

    const auto pridejZeSouboru = [&](const Soubor &soubor, Budget &budget) {
        // The occurrences each series has overridden, by the series' index.
        QHash<int, QStringList> prepisy;
        // Overrides are gathered by series index, so the series walk below skips those occurrences
        // and they are added from the override entries themselves.
        for (const Vevent &o : soubor.udalosti) {
            if (o.rid && o.serie >= 0) {
                if (const auto s = okamzik(*o.rid, mistni))
                    prepisy[o.serie].append(klic(*o.rid, *s));
            }
        }
        for (std::size_t i = 0; i < soubor.udalosti.size(); ++i) {
            const Vevent &e = soubor.udalosti[i];
            const auto zac = okamzik(e.zacatek, mistni);
            if (!zac)
                continue;
            if (e.rid) {
                // An override stands on its own times.
                const auto rid = okamzik(*e.rid, mistni);
                if (!rid)
                    continue;
                const QString ridKlic = klic(*e.rid, *rid);
                // An override whose recurrence id the series excludes with an EXDATE is dropped as
                // well, matching the lookup in najdiVSouboru.
                if (e.serie >= 0 && jeVyjimkou(soubor.udalosti[e.serie], ridKlic, mistni))
                    continue;
                // konecVyskytu always returns a value no earlier than the start, so dereferencing
                // it here and below holds.
                pridej(e, e.uid + QLatin1Char('#') + ridKlic, *zac, *konecVyskytu(e, e.zacatek, *zac, mistni));
                continue;
            }
            if (!e.opakuje()) {
                pridej(e, e.uid, *zac, *konecVyskytu(e, e.zacatek, *zac, mistni));
                continue;
            }
            const QStringList prepsane = prepisy.value(static_cast<int>(i));
            // Starts from one duration (and a daylight-saving hour) before
            // the range can still overlap it.
            const Sekundy trvani = *konecVyskytu(e, e.zacatek, *zac, mistni) - *zac;
            // For a 3-hour event and a range starting at 12:00, the walk starts at 07:00 (12:00
            // minus 3 h minus 2 h), so an occurrence at 10:00 that runs into the range is found;
            // pridej then applies the exact overlap test.
            for (const Vyskyt &v : vyskyty(e, odS - trvani - 2 * 3600, doS, mistni, budget)) {
                const QString vyskytKlic = klic(v.zacatek, v.okamzik);
                if (prepsane.contains(vyskytKlic))
                    continue;
                pridej(e, e.uid + QLatin1Char('#') + vyskytKlic, v.okamzik,
                       *konecVyskytu(e, v.zacatek, v.okamzik, mistni));
            }
        }
    };

    // The skipped list is rebuilt on each query, so it reports only files passed over in this
    // call.
    m_pamet->preskocene.clear();
    for (const Kolekce &k : kolekce) {
        const std::size_t prvni = vysledek.size();
        for (const auto &[cesta, soubor] : m_pamet->nacti(k, s_kalendar)) {
            // A file already marked over budget, because it was too large or too complex when
            // parsed, is reported without being walked.
            if (soubor.overBudget) {
                m_pamet->preskocene.push_back(skippedText(k, cesta));
                continue;
            }
            const std::size_t predSouborem = vysledek.size();
            // Each file gets its own Budget object, so the steps spent on one file do not count
            // against the next.
            Budget budget;
            try {
                pridejZeSouboru(soubor, budget);
            } catch (const OverBudget &) {
                // The file's partial output is removed below, so the result holds either all of a
                // file's events or none. The overBudget flag set on the cached entry lasts as long
                // as nacti finds the same size, inode and mtime.
                qCWarning(lcKalendar) << "Skipping an item whose series take too many steps" << cesta;
                vysledek.erase(vysledek.begin() + static_cast<std::ptrdiff_t>(predSouborem), vysledek.end());
                m_pamet->preskocene.push_back(skippedText(k, cesta));
                // Until it changes, the file is not walked again.
                m_pamet->slozky[k.cesta][cesta].overBudget = true;
            }
        }
        // Every result from index prvni on came from this collection's files, so all of them get
        // its id.
        for (std::size_t i = prvni; i < vysledek.size(); ++i)
            vysledek[i].kolekceId = k.id;
    }
    // The sort is stable, so events with equal starts keep the order of collections and files.
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Udalost &a, const Udalost &b) { return a.zacatek < b.zacatek; });
    return vysledek;
}

// Matches are taken in collection order, then file order, and the first one wins. The zone is
// refreshed because the keys compared depend on it.
std::optional<KalendarniSklad::Pamet::Nalez> KalendarniSklad::Pamet::najdiUdalost(
    const std::vector<Kolekce> &kolekce, const QString &id)
{
    mistni = QTimeZone::systemTimeZone();
    for (const Kolekce &k : kolekce) {
        for (const auto &[cesta, soubor] : nacti(k, s_kalendar)) {
            if (auto nalez = najdiVSouboru(k, cesta, soubor, id))
                return nalez;
        }
    }
    return std::nullopt;
}

std::optional<KalendarniSklad::Pamet::Nalez> KalendarniSklad::Pamet::najdiVSouboru(const Kolekce &k,
                                                                                   const QString &cesta,
                                                                                   const Soubor &soubor,
                                                                                   const QString &id)
{
    // A file whose series walk past the budget is not searched further.
    Budget budget;
    try {
        for (const Vevent &e : soubor.udalosti) {
            // klic stays empty for a single event, and the edit code reads that as the whole
            // event.
            Nalez nalez{&k, cesta, e.uid, e.bezUid, {}, {}, {}};
            // A bare uid names only a non-recurring event that is not an override; every
            // occurrence of a series needs uid#key.
            if (!e.rid && !e.opakuje() && e.uid == id) {
                nalez.nazev = e.nazev.value_or(QString());
                return nalez;
            }
            // Only entries whose uid followed by '#' prefixes the id can match an occurrence key.
            if (!id.startsWith(e.uid + QLatin1Char('#')))
                continue;
            nalez.klic = id.mid(e.uid.size() + 1);
            if (e.rid) {
                const auto s = okamzik(*e.rid, mistni);
                if (s && klic(*e.rid, *s) == nalez.klic
                    && (e.serie < 0 || !jeVyjimkou(soubor.udalosti[e.serie], nalez.klic, mistni))) {
                    nalez.nazev = e.nazev.value_or(QString());
                    return nalez;
                }
                continue;
            }
            if (!e.opakuje())
                continue;
            // The recurrence id must be one the series really has.
            const auto s = okamzikKlice(nalez.klic, mistni);
            // A key of eight characters is taken as the date form and must agree with whether the
            // series starts all-day; a mismatch cannot be an occurrence of this series.
            if (!s || (nalez.klic.size() == 8) != bool(e.zacatek.is_date))
                continue;
            // A one-second window at the key's instant generates only an occurrence starting
            // exactly then, which confirms that the series really has it.
            for (const Vyskyt &v : vyskyty(e, *s, *s + 1, mistni, budget)) {
                if (klic(v.zacatek, v.okamzik) == nalez.klic) {
                    nalez.nazev = e.nazev.value_or(QString());
                    // An override of this occurrence has the title shown.
                    for (const Vevent &o : soubor.udalosti) {
                        if (o.rid && o.uid == e.uid) {
                            const auto os = okamzik(*o.rid, mistni);
                            if (os && klic(*o.rid, *os) == nalez.klic)
                                nalez.nazev = o.nazev.value_or(QString());
                        }
                    }
                    return nalez;
                }
            }
        }
    } catch (const OverBudget &) {
        // The search returns nullopt for this file, and the caller's loop goes on with the next
        // file.
        qCWarning(lcKalendar) << "Not searching further in an item whose series take too many steps" << cesta;
    }
    return std::nullopt;
}

std::optional<KalendarniSklad::NalezenaUdalost> KalendarniSklad::najdiUdalost(const std::vector<Kolekce> &kolekce,
                                                                             const QString &id)
{
    const auto nalez = m_pamet->najdiUdalost(kolekce, id);
    if (!nalez)
        return std::nullopt;
    // The id is echoed as given, together with the collection id and the title found.
    return NalezenaUdalost{id, nalez->kolekce->id, nalez->nazev};
}

const std::vector<QString> &KalendarniSklad::skipped() const
{
    return m_pamet->preskocene;
}

// Every cached file counts, including those marked over budget.
std::size_t KalendarniSklad::vPameti() const
{
    std::size_t pocet = 0;
    for (const auto &[slozka, soubory] : m_pamet->slozky)
        pocet += soubory.size();
    return pocet;
}
