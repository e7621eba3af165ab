#pragma once

#include "MacCalendarService.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

/// What the calendar sheet reads of its service.
struct CalendarSnapshot {
    std::vector<MacCalendarService::CalendarOption> options;
    QSet<QString> selectedIDs;
    bool selectionConfigured = false;
    std::optional<QString> writeCalendarID;
};

CalendarSnapshot calendarSnapshot(const MacCalendarService &sluzba);

/// The calendar sheet: one switch per calendar in the service's order, and
/// the picker for new events whose entry 0 is "Automaticky".
struct CalendarContent {
    struct CalendarEntry {
        QString id;
        QString nazev;
        QString ucet;
        bool enabled = false;
        bool operator==(const CalendarEntry &) const = default;
    };
    struct Choice {
        QString nazev; // "<name> · <account>"
        QString id;
        bool operator==(const Choice &) const = default;
    };
    std::vector<CalendarEntry> calendars;
    /// The writable, enabled calendars; picker entries 1….
    std::vector<Choice> options;
    /// The picker's entry showing the calendar for new events; 0 for none.
    int defaultIndex = 0;
};

CalendarContent calendarContent(const CalendarSnapshot &snapshot);

/// The calendar selection sheet's model. Every change goes to the service
/// at once, so closing the sheet writes nothing.
class CalendarSelectionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList calendars READ calendars NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(int defaultIndex READ defaultIndex NOTIFY changed)

public:
    explicit CalendarSelectionModel(MacCalendarService &sluzba, QObject *parent = nullptr);

    [[nodiscard]] const CalendarContent &obsah() const { return m_obsah; }
    [[nodiscard]] QVariantList calendars() const;
    /// The picker's entries after "Automaticky", each {nazev, id}.
    [[nodiscard]] QVariantList options() const;
    [[nodiscard]] int defaultIndex() const { return m_obsah.defaultIndex; }

    Q_INVOKABLE void setCalendar(const QString &id, bool enabled);
    /// Entry 0 is "Automaticky"; the others follow `options`.
    Q_INVOKABLE void setDefault(int index);

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<MacCalendarService> m_sluzba;
    CalendarContent m_obsah;
};
