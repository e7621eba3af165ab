#pragma once

#include "PersonalError.h"
#include "PristupKeSlozce.h"
#include "Vizitka.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

/// Looks people up in the user's address books: the vCard folders of one
/// vdir root ("contacts.root"). A contact matches when every word of the
/// query begins a word of its formatted name, name parts, nickname or
/// organization, case and diacritics ignored; a contact kept in several
/// address books (one UID) counts once. Never changes a contact. Parsed
/// files are cached by path, modification time and size. Main thread only.
class MacContactsService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int authorizationStatus READ authorizationStatus NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString accessError READ accessErrorText NOTIFY accessErrorChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY authorizationStatusChanged)
    Q_PROPERTY(QString root READ root NOTIFY authorizationStatusChanged)

public:
    explicit MacContactsService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> otevri = {},
                                QObject *parent = nullptr);
    ~MacContactsService() override;

    [[nodiscard]] int authorizationStatus() const { return m_authorizationStatus; }
    [[nodiscard]] const std::optional<QString> &accessError() const { return m_accessError; }
    [[nodiscard]] QString accessErrorText() const { return m_accessError.value_or(QString()); }
    [[nodiscard]] QString root() const { return m_pristup.koren(); }
    [[nodiscard]] QString defaultRoot() const { return m_pristup.vychoziKoren(); }
    std::optional<QString> grantAccess(const QString &koren);
    void refreshAuthorization();

    [[nodiscard]] QCoro::Task<bool> requestAccess();
    [[nodiscard]] QString statusText() const;
    void openPrivacySettings();

    /// The matching contacts, at most `limit` clamped to 1…10, in path order.
    [[nodiscard]] QCoro::Task<nlohmann::json> find(QString query, int limit);

    /// The contact's record.
    [[nodiscard]] static nlohmann::json record(const Vizitka &vizitka, const QString &id);
    /// Whether every word of the query begins a word of the card's names.
    [[nodiscard]] static bool matches(const Vizitka &vizitka, const QStringList &slovaDotazu);
    /// The query's words, folded for matching.
    [[nodiscard]] static QStringList queryWords(const QString &query);

Q_SIGNALS:
    void authorizationStatusChanged();
    void accessErrorChanged();

private:
    struct Pamet;
    /// The folded words of the card's names, which the query's words must begin.
    [[nodiscard]] static QStringList slovaVizitky(const Vizitka &vizitka);
    [[nodiscard]] static bool odpovida(const QStringList &slovaKarty, const QStringList &slovaDotazu);
    void setAuthorizationStatus(int status);
    void setAccessError(std::optional<QString> text);

    std::shared_ptr<QSettings> m_settings;
    std::function<void(QUrl)> m_otevri;
    PristupKeSlozce m_pristup;
    int m_authorizationStatus = PristupKeSlozce::nerozhodnuto;
    std::optional<QString> m_accessError;
    std::unique_ptr<Pamet> m_pamet;
};
