/*
 * Holds the folder-access state a personal-data service shares: settings, a PristupKeSlozce access
 * object, an optional folder opener, the last status read and an optional problem text. Grant and
 * revoke change the access object, clear the problem text on success, re-read the status and
 * always emit authorizationStatusChanged, because the root can change while the status stays
 * equal. The two setters emit only when the value differs, so refreshAuthorization can be called
 * repeatedly without spurious signals.
 */
#include "OsobniSluzba.h"

#include <QDesktopServices>
#include <QSettings>

// The status is read once here, so it is valid before any refresh.
OsobniSluzba::OsobniSluzba(std::shared_ptr<QSettings> settings, PristupKeSlozce pristup,
                           std::function<void(QUrl)> otevri, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_pristup(std::move(pristup))
    , m_otevri(std::move(otevri))
    , m_authorizationStatus(m_pristup.precti())
{
}

OsobniSluzba::~OsobniSluzba() = default;

std::optional<QString> OsobniSluzba::grantAccess(const QString &koren)
{
    // A failed grant leaves the earlier problem text in place; only success clears it.
    std::optional<QString> chyba = m_pristup.povol(koren);
    if (!chyba)
        setPotizIfAny(std::nullopt);
    refreshAuthorization();
    // The root may have changed while the status did not.
    Q_EMIT authorizationStatusChanged();
    return chyba;
}

void OsobniSluzba::revokeAccess()
{
    m_pristup.odeber();
    setPotizIfAny(std::nullopt);
    refreshAuthorization();
    Q_EMIT authorizationStatusChanged();
}

void OsobniSluzba::refreshAuthorization()
{
    setAuthorizationStatus(m_pristup.precti());
}

QCoro::Task<bool> OsobniSluzba::requestAccess()
{
    setPotizIfAny(std::nullopt);
    refreshAuthorization();
    // No one is asked; the answer is just the status freshly read.
    co_return m_authorizationStatus == PristupKeSlozce::povoleno;
}

void OsobniSluzba::openPrivacySettings()
{
    const QUrl adresa = QUrl::fromLocalFile(m_pristup.koren());
    if (m_otevri)
        m_otevri(adresa);
    else
        QDesktopServices::openUrl(adresa);
}

void OsobniSluzba::setAuthorizationStatus(int status)
{
    if (m_authorizationStatus == status)
        return;
    m_authorizationStatus = status;
    Q_EMIT authorizationStatusChanged();
}

void OsobniSluzba::setPotizIfAny(std::optional<QString> text)
{
    if (m_potizIfAny == text)
        return;
    m_potizIfAny = std::move(text);
    Q_EMIT potizChanged();
}
