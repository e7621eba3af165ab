#include "KalendarniSklad.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcKalendar, "mivora.personal.kalendar")

namespace {

using Sekundy = qint64;

// Bigger files are not calendars a person keeps; parsing them would only
// cost memory.
constexpr qint64 s_nejvetsiSoubor = 10 * 1024 * 1024;
// The most rule steps one series may take in one listing; a rule with COUNT
// cannot be started near the range, so this bounds walking up to it.
constexpr int s_nejvicKroku = 200000;
constexpr Sekundy s_den = 86400;

struct UvolniKomponentu {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Komponenta = std::unique_ptr<icalcomponent, UvolniKomponentu>;
using Zona = std::shared_ptr<icaltimezone>;

struct UvolniIterator {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};

QString text(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// One VEVENT as listing needs it. Times keep their zone in `zone`: null for
// floating times and dates, which are read in the system's zone.
struct Vevent {
    QString uid;
    bool bezUid = false;
    std::optional<QString> nazev;
    QString umisteni;
    icaltimetype zacatek{};
    std::optional<icaltimetype> konec;
    std::optional<icaldurationtype> trvani;
    QList<QByteArray> pravidla;
    std::vector<icaltimetype> rdata;
    std::vector<icaltimetype> exdata;
    std::optional<icaltimetype> rid;
    // For an override, the index of its series in the same file.
    int serie = -1;
    bool opakuje() const { return !pravidla.isEmpty() || !rdata.empty(); }
};

struct Vtodo {
    QString uid;
    bool bezUid = false;
    QString nazev;
    bool hotovo = false;
    std::optional<icaltimetype> termin;
};

struct Soubor {
    qint64 mtime = 0;
    qint64 velikost = -1;
    quint64 inode = 0;
    std::vector<Zona> zony;
    std::vector<Vevent> udalosti;
    std::vector<Vtodo> ukoly;
};

using ZonyPodleTzid = QHash<QByteArray, icaltimezone *>;

icaltimezone *najdiZonu(const char *tzid, const ZonyPodleTzid &zony)
{
    if (!tzid || !*tzid)
        return nullptr;
    if (icaltimezone *z = zony.value(QByteArray(tzid)))
        return z;
    if (icaltimezone *z = icaltimezone_get_builtin_timezone(tzid))
        return z;
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// The time of a date or date-time property with its zone resolved (the
// file's VTIMEZONE first, then the system's zone data by name).
std::optional<icaltimetype> casVlastnosti(icalproperty *p, const ZonyPodleTzid &zony)
{
    if (!p)
        return std::nullopt;
    const icalvalue *v = icalproperty_get_value(p);
    if (!v)
        return std::nullopt;
    icaltimetype t;
    switch (icalvalue_isa(v)) {
    case ICAL_DATE_VALUE:
    case ICAL_DATETIME_VALUE:
        t = icalvalue_get_datetime(v);
        break;
    case ICAL_DATETIMEPERIOD_VALUE: {
        const icaldatetimeperiodtype dp = icalvalue_get_datetimeperiod(v);
        t = icaltime_is_null_time(dp.time) ? dp.period.start : dp.time;
        break;
    }
    case ICAL_PERIOD_VALUE:
        t = icalvalue_get_period(v).start;
        break;
    default:
        return std::nullopt;
    }
    if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999 || !QDate(t.year, t.month, t.day).isValid())
        return std::nullopt;
    if (t.is_date) {
        t.zone = nullptr;
        return t;
    }
    if (icaltime_is_utc(t))
        return t;
    icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    t.zone = tzid ? najdiZonu(icalparameter_get_tzid(tzid), zony) : nullptr;
    return t;
}

std::optional<Sekundy> okamzik(const icaltimetype &t, const QTimeZone &mistni)
{
    if (t.is_date || !t.zone) {
        const QDate den(t.year, t.month, t.day);
        const QTime cas = t.is_date ? QTime(0, 0) : QTime(t.hour, t.minute, std::min(t.second, 59));
        const QDateTime dt(den, cas, mistni);
        if (!dt.isValid())
            return std::nullopt;
        return dt.toSecsSinceEpoch();
    }
    return static_cast<Sekundy>(icaltime_as_timet_with_zone(t, t.zone));
}

// The instant as a time in the form of `vzor`: a date, a time in its zone,
// or (for floating and UTC patterns) a UTC time unless `plovouci` keeps a
// floating pattern floating.
icaltimetype veForme(Sekundy s, const icaltimetype &vzor, const QTimeZone &mistni, bool plovouci)
{
    if (vzor.is_date || (!vzor.zone && plovouci)) {
        const QDateTime dt = QDateTime::fromSecsSinceEpoch(s, mistni);
        icaltimetype t = icaltime_null_time();
        t.year = dt.date().year();
        t.month = dt.date().month();
        t.day = dt.date().day();
        t.is_date = vzor.is_date;
        if (!vzor.is_date) {
            t.hour = dt.time().hour();
            t.minute = dt.time().minute();
            t.second = dt.time().second();
        }
        return t;
    }
    const icaltimezone *zona = vzor.zone ? vzor.zone : icaltimezone_get_utc_timezone();
    icaltimetype t = icaltime_from_timet_with_zone(static_cast<time_t>(s), 0, zona);
    // libical 3.0 leaves the result marked as UTC although it is the zone's wall time.
    t.zone = zona;
    return t;
}

icaltimetype posun(icaltimetype t, Sekundy o)
{
    if (t.is_date)
        icaltime_adjust(&t, static_cast<int>(o / s_den), 0, 0, 0);
    else
        icaltime_adjust(&t, 0, 0, 0, static_cast<int>(o));
    return t;
}

// The difference of two times on the wall clock, which keeps a 9:00–10:00
// event at 9:00–10:00 on the other side of a daylight-saving change.
Sekundy rozdilHodin(const icaltimetype &a, const icaltimetype &b)
{
    return icaldurationtype_as_int(icaltime_subtract(a, b));
}

// The recurrence-id part of an occurrence's id.
QString klic(const icaltimetype &rid, Sekundy s)
{
    if (rid.is_date)
        return QString::asprintf("%04d%02d%02d", rid.year, rid.month, rid.day);
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// The instant of an id's recurrence-id part: a local date for an all-day
// series, else a UTC time.
std::optional<Sekundy> okamzikKlice(const QString &k, const QTimeZone &mistni)
{
    if (k.size() == 8) {
        const QDateTime dt(QDate::fromString(k, QStringLiteral("yyyyMMdd")), QTime(0, 0), mistni);
        return dt.isValid() ? std::optional<Sekundy>(dt.toSecsSinceEpoch()) : std::nullopt;
    }
    if (k.size() != 16 || k[8] != QLatin1Char('T') || k[15] != QLatin1Char('Z'))
        return std::nullopt;
    const QDateTime dt(QDate::fromString(k.left(8), QStringLiteral("yyyyMMdd")),
                       QTime::fromString(k.mid(9, 6), QStringLiteral("HHmmss")), Qt::UTC);
    return dt.isValid() ? std::optional<Sekundy>(dt.toSecsSinceEpoch()) : std::nullopt;
}

std::optional<Sekundy> konecVyskytu(const Vevent &e, const icaltimetype &zac, Sekundy zacS, const QTimeZone &mistni)
{
    std::optional<Sekundy> konec;
    if (e.konec) {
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
    return std::max(konec.value_or(zacS), zacS);
}

struct Vyskyt {
    icaltimetype zacatek;
    Sekundy okamzik;
};

// The starts of a series' occurrences in [od, do_), in order, without the
// exception dates. Throws tooManyOccurrences when the rule would have to
// run unbounded.
std::vector<Vyskyt> vyskyty(const Vevent &e, Sekundy od, Sekundy do_, const QTimeZone &mistni)
{
    std::vector<Vyskyt> vysledek;
    const auto pridej = [&](const icaltimetype &t) {
        const auto s = okamzik(t, mistni);
        if (!s || *s < od || *s >= do_)
            return;
        vysledek.push_back({t, *s});
        if (vysledek.size() > 2 * static_cast<std::size_t>(KalendarniSklad::s_nejvicVyskytu))
            throw KalendarniSklad::Chyba::tooManyOccurrences();
    };
    pridej(e.zacatek);
    for (const QByteArray &text : e.pravidla) {
        const icalrecurrencetype pravidlo = icalrecurrencetype_from_string(text.constData());
        icalerror_clear_errno();
        if (pravidlo.freq == ICAL_NO_RECURRENCE)
            continue;
        std::unique_ptr<icalrecur_iterator, UvolniIterator> it(icalrecur_iterator_new(pravidlo, e.zacatek));
        if (!it)
            continue;
        // Without COUNT the rule can start next to the range instead of
        // walking from a DTSTART that may lie decades back.
        if (pravidlo.count == 0) {
            const icaltimetype start = veForme(od - 2 * s_den, e.zacatek, mistni, true);
            // Some rules cannot be started late; they walk from DTSTART.
            if (icaltime_compare(start, e.zacatek) > 0 && !icalrecur_iterator_set_start(it.get(), start))
                it.reset(icalrecur_iterator_new(pravidlo, e.zacatek));
            if (!it)
                continue;
        }
        for (int kroky = 0;; ++kroky) {
            if (kroky > s_nejvicKroku)
                throw KalendarniSklad::Chyba::tooManyOccurrences();
            icaltimetype n = icalrecur_iterator_next(it.get());
            if (icaltime_is_null_time(n))
                break;
            n.zone = e.zacatek.zone;
            n.is_date = e.zacatek.is_date;
            const auto s = okamzik(n, mistni);
            if (s && *s >= do_)
                break;
            pridej(n);
        }
    }
    for (const icaltimetype &t : e.rdata)
        pridej(t);
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Vyskyt &a, const Vyskyt &b) { return a.okamzik < b.okamzik; });
    vysledek.erase(std::unique(vysledek.begin(), vysledek.end(),
                               [](const Vyskyt &a, const Vyskyt &b) { return a.okamzik == b.okamzik; }),
                   vysledek.end());
    if (!e.exdata.empty()) {
        std::erase_if(vysledek, [&](const Vyskyt &v) {
            return std::any_of(e.exdata.begin(), e.exdata.end(), [&](const icaltimetype &x) {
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
        return s && klic(x, *s) == hledany;
    });
}

Vevent vyjmiUdalost(icalcomponent *c, const ZonyPodleTzid &zony, const QString &nazevSouboru)
{
    Vevent e;
    const char *uid = icalcomponent_get_uid(c);
    e.bezUid = !uid || !*uid;
    e.uid = e.bezUid ? nazevSouboru : text(uid);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        e.nazev = text(icalproperty_get_summary(p));
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_LOCATION_PROPERTY))
        e.umisteni = text(icalproperty_get_location(p));
    if (const auto t = casVlastnosti(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), zony))
        e.zacatek = *t;
    e.konec = casVlastnosti(icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY), zony);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(p);
        if (!icaldurationtype_is_bad_duration(d))
            e.trvani = d;
    }
    e.rid = casVlastnosti(icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY), zony);
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
        if (char *hodnota = icalproperty_get_value_as_string_r(p)) {
            e.pravidla.append(QByteArray(hodnota));
            icalmemory_free_buffer(hodnota);
        }
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
        if (const auto t = casVlastnosti(p, zony))
            e.rdata.push_back(*t);
    }
    for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
        if (const auto t = casVlastnosti(p, zony))
            e.exdata.push_back(*t);
    }
    return e;
}

bool jeHotovy(icalcomponent *c)
{
    icalproperty *stav = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    return (stav && icalproperty_get_status(stav) == ICAL_STATUS_COMPLETED)
        || icalcomponent_get_first_property(c, ICAL_COMPLETED_PROPERTY);
}

Vtodo vyjmiUkol(icalcomponent *c, const ZonyPodleTzid &zony, const QString &nazevSouboru)
{
    Vtodo u;
    const char *uid = icalcomponent_get_uid(c);
    u.bezUid = !uid || !*uid;
    u.uid = u.bezUid ? nazevSouboru : text(uid);
    if (icalproperty *p = icalcomponent_get_first_property(c, ICAL_SUMMARY_PROPERTY))
        u.nazev = text(icalproperty_get_summary(p));
    u.hotovo = jeHotovy(c);
    u.termin = casVlastnosti(icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY), zony);
    if (!u.termin)
        u.termin = casVlastnosti(icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY), zony);
    return u;
}

// The calendars a parsed file holds: usually one VCALENDAR, a few tools
// write several, and a bare component is taken as its own calendar.
std::vector<icalcomponent *> kalendare(icalcomponent *koren)
{
    std::vector<icalcomponent *> vysledek;
    if (!koren)
        return vysledek;
    if (icalcomponent_isa(koren) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent *c = icalcomponent_get_first_component(koren, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(koren, ICAL_VCALENDAR_COMPONENT))
            vysledek.push_back(c);
    } else {
        vysledek.push_back(koren);
    }
    return vysledek;
}

template<typename Funkce>
void proKazdou(icalcomponent *kalendar, icalcomponent_kind druh, Funkce funkce)
{
    if (icalcomponent_isa(kalendar) == druh) {
        funkce(kalendar);
        return;
    }
    // Collected first: the callback may remove the component it is given.
    std::vector<icalcomponent *> deti;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, druh); c;
         c = icalcomponent_get_next_component(kalendar, druh))
        deti.push_back(c);
    for (icalcomponent *c : deti)
        funkce(c);
}

QByteArray jakoText(icalcomponent *c)
{
    char *s = icalcomponent_as_ical_string_r(c);
    QByteArray vysledek(s ? s : "");
    icalmemory_free_buffer(s);
    return vysledek;
}

// ---- Keeping what libical does not know ----
//
// libical drops properties and components whose names it does not know
// (RFC 9074's PROXIMITY, RFC 9073's VLOCATION, a vendor's BEGIN:X-…) when it
// parses. Before an edit such lines are swapped for a marker property that
// it keeps, and put back verbatim when the file is written.

struct Radek {
    QByteArray logicky;
    QByteArray surovy;
};

std::vector<Radek> radky(const QByteArray &text)
{
    std::vector<Radek> vysledek;
    for (QByteArray fyzicky : text.split('\n')) {
        if (fyzicky.endsWith('\r'))
            fyzicky.chop(1);
        if ((fyzicky.startsWith(' ') || fyzicky.startsWith('\t')) && !vysledek.empty()) {
            vysledek.back().logicky += fyzicky.mid(1);
            vysledek.back().surovy += "\r\n" + fyzicky;
        } else if (!fyzicky.isEmpty()) {
            vysledek.push_back({fyzicky, fyzicky});
        }
    }
    return vysledek;
}

QByteArray jmeno(const QByteArray &radek)
{
    qsizetype konec = 0;
    while (konec < radek.size() && radek[konec] != ';' && radek[konec] != ':')
        ++konec;
    return radek.left(konec).trimmed().toUpper();
}

QByteArray hodnota(const QByteArray &radek)
{
    const qsizetype dvojtecka = radek.indexOf(':');
    return dvojtecka < 0 ? QByteArray() : radek.mid(dvojtecka + 1).trimmed().toUpper();
}

bool neznamaKomponenta(const QByteArray &nazev)
{
    const icalcomponent_kind druh = icalcomponent_string_to_kind(nazev.constData());
    return druh == ICAL_NO_COMPONENT || druh == ICAL_X_COMPONENT;
}

bool neznamaVlastnost(const QByteArray &nazev)
{
    return !nazev.startsWith("X-") && nazev != "BEGIN" && nazev != "END"
        && icalproperty_string_to_kind(nazev.constData()) == ICAL_NO_PROPERTY;
}

QByteArray skryjNezname(const QByteArray &text, const QByteArray &znacka, std::vector<QByteArray> &skryte)
{
    const std::vector<Radek> vstup = radky(text);
    QByteArray vystup;
    for (std::size_t i = 0; i < vstup.size(); ++i) {
        const QByteArray nazev = jmeno(vstup[i].logicky);
        std::size_t posledni = i;
        if (nazev == "BEGIN" && neznamaKomponenta(hodnota(vstup[i].logicky))) {
            const QByteArray komponenta = hodnota(vstup[i].logicky);
            int hloubka = 0;
            for (std::size_t j = i; j < vstup.size(); ++j) {
                const QByteArray n = jmeno(vstup[j].logicky);
                if ((n == "BEGIN" || n == "END") && hodnota(vstup[j].logicky) == komponenta)
                    hloubka += n == "BEGIN" ? 1 : -1;
                if (hloubka == 0) {
                    posledni = j;
                    break;
                }
            }
            if (posledni == i) {
                vystup += vstup[i].surovy + "\r\n";
                continue;
            }
        } else if (!neznamaVlastnost(nazev)) {
            vystup += vstup[i].surovy + "\r\n";
            continue;
        }
        QByteArray blok;
        for (std::size_t j = i; j <= posledni; ++j)
            blok += vstup[j].surovy + "\r\n";
        vystup += znacka + ':' + QByteArray::number(qulonglong(skryte.size())) + "\r\n";
        skryte.push_back(blok);
        i = posledni;
    }
    return vystup;
}

// Folds a content line at 75 octets without splitting a UTF-8 sequence.
QByteArray slozRadek(const QByteArray &radek)
{
    QByteArray vysledek;
    qsizetype zacatek = 0;
    qsizetype delka = 75;
    while (radek.size() - zacatek > delka) {
        qsizetype rez = zacatek + delka;
        while (rez > zacatek + 1 && (static_cast<unsigned char>(radek[rez]) & 0xC0) == 0x80)
            --rez;
        vysledek += radek.mid(zacatek, rez - zacatek) + "\r\n ";
        zacatek = rez;
        delka = 74;
    }
    return vysledek + radek.mid(zacatek) + "\r\n";
}

QByteArray vratNezname(const QByteArray &text, const QByteArray &znacka, const std::vector<QByteArray> &skryte)
{
    QByteArray vystup;
    for (const Radek &r : radky(text)) {
        if (!znacka.isEmpty() && jmeno(r.logicky) == znacka) {
            bool ok = false;
            const qulonglong index = hodnota(r.logicky).toULongLong(&ok);
            if (ok && index < skryte.size())
                vystup += skryte[index];
            continue;
        }
        vystup += slozRadek(r.logicky);
    }
    return vystup;
}

QString malym(QString veta)
{
    if (!veta.isEmpty())
        veta[0] = veta[0].toLower();
    return veta;
}

icaltimetype utcTed()
{
    return icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
}

icaltimetype utc(const QDateTime &cas)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(cas.toSecsSinceEpoch()), 0,
                                         icaltimezone_get_utc_timezone());
}

void nastavText(icalcomponent *c, icalproperty_kind druh, const QString &hodnota)
{
    icalproperty *p = icalcomponent_get_first_property(c, druh);
    if (!p) {
        p = icalproperty_new(druh);
        icalcomponent_add_property(c, p);
    }
    icalproperty_set_value(p, icalvalue_new_text(hodnota.toUtf8().constData()));
}

void odeberVlastnosti(icalcomponent *c, icalproperty_kind druh)
{
    while (icalproperty *p = icalcomponent_get_first_property(c, druh)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

// Writes a time into the first property of its kind (or a new one when
// `pridat`), with the TZID the pattern's property had.
void zapisCas(icalcomponent *c, icalproperty_kind druh, const icaltimetype &t, const QByteArray &tzid,
              bool pridat = false)
{
    icalproperty *p = pridat ? nullptr : icalcomponent_get_first_property(c, druh);
    if (!p) {
        p = icalproperty_new(druh);
        icalcomponent_add_property(c, p);
    }
    icaltimetype hodnota = t;
    if (!icaltime_is_utc(hodnota))
        hodnota.zone = nullptr;
    icalproperty_set_value(p, hodnota.is_date ? icalvalue_new_date(hodnota) : icalvalue_new_datetime(hodnota));
    icalproperty_remove_parameter_by_kind(p, ICAL_TZID_PARAMETER);
    icalproperty_remove_parameter_by_kind(p, ICAL_VALUE_PARAMETER);
    if (!tzid.isEmpty() && !t.is_date && t.zone && !icaltime_is_utc(t))
        icalproperty_add_parameter(p, icalparameter_new_tzid(tzid.constData()));
}

QByteArray tzidVlastnosti(icalcomponent *c, icalproperty_kind druh)
{
    icalproperty *p = icalcomponent_get_first_property(c, druh);
    icalparameter *tzid = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr;
    return tzid ? QByteArray(icalparameter_get_tzid(tzid)) : QByteArray();
}

void oznacZmenu(icalcomponent *c)
{
    odeberVlastnosti(c, ICAL_DTSTAMP_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_dtstamp(utcTed()));
    odeberVlastnosti(c, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_lastmodified(utcTed()));
    icalproperty *sekvence = icalcomponent_get_first_property(c, ICAL_SEQUENCE_PROPERTY);
    if (sekvence)
        icalproperty_set_sequence(sekvence, icalproperty_get_sequence(sekvence) + 1);
}

Komponenta novyKalendar()
{
    Komponenta kalendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(kalendar.get(), icalproperty_new_prodid("-//Mivora//Mivora//CS"));
    icalcomponent_add_property(kalendar.get(), icalproperty_new_version("2.0"));
    return kalendar;
}

QString novyUid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QDateTime casVystupu(Sekundy s, const QTimeZone &mistni) { return QDateTime::fromSecsSinceEpoch(s, mistni); }

} // namespace

// ---------------------------------------------------------------------------

struct KalendarniSklad::Pamet {
    // Per collection folder, its files by path (path order).
    std::map<QString, std::map<QString, Soubor>> slozky;
    // VTIMEZONE text → zone, so files that carry the same zone share it.
    std::map<QByteArray, Zona> zony;
    QTimeZone mistni;

    // A parsed file ready to be changed and written back.
    struct Dokument {
        Komponenta koren;
        std::vector<Zona> drzene;
        QHash<icalcomponent *, ZonyPodleTzid> zony;
        QByteArray znacka;
        std::vector<QByteArray> skryte;
    };

    // What a lookup found: the collection, the file, and the item in it.
    struct Nalez {
        const Kolekce *kolekce = nullptr;
        QString cesta;
        QString uid;
        bool bezUid = false;
        // The occurrence's recurrence-id part; empty for a single item.
        QString klic;
        QString nazev;
        std::optional<Vtodo> ukol;
    };

    ZonyPodleTzid zonySouboru(icalcomponent *kalendar, std::vector<Zona> &drzene);
    Soubor rozeber(const QString &cesta, const struct stat &info);
    const std::map<QString, Soubor> &nacti(const Kolekce &kolekce, const QString &druh);
    std::optional<Nalez> najdiUdalost(const std::vector<Kolekce> &kolekce, const QString &id);
    std::optional<Nalez> najdiUkol(const std::vector<Kolekce> &kolekce, const QString &id);
    Dokument otevri(const Kolekce &kolekce, const QString &cesta, const QString &druh);
    void uloz(const Kolekce &kolekce, const QString &cesta, Dokument &dokument, const QString &druh);
};

namespace {

const QString s_kalendar = QStringLiteral("Kalendář");
const QString s_seznam = QStringLiteral("Seznam připomínek");

KalendarniSklad::Chyba chybaSouboru(const QString &druh, const Kolekce &kolekce, const QString &co,
                                    const QString &duvod)
{
    return {KalendarniSklad::Chyba::Case::file,
            QStringLiteral("%1 „%2“ se nepodařilo %3: %4").arg(druh, kolekce.nazev, co, duvod)};
}

void overZapis(const Kolekce &kolekce, const QString &druh)
{
    if (!kolekce.zapisovatelna)
        throw KalendarniSklad::Chyba(KalendarniSklad::Chyba::Case::file,
                                     QStringLiteral("%1 „%2“ je jen pro čtení.").arg(druh, kolekce.nazev));
}

} // namespace

ZonyPodleTzid KalendarniSklad::Pamet::zonySouboru(icalcomponent *kalendar, std::vector<Zona> &drzene)
{
    ZonyPodleTzid vysledek;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(kalendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (!tzid || !icalproperty_get_tzid(tzid))
            continue;
        const QByteArray text = jakoText(c);
        Zona &zona = zony[text];
        if (!zona) {
            icaltimezone *nova = icaltimezone_new();
            if (!icaltimezone_set_component(nova, icalcomponent_new_clone(c))) {
                icaltimezone_free(nova, 1);
                zony.erase(text);
                continue;
            }
            zona = Zona(nova, [](icaltimezone *z) { icaltimezone_free(z, 1); });
        }
        drzene.push_back(zona);
        vysledek.insert(QByteArray(icalproperty_get_tzid(tzid)), zona.get());
    }
    return vysledek;
}

Soubor KalendarniSklad::Pamet::rozeber(const QString &cesta, const struct stat &info)
{
    Soubor soubor;
    soubor.mtime = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    soubor.velikost = info.st_size;
    soubor.inode = info.st_ino;
    if (info.st_size > s_nejvetsiSoubor) {
        qCWarning(lcKalendar) << "Skipping an oversized item" << cesta;
        return soubor;
    }
    QFile f(cesta);
    if (!f.open(QIODevice::ReadOnly))
        return soubor;
    const QByteArray obsah = f.read(s_nejvetsiSoubor);
    Komponenta koren(icalparser_parse_string(obsah.constData()));
    icalerror_clear_errno();
    if (!koren) {
        qCWarning(lcKalendar) << "Skipping an item that is not iCalendar" << cesta;
        return soubor;
    }
    const QString nazevSouboru = QFileInfo(cesta).fileName();
    for (icalcomponent *kalendar : kalendare(koren.get())) {
        const ZonyPodleTzid zonyKalendare = zonySouboru(kalendar, soubor.zony);
        const std::size_t prvni = soubor.udalosti.size();
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            if (!icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
                return;
            Vevent e = vyjmiUdalost(c, zonyKalendare, nazevSouboru);
            if (icaltime_is_null_time(e.zacatek))
                return;
            soubor.udalosti.push_back(std::move(e));
        });
        // An override belongs to the series of its UID in the same file.
        for (std::size_t i = prvni; i < soubor.udalosti.size(); ++i) {
            Vevent &e = soubor.udalosti[i];
            if (!e.rid)
                continue;
            for (std::size_t j = prvni; j < soubor.udalosti.size(); ++j) {
                if (!soubor.udalosti[j].rid && soubor.udalosti[j].uid == e.uid) {
                    e.serie = static_cast<int>(j);
                    break;
                }
            }
        }
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                soubor.ukoly.push_back(vyjmiUkol(c, zonyKalendare, nazevSouboru));
        });
    }
    return soubor;
}

const std::map<QString, Soubor> &KalendarniSklad::Pamet::nacti(const Kolekce &kolekce, const QString &druh)
{
    const QByteArray slozka = QFile::encodeName(kolekce.cesta);
    if (!QFileInfo(kolekce.cesta).isDir() || ::access(slozka.constData(), R_OK | X_OK) != 0)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("složka není dostupná."));
    std::map<QString, Soubor> &stare = slozky[kolekce.cesta];
    std::map<QString, Soubor> nove;
    for (const QString &cesta : Vdir::soubory(kolekce.cesta, QStringLiteral(".ics"))) {
        struct stat info {};
        if (::stat(QFile::encodeName(cesta).constData(), &info) != 0)
            continue;
        const auto it = stare.find(cesta);
        if (it != stare.end() && it->second.velikost == info.st_size && it->second.inode == info.st_ino
            && it->second.mtime == qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) {
            nove.emplace(cesta, std::move(it->second));
            continue;
        }
        nove.emplace(cesta, rozeber(cesta, info));
    }
    stare = std::move(nove);
    // Zones no file holds any more.
    std::erase_if(zony, [](const auto &par) { return par.second.use_count() == 1; });
    return stare;
}

std::optional<KalendarniSklad::Pamet::Nalez> KalendarniSklad::Pamet::najdiUdalost(
    const std::vector<Kolekce> &kolekce, const QString &id)
{
    mistni = QTimeZone::systemTimeZone();
    for (const Kolekce &k : kolekce) {
        for (const auto &[cesta, soubor] : nacti(k, s_kalendar)) {
            for (const Vevent &e : soubor.udalosti) {
                Nalez nalez{&k, cesta, e.uid, e.bezUid, {}, {}, {}};
                if (!e.rid && !e.opakuje() && e.uid == id) {
                    nalez.nazev = e.nazev.value_or(QString());
                    return nalez;
                }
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
                if (!s || (nalez.klic.size() == 8) != bool(e.zacatek.is_date))
                    continue;
                for (const Vyskyt &v : vyskyty(e, *s, *s + 1, mistni)) {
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
        }
    }
    return std::nullopt;
}

std::optional<KalendarniSklad::Pamet::Nalez> KalendarniSklad::Pamet::najdiUkol(const std::vector<Kolekce> &kolekce,
                                                                               const QString &id)
{
    for (const Kolekce &k : kolekce) {
        for (const auto &[cesta, soubor] : nacti(k, s_seznam)) {
            for (const Vtodo &u : soubor.ukoly) {
                if (u.uid == id)
                    return Nalez{&k, cesta, u.uid, u.bezUid, {}, u.nazev, u};
            }
        }
    }
    return std::nullopt;
}

KalendarniSklad::Pamet::Dokument KalendarniSklad::Pamet::otevri(const Kolekce &kolekce, const QString &cesta,
                                                                const QString &druh)
{
    QFile f(cesta);
    if (!f.open(QIODevice::ReadOnly) || f.size() > s_nejvetsiSoubor)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("soubor nelze otevřít."));
    Dokument d;
    d.znacka = "X-MIVORA-SKRYTE-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    const QByteArray text = skryjNezname(f.readAll(), d.znacka, d.skryte);
    d.koren.reset(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!d.koren)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("soubor je poškozený."));
    const icalcomponent_kind druhKorene = icalcomponent_isa(d.koren.get());
    if (druhKorene != ICAL_VCALENDAR_COMPONENT && druhKorene != ICAL_XROOT_COMPONENT) {
        // A bare component is written back inside a calendar.
        Komponenta obal = novyKalendar();
        icalcomponent_add_component(obal.get(), d.koren.release());
        d.koren = std::move(obal);
    }
    for (icalcomponent *kalendar : kalendare(d.koren.get()))
        d.zony.insert(kalendar, zonySouboru(kalendar, d.drzene));
    return d;
}

void KalendarniSklad::Pamet::uloz(const Kolekce &kolekce, const QString &cesta, Dokument &dokument,
                                  const QString &druh)
{
    bool prazdny = true;
    for (icalcomponent *kalendar : kalendare(dokument.koren.get())) {
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *) { prazdny = false; });
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *) { prazdny = false; });
    }
    std::optional<QString> chyba;
    if (prazdny) {
        chyba = Vdir::smaz(cesta);
    } else {
        icalcomponent_strip_errors(dokument.koren.get());
        chyba = Vdir::zapis(cesta, vratNezname(jakoText(dokument.koren.get()), dokument.znacka, dokument.skryte));
    }
    if (chyba)
        throw chybaSouboru(druh, kolekce, QStringLiteral("zapsat"), malym(*chyba));
}

// ---------------------------------------------------------------------------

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
    // does not know are kept rather than dropped.
    icalerror_set_errors_are_fatal(0);
    ical_set_unknown_token_handling_setting(ICAL_ASSUME_IANA_TOKEN);
}

KalendarniSklad::~KalendarniSklad() = default;

std::vector<KalendarniSklad::Udalost> KalendarniSklad::udalosti(const std::vector<Kolekce> &kolekce,
                                                                const QDateTime &od, const QDateTime &do_)
{
    if (!od.isValid() || !do_.isValid())
        return {};
    const Sekundy odS = od.toSecsSinceEpoch();
    const Sekundy doS = do_.toSecsSinceEpoch();
    if (doS - odS > Sekundy(s_nejdelsiObdobiDni) * s_den)
        throw Chyba::rangeTooLong();
    if (doS <= odS)
        return {};
    const QTimeZone mistni = m_pamet->mistni = QTimeZone::systemTimeZone();

    std::vector<Udalost> vysledek;
    const auto pridej = [&](const Vevent &e, const QString &id, Sekundy zac, Sekundy kon) {
        const bool prekryva = zac < doS && (kon > odS || (kon == zac && zac >= odS));
        if (!prekryva)
            return;
        if (vysledek.size() >= static_cast<std::size_t>(s_nejvicVyskytu))
            throw Chyba::tooManyOccurrences();
        vysledek.push_back({id, e.nazev, casVystupu(zac, mistni), casVystupu(kon, mistni),
                            bool(e.zacatek.is_date), e.umisteni, {}});
    };

    for (const Kolekce &k : kolekce) {
        const std::size_t prvni = vysledek.size();
        for (const auto &[cesta, soubor] : m_pamet->nacti(k, s_kalendar)) {
            for (const Vevent &e : soubor.udalosti) {
                const auto zac = okamzik(e.zacatek, mistni);
                if (!zac)
                    continue;
                if (e.rid) {
                    // An override stands on its own times.
                    const auto rid = okamzik(*e.rid, mistni);
                    if (!rid)
                        continue;
                    const QString ridKlic = klic(*e.rid, *rid);
                    if (e.serie >= 0 && jeVyjimkou(soubor.udalosti[e.serie], ridKlic, mistni))
                        continue;
                    pridej(e, e.uid + QLatin1Char('#') + ridKlic, *zac, *konecVyskytu(e, e.zacatek, *zac, mistni));
                    continue;
                }
                if (!e.opakuje()) {
                    pridej(e, e.uid, *zac, *konecVyskytu(e, e.zacatek, *zac, mistni));
                    continue;
                }
                QStringList prepsane;
                for (const Vevent &o : soubor.udalosti) {
                    if (o.rid && o.serie >= 0 && &soubor.udalosti[o.serie] == &e) {
                        if (const auto s = okamzik(*o.rid, mistni))
                            prepsane.append(klic(*o.rid, *s));
                    }
                }
                // Starts from one duration (and a daylight-saving hour) before
                // the range can still overlap it.
                const Sekundy trvani = *konecVyskytu(e, e.zacatek, *zac, mistni) - *zac;
                for (const Vyskyt &v : vyskyty(e, odS - trvani - 2 * 3600, doS, mistni)) {
                    const QString vyskytKlic = klic(v.zacatek, v.okamzik);
                    if (prepsane.contains(vyskytKlic))
                        continue;
                    pridej(e, e.uid + QLatin1Char('#') + vyskytKlic, v.okamzik,
                           *konecVyskytu(e, v.zacatek, v.okamzik, mistni));
                }
            }
        }
        for (std::size_t i = prvni; i < vysledek.size(); ++i)
            vysledek[i].kolekceId = k.id;
    }
    std::stable_sort(vysledek.begin(), vysledek.end(),
                     [](const Udalost &a, const Udalost &b) { return a.zacatek < b.zacatek; });
    return vysledek;
}

std::optional<KalendarniSklad::NalezenaUdalost> KalendarniSklad::najdiUdalost(const std::vector<Kolekce> &kolekce,
                                                                             const QString &id)
{
    const auto nalez = m_pamet->najdiUdalost(kolekce, id);
    if (!nalez)
        return std::nullopt;
    return NalezenaUdalost{id, nalez->kolekce->id, nalez->nazev};
}

QString KalendarniSklad::vytvorUdalost(const Kolekce &kolekce, const NovaUdalost &udalost)
{
    if (!udalost.zacatek.isValid() || !udalost.konec.isValid() || udalost.konec < udalost.zacatek)
        throw Chyba::endBeforeStart();
    overZapis(kolekce, s_kalendar);
    Komponenta kalendar = novyKalendar();
    icalcomponent *e = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QString uid = novyUid();
    icalcomponent_add_property(e, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(e, icalproperty_new_dtstamp(utcTed()));
    icalcomponent_add_property(e, icalproperty_new_dtstart(utc(udalost.zacatek)));
    icalcomponent_add_property(e, icalproperty_new_dtend(utc(udalost.konec)));
    icalcomponent_add_property(e, icalproperty_new_summary(udalost.nazev.toUtf8().constData()));
    if (udalost.umisteni && !udalost.umisteni->isEmpty())
        icalcomponent_add_property(e, icalproperty_new_location(udalost.umisteni->toUtf8().constData()));
    icalcomponent_add_component(kalendar.get(), e);
    if (auto chyba = Vdir::zapis(Vdir::novaCesta(kolekce, QStringLiteral(".ics")),
                                 vratNezname(jakoText(kalendar.get()), {}, {})))
        throw chybaSouboru(s_kalendar, kolekce, QStringLiteral("zapsat"), malym(*chyba));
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
            const bool shoda = bezUid ? (!u || !*u) : text(u) == uid;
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
        if (cast.kalendar)
            break;
    }
    return cast;
}

PersonalError neniUdalost() { return PersonalError(QStringLiteral("Tato událost v kalendáři není.")); }

} // namespace

QString KalendarniSklad::zmenUdalost(const std::vector<Kolekce> &kolekce, const QString &id,
                                     const ZmenaUdalosti &zmena)
{
    const auto nalez = m_pamet->najdiUdalost(kolekce, id);
    if (!nalez)
        throw neniUdalost();
    const Kolekce &k = *nalez->kolekce;
    overZapis(k, s_kalendar);
    const QTimeZone &mistni = m_pamet->mistni;
    Pamet::Dokument dokument = m_pamet->otevri(k, nalez->cesta, s_kalendar);
    const Cast cast = najdiCast(dokument.koren.get(), nalez->uid, nalez->bezUid);
    if (!cast.kalendar)
        throw neniUdalost();
    const ZonyPodleTzid &zony = dokument.zony[cast.kalendar];
    const QString nazevSouboru = QFileInfo(nalez->cesta).fileName();

    icalcomponent *cil = nullptr;
    Komponenta novyPrepis;
    if (nalez->klic.isEmpty()) {
        cil = cast.hlavni;
    } else {
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = vyjmiUdalost(c, zony, nazevSouboru);
            const auto s = o.rid ? okamzik(*o.rid, mistni) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez->klic)
                cil = c;
        }
        if (!cil && cast.hlavni) {
            // A new override: the series' properties for this one occurrence.
            const Vevent serie = vyjmiUdalost(cast.hlavni, zony, nazevSouboru);
            const Vyskyt *vyskyt = nullptr;
            const auto rid = okamzikKlice(nalez->klic, mistni);
            std::vector<Vyskyt> v;
            if (rid)
                v = vyskyty(serie, *rid, *rid + 1, mistni);
            for (const Vyskyt &x : v) {
                if (klic(x.zacatek, x.okamzik) == nalez->klic)
                    vyskyt = &x;
            }
            if (!vyskyt)
                throw neniUdalost();
            novyPrepis.reset(icalcomponent_new_clone(cast.hlavni));
            cil = novyPrepis.get();
            for (icalproperty_kind druh : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY,
                                           ICAL_EXRULE_PROPERTY, ICAL_RECURRENCEID_PROPERTY})
                odeberVlastnosti(cil, druh);
            const QByteArray tzid = tzidVlastnosti(cast.hlavni, ICAL_DTSTART_PROPERTY);
            const icaltimetype zacatek = veForme(vyskyt->okamzik, serie.zacatek, mistni, true);
            zapisCas(cil, ICAL_RECURRENCEID_PROPERTY, zacatek, tzid);
            zapisCas(cil, ICAL_DTSTART_PROPERTY, zacatek, tzid);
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
        const Sekundy zac = zmena.zacatek ? zmena.zacatek->toSecsSinceEpoch() : *staryZac;
        const Sekundy kon = zmena.konec ? zmena.konec->toSecsSinceEpoch() : staryKon;
        if ((zmena.zacatek && !zmena.zacatek->isValid()) || (zmena.konec && !zmena.konec->isValid()) || kon < zac)
            throw Chyba::endBeforeStart();
        // New times keep the event's zone; a floating or all-day event gets
        // UTC, unless both ends are still whole local days.
        icaltimetype vzor = puvodni.zacatek;
        if (vzor.is_date) {
            const auto pulnoc = [&](Sekundy s) { return QDateTime::fromSecsSinceEpoch(s, mistni).time() == QTime(0, 0); };
            if (!(pulnoc(zac) && pulnoc(kon)))
                vzor.is_date = 0;
        }
        const QByteArray tzid = tzidVlastnosti(cil, ICAL_DTSTART_PROPERTY);
        zapisCas(cil, ICAL_DTSTART_PROPERTY, veForme(zac, vzor, mistni, false), tzid);
        odeberVlastnosti(cil, ICAL_DURATION_PROPERTY);
        zapisCas(cil, ICAL_DTEND_PROPERTY, veForme(kon, vzor, mistni, false), tzid);
    }
    if (zmena.nazev)
        nastavText(cil, ICAL_SUMMARY_PROPERTY, *zmena.nazev);
    if (zmena.umisteni) {
        if (zmena.umisteni->isEmpty())
            odeberVlastnosti(cil, ICAL_LOCATION_PROPERTY);
        else
            nastavText(cil, ICAL_LOCATION_PROPERTY, *zmena.umisteni);
    }
    oznacZmenu(cil);
    if (novyPrepis)
        icalcomponent_add_component(cast.kalendar, novyPrepis.release());
    m_pamet->uloz(k, nalez->cesta, dokument, s_kalendar);
    return zmena.nazev ? *zmena.nazev : puvodni.nazev.value_or(QString());
}

QString KalendarniSklad::smazUdalost(const std::vector<Kolekce> &kolekce, const QString &id)
{
    const auto nalez = m_pamet->najdiUdalost(kolekce, id);
    if (!nalez)
        throw neniUdalost();
    const Kolekce &k = *nalez->kolekce;
    overZapis(k, s_kalendar);
    const QTimeZone &mistni = m_pamet->mistni;
    Pamet::Dokument dokument = m_pamet->otevri(k, nalez->cesta, s_kalendar);
    const Cast cast = najdiCast(dokument.koren.get(), nalez->uid, nalez->bezUid);
    if (!cast.kalendar)
        throw neniUdalost();
    const ZonyPodleTzid &zony = dokument.zony[cast.kalendar];
    const QString nazevSouboru = QFileInfo(nalez->cesta).fileName();
    const auto odeber = [&](icalcomponent *c) {
        icalcomponent_remove_component(cast.kalendar, c);
        icalcomponent_free(c);
    };

    if (nalez->klic.isEmpty()) {
        if (!cast.hlavni)
            throw neniUdalost();
        odeber(cast.hlavni);
    } else {
        std::optional<Sekundy> rid;
        for (icalcomponent *c : cast.prepisy) {
            const Vevent o = vyjmiUdalost(c, zony, nazevSouboru);
            const auto s = o.rid ? okamzik(*o.rid, mistni) : std::nullopt;
            if (s && klic(*o.rid, *s) == nalez->klic) {
                rid = s;
                odeber(c);
            }
        }
        if (cast.hlavni) {
            const Vevent serie = vyjmiUdalost(cast.hlavni, zony, nazevSouboru);
            if (!rid)
                rid = okamzikKlice(nalez->klic, mistni);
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
    m_pamet->uloz(k, nalez->cesta, dokument, s_kalendar);
    return nalez->nazev;
}

std::vector<KalendarniSklad::Ukol> KalendarniSklad::ukoly(const std::vector<Kolekce> &kolekce, bool vcetneHotovych)
{
    const QTimeZone mistni = m_pamet->mistni = QTimeZone::systemTimeZone();
    std::vector<Ukol> vysledek;
    for (const Kolekce &k : kolekce) {
        for (const auto &[cesta, soubor] : m_pamet->nacti(k, s_seznam)) {
            for (const Vtodo &u : soubor.ukoly) {
                if (u.hotovo && !vcetneHotovych)
                    continue;
                std::optional<QDateTime> termin;
                if (u.termin) {
                    if (const auto s = okamzik(*u.termin, mistni))
                        termin = casVystupu(*s, mistni);
                }
                vysledek.push_back({u.uid, u.nazev, u.hotovo, k.id, termin});
            }
        }
    }
    return vysledek;
}

std::optional<KalendarniSklad::Ukol> KalendarniSklad::najdiUkol(const std::vector<Kolekce> &kolekce,
                                                               const QString &id)
{
    const QTimeZone mistni = m_pamet->mistni = QTimeZone::systemTimeZone();
    const auto nalez = m_pamet->najdiUkol(kolekce, id);
    if (!nalez)
        return std::nullopt;
    std::optional<QDateTime> termin;
    if (nalez->ukol->termin) {
        if (const auto s = okamzik(*nalez->ukol->termin, mistni))
            termin = casVystupu(*s, mistni);
    }
    return Ukol{nalez->uid, nalez->ukol->nazev, nalez->ukol->hotovo, nalez->kolekce->id, termin};
}

QString KalendarniSklad::vytvorUkol(const Kolekce &kolekce, const NovyUkol &ukol)
{
    overZapis(kolekce, s_seznam);
    Komponenta kalendar = novyKalendar();
    icalcomponent *u = icalcomponent_new(ICAL_VTODO_COMPONENT);
    const QString uid = novyUid();
    const QByteArray nazev = ukol.nazev.toUtf8();
    icalcomponent_add_property(u, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(u, icalproperty_new_dtstamp(utcTed()));
    icalcomponent_add_property(u, icalproperty_new_created(utcTed()));
    icalcomponent_add_property(u, icalproperty_new_summary(nazev.constData()));
    icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    const auto alarm = [&] {
        icalcomponent *a = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icalcomponent_add_property(a, icalproperty_new_description(nazev.constData()));
        icalcomponent_add_component(u, a);
        return a;
    };
    if (ukol.termin && ukol.termin->isValid()) {
        const Sekundy s = ukol.termin->toSecsSinceEpoch();
        const icaltimetype termin = icaltime_from_timet_with_zone(static_cast<time_t>(s - ((s % 60) + 60) % 60), 0,
                                                                  icaltimezone_get_utc_timezone());
        icalcomponent_add_property(u, icalproperty_new_due(termin));
        icaltriggertype spoust{};
        spoust.time = termin;
        spoust.duration = icaldurationtype_null_duration();
        icalproperty *p = icalproperty_new_trigger(spoust);
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATETIME));
        icalcomponent_add_property(alarm(), p);
    }
    if (ukol.misto) {
        const MistoAlarmu &m = *ukol.misto;
        icalcomponent_add_property(u, icalproperty_new_location(m.nazev.toUtf8().constData()));
        icalcomponent_add_property(u, icalproperty_new_geo(icalgeotype{m.sirka, m.delka}));
        icalcomponent *a = alarm();
        icalproperty *blizkost = icalproperty_new_x(m.prijezd ? "ARRIVE" : "DEPART");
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
        const QByteArray geo = QStringLiteral("geo:%1,%2").arg(m.sirka, 0, 'f', 6).arg(m.delka, 0, 'f', 6).toUtf8();
        icalproperty *misto = icalproperty_new_x(geo.constData());
        icalproperty_set_x_name(misto, "X-APPLE-STRUCTURED-LOCATION");
        icalproperty_add_parameter(misto, icalparameter_new_value(ICAL_VALUE_URI));
        icalparameter *polomer = icalparameter_new_x(QByteArray::number(m.polomer, 'g', 10).constData());
        icalparameter_set_xname(polomer, "X-APPLE-RADIUS");
        icalproperty_add_parameter(misto, polomer);
        // A quote cannot stand inside a quoted parameter value.
        icalparameter *titulek = icalparameter_new_x(QString(m.nazev).replace(QLatin1Char('"'), QLatin1Char('\''))
                                                         .toUtf8()
                                                         .constData());
        icalparameter_set_xname(titulek, "X-TITLE");
        icalproperty_add_parameter(misto, titulek);
        icalcomponent_add_property(u, misto);
    }
    icalcomponent_add_component(kalendar.get(), u);
    if (auto chyba = Vdir::zapis(Vdir::novaCesta(kolekce, QStringLiteral(".ics")),
                                 vratNezname(jakoText(kalendar.get()), {}, {})))
        throw chybaSouboru(s_seznam, kolekce, QStringLiteral("zapsat"), malym(*chyba));
    return uid;
}

namespace {

icalcomponent *najdiUkolVDokumentu(icalcomponent *koren, const QString &uid, bool bezUid)
{
    icalcomponent *nalezeny = nullptr;
    for (icalcomponent *kalendar : kalendare(koren)) {
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
            const char *u = icalcomponent_get_uid(c);
            if (!nalezeny && !icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)
                && (bezUid ? (!u || !*u) : text(u) == uid))
                nalezeny = c;
        });
    }
    return nalezeny;
}

// Moves a repeating to-do to its next occurrence; false when it has none.
bool posunNaDalsi(icalcomponent *u, const ZonyPodleTzid &zony, const QTimeZone &mistni)
{
    icalproperty *pravidloP = icalcomponent_get_first_property(u, ICAL_RRULE_PROPERTY);
    if (!pravidloP)
        return false;
    icalproperty *zacP = icalcomponent_get_first_property(u, ICAL_DTSTART_PROPERTY);
    icalproperty *terminP = icalcomponent_get_first_property(u, ICAL_DUE_PROPERTY);
    icalproperty *kotvaP = zacP ? zacP : terminP;
    const auto kotva = casVlastnosti(kotvaP, zony);
    if (!kotva)
        return false;
    icalrecurrencetype pravidlo = icalproperty_get_rrule(pravidloP);
    if (pravidlo.freq == ICAL_NO_RECURRENCE)
        return false;
    std::vector<icaltimetype> vyjimky;
    for (icalproperty *p = icalcomponent_get_first_property(u, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(u, ICAL_EXDATE_PROPERTY)) {
        if (const auto t = casVlastnosti(p, zony))
            vyjimky.push_back(*t);
    }
    std::unique_ptr<icalrecur_iterator, UvolniIterator> it(icalrecur_iterator_new(pravidlo, *kotva));
    if (!it)
        return false;
    const auto kotvaS = okamzik(*kotva, mistni);
    std::optional<icaltimetype> dalsi;
    int spotrebovano = 0;
    for (int krok = 0; krok < 10000 && !dalsi; ++krok) {
        icaltimetype n = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(n))
            break;
        n.zone = kotva->zone;
        const auto s = okamzik(n, mistni);
        if (!s || !kotvaS || *s <= *kotvaS) {
            spotrebovano = 1;
            continue;
        }
        ++spotrebovano;
        const bool vyjimka = std::any_of(vyjimky.begin(), vyjimky.end(),
                                         [&](const icaltimetype &x) { return okamzik(x, mistni) == s; });
        if (!vyjimka)
            dalsi = n;
    }
    if (!dalsi)
        return false;
    const Sekundy posunHodin = rozdilHodin(*dalsi, *kotva);
    const Sekundy posunOkamziku = *okamzik(*dalsi, mistni) - *kotvaS;
    for (icalproperty *p : {zacP, terminP}) {
        if (!p)
            continue;
        icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
        t = posun(t, posunHodin);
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
        const auto kdy = icaltime_is_null_time(spoust.time) ? std::nullopt : okamzik(spoust.time, mistni);
        if (!kdy || *kdy < *kotvaS - 366 * s_den)
            continue;
        spoust.time = posun(spoust.time, posunOkamziku);
        icalproperty_set_trigger(p, spoust);
    }
    if (pravidlo.count > 0) {
        // COUNT counts from the first occurrence; the ones done are gone.
        pravidlo.count = std::max(1, pravidlo.count - (spotrebovano - 1));
        icalproperty_set_rrule(pravidloP, pravidlo);
    }
    odeberVlastnosti(u, ICAL_COMPLETED_PROPERTY);
    odeberVlastnosti(u, ICAL_PERCENTCOMPLETE_PROPERTY);
    odeberVlastnosti(u, ICAL_STATUS_PROPERTY);
    icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_NEEDSACTION));
    return true;
}

} // namespace

KalendarniSklad::Ukol KalendarniSklad::dokonciUkol(const std::vector<Kolekce> &kolekce, const QString &id)
{
    const auto puvodni = najdiUkol(kolekce, id);
    const auto nalez = puvodni ? m_pamet->najdiUkol(kolekce, id) : std::nullopt;
    if (!nalez)
        throw PersonalServiceError(PersonalServiceError::Case::reminderNotFound);
    const Kolekce &k = *nalez->kolekce;
    overZapis(k, s_seznam);
    Pamet::Dokument dokument = m_pamet->otevri(k, nalez->cesta, s_seznam);
    icalcomponent *u = najdiUkolVDokumentu(dokument.koren.get(), nalez->uid, nalez->bezUid);
    if (!u)
        throw PersonalServiceError(PersonalServiceError::Case::reminderNotFound);
    icalcomponent *kalendar = icalcomponent_get_parent(u);
    const ZonyPodleTzid zony = kalendar ? dokument.zony.value(kalendar) : ZonyPodleTzid();
    // A repeating to-do is never completed as a whole: it moves on.
    if (!posunNaDalsi(u, zony, m_pamet->mistni)) {
        odeberVlastnosti(u, ICAL_STATUS_PROPERTY);
        odeberVlastnosti(u, ICAL_COMPLETED_PROPERTY);
        odeberVlastnosti(u, ICAL_PERCENTCOMPLETE_PROPERTY);
        icalcomponent_add_property(u, icalproperty_new_status(ICAL_STATUS_COMPLETED));
        icalcomponent_add_property(u, icalproperty_new_completed(utcTed()));
        icalcomponent_add_property(u, icalproperty_new_percentcomplete(100));
    }
    oznacZmenu(u);
    m_pamet->uloz(k, nalez->cesta, dokument, s_seznam);
    return *puvodni;
}

std::size_t KalendarniSklad::vPameti() const
{
    std::size_t pocet = 0;
    for (const auto &[slozka, soubory] : m_pamet->slozky)
        pocet += soubory.size();
    return pocet;
}
