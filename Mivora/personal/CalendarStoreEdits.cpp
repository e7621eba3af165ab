/*
 * Creates, changes and removes calendar events. addEvent builds a one-event document with a fresh
 * UID and UTC times and hands it to saveNew. changeEvent and removeEvent both start with
 * openEvent, which finds the event by id, checks that the collection is writable, opens its
 * document and gathers the series component and its overrides. A non-empty klic in the match names
 * one occurrence rather than the whole event. Edits are made in the parsed tree, and the whole
 * document is then written back through uloz.
 */
#include "CalendarStore.h"
#include "CalendarStoreInternal.h"

#include <QFileInfo>

using namespace CalendarStoreInternal;

QString CalendarStore::addEvent(const Collection &collections, const NewEvent &udalost)
{
    // Invalid or reversed times are rejected before the collection is checked; equal start and end
    // are allowed.
    if (!udalost.zacatek.isValid() || !udalost.end.isValid() || udalost.end < udalost.zacatek)
        throw Error::endBeforeStart();
    requireWritable(collections, s_calendarKind);
    Component kalendar = newCalendar();
    icalcomponent *e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QString uid = newUid();
    icalcomponent_add_property(e, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(utcTed()));
    // Times are stored in UTC, so a new event needs no TZID and no VTIMEZONE.
    icalcomponent_add_property(e, icalproperty_new_dtstart(utc(udalost.zacatek)));
    icalcomponent_add_property(e, icalproperty_new_dtend(utc(udalost.end)));
    icalcomponent_add_property(e, icalproperty_new_summary(udalost.nazev.toUtf8().constData()));
    if (udalost.location && !udalost.location->isEmpty())
        icalcomponent_add_property(e, icalproperty_new_location(udalost.location->toUtf8().constData()));
    icalcomponent_add_component(kalendar.get(), e);
    saveNew(collections, kalendar.get(), s_calendarKind);
    return uid;
}

namespace {

// The VEVENTs of a document with this UID (or, for an item known by its
// file name, without one): the series or single event, and its overrides.
struct Cast {
    icalcomponent *kalendar = nullptr;
    // The first matching VEVENT without RECURRENCE-ID; later ones are ignored.
    icalcomponent *hlavni = nullptr;
    // Every matching VEVENT with RECURRENCE-ID, in document order.
    std::vector<icalcomponent *> prepisy;
};

Cast najdiCast(icalcomponent *root, const QString &uid, bool withoutUid)
{
    Cast cast;
    for (icalcomponent *kalendar : calendars(root)) {
        forEachComponent(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            const char *u = icalcomponent_get_uid(c);
            const bool shoda = withoutUid ? (!u || !*u) : text(u) == uid;
            if (!shoda)
                return;
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                cast.prepisy.push_back(c);
            } else if (!cast.hlavni) {
                cast.hlavni = c;
            }
            if (!cast.kalendar)
                cast.kalendar = kalendar;
        });
        // Only the first VCALENDAR holding a match is used; later calendars are not searched.
        if (cast.kalendar)
            break;
    }
    return cast;
}

PersonalError neniUdalost() { return PersonalError(QStringLiteral("Tato událost v kalendáři není.")); }

} // namespace

struct CalendarStore::Memory::OpenEvent {
    Match nalez;
    Document dokument;
    Cast cast;
    ZonesByTzid zones;
    QString nazevSouboru;
};

CalendarStore::Memory::OpenEvent CalendarStore::Memory::openEvent(const std::vector<Collection> &collections,
                                                                              const QString &id)
{
    auto nalez = findEvent(collections, id);
    if (!nalez)
        throw neniUdalost();
    requireWritable(*nalez->collections, s_calendarKind);
    Document dokument = openDocument(*nalez->collections, nalez->cesta, s_calendarKind);
    const Cast cast = najdiCast(dokument.root.get(), nalez->uid, nalez->withoutUid);
    if (!cast.kalendar)
        throw neniUdalost();
    // The zones come from the VCALENDAR where the event was found, because TZIDs are looked up per
    // calendar.
    ZonesByTzid zones = dokument.zones[cast.kalendar];
    QString nazevSouboru = QFileInfo(nalez->cesta).fileName();
    // The Cast pointers point into the tree owned by dokument. Moving the document moves its
    // owning pointer but not the tree, so they stay valid.
    return {std::move(*nalez), std::move(dokument), cast, std::move(zones), std::move(nazevSouboru)};
}

QString CalendarStore::changeEvent(const std::vector<Collection> &collections, const QString &id,
                                     const EventChange &zmena)
{
    auto [nalez, dokument, cast, zones, nazevSouboru] = m_pamet->openEvent(collections, id);
    const Collection &k = *nalez.collections;
    const QTimeZone &local = m_pamet->local;

    icalcomponent *cil = nullptr;
    Component novyPrepis;
    // An empty klic means the whole event or series, so the main component is edited.
    if (nalez.klic.isEmpty()) {
        cil = cast.hlavni;
    } else {
        // Any override whose RECURRENCE-ID gives the same key is the target; if several match, the
        // last one wins.
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = extractEvent(c, zones, nazevSouboru);
            const auto s = o.rid ? instant(*o.rid, local) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez.klic)
                cil = c;
        }
        if (!cil && cast.hlavni) {
            // A new override: the series' properties for this one occurrence.
            const Vevent series = extractEvent(cast.hlavni, zones, nazevSouboru);
            const Occurrence *vyskyt = nullptr;
            // The series is expanded over the one second [rid, rid + 1), which is enough to
            // confirm the occurrence exists. An over-budget expansion counts as not found rather
            // than as its own error.
            const auto rid = keyInstant(nalez.klic, local);
            std::vector<Occurrence> v;
            Budget budget;
            try {
                if (rid)
                    v = occurrences(series, *rid, *rid + 1, local, budget);
            } catch (const OverBudget &) {
                v.clear();
            }
            for (const Occurrence &x : v) {
                if (klic(x.zacatek, x.instant) == nalez.klic)
                    vyskyt = &x;
            }
            if (!vyskyt)
                throw neniUdalost();
            // The clone loses all recurrence properties so it describes one instance. novyPrepis
            // owns it until it is attached at the end, so a throw before then frees it.
            novyPrepis.reset(icalcomponent_new_clone(cast.hlavni));
            cil = novyPrepis.get();
            for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
                removeProperties(cil, kind);
            const QByteArray tzid = propertyTzid(cast.hlavni, ICAL_DTSTART_PROPERTY);
            // Writing in the series' own form (date, floating or zoned) lets RECURRENCE-ID match
            // what other programs derive from DTSTART.
            const icaltimetype zacatek = inFormOf(vyskyt->instant, series.zacatek, local, true);
            writeTime(cil, ICAL_RECURRENCEID_PROPERTY, zacatek, tzid);
            writeTime(cil, ICAL_DTSTART_PROPERTY, zacatek, tzid);
            // DTEND is rewritten only when the series has one; otherwise a DURATION copied with
            // the clone still applies.
            if (series.end) {
                const Seconds end = *occurrenceEnd(series, vyskyt->zacatek, vyskyt->instant, local);
                writeTime(cil, ICAL_DTEND_PROPERTY, inFormOf(end, *series.end, local, true),
                         propertyTzid(cast.hlavni, ICAL_DTEND_PROPERTY));
            }
        }
    }
    if (!cil)
        throw neniUdalost();

    const Vevent puvodni = extractEvent(cil, zones, nazevSouboru);
    if (zmena.zacatek || zmena.end) {
        const auto staryZac = instant(puvodni.zacatek, local);
        if (!staryZac)
            throw neniUdalost();
        const Seconds staryKon = *occurrenceEnd(puvodni, puvodni.zacatek, *staryZac, local);
        // A side that is not given keeps its old value. For an event from 10:00 to 11:00, a new
        // start of 12:00 alone gives kon 11:00 < zac 12:00 and throws endBeforeStart.
        const Seconds zac = zmena.zacatek ? zmena.zacatek->toSecsSinceEpoch() : *staryZac;
        const Seconds kon = zmena.end ? zmena.end->toSecsSinceEpoch() : staryKon;
        if ((zmena.zacatek && !zmena.zacatek->isValid()) || (zmena.end && !zmena.end->isValid()) || kon < zac)
            throw Error::endBeforeStart();
        // New times keep the event's zone; a floating or all-day event gets
        // UTC, unless both ends are still whole local days.
        icaltimetype vzor = puvodni.zacatek;
        // An all-day event stays all-day only if both new ends fall on local midnight. Moving it
        // to 09:00 turns it into a date-time event.
        if (vzor.is_date) {
            const auto pulnoc = [&](Seconds s) { return QDateTime::fromSecsSinceEpoch(s, local).time() == QTime(0, 0); };
            if (!(pulnoc(zac) && pulnoc(kon)))
                vzor.is_date = 0;
        }
        // DTEND is written with DTSTART's TZID, so both ends share one zone.
        const QByteArray tzid = propertyTzid(cil, ICAL_DTSTART_PROPERTY);
        writeTime(cil, ICAL_DTSTART_PROPERTY, inFormOf(zac, vzor, local, false), tzid);
        // RFC 5545 forbids DTEND and DURATION together, and DTEND is written next.
        removeProperties(cil, ICAL_DURATION_PROPERTY);
        writeTime(cil, ICAL_DTEND_PROPERTY, inFormOf(kon, vzor, local, false), tzid);
    }
    if (zmena.nazev)
        setText(cil, ICAL_SUMMARY_PROPERTY, *zmena.nazev);
    if (zmena.location) {
        // An empty location removes the property instead of storing an empty one.
        if (zmena.location->isEmpty())
            removeProperties(cil, ICAL_LOCATION_PROPERTY);
        else
            setText(cil, ICAL_LOCATION_PROPERTY, *zmena.location);
    }
    // Stamping happens before a new override is attached, so the series component itself is not
    // marked changed.
    oznacZmenu(cil);
    if (novyPrepis)
        icalcomponent_add_component(cast.kalendar, novyPrepis.release());
    m_pamet->uloz(k, nalez.cesta, dokument, s_calendarKind);
    // Returns the new name if it was changed, otherwise the old summary, or an empty string when
    // there is none.
    return zmena.nazev ? *zmena.nazev : puvodni.nazev.value_or(QString());
}

QString CalendarStore::removeEvent(const std::vector<Collection> &collections, const QString &id)
{
    auto [nalez, dokument, cast, zones, nazevSouboru] = m_pamet->openEvent(collections, id);
    const Collection &k = *nalez.collections;
    const QTimeZone &local = m_pamet->local;
    // After revoke the component is freed, and its pointer must not be used again.
    const auto revoke = [&](icalcomponent *c) {
        icalcomponent_remove_component(cast.kalendar, c);
        icalcomponent_free(c);
    };

    // Removing the whole event deletes the main component; overrides with the same UID are not
    // touched here.
    if (nalez.klic.isEmpty()) {
        if (!cast.hlavni)
            throw neniUdalost();
        revoke(cast.hlavni);
    } else {
        std::optional<Seconds> rid;
        // Every override with this key is removed, and its RECURRENCE-ID instant is kept for the
        // EXDATE below.
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = extractEvent(c, zones, nazevSouboru);
            const auto s = o.rid ? instant(*o.rid, local) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez.klic) {
                rid = s;
                revoke(c);
            }
        }
        if (cast.hlavni) {
            const Vevent series = extractEvent(cast.hlavni, zones, nazevSouboru);
            // Without a removed override, the instant comes from the key itself.
            if (!rid)
                rid = keyInstant(nalez.klic, local);
            if (!rid)
                throw neniUdalost();
            // The exception date in the series' own form, as other programs
            // compare it with DTSTART.
            writeTime(cast.hlavni, ICAL_EXDATE_PROPERTY, inFormOf(*rid, series.zacatek, local, true),
                     propertyTzid(cast.hlavni, ICAL_DTSTART_PROPERTY), true);
            // EXDATE is appended (pridat true), so earlier exception dates stay.
            oznacZmenu(cast.hlavni);
        } else if (!rid) {
            throw neniUdalost();
        }
    }
    m_pamet->uloz(k, nalez.cesta, dokument, s_calendarKind);
    return nalez.nazev;
}
