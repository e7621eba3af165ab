/*
 * Turns the calendar service's state into the sheet's switches and new-event picker, and sends the
 * sheet's changes back to the service. calendarSnapshot copies what the service reports, and
 * calendarContent builds the sheet's content from that copy alone. The model rebuilds its content
 * on each service signal and after each of its own setters, and emits changed every time. The
 * service is held through a QPointer: once the service is gone the content is empty and the
 * setters do nothing.
 */
#include "CalendarSelectionModel.h"

#include <QVariantMap>

CalendarSnapshot calendarSnapshot(const MacCalendarService &sluzba)
{
    return {sluzba.options(), sluzba.selectedIDs(), sluzba.selectionConfigured(), sluzba.writeCalendarID()};
}

CalendarContent calendarContent(const CalendarSnapshot &snapshot)
{
    CalendarContent obsah;
    for (const MacCalendarService::CalendarOption &o : snapshot.options) {
        // Before the user's first choice every calendar counts as enabled.
        const bool enabled = !snapshot.selectionConfigured || snapshot.selectedIDs.contains(o.id);
        obsah.calendars.push_back({o.id, o.name, o.account, enabled});
        // The account tells apart calendars of the same name.
        if (o.writable && enabled)
            obsah.options.push_back({o.name + QStringLiteral(" · ") + o.account, o.id});
    }
    // The picker's entry 0 is "Automaticky", so a match at options[i] shows as entry i + 1; for
    // example, a write calendar equal to options[1] gives defaultIndex 2. A write calendar that is
    // not writable and enabled matches nothing, and the picker stays on 0.
    if (snapshot.writeCalendarID) {
        for (std::size_t i = 0; i < obsah.options.size(); ++i) {
            if (obsah.options[i].id == *snapshot.writeCalendarID)
                obsah.defaultIndex = static_cast<int>(i) + 1;
        }
    }
    return obsah;
}

CalendarSelectionModel::CalendarSelectionModel(MacCalendarService &sluzba, QObject *parent)
    : QObject(parent)
    , m_sluzba(&sluzba)
{
    connect(&sluzba, &MacCalendarService::optionsChanged, this, &CalendarSelectionModel::refresh);
    connect(&sluzba, &MacCalendarService::selectionChanged, this, &CalendarSelectionModel::refresh);
    refresh();
}

QVariantList CalendarSelectionModel::calendars() const
{
    QVariantList calendars;
    for (const CalendarContent::CalendarEntry &k : m_obsah.calendars)
        calendars.append(QVariantMap{{QStringLiteral("id"), k.id},
                                     {QStringLiteral("nazev"), k.nazev},
                                     {QStringLiteral("ucet"), k.ucet},
                                     {QStringLiteral("enabled"), k.enabled}});
    return calendars;
}

QVariantList CalendarSelectionModel::options() const
{
    QVariantList options;
    for (const CalendarContent::Choice &m : m_obsah.options)
        options.append(QVariantMap{{QStringLiteral("nazev"), m.nazev}, {QStringLiteral("id"), m.id}});
    return options;
}

void CalendarSelectionModel::setCalendar(const QString &id, bool enabled)
{
    if (m_sluzba)
        m_sluzba->setCalendar(enabled, id);
    // A switch the service left as it was must show so again.
    refresh();
}

void CalendarSelectionModel::setDefault(int index)
{
    // The valid range is 0 to options.size(), inclusive, because of the extra entry 0; with two
    // options, index 2 picks options[1] and index 3 is ignored.
    if (!m_sluzba || index < 0 || index > static_cast<int>(m_obsah.options.size()))
        return;
    m_sluzba->setWriteCalendar(index == 0 ? std::nullopt
                                          : std::optional<QString>(m_obsah.options[static_cast<std::size_t>(index - 1)].id));
    refresh();
}

void CalendarSelectionModel::refresh()
{
    // Once the service is destroyed, the sheet shows no calendars and no options, and defaultIndex
    // falls back to 0.
    m_obsah = m_sluzba ? calendarContent(calendarSnapshot(*m_sluzba)) : CalendarContent{};
    Q_EMIT changed();
}
