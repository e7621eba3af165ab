#pragma once

#include "PersonalError.h"
#include "Vdir.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

/// The iCalendar items (events and to-dos) of a vdir's collections, read
/// with libical. Parsed files are cached by path, size, inode, modification
/// and change time, so an unchanged folder is not parsed again; a watch on
/// each folder spares looking at its files while nothing changed, except on
/// network and FUSE file systems, where every file is looked at. Every write goes
/// through a temporary file and a rename, and the properties and components
/// this class does not know survive an edit.
///
/// Item ids: a single event or a to-do is known by its UID; one occurrence
/// of a repeating event by its UID, "#" and its recurrence id in UTC
/// ("20250314T080000Z"), so each occurrence can be changed or removed on its
/// own. An item without a UID is known by its file name. Ids are only looked
/// up among what scanning found.
///
/// Times in and out are instants (QDateTime in UTC or with a zone); all-day
/// events and floating times are read in the system's time zone. A TZID
/// the system's time-zone data knows is read with the system's zone, not the
/// file's definition. One thread at a time (the services use the calendar
/// thread).
class CalendarStore
{
public:
    /// The cases of Error.
    enum class ErrorCase { rangeTooLong, tooManyOccurrences, endBeforeStart, file };

    /// Errors of the store beyond the services' own: a range or series too
    /// large to expand, an end before the start, and unreadable or
    /// unwritable files (the text names the file's collection).
    class Error : public lintrel::ErrorOf<ErrorCase, PersonalError>
    {
    public:
        Error(Case errorCase, QString text) : ErrorOf(errorCase, std::move(text)) {}
        static Error rangeTooLong();
        static Error tooManyOccurrences();
        static Error endBeforeStart();
    };

    /// The longest range one listing may cover.
    static constexpr int s_longestSpanDays = 4 * 366;
    /// The most occurrences one listing may return.
    static constexpr int s_maxOccurrences = 10000;

    /// One occurrence of an event.
    struct Udalost {
        QString id;
        /// Absent when the event has no SUMMARY; an empty SUMMARY stays empty.
        std::optional<QString> nazev;
        QDateTime zacatek;
        QDateTime end;
        bool allDay = false;
        QString location;
        QString collectionID;
    };

    /// An event found by id, for a change or a removal.
    struct FoundEvent {
        QString id;
        QString collectionID;
        QString nazev;
    };

    struct NewEvent {
        QString nazev;
        QDateTime zacatek;
        QDateTime end;
        std::optional<QString> location;
    };

    /// The fields a change sets; absent ones stay as they are.
    struct EventChange {
        std::optional<QString> nazev;
        std::optional<QDateTime> zacatek;
        std::optional<QDateTime> end;
        std::optional<QString> location;
    };

    /// One to-do (a reminder). A repeating one is its current occurrence.
    struct Ukol {
        QString id;
        QString nazev;
        bool hotovo = false;
        QString collectionID;
        /// The due time (DUE, else DTSTART); absent when it has none.
        std::optional<QDateTime> due;
    };

    /// A place alarm: the place's title and coordinates, the radius in
    /// metres, and whether it fires on arriving (else on leaving).
    struct AlarmPlace {
        QString nazev;
        double latitude = 0;
        double longitude = 0;
        double radius = 200.0;
        bool onArrival = true;
    };

    struct NewTask {
        QString nazev;
        /// Stored to the minute, with an alarm at that moment.
        std::optional<QDateTime> due;
        std::optional<AlarmPlace> place;
    };

    CalendarStore();
    ~CalendarStore();
    CalendarStore(const CalendarStore &) = delete;
    CalendarStore &operator=(const CalendarStore &) = delete;

    /// The occurrences of the collections' events that overlap [od, do),
    /// sorted by start (a stable sort: equal starts keep path order). Throws
    /// rangeTooLong, tooManyOccurrences, or file for an unreadable folder;
    /// a single file that cannot be parsed is skipped, and so is one over
    /// its budget (too long lines, too many dates, time-zone or recurrence
    /// rules that expand too far or can never match), which `skipped` then
    /// names; such a file is skipped at once until it changes. A listing
    /// that runs past its own budget answers with the files it has read and
    /// names the others in `skipped`.
    [[nodiscard]] std::vector<Udalost> udalosti(const std::vector<Collection> &collections, const QDateTime &od,
                                                const QDateTime &do_);
    /// The texts for the files the last listing (of events or of to-dos)
    /// skipped as over budget or had no time to read, one sentence each.
    [[nodiscard]] const std::vector<QString> &skipped() const;
    /// The event or occurrence with this id in the collections, first in
    /// path order.
    [[nodiscard]] std::optional<FoundEvent> findEvent(const std::vector<Collection> &collections,
                                                              const QString &id);
    /// Writes a new event file into the collection; returns the new id.
    /// Throws endBeforeStart or file.
    [[nodiscard]] QString addEvent(const Collection &collections, const NewEvent &udalost);
    /// Changes the event or the one occurrence (an override for it); returns
    /// the title after the change. Throws endBeforeStart when the result
    /// would end before it starts, or file. The caller has found the id.
    [[nodiscard]] QString changeEvent(const std::vector<Collection> &collections, const QString &id,
                                      const EventChange &zmena);
    /// Removes the event, or only the one occurrence (an exception date and
    /// its override, if any); returns the title it had.
    [[nodiscard]] QString removeEvent(const std::vector<Collection> &collections, const QString &id);

    /// The collections' to-dos in path order; completed ones only when asked.
    /// Files over their budget, and those a listing past its own budget did
    /// not reach, are left out and named in `skipped`, as for events.
    [[nodiscard]] std::vector<Ukol> tasks(const std::vector<Collection> &collections, bool vcetneHotovych);
    /// The to-do with this id, first in path order.
    [[nodiscard]] std::optional<Ukol> findTask(const std::vector<Collection> &collections, const QString &id);
    /// Writes a new to-do file into the collection; returns the new id.
    [[nodiscard]] QString addTask(const Collection &collections, const NewTask &ukol);
    /// Completes the to-do. A repeating one is moved to its next occurrence
    /// and stays open; only its last occurrence completes it. Returns the
    /// to-do as it was before.
    [[nodiscard]] Ukol completeTask(const std::vector<Collection> &collections, const QString &id);

    /// How many files the cache holds parsed, for tests.
    [[nodiscard]] std::size_t memoryUse() const;

    /// What the last listing did with the files, for tests and benchmarks.
    struct Work {
        /// Files whose state was looked up on disk.
        std::size_t examined = 0;
        /// Files read and parsed.
        std::size_t parsed = 0;
        /// Files whose events were walked for the range.
        std::size_t walked = 0;
    };
    [[nodiscard]] Work lastWork() const;
    /// How long one listing may take before it answers with what it has
    /// (20 s by default); tests shorten it.
    void setListingBudget(std::chrono::milliseconds budget);
    /// For tests: runs the store's clock this far ahead of the system's, so
    /// that files changed just now count as long settled (a file's change
    /// time cannot be set back).
    void setClockAhead(std::chrono::nanoseconds ahead);
    /// For tests: false takes every folder as one on a network file system,
    /// whose watch misses what other machines change, so each listing looks
    /// at every file.
    void setWatchesTrusted(bool trusted);

private:
    struct Memory;
    std::unique_ptr<Memory> m_pamet;
};
