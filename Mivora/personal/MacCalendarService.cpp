#include "MacCalendarService.h"

#include <QSettings>

MacCalendarService::Error::Error(Case value) : PersonalError(textFor(value)), m_case(value) {}
QString MacCalendarService::Error::textFor(Case) { return {}; }

MacCalendarService::MacCalendarService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> otevri,
                                       QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_otevri(std::move(otevri))
    , m_pristup(std::move(settings), QStringLiteral("calendar"), QStringLiteral("calendars"), QStringLiteral("Kalendář"))
{
}

MacCalendarService::~MacCalendarService() = default;
std::optional<QString> MacCalendarService::grantAccess(const QString &) { return std::nullopt; }
void MacCalendarService::refreshAuthorization() {}
void MacCalendarService::reload() {}
QCoro::Task<bool> MacCalendarService::requestAccess() { co_return false; }
void MacCalendarService::setCalendar(bool, const QString &) {}
void MacCalendarService::setWriteCalendar(const std::optional<QString> &) {}
void MacCalendarService::saveSelection() {}
int MacCalendarService::enabledCalendarCount() const { return 0; }
QSet<QString> MacCalendarService::enabledCalendarIDs() const { return {}; }
std::vector<Kolekce> MacCalendarService::enabledCalendars() const { return {}; }
QString MacCalendarService::statusText() const { return {}; }
void MacCalendarService::openPrivacySettings() {}
QCoro::Task<nlohmann::json> MacCalendarService::calendars() { co_return nlohmann::json::array(); }
QCoro::Task<nlohmann::json> MacCalendarService::events(QDateTime, QDateTime) { co_return nlohmann::json::array(); }
QCoro::Task<nlohmann::json> MacCalendarService::createEvent(QString, QDateTime, QDateTime, std::optional<QString>,
                                                            std::optional<QString>)
{
    co_return nlohmann::json::object();
}
QCoro::Task<nlohmann::json> MacCalendarService::updateEvent(QString, std::optional<QString>, std::optional<QDateTime>,
                                                            std::optional<QDateTime>, std::optional<QString>)
{
    co_return nlohmann::json::object();
}
QCoro::Task<nlohmann::json> MacCalendarService::deleteEvent(QString) { co_return nlohmann::json::object(); }
std::optional<QDateTime> MacCalendarService::parseDate(const QString &, bool) { return std::nullopt; }
QString MacCalendarService::localText(const QDateTime &) { return {}; }
bool MacCalendarService::sortsBefore(const CalendarOption &, const CalendarOption &) { return false; }
QCoro::Task<> MacCalendarService::opening() { co_return; }
std::vector<Kolekce> MacCalendarService::vsechnyKolekce() const { return {}; }
void MacCalendarService::setAuthorizationStatus(int) {}
void MacCalendarService::setAccessError(std::optional<QString>) {}
void MacCalendarService::setOptions(std::vector<CalendarOption>) {}
void MacCalendarService::setSelection(QSet<QString>, std::optional<QString>, bool) {}
