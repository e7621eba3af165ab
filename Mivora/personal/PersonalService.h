#pragma once

#include "FolderAccess.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// What the calendar, reminders and contacts services share: one vdir root,
/// the user's grant of it and the access state the window shows. Nothing
/// on this system asks the user for such access, so `requestAccess` only
/// reads the state again; the window's `grantAccess` is the one grant.
/// Observed values notify only when they change. Main thread only.
class PersonalService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString root READ root NOTIFY authorizationStatusChanged)

public:
    ~PersonalService() override;

    [[nodiscard]] int authorizationStatus() const { return m_authorizationStatus; }
    [[nodiscard]] const std::optional<QString> &potizIfAny() const { return m_potizIfAny; }
    [[nodiscard]] QString potiz() const { return m_potizIfAny.value_or(QString()); }
    /// The root folder in use and the default one.
    [[nodiscard]] QString root() const { return m_pristup.root(); }
    [[nodiscard]] QString defaultRoot() const { return m_pristup.defaultRoot(); }

    /// The window's grant for `root` (empty: the current root); then the
    /// state is read again. Returns the Czech error text on failure.
    std::optional<QString> grantAccess(const QString &root);
    /// Takes the window's grant back (the files stay where they are); then
    /// the state is read again.
    void revokeAccess();
    /// Whether the user granted access in the window, readable folder or not.
    [[nodiscard]] bool accessGranted() const { return m_pristup.grantedByUser(); }
    /// Reads the state again (the window does so when it is activated).
    virtual void refreshAuthorization();
    /// Never asks anyone: clears the access error, reads the state again and
    /// answers whether access is allowed.
    [[nodiscard]] QCoro::Task<bool> requestAccess();
    /// The service's Czech status line for the current status, looked up.
    [[nodiscard]] virtual QString statusText() const = 0;
    /// Opens the root folder in the file manager.
    void openPrivacySettings();

Q_SIGNALS:
    void authorizationStatusChanged();
    void potizChanged();

protected:
    /// `openFolder` opens a folder; empty means the desktop's file manager.
    PersonalService(std::shared_ptr<QSettings> settings, FolderAccess pristup, std::function<void(QUrl)> openFolder,
                 QObject *parent);

    void setAuthorizationStatus(int status);
    void setPotizIfAny(std::optional<QString> text);
    [[nodiscard]] const std::shared_ptr<QSettings> &settings() const { return m_settings; }

private:
    std::shared_ptr<QSettings> m_settings;
    FolderAccess m_pristup;
    std::function<void(QUrl)> m_otevri;
    int m_authorizationStatus = FolderAccess::notDetermined;
    std::optional<QString> m_potizIfAny;
};
