/*
 * Cache and file layer behind the calendar store. nacti lists a collection's .ics files and
 * reparses only those whose size, inode or nanosecond mtime changed. rozeber parses one file under
 * size and complexity limits into a Soubor, and zonySouboru builds libical zones from VTIMEZONE
 * definitions, shared between files by their text. For edits, otevri reads a whole file and hides
 * unknown content under a random marker before parsing. uloz writes the file back with that
 * content restored, or deletes it when no VEVENT or VTODO remains. Failures reach callers as Chyba
 * values of Case::file.
 */
#include "KalendarniSkladVnitrek.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcKalendar, "mivora.personal.kalendar")

namespace KalendarniSkladVnitrek {

const QString s_kalendar = QStringLiteral("Kalendář");
const QString s_seznam = QStringLiteral("Seznam připomínek");

// The message is built from the item kind, the collection name, the action and the reason.
KalendarniSklad::Chyba chybaSouboru(const QString &druh, const Kolekce &kolekce, const QString &co,
                                    const QString &duvod)
{
    return {KalendarniSklad::Chyba::Case::file,
            QStringLiteral("%1 „%2“ se nepodařilo %3: %4").arg(druh, kolekce.nazev, co, duvod)};
}

void overZapis(const Kolekce &kolekce, const QString &druh)
{
    // Called before any file is opened or written, so a read-only collection is refused without
    // touching disk.
    if (!kolekce.zapisovatelna)
        throw KalendarniSklad::Chyba(KalendarniSklad::Chyba::Case::file,
                                     QStringLiteral("%1 „%2“ je jen pro čtení.").arg(druh, kolekce.nazev));
}

QString malym(QString veta)
{
    // Lowers only the first character, so a reason such as "Disk full." reads "disk full." after
    // the colon.
    if (!veta.isEmpty())
        veta[0] = veta[0].toLower();
    return veta;
}

void ulozNovy(const Kolekce &kolekce, icalcomponent *kalendar, const QString &druh)
{
    // A freshly built calendar holds nothing hidden, so vratNezname gets an empty marker and an
    // empty list.
    if (auto chyba = Vdir::zapis(Vdir::novaCesta(kolekce, QStringLiteral(".ics")), vratNezname(asText(kalendar), {}, {})))
        throw chybaSouboru(druh, kolekce, QStringLiteral("zapsat"), malym(*chyba));
}

} // namespace KalendarniSkladVnitrek

using namespace KalendarniSkladVnitrek;

ZonyPodleTzid KalendarniSklad::Pamet::zonySouboru(icalcomponent *kalendar, std::vector<Zona> &drzene,
                                                  int &zoneChanges)
{
    ZonyPodleTzid vysledek;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(kalendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        // A VTIMEZONE without a TZID cannot be referenced by any property, so it is skipped.
        if (!tzid || !icalproperty_get_tzid(tzid))
            continue;
        // A zone the system knows is taken from the system (najdiZonu), so
        // its definition here is neither checked nor built.
        if (systemZone(icalproperty_get_tzid(tzid)))
            continue;
        // zoneChanges is passed by reference and shared across every calendar of a file, so the
        // limit covers the whole file.
        if (!zoneWithinBudget(c, zoneChanges))
            throw OverBudget{};
        const QByteArray text = asText(c);
        // The key is the definition's full text, so identical definitions in different files share
        // one icaltimezone; each file's drzene keeps a reference while the file stays cached.
        Zona &zona = zony[text];
        if (!zona) {
            icaltimezone *nova = icaltimezone_new();
            // The clone is handed to the zone. On failure the entry just created by operator[] is
            // erased, so no empty Zona stays in the map.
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
    // The mtime is kept in nanoseconds, with the same formula nacti uses when it compares it.
    soubor.mtime = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    soubor.velikost = info.st_size;
    soubor.inode = info.st_ino;
    // An oversized file keeps only its stat data and the overBudget flag, so nacti does not reread
    // it until its stat changes.
    if (info.st_size > s_nejvetsiSoubor) {
        qCWarning(lcKalendar) << "Skipping an oversized item" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    QFile f(cesta);
    // An unreadable file is cached with no events rather than raising an error, and it stays so
    // until its stat changes.
    if (!f.open(QIODevice::ReadOnly))
        return soubor;
    const QByteArray obsah = f.read(s_nejvetsiSoubor);
    if (!textWithinBudget(obsah)) {
        qCWarning(lcKalendar) << "Skipping an item with too long lines or too many dates" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    Komponenta koren(icalparser_parse_string(obsah.constData()));
    icalerror_clear_errno();
    // Text libical cannot parse is likewise cached as an empty file.
    if (!koren) {
        qCWarning(lcKalendar) << "Skipping an item that is not iCalendar" << cesta;
        return soubor;
    }
    try {
        vyjmiPolozky(soubor, koren.get(), QFileInfo(cesta).fileName());
    } catch (const OverBudget &) {
        qCWarning(lcKalendar) << "Skipping an item whose time zones expand too far" << cesta;
        // A fresh Soubor throws away events and zones already extracted but keeps the stat fields,
        // so the cache still sees the file as unchanged.
        Soubor preskoceny;
        preskoceny.mtime = soubor.mtime;
        preskoceny.velikost = soubor.velikost;
        preskoceny.inode = soubor.inode;
        preskoceny.overBudget = true;
        return preskoceny;
    }
    return soubor;
}

void KalendarniSklad::Pamet::vyjmiPolozky(Soubor &soubor, icalcomponent *koren, const QString &nazevSouboru)
{
    // One zone-change budget per file, spent across all its calendars.
    int zoneChanges = s_mostZoneChanges;
    for (icalcomponent *kalendar : kalendare(koren)) {
        const ZonyPodleTzid zonyKalendare = zonySouboru(kalendar, soubor.zony, zoneChanges);
        // Overrides are linked below only to events added from this same calendar, from index
        // prvni on. The first non-override with the same UID wins, and an override without one
        // keeps its default serie.
        const std::size_t prvni = soubor.udalosti.size();
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            // A VEVENT without DTSTART, or whose start extracts as a null time, is dropped.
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
            // VTODO overrides are ignored; only master tasks are kept.
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                soubor.ukoly.push_back(vyjmiUkol(c, zonyKalendare, nazevSouboru));
        });
    }
}

const std::map<QString, Soubor> &KalendarniSklad::Pamet::nacti(const Kolekce &kolekce, const QString &druh)
{
    const QByteArray slozka = QFile::encodeName(kolekce.cesta);
    // access() checks the process's real permission to read and enter the folder, in addition to
    // isDir().
    if (!QFileInfo(kolekce.cesta).isDir() || ::access(slozka.constData(), R_OK | X_OK) != 0)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("složka není dostupná."));
    // operator[] creates an empty entry for a folder seen for the first time.
    std::map<QString, Soubor> &stare = slozky[kolekce.cesta];
    std::map<QString, Soubor> nove;
    for (const QString &cesta : Vdir::soubory(kolekce.cesta, QStringLiteral(".ics"))) {
        struct stat info {};
        if (::stat(QFile::encodeName(cesta).constData(), &info) != 0)
            continue;
        const auto it = stare.find(cesta);
        // An entry is reused only when size, inode and mtime all match; a file replaced by rename
        // gets a new inode and is parsed again.
        if (it != stare.end() && it->second.velikost == info.st_size && it->second.inode == info.st_ino
            && it->second.mtime == qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec) {
            nove.emplace(cesta, std::move(it->second));
            continue;
        }
        nove.emplace(cesta, rozeber(cesta, info));
    }
    // Replacing the map drops files that left the folder. Zones held only by the map itself
    // (use_count 1) are then erased.
    stare = std::move(nove);
    // Zones no file holds any more.
    std::erase_if(zony, [](const auto &par) { return par.second.use_count() == 1; });
    return stare;
}

KalendarniSklad::Pamet::Dokument KalendarniSklad::Pamet::otevri(const Kolekce &kolekce, const QString &cesta,
                                                                const QString &druh)
{
    QFile f(cesta);
    // A file over the limit is refused here instead of being cut short as in rozeber, since this
    // text is written back.
    if (!f.open(QIODevice::ReadOnly) || f.size() > s_nejvetsiSoubor)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("soubor nelze otevřít."));
    const QByteArray obsah = f.readAll();
    const auto prilisSlozity = [&] {
        return chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("soubor je příliš složitý."));
    };
    if (!textWithinBudget(obsah))
        throw prilisSlozity();
    Dokument d;
    // A random 64-bit hex suffix makes the marker unlikely to appear in the file's own content.
    d.znacka = "X-MIVORA-SKRYTE-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    // The hidden content is kept in d.skryte under the marker, and uloz puts it back through
    // vratNezname.
    const QByteArray text = skryjNezname(obsah, d.znacka, d.skryte);
    d.koren.reset(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!d.koren)
        throw chybaSouboru(druh, kolekce, QStringLiteral("přečíst"), QStringLiteral("soubor je poškozený."));
    const icalcomponent_kind druhKorene = icalcomponent_isa(d.koren.get());
    // libical returns an XROOT component when the text holds several top-level components, so it
    // is kept as it is, like a VCALENDAR.
    if (druhKorene != ICAL_VCALENDAR_COMPONENT && druhKorene != ICAL_XROOT_COMPONENT) {
        // A bare component is written back inside a calendar.
        Komponenta obal = novyKalendar();
        icalcomponent_add_component(obal.get(), d.koren.release());
        d.koren = std::move(obal);
    }
    // Zones are stored per calendar pointer because edits look them up for the calendar that holds
    // the event.
    int zoneChanges = s_mostZoneChanges;
    try {
        for (icalcomponent *kalendar : kalendare(d.koren.get()))
            d.zony.insert(kalendar, zonySouboru(kalendar, d.drzene, zoneChanges));
    } catch (const OverBudget &) {
        // A zone set that goes over budget becomes a user-facing error saying the file is too
        // complex.
        throw prilisSlozity();
    }
    return d;
}

void KalendarniSklad::Pamet::uloz(const Kolekce &kolekce, const QString &cesta, Dokument &dokument,
                                  const QString &druh)
{
    bool prazdny = true;
    for (icalcomponent *kalendar : kalendare(dokument.koren.get())) {
        // Any VEVENT or VTODO in any calendar keeps the file.
        proKazdou(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *) { prazdny = false; });
        proKazdou(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *) { prazdny = false; });
    }
    std::optional<QString> chyba;
    if (prazdny) {
        chyba = Vdir::smaz(cesta);
    } else {
        // Removes the X-LIC-ERROR properties libical added while parsing, so they are not written
        // into the file.
        icalcomponent_strip_errors(dokument.koren.get());
        chyba = Vdir::zapis(cesta, vratNezname(asText(dokument.koren.get()), dokument.znacka, dokument.skryte));
    }
    if (chyba)
        throw chybaSouboru(druh, kolekce, QStringLiteral("zapsat"), malym(*chyba));
}
