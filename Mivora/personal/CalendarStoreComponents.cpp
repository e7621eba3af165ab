/*
 * Reads libical components into the program's Vevent and Vtodo records and supplies the helpers
 * the store uses to rewrite a parsed document in place. Extraction takes UID, summary, times and
 * recurrence data, turning each time through propertyTime with the zones of the surrounding
 * calendar. The write helpers change one component's properties, and oznacZmenu stamps a component
 * after an edit. asText serializes a component back to iCalendar text, and newCalendar with newUid
 * start a fresh document for a new item.
 */
#include "CalendarStoreInternal.h"

#include <QUuid>

namespace CalendarStoreInternal {

// A null pointer gives a null QString, so callers can tell a missing value from an empty one.
QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

namespace {

// An item without a UID is known by its file name.
template<typename Polozka>
void vyjmiUid(icalcomponent *c, const QString &nazevSouboru, Polozka &polozka)
{
    const char *uid = icalcomponent_get_uid(c);
    // An empty UID counts as missing. The file name then stands in as uid, and withoutUid lets
    // later lookups match the component that has no UID.
    polozka.withoutUid = !uid || !*uid;
    polozka.uid = polozka.withoutUid ? nazevSouboru : text(uid);
}

} // namespace

Vevent extractEvent(icalcomponent *c, const ZonesByTzid &zones, const QString &nazevSouboru)
{
    Vevent e;
    vyjmiUid(c, nazevSouboru, e);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        e.nazev = text(icalproperty_get_summary(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_LOCATION_PROPERTY))
        e.location = text(icalproperty_get_location(p));
    // If DTSTART cannot be read, zacatek keeps its default value. DTEND stays optional, and
    // DURATION is kept only when libical does not report it as bad.
    if (const auto t = propertyTime(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), zones))
        e.zacatek = *t;
    e.end = propertyTime(icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY), zones);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(p);
        if (!icaldurationtype_is_bad_duration(d))
            e.duration = d;
    }
    e.rid = propertyTime(icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY), zones);
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        // Rules are kept as text. The _r call returns a buffer the caller owns, so it is freed
        // here.
        if (char *hodnota = icalproperty_get_value_as_string_r(p)) {
            e.rules.append(QByteArray(hodnota));
            icalmemory_free_buffer(hodnota);
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        // Each RDATE or EXDATE property yields at most one time through propertyTime; unreadable
        // ones are dropped without error.
        if (const auto t = propertyTime(p, zones))
            e.rdata.push_back(*t);
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        if (const auto t = propertyTime(p, zones))
            e.exdata.push_back(*t);
    }
    return e;
}

bool isDone(icalcomponent *c)
{
    icalproperty *stav = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    // Either STATUS:COMPLETED or the presence of any COMPLETED property marks the task done.
    return (stav && icalproperty_get_status(stav) == ICAL_STATUS_COMPLETED)
        || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY);
}

Vtodo extractTask(icalcomponent *c, const ZonesByTzid &zones, const QString &nazevSouboru)
{
    Vtodo u;
    vyjmiUid(c, nazevSouboru, u);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        u.nazev = text(icalproperty_get_summary(p));
    u.hotovo = isDone(c);
    u.due = propertyTime(icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY), zones);
    // A task without DUE falls back to its DTSTART, and may end up with no date at all.
    if (!u.due)
        u.due = propertyTime(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), zones);
    return u;
}

std::vector<icalcomponent *> calendars(icalcomponent *root)
{
    std::vector<icalcomponent *> vysledek;
    if (!root)
        return vysledek;
    // An XROOT wraps several VCALENDARs parsed from one file; any other root is taken as the
    // single calendar. A null root gives an empty list.
    if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
            vysledek.push_back(c);
    } else {
        vysledek.push_back(root);
    }
    return vysledek;
}

QByteArray asText(icalcomponent *c)
{
    char *s = icalcomponent_as_ical_string_r(c);
    QByteArray vysledek(s ? s : "");
    icalmemory_free_buffer(s);
    return vysledek;
}

void setText(icalcomponent *c, icalproperty_kind kind, const QString &hodnota)
{
    icalproperty *p = icalcomponent_get_first_property(c, kind);
    if (!p) {
        p = icalproperty_new(kind);
        icalcomponent_add_property(c, p);
    }
    // Only the first property of that kind gets the new value, and it is created if absent.
    // Further properties of the same kind stay as they are.
    icalproperty_set_value(p, icalvalue_new_text(hodnota.toUtf8().constData()));
}

void removeProperties(icalcomponent *c, icalproperty_kind kind)
{
    while (icalproperty *p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void writeTime(icalcomponent *c, icalproperty_kind kind, const icaltimetype &t, const QByteArray &tzid,
              bool pridat)
{
    // With pridat a new property is always appended, which EXDATE needs because it repeats;
    // otherwise the first existing property is overwritten.
    icalproperty *p = pridat ? nullptr : icalcomponent_get_first_property(c, kind);
    if (!p) {
        p = icalproperty_new(kind);
        icalcomponent_add_property(c, p);
    }
    icaltimetype hodnota = t;
    // A non-UTC time loses its zone pointer so its value is written as plain local text; the zone
    // survives only as the TZID parameter added below.
    if (!icaltime_is_utc(hodnota))
        hodnota.zone = nullptr;
    icalproperty_set_value(p, hodnota.is_date ? icalvalue_new_date(hodnota) : icalvalue_new_datetime(hodnota));
    // Old TZID and VALUE parameters go first, so a value that turned from date-time into date
    // keeps no stale TZID.
    icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    icalproperty_remove_parameter_by_kind(p, ICAL_VALUE_PARAMETER);
    // TZID is written only for a zoned, non-UTC date-time with a known zone name; dates, UTC and
    // floating times carry none.
    if (!tzid.isEmpty() && !t.is_date && t.zone && !icaltime_is_utc(t))
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
}

QByteArray propertyTzid(icalcomponent *c, icalproperty_kind kind)
{
    icalproperty *p = icalcomponent_get_first_property(c, kind);
    icalparameter *tzid = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return tzid ? QByteArray(icalparameter_get_tzid(tzid)) : QByteArray();
}

void oznacZmenu(icalcomponent *c)
{
    // DTSTAMP and LAST-MODIFIED are replaced with the current UTC time. SEQUENCE is raised only
    // when the component already has one; none is added.
    removeProperties(c, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_dtstamp(utcTed()));
    removeProperties(c, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_lastmodified(utcTed()));
    icalproperty *sekvence = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY);
    if (sekvence)
        icalproperty_set_sequence(sekvence, icalproperty_get_sequence(sekvence) + 1);
}

Component newCalendar()
{
    Component kalendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    // A VCALENDAR must carry PRODID and VERSION under RFC 5545.
    icalcomponent_add_property(kalendar.get(), icalproperty_new_prodid("-//Mivora//Mivora//CS"));
    icalcomponent_add_property(kalendar.get(), icalproperty_new_version("2.0"));
    return kalendar;
}

QString newUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

} // namespace CalendarStoreInternal
