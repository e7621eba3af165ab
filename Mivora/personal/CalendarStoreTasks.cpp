/*
 * Lists, finds, creates and completes to-dos (VTODO) across calendar collections. Reads go through
 * m_pamet, which parses each collection's files. Writes open the file's document, edit its libical
 * tree and save it back. Public calls refresh the system time zone into m_pamet->local before
 * reading times. Completing a repeating to-do moves its dates to the next occurrence and leaves it
 * open, instead of marking it done.
 */
#include "CalendarStore.h"
#include "CalendarStoreInternal.h"

#include <QTimeZone>

#include <algorithm>

using namespace CalendarStoreInternal;

// Returns to-dos in collection order, then file order, then their order inside each file. Done
// ones are left out unless vcetneHotovych is set. due is empty when the to-do has none or when its
// time cannot be resolved.
std::vector<CalendarStore::Ukol> CalendarStore::tasks(const std::vector<Collection> &collections, bool vcetneHotovych)
{
    // Stores the zone in m_pamet->local as well, where later edits read it.
    const QTimeZone local = m_pamet->local = QTimeZone::systemTimeZone();
    std::vector<Ukol> vysledek;
    SkippedFiles skipped(m_pamet->skipped, s_listKind);
    // Resets m_pamet->work so this listing starts from a fresh value.
    m_pamet->work = {};
    // One deadline spans every collection in the list, not each collection on its own.
    const QDeadlineTimer deadline(m_pamet->listingBudget);
    for (const Collection &k : collections) {
        for (const auto &[cesta, soubor] : m_pamet->nacti(k, s_listKind, deadline)) {
            // Files the SkippedFiles tracker rejects are passed over. endCollection is called once
            // each collection is done.
            if (skipped.skips(k, cesta, soubor))
                continue;
            for (const Vtodo &u : soubor.tasks) {
                if (u.hotovo && !vcetneHotovych)
                    continue;
                std::optional<QDateTime> due;
                if (u.due) {
                    if (const auto s = instant(*u.due, local))
                        due = outputTime(*s, local);
                }
                vysledek.push_back({u.uid, u.nazev, u.hotovo, k.id, due});
            }
        }
        skipped.endCollection(k);
    }
    return vysledek;
}

// Returns the first to-do whose UID equals id, searching collections in the given order. The Match
// points into the caller's collections vector, so that vector must outlive it. Unlike tasks, this
// search passes no deadline to nacti.
std::optional<CalendarStore::Memory::Match> CalendarStore::Memory::findTask(const std::vector<Collection> &collections,
                                                                               const QString &id)
{
    for (const Collection &k : collections) {
        for (const auto &[cesta, soubor] : nacti(k, s_listKind)) {
            for (const Vtodo &u : soubor.tasks) {
                if (u.uid == id)
                    return Match{&k, cesta, u.uid, u.withoutUid, {}, u.nazev, u};
            }
        }
    }
    return std::nullopt;
}

// Gives the same Ukol form as tasks. The system zone is refreshed first, so due is expressed in
// the current local zone.
std::optional<CalendarStore::Ukol> CalendarStore::findTask(const std::vector<Collection> &collections,
                                                               const QString &id)
{
    const QTimeZone local = m_pamet->local = QTimeZone::systemTimeZone();
    const auto nalez = m_pamet->findTask(collections, id);
    if (!nalez)
        return std::nullopt;
    std::optional<QDateTime> due;
    if (nalez->ukol->due) {
        if (const auto s = instant(*nalez->ukol->due, local))
            due = outputTime(*s, local);
    }
    return Ukol{nalez->uid, nalez->ukol->nazev, nalez->ukol->hotovo, nalez->collections->id, due};
}

// Builds a fresh VCALENDAR holding one VTODO with a new UID, DTSTAMP, CREATED, SUMMARY and
// NEEDS-ACTION status. It adds a DISPLAY alarm for the due time and another for the place when
// they are given, saves the result as a new file and returns the UID. requireWritable runs first,
// so nothing is built for a read-only collection.
QString CalendarStore::addTask(const Collection &collections, const NewTask &ukol)
{
    requireWritable(collections, s_listKind);
    Component kalendar = newCalendar();
    icalcomponent *u = icalcomponent_new(ICAL_VTODO_COMPONENT);
    const QString uid = newUid();
    const QByteArray nazev = ukol.nazev.toUtf8();
    icalcomponent_add_property(u, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(u, icalproperty_new_dtstamp(utcTed()));
    icalcomponent_add_property(u, icalproperty_new_created(utcTed()));
    icalcomponent_add_property(u, icalproperty_new_summary(nazev.constData()));
    icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    // Each call adds one more DISPLAY VALARM to u that carries the summary. The due time and the
    // place therefore each get their own alarm.
    const auto alarm = [&] {
        icalcomponent *a = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(a, icalproperty_new_description(nazev.constData()));
        icalcomponent_add_component(u, a);
        return a;
    };
    if (ukol.due && ukol.due->isValid()) {
        const Seconds s = ukol.due->toSecsSinceEpoch();
        // Rounds the due time down to a whole minute in UTC. The ((s % 60) + 60) % 60 form keeps
        // the remainder non-negative before the epoch. For s = 125 the remainder is 5, giving 120.
        // For s = -30, -30 % 60 is -30, then +60 gives 30 and % 60 gives 30, so the result is -60.
        const icaltimetype due = icaltime_from_timet_with_zone(static_cast<time_t>(s - ((s % 60) + 60) % 60), 0,
                                                                  icaltimezone_get_utc_timezone());
        icalcomponent_add_property(u, icalproperty_new_due(due));
        // The trigger is an absolute moment equal to DUE, marked VALUE=DATE-TIME; its duration is
        // left null.
        icaltriggertype spoust{};
        spoust.time = due;
        spoust.duration = icaldurationtype_null_duration();
        icalproperty *p = icalproperty_new_trigger(spoust);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(alarm(), p);
    }
    if (ukol.place) {
        const AlarmPlace &m = *ukol.place;
        icalcomponent_add_property(u, icalproperty_new_location(m.nazev.toUtf8().constData()));
        icalcomponent_add_property(u, icalproperty_new_geo(icalgeotype{m.latitude, m.longitude}));
        icalcomponent *a = alarm();
        // Adds an X property named PROXIMITY whose value is ARRIVE or DEPART, chosen by onArrival.
        icalproperty *blizkost = icalproperty_new_x(m.onArrival ? "ARRIVE" : "DEPART");
        icalproperty_set_x_name(blizkost, "PROXIMITY");
        icalcomponent_add_property(a, blizkost);
        // A place alarm has no moment; the trigger RFC 5545 requires is one
        // long past, as Apple's Reminders writes it.
        icaltriggertype spoust{};
        spoust.time = icaltime_from_string("19760401T005545Z");
        spoust.duration = icaldurationtype_null_duration();
        icalproperty *p = icalproperty_new_trigger(spoust);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(a, p);
        // A geo URI with both coordinates fixed at six decimals, for example
        // "geo:50.087000,14.421000".
        const QByteArray geo = QStringLiteral("geo:%1,%2").arg(m.latitude, 0, 'f', 6).arg(m.longitude, 0, 'f', 6).toUtf8();
        icalproperty *place = icalproperty_new_x(geo.constData());
        icalproperty_set_x_name(place, "X-APPLE-STRUCTURED-LOCATION");
        icalproperty_add_parameter(place, icalparameter_new_value(ICAL_VALUE_URI));
        // The radius keeps up to ten significant digits.
        icalparameter *radius = icalparameter_new_x(QByteArray::number(m.radius, 'g', 10).constData());
        icalparameter_set_xname(radius, "X-APPLE-RADIUS");
        icalproperty_add_parameter(place, radius);
        // A quote cannot stand inside a quoted parameter value.
        icalparameter *titulek = icalparameter_new_x(QString(m.nazev).replace(QLatin1Char('"'), QLatin1Char('\''))
                                                         .toUtf8()
                                                         .constData());
        icalparameter_set_xname(titulek, "X-TITLE");
        icalproperty_add_parameter(place, titulek);
        icalcomponent_add_property(u, place);
    }
    // After this, the calendar tree owns u and its alarms.
    icalcomponent_add_component(kalendar.get(), u);
    saveNew(collections, kalendar.get(), s_listKind);
    return uid;
}

namespace {

// Finds the master VTODO, one without RECURRENCE-ID, in every VCALENDAR under root, and keeps the
// first match. With withoutUid set, it matches a to-do whose UID is missing or empty instead of
// comparing uid.
icalcomponent *najdiUkolVDokumentu(icalcomponent *root, const QString &uid, bool withoutUid)
{
    icalcomponent *nalezeny = nullptr;
    for (icalcomponent *kalendar : calendars(root)) {
        forEachComponent(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
            const char *u = icalcomponent_get_uid(c);
            if (!nalezeny && !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)
                && (withoutUid ? (!u || !*u) : text(u) == uid))
                nalezeny = c;
        });
    }
    return nalezeny;
}

// Moves a repeating to-do to its next occurrence; false when it has none.
bool posunNaDalsi(icalcomponent *u, const ZonesByTzid &zones, const QTimeZone &local)
{
    // The anchor is DTSTART, or DUE when there is no DTSTART. Its TZID is resolved against the
    // file's own zones.
    icalproperty *pravidloP = icalcomponent_get_first_property(u, ICAL_RRULE_PROPERTY);
    if (!pravidloP)
        return false;
    icalproperty *zacP = icalcomponent_get_first_property(u, ICAL_DTSTART_PROPERTY);
    icalproperty *terminP = icalcomponent_get_first_property(u, ICAL_DUE_PROPERTY);
    icalproperty *kotvaP = zacP ? zacP : terminP;
    const auto kotva = propertyTime(kotvaP, zones);
    if (!kotva)
        return false;
    icalrecurrencetype pravidlo = icalproperty_get_rrule(pravidloP);
    if (pravidlo.freq == ICAL_NO_RECURRENCE)
        return false;
    if (!ruleWithinBudget(pravidlo))
        throw OverBudget{};
    std::vector<icaltimetype> vyjimky;
    for (icalproperty *p = icalcomponent_get_first_property(u, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(u, ICAL_EXDATE_PROPERTY)) {
        if (const auto t = propertyTime(p, zones))
            vyjimky.push_back(*t);
    }
    std::unique_ptr<icalrecur_iterator, FreeIterator> it(icalrecur_iterator_new(pravidlo, *kotva));
    if (!it)
        return false;
    const auto kotvaS = instant(*kotva, local);
    std::optional<icaltimetype> dalsi;
    // Counts the occurrences walked up to and including the one chosen; every step at or before
    // the anchor resets it to 1. Trace: anchor gives 1, an excluded next occurrence gives 2, the
    // chosen one gives 3.
    int spotrebovano = 0;
    // The step cap stops rules whose instances keep landing on EXDATEs or before the anchor.
    for (int step = 0; step < 10000 && !dalsi; ++step) {
        icaltimetype n = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(n))
            break;
        // Instances take the anchor's zone, so instant compares them with the anchor on the same
        // terms.
        n.zone = kotva->zone;
        const auto s = instant(n, local);
        // When the anchor itself has no instant, every step lands here, and the function returns
        // false without a change.
        if (!s || !kotvaS || *s <= *kotvaS) {
            spotrebovano = 1;
            continue;
        }
        ++spotrebovano;
        const bool vyjimka = std::any_of(vyjimky.begin(), vyjimky.end(),
                                         [&](const icaltimetype &x) { return instant(x, local) == s; });
        if (!vyjimka)
            dalsi = n;
    }
    if (!dalsi)
        return false;
    // Two offsets are used. The wall-clock offset moves DTSTART and DUE so their local time of day
    // survives DST changes. The absolute offset moves absolute alarm triggers. dalsi is only
    // chosen when its instant exists, so the dereference has a value.
    const Seconds posunHodin = clockDifference(*dalsi, *kotva);
    const Seconds posunOkamziku = *instant(*dalsi, local) - *kotvaS;
    for (icalproperty *p : {zacP, terminP}) {
        if (!p)
            continue;
        // DTSTART and DUE move by the same amount, which keeps the gap between them. Date values
        // stay DATE, and shifted moves them by whole days.
        icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
        t = shifted(t, posunHodin);
        icalproperty_set_value(p, t.is_date ? icalvalue_new_date(t) : icalvalue_new_datetime(t));
    }
    // Alarms at a fixed moment move with the to-do.
    for (icalcomponent *a = icalcomponent_get_first_component(u, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(u, ICAL_VALARM_COMPONENT)) {
        icalproperty *p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
        if (!p)
            continue;
        icaltriggertype spoust = icalproperty_get_trigger(p);
        // A trigger long before the to-do stands in for a place alarm's.
        const auto kdy = icaltime_is_null_time(spoust.time) ? std::nullopt : instant(spoust.time, local);
        // Triggers with a null time keep their duration and are left untouched. So are triggers
        // more than 366 days before the anchor.
        if (!kdy || *kdy < *kotvaS - 366 * s_den)
            continue;
        spoust.time = shifted(spoust.time, posunOkamziku);
        icalproperty_set_trigger(p, spoust);
    }
    if (pravidlo.count > 0) {
        // COUNT counts from the first occurrence; the ones done are gone.
        pravidlo.count = std::max(1, pravidlo.count - (spotrebovano - 1));
        icalproperty_set_rrule(pravidloP, pravidlo);
    }
    // Clears any completion state, so the moved to-do is open again.
    removeProperties(u, ICAL_COMPLETED_PROPERTY);
    removeProperties(u, ICAL_PERCENTCOMPLETE_PROPERTY);
    removeProperties(u, ICAL_STATUS_PROPERTY);
    icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    return true;
}

} // namespace

// Returns the to-do as it was before this change. The public findTask supplies that value and
// refreshes m_pamet->local; Memory::findTask gives the file and UID to edit. The call throws
// reminderNotFound when the to-do is missing from either the cache or the opened file. OverBudget
// from the rule walk becomes a fileError. Each of the old STATUS, COMPLETED and PERCENT-COMPLETE
// values is removed before its replacement is added, so each appears once. oznacZmenu runs before
// the document is saved.
CalendarStore::Ukol CalendarStore::completeTask(const std::vector<Collection> &collections, const QString &id)
{
    const auto puvodni = findTask(collections, id);
    const auto nalez = puvodni ? m_pamet->findTask(collections, id) : std::nullopt;
    if (!nalez)
        throw PersonalServiceError(PersonalServiceError::Case::reminderNotFound);
    const Collection &k = *nalez->collections;
    requireWritable(k, s_listKind);
    Memory::Document dokument = m_pamet->openDocument(k, nalez->cesta, s_listKind);
    icalcomponent *u = najdiUkolVDokumentu(dokument.root.get(), nalez->uid, nalez->withoutUid);
    if (!u)
        throw PersonalServiceError(PersonalServiceError::Case::reminderNotFound);
    icalcomponent *kalendar = icalcomponent_get_parent(u);
    // Zones are looked up by the to-do's own VCALENDAR; a to-do with no parent gets none.
    const ZonesByTzid zones = kalendar ? dokument.zones.value(kalendar) : ZonesByTzid();
    // A repeating to-do is never completed as a whole: it moves on.
    bool posunuty = false;
    try {
        posunuty = posunNaDalsi(u, zones, m_pamet->local);
    } catch (const OverBudget &) {
        throw fileError(s_listKind, k, QStringLiteral("změnit"), QStringLiteral("soubor je příliš složitý."));
    }
    if (!posunuty) {
        removeProperties(u, ICAL_STATUS_PROPERTY);
        removeProperties(u, ICAL_COMPLETED_PROPERTY);
        removeProperties(u, ICAL_PERCENTCOMPLETE_PROPERTY);
        icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        icalcomponent_add_property(u, icalproperty_new_completed(utcTed()));
        icalcomponent_add_property(u, icalproperty_new_percentcomplete(100));
    }
    oznacZmenu(u);
    m_pamet->uloz(k, nalez->cesta, dokument, s_listKind);
    return *puvodni;
}
