#pragma once

#include "PersonalService.h"
#include "PersonalError.h"
#include "FolderAccess.h"
#include "VCard.h"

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
class MacContactsService : public PersonalService
{
    Q_OBJECT

public:
    explicit MacContactsService(std::shared_ptr<QSettings> settings, std::function<void(QUrl)> openFolder = {},
                                QObject *parent = nullptr);
    ~MacContactsService() override;

    [[nodiscard]] QString statusText() const override;

    /// The matching contacts, at most `limit` clamped to 1…10, in path order.
    [[nodiscard]] QCoro::Task<nlohmann::json> find(QString query, int limit);

    /// The contact's record.
    [[nodiscard]] static nlohmann::json record(const VCard &vizitka, const QString &id);
    /// Whether every word of the query begins a word of the card's names.
    [[nodiscard]] static bool matches(const VCard &vizitka, const QStringList &slovaDotazu);
    /// The query's words, folded for matching.
    [[nodiscard]] static QStringList queryWords(const QString &query);

private:
    struct Memory;
    /// The folded words of the card's names, which the query's words must begin.
    [[nodiscard]] static QStringList slovaVizitky(const VCard &vizitka);
    [[nodiscard]] static bool matches(const QStringList &slovaKarty, const QStringList &slovaDotazu);

    std::unique_ptr<Memory> m_pamet;
};
