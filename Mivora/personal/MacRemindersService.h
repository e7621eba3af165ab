#pragma once

#include "HledaniMist.h"
#include "KalendarniSklad.h"
#include "PersonalError.h"
#include "PristupKeSlozce.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// The user's reminders: the to-dos of the iCalendar folders of one vdir
/// root ("reminders.root"), each sub-folder a reminder list. Lists,
/// creates (with a due date and an optional place alarm) and completes
/// reminders. Main thread only.
class MacRemindersService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString accessError READ accessErrorText NOTIFY accessErrorChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString root READ root NOTIFY authorizationStatusChanged)

public:
    /// `mista` finds the places of place alarms (none: place alarms fail
    /// with a clear text); `otevri` opens a folder, empty means the desktop's.
    MacRemindersService(std::shared_ptr<QSettings> settings, std::shared_ptr<HledaniMist> mista = {},
                        std::function<void(QUrl)> otevri = {}, QObject *parent = nullptr);
    ~MacRemindersService() override;

    [[nodiscard]] int authorizationStatus() const { return m_authorizationStatus; }
    [[nodiscard]] const std::optional<QString> &accessError() const { return m_accessError; }
    [[nodiscard]] QString accessErrorText() const { return m_accessError.value_or(QString()); }
    [[nodiscard]] QString root() const { return m_pristup.koren(); }
    [[nodiscard]] QString defaultRoot() const { return m_pristup.vychoziKoren(); }
    std::optional<QString> grantAccess(const QString &koren);
    /// Reads the status again (the window does so when it is activated).
    void refreshAuthorization();

    [[nodiscard]] QCoro::Task<bool> requestAccess();
    [[nodiscard]] QString statusText() const;
    void openPrivacySettings();

    [[nodiscard]] QCoro::Task<nlohmann::json> list(bool includeCompleted);
    [[nodiscard]] QCoro::Task<nlohmann::json> create(QString title, std::optional<QDateTime> due,
                                                     std::optional<QString> list, std::optional<QString> location,
                                                     bool arriving);
    [[nodiscard]] QCoro::Task<nlohmann::json> complete(QString id);

    /// The text when place alarms have no search service.
    static QString bezHledaniMist();

Q_SIGNALS:
    void authorizationStatusChanged();
    void accessErrorChanged();

private:
    void setAuthorizationStatus(int status);
    void setAccessError(std::optional<QString> text);
    [[nodiscard]] std::optional<Kolekce> seznamPro(const std::optional<QString> &nazev,
                                                   const std::vector<Kolekce> &vsechny) const;

    std::shared_ptr<QSettings> m_settings;
    std::shared_ptr<HledaniMist> m_mista;
    std::function<void(QUrl)> m_otevri;
    PristupKeSlozce m_pristup;
    KalendarniSklad m_sklad;
    int m_authorizationStatus = PristupKeSlozce::nerozhodnuto;
    std::optional<QString> m_accessError;
};
