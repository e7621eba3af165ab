#pragma once

#include "CalendarStore.h"
#include "PersonalService.h"
#include "PersonalError.h"
#include "FolderAccess.h"
#include "Vdir.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;

/// The assistant's gateway to the user's calendars: the iCalendar folders of
/// one vdir root ("calendar.root"). It keeps the access state, the list of
/// calendars offered in the settings, the user's choice of the calendars the
/// assistant may use ("calendar.selectedIDs", "calendar.selectionConfigured")
/// and of the calendar for new events ("calendar.writeID"), and runs the five
/// calendar tools. Main thread only.
class MacCalendarService : public PersonalService
{
    Q_OBJECT
    Q_PROPERTY(int enabledCalendarCount READ enabledCalendarCount NOTIFY selectionChanged)

public:
    /// One calendar offered in the settings.
    struct CalendarOption {
        QString id;
        QString name;
        QString account;
        bool writable = false;
        bool operator==(const CalendarOption &) const = default;
    };

    /// The cases of Error.
    enum class ErrorCase { noAccess, noWritableCalendar, notFound, readOnly, calendarNotEnabled };

    class Error : public lintrel::ErrorOf<ErrorCase, PersonalError>
    {
    public:
        explicit Error(Case errorCase);
        [[nodiscard]] static QString textFor(Case errorCase);
    };

    /// `openFolder` opens a folder in the file manager; empty means the desktop's.
    explicit MacCalendarService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> openFolder = {},
                                QObject *parent = nullptr);
    ~MacCalendarService() override;

    [[nodiscard]] const std::vector<CalendarOption> &options() const { return m_options; }
    [[nodiscard]] const QSet<QString> &selectedIDs() const { return m_selectedIDs; }
    [[nodiscard]] const std::optional<QString> &writeCalendarID() const { return m_writeCalendarID; }
    [[nodiscard]] bool selectionConfigured() const { return m_selectionConfigured; }
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    /// Reads the access state again and, when allowed, the calendars.
    void refreshAuthorization() override;
    void reload();
    void setCalendar(bool enabled, const QString &id);
    void setWriteCalendar(const std::optional<QString> &id);
    void saveSelection();

    [[nodiscard]] int enabledCalendarCount() const;
    [[nodiscard]] QSet<QString> enabledCalendarIDs() const;
    /// The enabled calendars in path order.
    [[nodiscard]] std::vector<Collection> enabledCalendars() const;
    [[nodiscard]] QString statusText() const override;

    // The tools. Each throws Error, CalendarStore::Error or PersonalError.
    // Files are read and changed on the calendar thread.
    [[nodiscard]] QCoro::Task<nlohmann::json> calendars();
    /// {"events": the listed events, "skipped": a sentence per file skipped
    /// as too complex (only when there is one)}.
    [[nodiscard]] QCoro::Task<nlohmann::json> events(QDateTime from, QDateTime to);
    [[nodiscard]] QCoro::Task<nlohmann::json> createEvent(QString title, QDateTime start, QDateTime end,
                                                          std::optional<QString> calendar,
                                                          std::optional<QString> location);
    [[nodiscard]] QCoro::Task<nlohmann::json> updateEvent(QString id, std::optional<QString> title,
                                                          std::optional<QDateTime> start,
                                                          std::optional<QDateTime> end,
                                                          std::optional<QString> location);
    [[nodiscard]] QCoro::Task<nlohmann::json> deleteEvent(QString id);

    /// An ISO 8601 date-time with or without fractional seconds, or a bare
    /// "yyyy-MM-dd" in the system's time zone (with `endOfDay`, the start of
    /// the next day). Nothing for any other text.
    [[nodiscard]] static std::optional<QDateTime> parseDate(const QString &text, bool endOfDay = false);
    /// RFC 3339 in the system's time zone, whole seconds, with the offset.
    [[nodiscard]] static QString localText(const QDateTime &cas);
    /// Whether option a sorts before option b: by account, then by name,
    /// case-insensitively in the user's collation.
    [[nodiscard]] static bool sortsBefore(const CalendarOption &a, const CalendarOption &b);

Q_SIGNALS:
    void optionsChanged();
    void selectionChanged();

private:
    [[nodiscard]] QCoro::Task<> opening();
    [[nodiscard]] std::vector<Collection> vsechnyKolekce() const;
    /// The enabled ids among calendars already scanned.
    [[nodiscard]] QSet<QString> povoleneZ(const std::vector<Collection> &vsechny) const;
    /// The event `id` names, after the checks every change makes (it exists,
    /// its calendar is enabled and writable); throws Error otherwise.
    [[nodiscard]] QCoro::Task<CalendarStore::FoundEvent> udalostProZmenu(std::vector<Collection> vsechny,
                                                                                QString id);
    /// The checks themselves, on what the lookup found.
    [[nodiscard]] CalendarStore::FoundEvent overZmenu(
        const std::vector<Collection> &vsechny, const std::optional<CalendarStore::FoundEvent> &nalezena) const;
    void setOptions(std::vector<CalendarOption> options);
    void setSelection(QSet<QString> selected, std::optional<QString> write, bool configured);

    // Shared with the jobs on the calendar thread, which may outlive a call.
    std::shared_ptr<CalendarStore> m_sklad = std::make_shared<CalendarStore>();
    std::vector<CalendarOption> m_options;
    QSet<QString> m_selectedIDs;
    std::optional<QString> m_writeCalendarID;
    bool m_selectionConfigured = false;
    std::function<void()> m_onChange;
};
