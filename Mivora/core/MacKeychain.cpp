/*
 * Stores, reads and removes small text secrets in the system keychain, by awaiting KeychainJob
 * operations under one fixed service name with one item per account. Reads turn every failure into
 * an empty optional and log every error except a missing entry. Saves throw KeychainError when
 * refused, and an empty text becomes a removal. label names each item by the prefix of its
 * account.
 */
#include "MacKeychain.h"

#include "KeychainError.h"
#include "LintrelSharedPlatform/keychain/KeychainJob.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMacKeychain, "mivora.keychain")

using lintrel::KeychainJob;

const QString MacKeychain::service = QStringLiteral("app.mivora.desktop");

QString MacKeychain::label(const QString &account)
{
    // Checked in order, and the first matching prefix wins; prefixes ending in a dot cover a
    // family of accounts, so "smtp.password.work" gets the third label.
    static const std::pair<const char *, const char *> s_popisky[] = {
        {"openai.apiKey", "Mivora – klíč OpenAI z telefonu"},
        {"companion.places", "Mivora – místa z telefonu"},
        {"smtp.password.", "Mivora – heslo poštovního účtu"},
        {"custom.app.", "Mivora – přístupový token vlastní aplikace"},
        {"agents.stateKey", "Mivora – klíč k záznamům o stavu agentů"},
    };
    for (const auto &[zacatek, popisek] : s_popisky) {
        if (account.startsWith(QLatin1String(zacatek)))
            return QString::fromUtf8(popisek);
    }
    // An account with no known prefix, such as "x", gets the common prefix followed by the account
    // name itself.
    return QStringLiteral("Mivora – ") + account;
}

QCoro::Task<std::optional<QString>> MacKeychain::read(QString account)
{
    KeychainJob::Result result = co_await KeychainJob::read(service, account);
    if (!result.ok()) {
        if (result.error != QKeychain::EntryNotFound)
            qCWarning(lcMacKeychain) << "reading" << account << "failed with code" << result.error;
        co_return std::nullopt;
    }
    // QString::fromUtf8 replaces invalid sequences instead of failing.
    QString text = QString::fromUtf8(result.data);
    KeychainJob::wipe(result.data);
    co_return text;
}

QCoro::Task<> MacKeychain::save(QString text, QString account)
{
    if (text.isEmpty()) {
        // Removing is what an empty save means; a removal that the keychain
        // refuses must not look like success, the secret would still be there.
        KeychainJob::Result result = co_await KeychainJob::remove(service, account);
        if (!result.ok() && result.error != QKeychain::EntryNotFound)
            throw KeychainError(result.error, result.errorString);
        co_return;
    }
    // Written in place: no delete first, so a failed write keeps the old item.
    KeychainJob::Result result = co_await KeychainJob::writeText(service, account, std::move(text), label(account));
    if (!result.ok())
        throw KeychainError(result.error, result.errorString);
}

QCoro::Task<> MacKeychain::deleteItem(QString account)
{
    KeychainJob::Result result = co_await KeychainJob::remove(service, account);
    // A missing entry counts as success, as in save; any other failure is only logged, never
    // thrown.
    if (!result.ok() && result.error != QKeychain::EntryNotFound)
        qCWarning(lcMacKeychain) << "deleting" << account << "failed with code" << result.error;
}
