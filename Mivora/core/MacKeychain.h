#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Small text secrets of the application (the OpenAI key, the phone's places,
// direct mail passwords, custom-app tokens) kept in the Secret Service under
// one service, one item per account name. The operations are coroutines
// because QtKeychain's jobs are asynchronous.
class MacKeychain
{
public:
    static const QString service;

    // The stored text, or none for a missing item and for any failure.
    // Bytes that are not valid UTF-8 come back with replacement characters.
    [[nodiscard]] static QCoro::Task<std::optional<QString>> read(QString account);

    // Stores `text`, replacing the stored one in place, so a failed save
    // leaves the previous secret untouched. An empty text removes the item.
    // Throws KeychainError when the keychain refuses.
    [[nodiscard]] static QCoro::Task<> save(QString text, QString account);

    // What a keyring manager shows for the item of that account.
    [[nodiscard]] static QString label(const QString &account);

    // Removes the item; a missing item and any failure are not reported.
    [[nodiscard]] static QCoro::Task<> deleteItem(QString account);
};
