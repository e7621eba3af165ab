#include "MacContactsService.h"

#include <QSettings>

struct MacContactsService::Pamet {
};

MacContactsService::MacContactsService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> otevri,
                                       QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_otevri(std::move(otevri))
    , m_pristup(std::move(settings), QStringLiteral("contacts"), QStringLiteral("contacts"), QStringLiteral("Kontakty"))
    , m_pamet(std::make_unique<Pamet>())
{
    m_authorizationStatus = m_pristup.precti();
}

MacContactsService::~MacContactsService() = default;

std::optional<QString> MacContactsService::grantAccess(const QString &koren)
{
    auto chyba = m_pristup.povol(koren);
    refreshAuthorization();
    return chyba;
}

void MacContactsService::refreshAuthorization() { setAuthorizationStatus(m_pristup.precti()); }

QCoro::Task<bool> MacContactsService::requestAccess()
{
    setAccessError(std::nullopt);
    refreshAuthorization();
    co_return m_authorizationStatus == PristupKeSlozce::povoleno;
}

QString MacContactsService::statusText() const { return {}; }
void MacContactsService::openPrivacySettings() {}
QCoro::Task<nlohmann::json> MacContactsService::find(QString, int) { co_return nlohmann::json::array(); }
nlohmann::json MacContactsService::record(const Vizitka &, const QString &) { return {}; }
bool MacContactsService::matches(const Vizitka &, const QStringList &) { return false; }
QStringList MacContactsService::queryWords(const QString &) { return {}; }

void MacContactsService::setAuthorizationStatus(int status)
{
    if (m_authorizationStatus == status)
        return;
    m_authorizationStatus = status;
    Q_EMIT authorizationStatusChanged();
}

void MacContactsService::setAccessError(std::optional<QString> text)
{
    if (m_accessError == text)
        return;
    m_accessError = std::move(text);
    Q_EMIT accessErrorChanged();
}
