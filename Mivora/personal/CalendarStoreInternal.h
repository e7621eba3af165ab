#pragma once

// The internals CalendarStore's sources share: the items as read from
// libical, the helpers over libical's times and components, and the cache of
// parsed files. Not part of the store's interface; include it only from
// CalendarStore*.cpp.

#include "CalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>

Q_DECLARE_LOGGING_CATEGORY(lcKalendar)

namespace CalendarStoreInternal {

using Seconds = qint64;

// Bigger files are not calendars a person keeps; parsing them would only
// cost memory.
inline constexpr qint64 s_largestFile = 10 * 1024 * 1024;
// The most rule steps the series of one file may take in one listing; a
// rule with COUNT cannot be started near the range, so this bounds walking
// up to it.
inline constexpr int s_mostSteps = 200000;
inline constexpr Seconds s_den = 86400;

// What one file may cost beyond its size. A calendar a person keeps stays
// far below each; a file over any of them is skipped whole, so a planted
// invitation can neither hold the calendar thread nor fill memory.
// The longest content line, folded parts joined (libical's parser slows
// down sharply on long lines).
inline constexpr qsizetype s_longestLine = 256 * 1024;
// The most date values of RDATE and EXDATE properties in one file.
inline constexpr int s_mostDateValues = 5000;
// The most changes a file's own time-zone rules may expand to: libical
// expands every rule from its start up to a few years ahead, in memory.
inline constexpr int s_mostZoneChanges = 20000;
// The longest time the work on one file may take, whatever the steps.
inline constexpr int s_longestWorkMs = 5000;
// The longest time one listing may take before it answers with what it has;
// below the calendar thread's limit for a job, with room for one file's
// budget after the last check.
inline constexpr int s_longestListingMs = 20000;
// A file changed less than this long before it was read is read again.
// Two seconds cover the coarsest file times in use (FAT's).
inline constexpr qint64 s_freshNanoseconds = 2000000000;
// The most files a listing names one by one as not read in time.
inline constexpr int s_mostUnreadNamed = 10;

// Thrown when a file goes over its budget.
struct OverBudget {
};

// What the work on one file may still cost in this call.
class Budget
{
public:
    explicit Budget(int steps = s_mostSteps) : m_steps(steps), m_deadline(s_longestWorkMs) {}
    // Spends one step; throws OverBudget when none is left or time is up.
    void spend()
    {
        if (--m_steps < 0 || ((m_steps & 0xff) == 0 && m_deadline.hasExpired()))
            throw OverBudget{};
    }

private:
    int m_steps;
    QDeadlineTimer m_deadline;
};

// The collection kinds the error texts name.
extern const QString s_calendarKind;
extern const QString s_listKind;

struct FreeComponent {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, FreeComponent>;
using Zone = std::shared_ptr<icaltimezone>;

struct FreeIterator {
    void operator()(icalrecur_iterator *i) const { icalrecur_iterator_free(i); }
};

// One VEVENT as listing needs it. Times keep their zone in `zone`: null for
// floating times and dates, which are read in the system's zone.
struct Vevent {
    QString uid;
    bool withoutUid = false;
    std::optional<QString> nazev;
    QString location;
    icaltimetype zacatek{};
    std::optional<icaltimetype> end;
    std::optional<icaldurationtype> duration;
    QList<QByteArray> rules;
    std::vector<icaltimetype> rdata;
    std::vector<icaltimetype> exdata;
    std::optional<icaltimetype> rid;
    // For an override, the index of its series in the same file.
    int series = -1;
    bool recurs() const { return !rules.isEmpty() || !rdata.empty(); }
};

struct Vtodo {
    QString uid;
    bool withoutUid = false;
    QString nazev;
    bool hotovo = false;
    std::optional<icaltimetype> due;
};

// What tells one version of a file from another without reading it. The
// change time is part of it: a writer that puts the modification time back
// (`touch -r`, a sync tool keeping the server's time) cannot put the change
// time back, and a new file in a deleted one's place may get its inode.
struct FileKey {
    qint64 mtime = 0;
    qint64 ctime = 0;
    qint64 size = -1;
    quint64 inode = 0;

    static FileKey of(const struct stat &info);
    // The last moment the file was changed, whatever its modification time
    // says.
    qint64 lastChange() const { return std::max(mtime, ctime); }
    bool operator==(const FileKey &) const = default;
};

struct Soubor {
    FileKey key;
    // Skipped as over its budget: it holds no items.
    bool overBudget = false;
    // Not read: the listing ran out of time first. Read at the next one.
    bool unread = false;
    // Changed so shortly before it was read that a second write may keep
    // its key (file times are coarser than a fast writer): read again at
    // the next scan. Measured from the last change, so a file whose
    // modification time was put back counts as fresh too.
    bool fresh = false;
    // What the file held, to tell a fresh file read again unchanged.
    size_t contentHash = 0;
    // The instants its events can cover at most, with a margin for the
    // local zone: a listing outside them has nothing to take from the file
    // (by default none, as for a file without events).
    Seconds earliest = std::numeric_limits<Seconds>::max();
    Seconds latest = std::numeric_limits<Seconds>::min();
    std::vector<Zone> zones;
    std::vector<Vevent> udalosti;
    std::vector<Vtodo> tasks;
};

using ZonesByTzid = QHash<QByteArray, icaltimezone *>;

// ---- Times and zones (CalendarStoreTimes.cpp) ----

// The system's zone of that TZID (an Olson name, with or without libical's
// prefix); null when the system does not know it.
icaltimezone *systemZone(const char *tzid);
// The zone of a TZID: the system's, else the file's own definition. Files
// in the wild carry definitions that cover only the years around their
// start, so events after a later daylight-saving change would show at the
// wrong hour with them.
icaltimezone *findZone(const char *tzid, const ZonesByTzid &zones);
// The time of a date or date-time property with its zone resolved (the
// file's VTIMEZONE first, then the system's zone data by name).
std::optional<icaltimetype> propertyTime(icalproperty *p, const ZonesByTzid &zones);
std::optional<Seconds> instant(const icaltimetype &t, const QTimeZone &local);
// The instant as a time in the form of `vzor`: a date, a time in its zone,
// or (for floating and UTC patterns) a UTC time unless `plovouci` keeps a
// floating pattern floating.
icaltimetype inFormOf(Seconds s, const icaltimetype &vzor, const QTimeZone &local, bool plovouci);
icaltimetype shifted(icaltimetype t, Seconds o);
// The difference of two times on the wall clock, which keeps a 9:00–10:00
// event at 9:00–10:00 on the other side of a daylight-saving change.
Seconds clockDifference(const icaltimetype &a, const icaltimetype &b);
// The recurrence-id part of an occurrence's id.
QString klic(const icaltimetype &rid, Seconds s);
// The instant of an id's recurrence-id part: a local date for an all-day
// series, else a UTC time.
std::optional<Seconds> keyInstant(const QString &k, const QTimeZone &local);
icaltimetype utcTed();
icaltimetype utc(const QDateTime &cas);
QDateTime outputTime(Seconds s, const QTimeZone &local);

// ---- Recurrence (CalendarStoreRecurrence.cpp) ----

struct Occurrence {
    icaltimetype zacatek;
    Seconds instant;
};

std::optional<Seconds> occurrenceEnd(const Vevent &e, const icaltimetype &zac, Seconds zacS, const QTimeZone &local);
// The starts of a series' occurrences in [od, do_), in order, without the
// exception dates. Each rule step is spent from `budget` (OverBudget when
// it runs out); throws tooManyOccurrences for more occurrences than a
// listing may hold.
std::vector<Occurrence> occurrences(const Vevent &e, Seconds od, Seconds do_, const QTimeZone &local, Budget &budget);
bool isException(const Vevent &series, const QString &hledany, const QTimeZone &local);

// ---- Components (CalendarStoreComponents.cpp) ----

QString text(const char *s);
Vevent extractEvent(icalcomponent *c, const ZonesByTzid &zones, const QString &nazevSouboru);
bool isDone(icalcomponent *c);
Vtodo extractTask(icalcomponent *c, const ZonesByTzid &zones, const QString &nazevSouboru);
// The calendars a parsed file holds: usually one VCALENDAR, a few tools
// write several, and a bare component is taken as its own calendar.
std::vector<icalcomponent *> calendars(icalcomponent *root);
QByteArray asText(icalcomponent *c);

template<typename Funkce>
void forEachComponent(icalcomponent *kalendar, icalcomponent_kind kind, Funkce funkce)
{
    if (icalcomponent_isa(kalendar) == kind) {
        funkce(kalendar);
        return;
    }
    // Collected first: the callback may remove the component it is given.
    std::vector<icalcomponent *> deti;
    for (icalcomponent *c = icalcomponent_get_first_component(kalendar, kind); c;
         c = icalcomponent_get_next_component(kalendar, kind))
        deti.push_back(c);
    for (icalcomponent *c : deti)
        funkce(c);
}

void setText(icalcomponent *c, icalproperty_kind kind, const QString &hodnota);
void removeProperties(icalcomponent *c, icalproperty_kind kind);
// Writes a time into the first property of its kind (or a new one when
// `pridat`), with the TZID the pattern's property had.
void writeTime(icalcomponent *c, icalproperty_kind kind, const icaltimetype &t, const QByteArray &tzid,
              bool pridat = false);
QByteArray propertyTzid(icalcomponent *c, icalproperty_kind kind);
void oznacZmenu(icalcomponent *c);
Component newCalendar();
QString newUid();

// ---- Keeping what libical does not know (CalendarStoreUnknown.cpp) ----

// Replaces each property and component libical would drop with a line
// `marker:N`, N its index in `hidden`, which receives the raw lines.
QByteArray hideUnknown(const QByteArray &text, const QByteArray &marker, std::vector<QByteArray> &hidden);
// Folds the lines again and puts the hidden ones back in place of their
// markers (none when `marker` is empty).
QByteArray restoreUnknown(const QByteArray &text, const QByteArray &marker, const std::vector<QByteArray> &hidden);

// ---- Budgets (CalendarStoreBudget.cpp) ----

// Whether the file's text stays within the line and date-value budgets.
// Cheap and done before libical sees the text.
bool textWithinBudget(const QByteArray &text);
// Whether expanding the rules of this VTIMEZONE stays within `changes`,
// which it decreases by what the zone needs.
bool zoneWithinBudget(icalcomponent *vtimezone, int &changes);
// Whether libical can step through the rule at a bounded cost per step.
bool ruleWithinBudget(const icalrecurrencetype &rule);
// Names what a listing could not take in, for its answer: files over their
// budget, and files it had no time left to read (a few by name, the others
// counted per collection). `kind` is s_calendarKind or s_listKind.
class SkippedFiles
{
public:
    SkippedFiles(std::vector<QString> &texts, const QString &kind);
    void overBudget(const Collection &collections, const QString &path);
    void unread(const Collection &collections, const QString &path);
    // Whether a listing leaves the file out (not read in time, or over its
    // budget); names it when it does.
    bool skips(const Collection &collections, const QString &path, const Soubor &file);
    // Adds the count of the collection's unread files not named one by one.
    void endCollection(const Collection &collections);

private:
    std::vector<QString> &m_texts;
    bool m_calendar;
    int m_unread = 0;
    int m_unreadHere = 0;
};

// ---- Files (CalendarStoreMemory.cpp) ----

CalendarStore::Error fileError(const QString &kind, const Collection &collections, const QString &co,
                                  const QString &duvod);
void requireWritable(const Collection &collections, const QString &kind);
QString lowercaseFirst(QString veta);
// Writes a new item file holding the calendar into the collection.
void saveNew(const Collection &collections, icalcomponent *kalendar, const QString &kind);

} // namespace CalendarStoreInternal

// The parsed files and the documents opened for a change. Defined in
// CalendarStoreMemory.cpp, except the lookups, which live with the items
// they find.
struct CalendarStore::Memory {
    // Per collection folder, its files by path (path order).
    std::map<QString, std::map<QString, CalendarStoreInternal::Soubor>> slozky;
    // VTIMEZONE text → zone, so files that carry the same zone share it.
    std::map<QByteArray, CalendarStoreInternal::Zone> zones;
    QTimeZone local;
    // The texts for the files the last listing skipped as over budget.
    std::vector<QString> skipped;
    CalendarStore::Work work;
    std::chrono::milliseconds listingBudget{CalendarStoreInternal::s_longestListingMs};

    // What is known of a collection folder since it was last scanned. A
    // change to the folder or to any file in it is reported by inotify; the
    // folder's own times back that up. Where inotify is not available, or
    // the folder lies on a file system where others change files without
    // this kernel seeing it (NFS, SMB, FUSE), every file is looked at in
    // each listing.
    struct Folder {
        int watch = -1;
        bool changed = true;
        // Whether a watch on the folder reports every change in it.
        bool watchSeesAll = false;
        struct stat info {};
    };
    std::map<QString, Folder> folders;
    // Watch → folder paths (two paths may name one folder, and share its
    // watch).
    QMultiHash<int, QString> watched;
    int notifications = -1;
    // For tests: false takes every folder as one whose watch misses changes.
    bool watchesTrusted = true;
    // For tests: how far the store's clock runs ahead of the system's.
    std::chrono::nanoseconds clockAhead{0};

    Memory();
    ~Memory();
    Memory(const Memory &) = delete;
    Memory &operator=(const Memory &) = delete;
    // Takes in what inotify reported since the last call.
    void takeNotifications();
    // Stops watching the folder at this path (it moved, went, or another
    // folder took its place): the next listing scans it and watches the
    // folder then at the path.
    void dropWatch(const QString &path);
    // Now on the store's clock, in nanoseconds since the epoch.
    qint64 now() const;

    // A parsed file ready to be changed and written back.
    struct Document {
        CalendarStoreInternal::Component root;
        std::vector<CalendarStoreInternal::Zone> held;
        QHash<icalcomponent *, CalendarStoreInternal::ZonesByTzid> zones;
        QByteArray marker;
        std::vector<QByteArray> hidden;
    };

    // What a lookup found: the collection, the file, and the item in it.
    struct Match {
        const Collection *collections = nullptr;
        QString cesta;
        QString uid;
        bool withoutUid = false;
        // The occurrence's recurrence-id part; empty for a single item.
        QString klic;
        QString nazev;
        std::optional<CalendarStoreInternal::Vtodo> ukol;
    };

    // The file's own zones for the TZIDs the system does not know; throws
    // OverBudget when their rules would expand past `zoneChanges`.
    CalendarStoreInternal::ZonesByTzid fileZones(icalcomponent *kalendar,
                                                      std::vector<CalendarStoreInternal::Zone> &held,
                                                      int &zoneChanges);
    // Reads and parses the file; a fresh file read again with the same
    // content keeps `previous`, with what listings learnt of it.
    CalendarStoreInternal::Soubor parseFile(const QString &cesta, const struct stat &info,
                                          CalendarStoreInternal::Soubor *previous = nullptr);
    void takeItems(CalendarStoreInternal::Soubor &soubor, icalcomponent *root, const QString &nazevSouboru);
    // The collection's files, parsed; unchanged ones from the cache. Files
    // not reached before `deadline` come back unread.
    const std::map<QString, CalendarStoreInternal::Soubor> &
    nacti(const Collection &collections, const QString &kind, const QDeadlineTimer &deadline = QDeadlineTimer::Forever);
    void measureSpan(CalendarStoreInternal::Soubor &soubor) const;
    // In CalendarStore.cpp.
    std::optional<Match> findEvent(const std::vector<Collection> &collections, const QString &id);
    std::optional<Match> findInFile(const Collection &k, const QString &cesta, const CalendarStoreInternal::Soubor &soubor,
                                       const QString &id);
    // In CalendarStoreTasks.cpp.
    std::optional<Match> findTask(const std::vector<Collection> &collections, const QString &id);
    // The event found by id and its file opened for a change, with the part
    // of the file that has the event's UID; throws when it is not there or
    // the collection is read-only. In CalendarStoreEdits.cpp.
    struct OpenEvent;
    OpenEvent openEvent(const std::vector<Collection> &collections, const QString &id);
    Document openDocument(const Collection &collections, const QString &cesta, const QString &kind);
    void uloz(const Collection &collections, const QString &cesta, Document &dokument, const QString &kind);
};
