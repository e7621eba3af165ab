#include "MacRemindersService.h"

#include <QSettings>

MacRemindersService::MacRemindersService(std::shared_ptr<QSettings> settings, std::shared_ptr<HledaniMist> mista,
                                         std::function<void(QUrl)> otevri, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_mista(std::move(mista))
    , m_otevri(std::move(otevri))
    , m_pristup(std::move(settings), QStringLiteral("reminders"), QStringLiteral("reminders"),
                QStringLiteral("Připomínky"))
{
    m_authorizationStatus = m_pristup.precti();
}

MacRemindersService::~MacRemindersService() = default;
std::optional<QString> MacRemindersService::grantAccess(const QString &) { return std::nullopt; }
void MacRemindersService::refreshAuthorization() {}
QCoro::Task<bool> MacRemindersService::requestAccess() { co_return false; }
QString MacRemindersService::statusText() const { return {}; }
void MacRemindersService::openPrivacySettings() {}
QCoro::Task<nlohmann::json> MacRemindersService::list(bool) { co_return nlohmann::json::array(); }
QCoro::Task<nlohmann::json> MacRemindersService::create(QString, std::optional<QDateTime>, std::optional<QString>,
                                                        std::optional<QString>, bool)
{
    co_return nlohmann::json::object();
}
QCoro::Task<nlohmann::json> MacRemindersService::complete(QString) { co_return nlohmann::json::object(); }
QString MacRemindersService::bezHledaniMist() { return {}; }
void MacRemindersService::setAuthorizationStatus(int) {}
void MacRemindersService::setAccessError(std::optional<QString>) {}
std::optional<Kolekce> MacRemindersService::seznamPro(const std::optional<QString> &, const std::vector<Kolekce> &) const
{
    return std::nullopt;
}
