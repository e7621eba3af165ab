/*
 * Creates, changes and deletes calendar events in their files. vytvorUdalost writes a new file
 * holding one VEVENT with UTC times. Changes and deletions go through otevriUdalost, which
 * resolves an id to its file, checks that the collection is writable, reparses the file and picks
 * out the main event and its overrides (Cast); the edit is then applied to that document and uloz
 * writes it back. An id with an occurrence key targets one occurrence: a change edits or creates
 * an override, and a deletion removes the override and adds an EXDATE to the series.
 */
#include "KalendarniSklad.h"
#include "KalendarniSkladVnitrek.h"

#include <QFileInfo>

using namespace KalendarniSkladVnitrek;

QString KalendarniSklad::vytvorUdalost(const Kolekce &kolekce, const NovaUdalost &udalost)
{
    // An invalid end throws the same error as a reversed one; a zero-length event (end equal to
    // start) is allowed.
    if (!udalost.zacatek.isValid() || !udalost.konec.isValid() || udalost.konec < udalost.zacatek)
        throw Chyba::endBeforeStart();
    overZapis(kolekce, s_kalendar);
    Komponenta kalendar = novyKalendar();
    icalcomponent *e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    // The UID is returned, so the caller can refer to the new event.
    const QString uid = novyUid();
    icalcomponent_add_property(e, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(utcTed()));
    icalcomponent_add_property(e, icalproperty_new_dtstart(utc(udalost.zacatek)));
    icalcomponent_add_property(e, icalproperty_new_dtend(utc(udalost.konec)));
    icalcomponent_add_property(e, icalproperty_new_summary(udalost.nazev.toUtf8().constData()));
    // An empty location is left out rather than written as an empty LOCATION.
    if (udalost.umisteni && !udalost.umisteni->isEmpty())
        icalcomponent_add_property(e, icalproperty_new_location(udalost.umisteni->toUtf8().constData()));
    icalcomponent_add_component(kalendar.get(), e);
    ulozNovy(kolekce, kalendar.get(), s_kalendar);
    return uid;
}

namespace {

// The VEVENTs of a document with this UID (or, for an item known by its
// file name, without one): the series or single event, and its overrides.
struct Cast {
    icalcomponent *kalendar = nullptr;
    icalcomponent *hlavni = nullptr;
    std::vector<icalcomponent *> prepisy;
};

Cast najdiCast(icalcomponent *koren, const QString &uid, bool bezUid)
{
    Cast cast;
    for (icalcomponent *kalendar : kalendare(koren)) {
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            const char *u = icalcomponent_get_uid(c);
            // Items known by their file name match VEVENTs with a missing or empty UID.
            const bool shoda = bezUid ? (!u || !*u) : text(u) == uid;
            if (!shoda)
                return;
            // Every override is collected, but only the first non-override becomes hlavni.
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                cast.prepisy.push_back(c);
            } else if (!cast.hlavni) {
                cast.hlavni = c;
            }
            if (!cast.kalendar)
                cast.kalendar = kalendar;
        });
        // The search stops at the first calendar with a match, so a Cast never mixes components
        // from two calendars.
        if (cast.kalendar)
            break;
    }
    return cast;
}

PersonalError neniUdalost() { return PersonalError(QStringLiteral("Tato událost v kalendáři není.")); }

} // namespace

struct KalendarniSklad::Pamet::OtevrenaUdalost {
    Nalez nalez;
    Dokument dokument;
    Cast cast;
    ZonyPodleTzid zony;
    QString nazevSouboru;
};

KalendarniSklad::Pamet::OtevrenaUdalost KalendarniSklad::Pamet::otevriUdalost(const std::vector<Kolekce> &kolekce,
                                                                              const QString &id)
{
    // The lookup also refreshes the cached zone that the edit code reads as mistni.
    auto nalez = najdiUdalost(kolekce, id);
    if (!nalez)
        throw neniUdalost();
    // A read-only collection is refused before the file is opened.
    overZapis(*nalez->kolekce, s_kalendar);
    Dokument dokument = otevri(*nalez->kolekce, nalez->cesta, s_kalendar);
    // The file is parsed afresh rather than taken from the cached Soubor, so the edit applies to
    // what the file holds now.
    const Cast cast = najdiCast(dokument.koren.get(), nalez->uid, nalez->bezUid);
    if (!cast.kalendar)
        throw neniUdalost();
    // Only the zones of the calendar that holds the event are used.
    ZonyPodleTzid zony = dokument.zony[cast.kalendar];
    QString nazevSouboru = QFileInfo(nalez->cesta).fileName();
    return {std::move(*nalez), std::move(dokument), cast, std::move(zony), std::move(nazevSouboru)};
}

QString KalendarniSklad::zmenUdalost(const std::vector<Kolekce> &kolekce, const QString &id,
                                     const ZmenaUdalosti &zmena)
{
    auto [nalez, dokument, cast, zony, nazevSouboru] = m_pamet->otevriUdalost(kolekce, id);
    const Kolekce &k = *nalez.kolekce;
    const QTimeZone &mistni = m_pamet->mistni;

    icalcomponent *cil = nullptr;
    Komponenta novyPrepis;
    // An empty key means the id named a single non-recurring event, so its main component is
    // edited.
    if (nalez.klic.isEmpty()) {
        cil = cast.hlavni;
    } else {
        // If several overrides carry the same key, the last one wins.
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = vyjmiUdalost(c, zony, nazevSouboru);
            const auto s = o.rid ? okamzik(*o.rid, mistni) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez.klic)
                cil = c;
        }
        if (!cil && cast.hlavni) {
            // A new override: the series' properties for this one occurrence.
            const Vevent serie = vyjmiUdalost(cast.hlavni, zony, nazevSouboru);
            const Vyskyt *vyskyt = nullptr;
            const auto rid = okamzikKlice(nalez.klic, mistni);
            std::vector<Vyskyt> v;
            Budget budget;
            try {
                // A one-second window at the key's instant confirms the occurrence exists; a
                // series over budget counts as not found.
                if (rid)
                    v = vyskyty(serie, *rid, *rid + 1, mistni, budget);
            } catch (const OverBudget &) {
                v.clear();
            }
            for (const Vyskyt &x : v) {
                if (klic(x.zacatek, x.okamzik) == nalez.klic)
                    vyskyt = &x;
            }
            if (!vyskyt)
                throw neniUdalost();
            novyPrepis.reset(icalcomponent_new_clone(cast.hlavni));
            cil = novyPrepis.get();
            // The clone loses every recurrence property, so it describes one occurrence only.
            for (icalproperty_kind druh : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
                odeberVlastnosti(cil, druh);
            const QByteArray tzid = tzidVlastnosti(cast.hlavni, ICAL_DTSTART_PROPERTY);
            const icaltimetype zacatek = veForme(vyskyt->okamzik, serie.zacatek, mistni, true);
            // RECURRENCE-ID and DTSTART both get the occurrence's original start, in the series'
            // form and DTSTART's TZID.
            zapisCas(cil, ICAL_RECURRENCEID_PROPERTY, zacatek, tzid);
            zapisCas(cil, ICAL_DTSTART_PROPERTY, zacatek, tzid);
            // DTEND is rewritten only when the series has one; a DURATION copied with the clone
            // stays as it is.
            if (serie.konec) {
                const Sekundy konec = *konecVyskytu(serie, vyskyt->zacatek, vyskyt->okamzik, mistni);
                zapisCas(cil, ICAL_DTEND_PROPERTY, veForme(konec, *serie.konec, mistni, true),
                         tzidVlastnosti(cast.hlavni, ICAL_DTEND_PROPERTY));
            }
        }
    }
    if (!cil)
        throw neniUdalost();

    const Vevent puvodni = vyjmiUdalost(cil, zony, nazevSouboru);
    if (zmena.zacatek || zmena.konec) {
        const auto staryZac = okamzik(puvodni.zacatek, mistni);
        if (!staryZac)
            throw neniUdalost();
        const Sekundy staryKon = *konecVyskytu(puvodni, puvodni.zacatek, *staryZac, mistni);
        // An end left unchanged keeps the current one. Moving a 10:00–11:00 event to start at
        // 12:00 without a new end gives an end before the start, which throws.
        const Sekundy zac = zmena.zacatek ? zmena.zacatek->toSecsSinceEpoch() : *staryZac;
        const Sekundy kon = zmena.konec ? zmena.konec->toSecsSinceEpoch() : staryKon;
        if ((zmena.zacatek && !zmena.zacatek->isValid()) || (zmena.konec && !zmena.konec->isValid()) || kon < zac)
            throw Chyba::endBeforeStart();
        // New times keep the event's zone; a floating or all-day event gets
        // UTC, unless both ends are still whole local days.
        icaltimetype vzor = puvodni.zacatek;
        // All-day form is kept only when both instants fall on local midnight; a new start at
        // 09:00 turns the event into a timed one.
        if (vzor.is_date) {
            const auto pulnoc = [&](Sekundy s) { return QDateTime::fromSecsSinceEpoch(s, mistni).time() == QTime(0, 0); };
            if (!(pulnoc(zac) && pulnoc(kon)))
                vzor.is_date = 0;
        }
        const QByteArray tzid = tzidVlastnosti(cil, ICAL_DTSTART_PROPERTY);
        zapisCas(cil, ICAL_DTSTART_PROPERTY, veForme(zac, vzor, mistni, false), tzid);
        // DURATION is removed because DTEND is written next, and RFC 5545 does not allow both.
        odeberVlastnosti(cil, ICAL_DURATION_PROPERTY);
        // DTEND takes DTSTART's TZID, so both ends share one zone even if they differed before.
        zapisCas(cil, ICAL_DTEND_PROPERTY, veForme(kon, vzor, mistni, false), tzid);
    }
    if (zmena.nazev)
        nastavText(cil, ICAL_SUMMARY_PROPERTY, *zmena.nazev);
    if (zmena.umisteni) {
        // An empty location removes the property instead of storing empty text.
        if (zmena.umisteni->isEmpty())
            odeberVlastnosti(cil, ICAL_LOCATION_PROPERTY);
        else
            nastavText(cil, ICAL_LOCATION_PROPERTY, *zmena.umisteni);
    }
    oznacZmenu(cil);
    // The new override is attached only after every change succeeded; until then the Komponenta
    // owns it and frees it if an exception leaves the function.
    if (novyPrepis)
        icalcomponent_add_component(cast.kalendar, novyPrepis.release());
    m_pamet->uloz(k, nalez.cesta, dokument, s_kalendar);
    // Returns the title after the change.
    return zmena.nazev ? *zmena.nazev : puvodni.nazev.value_or(QString());
}

QString KalendarniSklad::smazUdalost(const std::vector<Kolekce> &kolekce, const QString &id)
{
    auto [nalez, dokument, cast, zony, nazevSouboru] = m_pamet->otevriUdalost(kolekce, id);
    const Kolekce &k = *nalez.kolekce;
    const QTimeZone &mistni = m_pamet->mistni;
    const auto odeber = [&](icalcomponent *c) {
        icalcomponent_remove_component(cast.kalendar, c);
        icalcomponent_free(c);
    };

    if (nalez.klic.isEmpty()) {
        if (!cast.hlavni)
            throw neniUdalost();
        odeber(cast.hlavni);
    } else {
        std::optional<Sekundy> rid;
        // Removing an override records its instant, which then becomes the series' EXDATE, so the
        // occurrence is not generated again.
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = vyjmiUdalost(c, zony, nazevSouboru);
            const auto s = o.rid ? okamzik(*o.rid, mistni) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez.klic) {
                rid = s;
                odeber(c);
            }
        }
        if (cast.hlavni) {
            const Vevent serie = vyjmiUdalost(cast.hlavni, zony, nazevSouboru);
            // With no matching override, the instant comes from the key itself.
            if (!rid)
                rid = okamzikKlice(nalez.klic, mistni);
            if (!rid)
                throw neniUdalost();
            // The exception date in the series' own form, as other programs
            // compare it with DTSTART.
            zapisCas(cast.hlavni, ICAL_EXDATE_PROPERTY, veForme(*rid, serie.zacatek, mistni, true),
                     tzidVlastnosti(cast.hlavni, ICAL_DTSTART_PROPERTY), true);
            oznacZmenu(cast.hlavni);
        } else if (!rid) {
            throw neniUdalost();
        }
    }
    // If the removal left no VEVENT or VTODO, uloz deletes the file.
    m_pamet->uloz(k, nalez.cesta, dokument, s_kalendar);
    // Returns the title found by the lookup.
    return nalez.nazev;
}
