#include "CalendarStoreInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcKalendar, "mivora.personal.kalendar")

namespace CalendarStoreInternal {

const QString s_kalendar = QStringLiteral("Kalendář");
const QString s_seznam = QStringLiteral("Seznam připomínek");

CalendarStore::Chyba chybaSouboru(const QString &kind, const Collection &collections, const QString &co,
                                    const QString &duvod)
{
    return {CalendarStore::Chyba::Case::file,
            QStringLiteral("%1 „%2“ se nepodařilo %3: %4").arg(kind, collections.nazev, co, duvod)};
}

void overZapis(const Collection &collections, const QString &kind)
{
    if (!collections.writable)
        throw CalendarStore::Chyba(CalendarStore::Chyba::Case::file,
                                     QStringLiteral("%1 „%2“ je jen pro čtení.").arg(kind, collections.nazev));
}

QString malym(QString veta)
{
    if (!veta.isEmpty())
        veta[0] = veta[0].toLower();
    return veta;
}

void ulozNovy(const Collection &collections, icalcomponent *kalendar, const QString &kind)
{
    if (auto chyba = Vdir::zapis(Vdir::novaCesta(collections, QStringLiteral(".ics")), vratNezname(asText(kalendar), {}, {})))
        throw chybaSouboru(kind, collections, QStringLiteral("zapsat"), malym(*chyba));
}

} // namespace CalendarStoreInternal

using namespace CalendarStoreInternal;

ZonesByTzid CalendarStore::Memory::fileZones(icalcomponent *kalendar, std::vector<Zone> &held,
                                                  int &zoneChanges)
{
    ZonesByTzid vysledek;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(kalendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (!tzid || !icalproperty_get_tzid(tzid))
            continue;
        // A zone the system knows is taken from the system (najdiZonu), so
        // its definition here is neither checked nor built.
        if (systemZone(icalproperty_get_tzid(tzid)))
            continue;
        if (!zoneWithinBudget(c, zoneChanges))
            throw OverBudget{};
        const QByteArray text = asText(c);
        Zone &zona = zones[text];
        if (!zona) {
            icaltimezone *nova = icaltimezone_new();
            if (!icaltimezone_set_component(nova, icalcomponent_new_clone(c))) {
                icaltimezone_free(nova, 1);
                zones.erase(text);
                continue;
            }
            zona = Zone(nova, [](icaltimezone *z) { icaltimezone_free(z, 1); });
        }
        held.push_back(zona);
        vysledek.insert(QByteArray(icalproperty_get_tzid(tzid)), zona.get());
    }
    return vysledek;
}

Soubor CalendarStore::Memory::rozeber(const QString &cesta, const struct stat &info)
{
    Soubor soubor;
    soubor.mtime = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    soubor.size = info.st_size;
    soubor.inode = info.st_ino;
    if (info.st_size > s_nejvetsiSoubor) {
        qCWarning(lcKalendar) << "Skipping an oversized item" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    QFile f(cesta);
    if (!f.open(QIODevice::ReadOnly))
        return soubor;
    const QByteArray obsah = f.read(s_nejvetsiSoubor);
    if (!textWithinBudget(obsah)) {
        qCWarning(lcKalendar) << "Skipping an item with too long lines or too many dates" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    Component root(icalparser_parse_string(obsah.constData()));
    icalerror_clear_errno();
    if (!root) {
        qCWarning(lcKalendar) << "Skipping an item that is not iCalendar" << cesta;
        return soubor;
    }
    try {
        takeItems(soubor, root.get(), QFileInfo(cesta).fileName());
    } catch (const OverBudget &) {
        qCWarning(lcKalendar) << "Skipping an item whose time zones or rules expand too far" << cesta;
        Soubor preskoceny;
        preskoceny.mtime = soubor.mtime;
        preskoceny.size = soubor.size;
        preskoceny.inode = soubor.inode;
        preskoceny.overBudget = true;
        return preskoceny;
    }
    return soubor;
}

void CalendarStore::Memory::takeItems(Soubor &soubor, icalcomponent *root, const QString &nazevSouboru)
{
    int zoneChanges = s_mostZoneChanges;
    for (icalcomponent *kalendar : kalendare(root)) {
        const ZonesByTzid zonyKalendare = fileZones(kalendar, soubor.zones, zoneChanges);
        const std::size_t first = soubor.udalosti.size();
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            if (!icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
                return;
            Vevent e = vyjmiUdalost(c, zonyKalendare, nazevSouboru);
            if (icaltime_is_null_time(e.zacatek))
                return;
            // A rule that can never match, or that libical would walk at an
            // unbounded cost per step, makes the file over its budget before
            // anything is expanded, so the verdict is kept with the file.
            for (const QByteArray &text : e.rules) {
                const icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
                icalerror_clear_errno();
                if (rule.freq != ICAL_NO_RECURRENCE && !ruleWithinBudget(rule))
                    throw OverBudget{};
            }
            soubor.udalosti.push_back(std::move(e));
        });
        // An override belongs to the series of its UID in the same file.
        for (std::size_t i = first; i < soubor.udalosti.size(); ++i) {
            Vevent &e = soubor.udalosti[i];
            if (!e.rid)
                continue;
            for (std::size_t j = first; j < soubor.udalosti.size(); ++j) {
                if (!soubor.udalosti[j].rid && soubor.udalosti[j].uid == e.uid) {
                    e.series = static_cast<int>(j);
                    break;
                }
            }
        }
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                soubor.tasks.push_back(vyjmiUkol(c, zonyKalendare, nazevSouboru));
        });
    }
}

const std::map<QString, Soubor> &CalendarStore::Memory::nacti(const Collection &collections, const QString &kind)
{
    const QByteArray slozka = QFile::encodeName(collections.cesta);
    if (!QFileInfo(collections.cesta).isDir() || ::access(slozka.constData(), R_OK | X_OK) != 0)
        throw chybaSouboru(kind, collections, QStringLiteral("přečíst"), QStringLiteral("složka není dostupná."));
    std::map<QString, Soubor> &stare = slozky[collections.cesta];
    std::map<QString, Soubor> nove;
    for (const QString &cesta : Vdir::soubory(collections.cesta, QStringLiteral(".ics"))) {
        struct stat info {};
        if (::stat(QFile::encodeName(cesta).constData(), &info) != 0)
            continue;
        const auto it = stare.find(cesta);
        if (it != stare.end() && it->second.size == info.st_size && it->second.inode == info.st_ino
            && it->second.mtime == qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) {
            nove.emplace(cesta, std::move(it->second));
            continue;
        }
        nove.emplace(cesta, rozeber(cesta, info));
    }
    stare = std::move(nove);
    // Zones no file holds any more.
    std::erase_if(zones, [](const auto &par) { return par.second.use_count() == 1; });
    return stare;
}

CalendarStore::Memory::Document CalendarStore::Memory::otevri(const Collection &collections, const QString &cesta,
                                                                const QString &kind)
{
    QFile f(cesta);
    if (!f.open(QIODevice::ReadOnly) || f.size() > s_nejvetsiSoubor)
        throw chybaSouboru(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor nelze otevřít."));
    const QByteArray obsah = f.readAll();
    const auto prilisSlozity = [&] {
        return chybaSouboru(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor je příliš složitý."));
    };
    if (!textWithinBudget(obsah))
        throw prilisSlozity();
    Document d;
    d.marker = "X-MIVORA-SKRYTE-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    const QByteArray text = skryjNezname(obsah, d.marker, d.hidden);
    d.root.reset(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!d.root)
        throw chybaSouboru(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor je poškozený."));
    const icalcomponent_kind druhKorene = icalcomponent_isa(d.root.get());
    if (druhKorene != ICAL_VCALENDAR_COMPONENT && druhKorene != ICAL_XROOT_COMPONENT) {
        // A bare component is written back inside a calendar.
        Component obal = novyKalendar();
        icalcomponent_add_component(obal.get(), d.root.release());
        d.root = std::move(obal);
    }
    int zoneChanges = s_mostZoneChanges;
    try {
        for (icalcomponent *kalendar : kalendare(d.root.get()))
            d.zones.insert(kalendar, fileZones(kalendar, d.held, zoneChanges));
    } catch (const OverBudget &) {
        throw prilisSlozity();
    }
    return d;
}

void CalendarStore::Memory::uloz(const Collection &collections, const QString &cesta, Document &dokument,
                                  const QString &kind)
{
    bool prazdny = true;
    for (icalcomponent *kalendar : kalendare(dokument.root.get())) {
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *) { prazdny = false; });
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *) { prazdny = false; });
    }
    std::optional<QString> chyba;
    if (prazdny) {
        chyba = Vdir::smaz(cesta);
    } else {
        icalcomponent_strip_errors(dokument.root.get());
        chyba = Vdir::zapis(cesta, vratNezname(asText(dokument.root.get()), dokument.marker, dokument.hidden));
    }
    if (chyba)
        throw chybaSouboru(kind, collections, QStringLiteral("zapsat"), malym(*chyba));
}
