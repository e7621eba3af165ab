/*
 * Keeps the parsed calendar files of each collection folder in memory, with the inotify state that
 * tells when that cache can be reused, and opens and writes back files for edits. nacti stats a
 * folder, takes the pending notifications, and returns the cached map when a trusted watch reports
 * nothing and the folder's times are unchanged. Otherwise it lists the item files: those whose
 * FileKey matches are reused, and the rest go through parseFile, which applies the size and text
 * budgets, parses with libical, then runs takeItems and measureSpan. Zones are shared between
 * files through `zones`, keyed by VTIMEZONE text, and pruned after each scan. openDocument and
 * uloz form the edit path: open hides the lines libical would drop, parses and resolves zones;
 * uloz restores them on write, or deletes a file left with no event or task.
 */
#include "CalendarStoreInternal.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

#include <sys/inotify.h>
#include <unistd.h>

// Defines the category the header declares, so every source of the store logs through it.
Q_LOGGING_CATEGORY(lcKalendar, "mivora.personal.kalendar")

namespace CalendarStoreInternal {

const QString s_calendarKind = QStringLiteral("Kalendář");
const QString s_listKind = QStringLiteral("Seznam připomínek");

// Returned rather than thrown, so callers throw it themselves or build it lazily, as
// openDocument's lambda does; the text names the kind, the collection, the failed action and the
// reason.
CalendarStore::Error fileError(const QString &kind, const Collection &collections, const QString &co,
                                  const QString &duvod)
{
    return {CalendarStore::Error::Case::file,
            QStringLiteral("%1 „%2“ se nepodařilo %3: %4").arg(kind, collections.nazev, co, duvod)};
}

// Called before anything is changed, so a read-only collection is refused with no partial write.
void requireWritable(const Collection &collections, const QString &kind)
{
    if (!collections.writable)
        throw CalendarStore::Error(CalendarStore::Error::Case::file,
                                   QStringLiteral("%1 „%2“ je jen pro čtení.").arg(kind, collections.nazev));
}

// Puts an error text from Vdir after the colon in the middle of a sentence; only the first
// character is lowered, and an empty text comes back empty.
QString lowercaseFirst(QString veta)
{
    if (!veta.isEmpty())
        veta[0] = veta[0].toLower();
    return veta;
}

// The empty marker and empty list make restoreUnknown only fold the lines again; a new calendar
// has nothing hidden to put back.
void saveNew(const Collection &collections, icalcomponent *kalendar, const QString &kind)
{
    if (auto chyba = Vdir::zapis(Vdir::newItemPath(collections, QStringLiteral(".ics")), restoreUnknown(asText(kalendar), {}, {})))
        throw fileError(kind, collections, QStringLiteral("zapsat"), lowercaseFirst(*chyba));
}

namespace {

// For example, tv_sec 1 and tv_nsec 500000000 give 1500000000; a qint64 of nanoseconds spans about
// 292 years either side of the epoch.
qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

// Nanosecond times let two writes within the same second tell versions apart on file systems that
// keep such times.
FileKey FileKey::of(const struct stat &info)
{
    return {nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), qint64(info.st_size), quint64(info.st_ino)};
}

} // namespace CalendarStoreInternal

using namespace CalendarStoreInternal;

// Non-blocking, so takeNotifications' read returns at once when the queue is empty; when init
// fails, `notifications` stays negative, and nacti then never trusts a watch.
CalendarStore::Memory::Memory() : notifications(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (notifications < 0)
        qCInfo(lcKalendar) << "No inotify; every calendar file is looked at in each listing";
}

// Closing the descriptor also ends every watch added on it.
CalendarStore::Memory::~Memory()
{
    if (notifications >= 0)
        ::close(notifications);
}

// Only marks folders as changed; the rescan itself waits for the next nacti. The loop drains the
// queue until read returns 0 or fails, which is what the non-blocking descriptor gives once it is
// empty.
void CalendarStore::Memory::takeNotifications()
{
    if (notifications < 0)
        return;
    // Aligned for the casts below; the kernel returns only whole event records, so a record never
    // straddles two reads.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t read = ::read(notifications, buffer, sizeof buffer);
        if (read <= 0)
            return;
        for (ssize_t at = 0; at < read;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            // Each record is the fixed header followed by `len` bytes of name, so the offset
            // advances by both.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // An overflow record carries no watch, so no single folder can be marked.
            if (event->mask & IN_Q_OVERFLOW) {
                // Lost events: nothing cached can be trusted.
                for (auto &[path, folder] : folders)
                    folder.changed = true;
                continue;
            }
            // One watch may stand for several paths that name the same folder, and each of them is
            // marked.
            const QList<QString> paths = watched.values(event->wd);
            for (const QString &path : paths) {
                folders[path].changed = true;
                // A watch follows its folder, not the path: once the folder
                // moved away or went, another one at the path is unwatched.
                if (event->mask & (IN_MOVE_SELF | IN_DELETE_SELF | IN_IGNORED))
                    dropWatch(path);
            }
        }
    }
}

// Marks the folder changed even when it has no watch, so the next listing scans it. The kernel
// watch is removed only when no other path still shares it, and watch becomes -1, so nacti adds a
// new one.
void CalendarStore::Memory::dropWatch(const QString &path)
{
    Folder &folder = folders[path];
    folder.changed = true;
    if (folder.watch < 0)
        return;
    watched.remove(folder.watch, path);
    // Fails, harmlessly, for a watch the kernel has already removed.
    if (!watched.contains(folder.watch))
        ::inotify_rm_watch(notifications, folder.watch);
    folder.watch = -1;
}

// Real time, because the result is compared with file modification and change times, which are
// wall-clock instants.
qint64 CalendarStore::Memory::now() const
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t) + clockAhead.count();
}

// Within one file the budget is shared through `zoneChanges`, across all its calendars. Each
// accepted zone is also pushed into `held`, so the returned raw pointers stay valid for as long as
// the file or document keeps that vector.
ZonesByTzid CalendarStore::Memory::fileZones(icalcomponent *kalendar, std::vector<Zone> &held,
                                                  int &zoneChanges)
{
    ZonesByTzid vysledek;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, ICAL_VTIMEZONE_COMPONENT); c;
         c = icalcomponent_get_next_component(kalendar, ICAL_VTIMEZONE_COMPONENT)) {
        icalproperty *tzid = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
        if (!tzid || !icalproperty_get_tzid(tzid))
            continue;
        // A zone the system knows is taken from the system (findZone), so
        // its definition here is neither checked nor built.
        if (systemZone(icalproperty_get_tzid(tzid)))
            continue;
        if (!zoneWithinBudget(c, zoneChanges))
            throw OverBudget{};
        const QByteArray text = asText(c);
        // operator[] inserts an empty entry for a new text; it is filled below, or erased when
        // libical refuses the definition.
        Zone &zona = zones[text];
        if (!zona) {
            icaltimezone *nova = icaltimezone_new();
            // The zone gets its own copy of the component, so it does not depend on the file's
            // parsed tree and can outlive it and be shared by other files.
            if (!icaltimezone_set_component(nova, icalcomponent_new_clone(c))) {
                icaltimezone_free(nova, 1);
                zones.erase(text);
                // A refused definition leaves its TZID out of the result, so times using it are
                // not resolved through this file.
                continue;
            }
            zona = Zone(nova, [](icaltimezone *z) { icaltimezone_free(z, 1); });
        }
        held.push_back(zona);
        // QHash::insert replaces, so with two definitions of one TZID in a calendar, the later one
        // is used.
        vysledek.insert(QByteArray(icalproperty_get_tzid(tzid)), zona.get());
    }
    return vysledek;
}

Soubor CalendarStore::Memory::parseFile(const QString &cesta, const struct stat &info, Soubor *previous)
{
    ++work.parsed;
    QElapsedTimer clock;
    clock.start();
    Soubor soubor;
    soubor.key = FileKey::of(info);
    // For example, a file last changed 0.5 s before this read gives 500000000 ns, below the 2 s
    // limit, so it is fresh and will be read again at the next scan.
    soubor.fresh = now() - soubor.key.lastChange() < s_freshNanoseconds;
    // The entry keeps its key, so nacti reuses this verdict without reading the file until its key
    // changes.
    if (info.st_size > s_largestFile) {
        qCWarning(lcKalendar) << "Skipping an oversized item" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    QFile f(cesta);
    // A file that cannot be opened yields an entry with no items and no flags, cached like any
    // other.
    if (!f.open(QIODevice::ReadOnly))
        return soubor;
    // Capped again because the file may have grown since it was stat'ed.
    const QByteArray obsah = f.read(s_largestFile);
    soubor.contentHash = qHash(obsah);
    // The change time is left out of this test, so a change of metadata alone on an unchanged file
    // does not force a parse. For example, a file read fresh at T+0.5 s and read again at T+3 s
    // with the same bytes keeps the earlier items; it is no longer fresh, so the next scan reuses
    // it by key.
    if (previous && previous->fresh && !previous->unread && previous->key.size == soubor.key.size
        && previous->key.inode == soubor.key.inode && previous->key.mtime == soubor.key.mtime
        && previous->contentHash == soubor.contentHash) {
        const FileKey key = soubor.key;
        const bool fresh = soubor.fresh;
        soubor = std::move(*previous);
        soubor.key = key;
        soubor.fresh = fresh;
        return soubor;
    }
    if (!textWithinBudget(obsah)) {
        qCWarning(lcKalendar) << "Skipping an item with too long lines or too many dates" << cesta;
        soubor.overBudget = true;
        return soubor;
    }
    // The error state is cleared at once, so an error from this parse is not seen by a later
    // libical call.
    Component root(icalparser_parse_string(obsah.constData()));
    icalerror_clear_errno();
    if (!root) {
        qCWarning(lcKalendar) << "Skipping an item that is not iCalendar" << cesta;
        return soubor;
    }
    // The elapsed check catches a file whose zones and extraction were slow without running out of
    // steps. On OverBudget, the partly filled result is dropped for one that keeps only what
    // identifies the file's version, including contentHash, so a fresh file read again unchanged
    // keeps the verdict.
    try {
        takeItems(soubor, root.get(), QFileInfo(cesta).fileName());
        if (clock.hasExpired(s_longestWorkMs))
            throw OverBudget{};
    } catch (const OverBudget &) {
        qCWarning(lcKalendar) << "Skipping an item whose time zones or rules expand too far" << cesta;
        Soubor preskoceny;
        preskoceny.key = soubor.key;
        preskoceny.fresh = soubor.fresh;
        preskoceny.contentHash = soubor.contentHash;
        preskoceny.overBudget = true;
        return preskoceny;
    }
    measureSpan(soubor);
    return soubor;
}

namespace {

// The most steps a counted series is walked to find its last start when
// its file is read; longer ones are taken as endless.
constexpr int s_mostCountedSteps = 1000;

// The start of a counted series' last occurrence, when it is near enough to
// walk to.
std::optional<Seconds> lastCountedStart(const icalrecurrencetype &rule, const icaltimetype &start,
                                        const QTimeZone &zone)
{
    // A count above the cap is treated as endless, without starting an iterator.
    if (rule.count > s_mostCountedSteps)
        return std::nullopt;
    std::unique_ptr<icalrecur_iterator, FreeIterator> it(icalrecur_iterator_new(rule, start));
    if (!it)
        return instant(start, zone);
    std::optional<Seconds> last = instant(start, zone);
    // The first value the iterator gives is the start itself. For example, COUNT=3 DAILY from
    // Monday 9:00 yields Monday, Tuesday and Wednesday, then a null time, so Wednesday 9:00 is
    // returned.
    for (int step = 0; step <= s_mostCountedSteps; ++step) {
        icaltimetype next = icalrecur_iterator_next(it.get());
        if (icaltime_is_null_time(next))
            return last;
        // Each step is read in the series' own zone and form, the same way the start is read.
        next.zone = start.zone;
        next.is_date = start.is_date;
        if (const auto s = instant(next, zone); s && (!last || *s > *last))
            last = s;
    }
    return std::nullopt;
}

} // namespace

// Every occurrence is given the length of the first one. An UNTIL gives the last start directly, a
// COUNT is walked, and any other rule pushes latest to the highest value, after which the rest of
// the rules are not needed.
void CalendarStore::Memory::measureSpan(Soubor &soubor) const
{
    // Two days either side cover any zone the instants may be read in later
    // (floating times and dates follow the system's zone).
    constexpr Seconds margin = 2 * s_den;
    constexpr Seconds lowest = std::numeric_limits<Seconds>::min();
    constexpr Seconds highest = std::numeric_limits<Seconds>::max();
    const QTimeZone zone = local.isValid() ? local : QTimeZone::systemTimeZone();
    Seconds earliest = highest;
    Seconds latest = lowest;
    for (const Vevent &e : soubor.udalosti) {
        const auto start = instant(e.zacatek, zone);
        if (!start)
            continue;
        const Seconds duration = *occurrenceEnd(e, e.zacatek, *start, zone) - *start;
        earliest = std::min(earliest, *start);
        latest = std::max(latest, *start + duration);
        for (const icaltimetype &t : e.rdata) {
            if (const auto s = instant(t, zone)) {
                earliest = std::min(earliest, *s);
                latest = std::max(latest, *s + duration);
            }
        }
        for (const QByteArray &text : e.rules) {
            const icalrecurrencetype rule = icalrecurrencetype_from_string(text.constData());
            icalerror_clear_errno();
            if (rule.freq == ICAL_NO_RECURRENCE)
                continue;
            std::optional<Seconds> last;
            if (rule.count > 0)
                last = lastCountedStart(rule, e.zacatek, zone);
            else if (!icaltime_is_null_time(rule.until))
                last = instant(rule.until, zone);
            // Endless series, and counted ones too long to walk here, are
            // taken as reaching any date.
            latest = last ? std::max(latest, *last + duration) : highest;
            if (latest == highest)
                break;
        }
        if (latest == highest && earliest == lowest)
            break;
    }
    if (earliest > latest)
        return; // No event with a time: nothing to list.
    // The clamps keep the margin from overflowing: a series taken as endless keeps latest exactly
    // at the highest value, since min(highest − margin, highest) + margin is highest. A single
    // event from 10:00 to 11:00 on day D spans D 10:00 − 2 days to D 11:00 + 2 days.
    soubor.earliest = std::max(lowest + margin, earliest) - margin;
    soubor.latest = std::min(highest - margin, latest) + margin;
}

void CalendarStore::Memory::takeItems(Soubor &soubor, icalcomponent *root, const QString &nazevSouboru)
{
    // One zone budget for the whole file, however many calendars it holds.
    int zoneChanges = s_mostZoneChanges;
    for (icalcomponent *kalendar : calendars(root)) {
        const ZonesByTzid zonyKalendare = fileZones(kalendar, soubor.zones, zoneChanges);
        // Overrides are matched only among the events this calendar added, from this index on.
        const std::size_t first = soubor.udalosti.size();
        forEachComponent(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *c) {
            // Events without DTSTART, or whose start cannot be read, are left out of the file's
            // items.
            if (!icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY))
                return;
            Vevent e = extractEvent(c, zonyKalendare, nazevSouboru);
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
            // The first event with the same UID and no recurrence-id becomes the series; an
            // override with none keeps -1. The index refers to soubor.udalosti, which is only
            // appended to afterwards.
            for (std::size_t j = first; j < soubor.udalosti.size(); ++j) {
                if (!soubor.udalosti[j].rid && soubor.udalosti[j].uid == e.uid) {
                    e.series = static_cast<int>(j);
                    break;
                }
            }
        }
        forEachComponent(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *c) {
            // Only tasks without a recurrence-id are kept; overridden instances of a task are
            // ignored.
            if (!icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                soubor.tasks.push_back(extractTask(c, zonyKalendare, nazevSouboru));
        });
    }
}

const std::map<QString, Soubor> &CalendarStore::Memory::nacti(const Collection &collections, const QString &kind,
                                                              const QDeadlineTimer &deadline)
{
    const QByteArray slozka = QFile::encodeName(collections.cesta);
    struct stat info {};
    // A missing or unreadable folder fails the listing, rather than looking like an empty
    // collection.
    if (::stat(slozka.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || ::access(slozka.constData(), R_OK | X_OK) != 0)
        throw fileError(kind, collections, QStringLiteral("přečíst"), QStringLiteral("složka není dostupná."));
    std::map<QString, Soubor> &stare = slozky[collections.cesta];
    // Taken before the folder checks, so a folder that moved or went has already dropped its
    // watch.
    takeNotifications();
    Folder &folder = folders[collections.cesta];
    if (folder.info.st_dev != info.st_dev || folder.info.st_ino != info.st_ino) {
        // Another folder at the path (or the first look at it): a watch on
        // the one before, moved away with its parent, reports nothing of
        // this one, which may also lie on another file system.
        dropWatch(collections.cesta);
        folder.watchSeesAll = Vdir::watchSeesEveryChange(collections.cesta);
    }
    // Trusted only when inotify works, the folder's file system reports every change, and tests
    // have not turned it off.
    const bool trustWatch = folder.watchSeesAll && watchesTrusted && notifications >= 0;
    const auto same = [](const timespec &a, const timespec &b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // Adding, removing or renaming a file changes the folder's times, and a
    // write into a file is reported by the watch: with neither, nothing in
    // the folder changed since it was last scanned.
    if (trustWatch && folder.watch >= 0 && !folder.changed && same(folder.info.st_mtim, info.st_mtim)
        && same(folder.info.st_ctim, info.st_ctim))
        return stare;
    if (trustWatch && folder.watch < 0) {
        // Watched before the scan, so a change made while scanning is
        // reported for the next listing.
        folder.watch =
            ::inotify_add_watch(notifications, slozka.constData(),
                                IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_MOVED_FROM
                                    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        if (folder.watch >= 0)
            watched.insert(folder.watch, collections.cesta);
    }
    folder.info = info;
    // Stays false after the scan only under a trusted watch; linked, unread and fresh files below
    // set it back to true, so the next listing scans again.
    folder.changed = !trustWatch || folder.watch < 0;
    std::map<QString, Soubor> nove;
    for (const Vdir::ItemFile &item : Vdir::itemFiles(collections.cesta, QStringLiteral(".ics"))) {
        const QString &cesta = item.path;
        const struct stat &souborInfo = item.info;
        ++work.examined;
        // A write to a linked file elsewhere is not reported by this
        // folder's watch: such a folder is scanned every time.
        if (item.link)
            folder.changed = true;
        const auto it = stare.find(cesta);
        // Unread and fresh entries are never reused by key alone; they go on to be read again.
        if (it != stare.end() && !it->second.unread && !it->second.fresh
            && it->second.key == FileKey::of(souborInfo)) {
            nove.emplace(cesta, std::move(it->second));
            continue;
        }
        // The deadline is checked only before a parse: cached files are still taken after it has
        // expired, and the default never expires.
        if (deadline.hasExpired()) {
            // Out of time: named as not read, and read at the next scan.
            Soubor unreadFile;
            unreadFile.unread = true;
            nove.emplace(cesta, std::move(unreadFile));
            folder.changed = true;
            continue;
        }
        const auto novy =
            nove.emplace(cesta, parseFile(cesta, souborInfo, it != stare.end() ? &it->second : nullptr)).first;
        if (novy->second.fresh)
            folder.changed = true;
    }
    // Files no longer in the folder fall out here, releasing the zones they held.
    stare = std::move(nove);
    // Zones no file holds any more.
    std::erase_if(zones, [](const auto &par) { return par.second.use_count() == 1; });
    return stare;
}

CalendarStore::Memory::Document CalendarStore::Memory::openDocument(const Collection &collections, const QString &cesta,
                                                                const QString &kind)
{
    QFile f(cesta);
    if (!f.open(QIODevice::ReadOnly) || f.size() > s_largestFile)
        throw fileError(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor nelze otevřít."));
    const QByteArray obsah = f.readAll();
    const auto prilisSlozity = [&] {
        return fileError(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor je příliš složitý."));
    };
    if (!textWithinBudget(obsah))
        throw prilisSlozity();
    Document d;
    // The random suffix makes it unlikely that a line already in the file carries the marker's
    // name.
    d.marker = "X-MIVORA-SKRYTE-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16).toUpper();
    // The lines libical would drop are replaced before parsing, so uloz can write them back
    // unchanged.
    const QByteArray text = hideUnknown(obsah, d.marker, d.hidden);
    d.root.reset(icalparser_parse_string(text.constData()));
    icalerror_clear_errno();
    if (!d.root)
        throw fileError(kind, collections, QStringLiteral("přečíst"), QStringLiteral("soubor je poškozený."));
    // An XROOT is what libical returns when the text holds several calendars; any other single
    // component is wrapped.
    const icalcomponent_kind druhKorene = icalcomponent_isa(d.root.get());
    if (druhKorene != ICAL_VCALENDAR_COMPONENT && druhKorene != ICAL_XROOT_COMPONENT) {
        // A bare component is written back inside a calendar.
        Component obal = newCalendar();
        icalcomponent_add_component(obal.get(), d.root.release());
        d.root = std::move(obal);
    }
    // Zones are resolved per calendar and stored under that calendar's component, as edits need
    // them; an expansion over budget turns into the error for a file too complex to read.
    int zoneChanges = s_mostZoneChanges;
    try {
        for (icalcomponent *kalendar : calendars(d.root.get()))
            d.zones.insert(kalendar, fileZones(kalendar, d.held, zoneChanges));
    } catch (const OverBudget &) {
        throw prilisSlozity();
    }
    return d;
}

void CalendarStore::Memory::uloz(const Collection &collections, const QString &cesta, Document &dokument,
                                  const QString &kind)
{
    // The file is deleted instead of written when no calendar in it still holds an event or a
    // task.
    bool prazdny = true;
    for (icalcomponent *kalendar : calendars(dokument.root.get())) {
        forEachComponent(kalendar, ICAL_VEVENT_COMPONENT, [&](icalcomponent *) { prazdny = false; });
        forEachComponent(kalendar, ICAL_VTODO_COMPONENT, [&](icalcomponent *) { prazdny = false; });
    }
    std::optional<QString> chyba;
    if (prazdny) {
        chyba = Vdir::smaz(cesta);
    } else {
        // Removes the error properties libical added while parsing, so they are not written into
        // the file.
        icalcomponent_strip_errors(dokument.root.get());
        chyba = Vdir::zapis(cesta, restoreUnknown(asText(dokument.root.get()), dokument.marker, dokument.hidden));
    }
    if (chyba)
        throw fileError(kind, collections, QStringLiteral("zapsat"), lowercaseFirst(*chyba));
}
