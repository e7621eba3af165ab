/*
 * Implements the shared base of the personal-data services. FolderAccess decides the root and
 * whether access is granted, while this class caches the status read and the problem text for the
 * window and notifies on change. grantAccess and revokeAccess change the grant, re-read the status
 * and emit authorizationStatusChanged unconditionally, since root and statusText share that
 * signal. requestAccess asks no one: it clears the problem, re-reads the status and answers
 * whether it equals granted.
 */
#include "PersonalService.h"

#include <QDesktopServices>
#include <QSettings>

PersonalService::PersonalService(std::shared_ptr<QSettings> settings, FolderAccess pristup,
                           std::function<void(QUrl)> openFolder, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_pristup(std::move(pristup))
    , m_otevri(std::move(openFolder))
    , m_authorizationStatus(m_pristup.read())
{
}

PersonalService::~PersonalService() = default;

std::optional<QString> PersonalService::grantAccess(const QString &root)
{
    std::optional<QString> chyba = m_pristup.grant(root);
    // A failed grant keeps the earlier problem text; only success clears it.
    if (!chyba)
        setPotizIfAny(std::nullopt);
    refreshAuthorization();
    // The root may have changed while the status did not.
    Q_EMIT authorizationStatusChanged();
    return chyba;
}

void PersonalService::revokeAccess()
{
    m_pristup.revoke();
    setPotizIfAny(std::nullopt);
    refreshAuthorization();
    Q_EMIT authorizationStatusChanged();
}

void PersonalService::refreshAuthorization()
{
    setAuthorizationStatus(m_pristup.read());
}

QCoro::Task<bool> PersonalService::requestAccess()
{
    setPotizIfAny(std::nullopt);
    refreshAuthorization();
    co_return m_authorizationStatus == FolderAccess::granted;
}

void PersonalService::openPrivacySettings()
{
    // The root path becomes a file URL. It goes to the injected opener, or to the desktop handler
    // when none was given.
    const QUrl adresa = QUrl::fromLocalFile(m_pristup.root());
    if (m_otevri)
        m_otevri(adresa);
    else
        QDesktopServices::openUrl(adresa);
}

void PersonalService::setAuthorizationStatus(int status)
{
    if (m_authorizationStatus == status)
        return;
    m_authorizationStatus = status;
    Q_EMIT authorizationStatusChanged();
}

void PersonalService::setPotizIfAny(std::optional<QString> text)
{
    if (m_potizIfAny == text)
        return;
    m_potizIfAny = std::move(text);
    Q_EMIT potizChanged();
}
