/*
 * Keeps the direct mail accounts as a compact JSON array in QSettings, with each password in its
 * own keychain item, and runs mail work against them. Each operation reads the stored password,
 * builds a fresh IMAP or SMTP client from the account's hosts, the configured ports and the reach,
 * and after a successful login logs out before rethrowing any later failure. Account edits update
 * the list in memory, emit their signals, then persist and call the change callback. Coroutines
 * that await the keychain hold `this` in a QPointer and quietly stop if the service was destroyed
 * meanwhile.
 */
#include "MacSMTPService.h"

#include "MacKeychain.h"
#include "MacMailProtocol.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcSmtpService, "mivora.mail.direct")

namespace {

const QString accountsKey = QStringLiteral("smtp.accounts.v1");
const QString defaultKey = QStringLiteral("smtp.defaultAccount.v1");

// Save, read and delete all use this name, so every account id has exactly one keychain item.
QString passwordAccount(const QString &id)
{
    return QStringLiteral("smtp.password.") + id;
}

// All or nothing: a missing key or JSON that is not an array gives an empty list, and a non-object
// element becomes an empty object whose fields fail the string check below. The braces fill the
// fields in the same order that persist writes them.
std::vector<MacSMTPAccount> loadAccounts(const QSettings &settings)
{
    const QJsonDocument document = QJsonDocument::fromJson(settings.value(accountsKey).toByteArray());
    if (!document.isArray())
        return {};
    std::vector<MacSMTPAccount> accounts;
    for (const QJsonValue &element : document.array()) {
        const QJsonObject object = element.toObject();
        const char *names[] = {"id", "label", "address", "senderName", "imapHost", "smtpHost"};
        for (const char *name : names)
            if (!object.value(QLatin1String(name)).isString())
                return {}; // one broken element empties the whole list
        accounts.push_back({object.value(QLatin1String("id")).toString(), object.value(QLatin1String("label")).toString(),
                            object.value(QLatin1String("address")).toString(),
                            object.value(QLatin1String("senderName")).toString(),
                            object.value(QLatin1String("imapHost")).toString(),
                            object.value(QLatin1String("smtpHost")).toString()});
    }
    return accounts;
}

// The protocol error is caught first so its own QString text is used; other standard exceptions
// give what() read as UTF-8, and anything else a fixed fallback.
QString errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const MacMailProtocolError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Neznámá chyba.");
    }
}

} // namespace

// Only the address and both hosts count, after trimming; label, sender name and id may be empty.
bool MacSMTPAccount::isComplete() const
{
    return !address.trimmed().isEmpty() && !imapHost.trimmed().isEmpty() && !smtpHost.trimmed().isEmpty();
}

QString MacSMTPAccount::shownName() const
{
    return label.isEmpty() ? address : label;
}

MacSMTPService::Error MacSMTPService::Error::unknownAccount(const QString &name)
{
    return {Case::unknownAccount, ("SMTP účet „" + name + "“ není připojený.").toStdString()};
}
MacSMTPService::Error MacSMTPService::Error::missingPassword() { return {Case::missingPassword, "Chybí heslo k poštovnímu účtu."}; }
MacSMTPService::Error MacSMTPService::Error::noAccount() { return {Case::noAccount, "Není nastavený žádný přímý SMTP/IMAP účet."}; }
MacSMTPService::Error MacSMTPService::Error::chooseDefault() { return {Case::chooseDefault, "Vyber výchozí SMTP účet nebo řekni jeho název."}; }
MacSMTPService::Error MacSMTPService::Error::draftUnsupported()
{
    return {Case::draftUnsupported, "Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu."};
}

// Delegates with default-constructed server settings.
MacSMTPService::MacSMTPService(QSettings &settings, QObject *parent) : MacSMTPService(settings, Servers(), parent) {}

MacSMTPService::MacSMTPService(QSettings &settings, Servers servery, QObject *parent)
    : QObject(parent), m_settings(settings), m_servery(std::move(servery)), m_accounts(loadAccounts(settings))
{
    // The stored id is not checked against the list here; account() simply never matches a stale
    // one.
    const QVariant stored = settings.value(defaultKey);
    if (stored.isValid())
        m_defaultAccountID = stored.toString();
}

MacSMTPService::~MacSMTPService() = default;

// Emits only on a real change and does not persist; callers follow with persist().
void MacSMTPService::setDefaultAccountID(std::optional<QString> id)
{
    if (id == m_defaultAccountID)
        return;
    m_defaultAccountID = std::move(id);
    Q_EMIT defaultAccountIDChanged();
}

std::vector<MacSMTPAccount> MacSMTPService::completeAccounts() const
{
    std::vector<MacSMTPAccount> complete;
    for (const MacSMTPAccount &account : m_accounts)
        if (account.isComplete())
            complete.push_back(account);
    return complete;
}

// A non-empty name is matched against shown name or address after folding case and diacritics,
// first hit wins, and an unmatched name never falls back to the default. Without a name: the
// default among complete accounts, else the only complete one; with two complete accounts and no
// usable default the result is empty. An empty string counts as no name.
std::optional<MacSMTPAccount> MacSMTPService::account(const std::optional<QString> &named) const
{
    const std::vector<MacSMTPAccount> complete = completeAccounts();
    if (named && !named->isEmpty()) {
        const QString wanted = foldCaseAndDiacritics(*named);
        for (const MacSMTPAccount &account : complete)
            if (foldCaseAndDiacritics(account.shownName()) == wanted || foldCaseAndDiacritics(account.address) == wanted)
                return account;
        return std::nullopt;
    }
    if (m_defaultAccountID) {
        for (const MacSMTPAccount &account : complete)
            if (account.id == *m_defaultAccountID)
                return account;
    }
    if (complete.size() == 1)
        return complete.front();
    return std::nullopt;
}

// Only complete accounts are counted.
QString MacSMTPService::statusSummary() const
{
    const auto count = completeAccounts().size();
    return count == 0 ? QStringLiteral("Žádný účet") : QString::number(count) + QStringLiteral(" připojeno");
}

// An empty password leaves the stored keychain item as it is, so an edit without retyping keeps
// the old one.
QCoro::Task<> MacSMTPService::saveAccount(MacSMTPAccount account, QString password)
{
    account.label = account.label.trimmed();
    account.address = account.address.trimmed();
    account.senderName = account.senderName.trimmed();
    account.imapHost = account.imapHost.trimmed();
    account.smtpHost = account.smtpHost.trimmed();
    // The password goes first: when the keychain refuses it, neither the
    // list in memory nor the stored one has changed.
    if (!password.isEmpty()) {
        QPointer self(this);
        co_await MacKeychain::save(std::move(password), passwordAccount(account.id));
        if (!self)
            co_return;
    }
    // An account with the same id is replaced in place, keeping its position in the list.
    auto same = std::find_if(m_accounts.begin(), m_accounts.end(),
                             // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
                             [&account](const MacSMTPAccount &a) { return a.id == account.id; });
    if (same != m_accounts.end())
        *same = account;
    else
        m_accounts.push_back(account);
    Q_EMIT accountsChanged();
    // The first saved account becomes the default when none is set.
    if (!m_defaultAccountID)
        setDefaultAccountID(account.id);
    persist();
    if (m_onChange)
        m_onChange();
}

// The list and the test state drop the account before the keychain await; if the service dies
// during it, the settings are not rewritten.
QCoro::Task<> MacSMTPService::deleteAccount(MacSMTPAccount account)
{
    const QString id = account.id;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
    const auto removed = std::erase_if(m_accounts, [&id](const MacSMTPAccount &a) { return a.id == id; });
    if (removed > 0)
        Q_EMIT accountsChanged();
    if (m_states.remove(id) > 0)
        Q_EMIT statesChanged();
    QPointer self(this);
    co_await MacKeychain::deleteItem(passwordAccount(id));
    if (!self)
        co_return;
    // The default moves to the first remaining account, which may be incomplete, or is cleared
    // when none remain.
    if (m_defaultAccountID == id)
        setDefaultAccountID(m_accounts.empty() ? std::nullopt : std::optional<QString>(m_accounts.front().id));
    persist();
    if (m_onChange)
        m_onChange();
}

// Writes the same six string fields loadAccounts requires; sync() flushes at once.
void MacSMTPService::persist()
{
    QJsonArray array;
    for (const MacSMTPAccount &account : m_accounts)
        array.append(QJsonObject{{QStringLiteral("id"), account.id},
                                 {QStringLiteral("label"), account.label},
                                 {QStringLiteral("address"), account.address},
                                 {QStringLiteral("senderName"), account.senderName},
                                 {QStringLiteral("imapHost"), account.imapHost},
                                 {QStringLiteral("smtpHost"), account.smtpHost}});
    m_settings.setValue(accountsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
    // Removing the key keeps a cleared default from coming back on the next load.
    if (m_defaultAccountID)
        m_settings.setValue(defaultKey, *m_defaultAccountID);
    else
        m_settings.remove(defaultKey);
    m_settings.sync();
}

void MacSMTPService::setState(const QString &id, AccountState state)
{
    // The contains check keeps a new id from being skipped when its state equals a
    // default-constructed one.
    if (m_states.contains(id) && m_states.value(id) == state)
        return;
    m_states.insert(id, std::move(state));
    Q_EMIT statesChanged();
}

// The per-wait limit is configured in seconds: 15 becomes 15000 ms; the whole-connection total
// keeps its default.
MacMailReach MacSMTPService::reach() const
{
    return {m_servery.extraCAs, std::chrono::milliseconds(qint64(m_servery.limit * 1000))};
}

// A missing item and an empty stored password both end as missingPassword.
QCoro::Task<QString> MacSMTPService::storedPassword(QString id)
{
    const std::optional<QString> stored = co_await MacKeychain::read(passwordAccount(id));
    if (!stored || stored->isEmpty())
        throw Error::missingPassword();
    co_return *stored;
}

// The state goes to Testing first and always ends as Ready or Failed, unless the service is
// destroyed on the way. An empty password argument means the stored one is tested.
QCoro::Task<> MacSMTPService::testAccount(MacSMTPAccount account, QString password)
{
    QPointer self(this);
    const QString id = account.id;
    setState(id, AccountState{AccountState::Testing{}});
    if (password.isEmpty()) {
        password = (co_await MacKeychain::read(passwordAccount(id))).value_or(QString());
        if (!self)
            co_return;
    }
    if (password.isEmpty()) {
        setState(id, AccountState{AccountState::Failed{Error::missingPassword().what()}});
        co_return;
    }
    std::exception_ptr failure;
    {
        // Scoped so the IMAP client is gone before SMTP starts; logout runs only after a
        // successful login and select.
        MacIMAPClient imap(account.imapHost, m_servery.imapPort, account.address, password, reach());
        try {
            co_await imap.login();
            (void)co_await imap.selectInbox();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            co_await imap.logout();
    }
    if (!self)
        co_return;
    if (failure) {
        setState(id, AccountState{AccountState::Failed{errorText(failure)}});
        co_return;
    }
    // SMTP is only tried once IMAP has passed; the address is both login and sender, and an empty
    // sender name falls back to it.
    MacSMTPClient smtp(account.smtpHost, m_servery.smtpPort, account.address, password, account.address,
                       account.senderName.isEmpty() ? account.address : account.senderName, reach());
    try {
        co_await smtp.test();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setState(id, failure ? AccountState{AccountState::Failed{errorText(failure)}} : AccountState{AccountState::Ready{}});
}

QCoro::Task<std::vector<MacSMTPMessage>> MacSMTPService::listMessages(MacSMTPAccount account, bool unreadOnly,
                                                                     QString query, int limit)
{
    // The same bounds as the scripted road: at least one, at most forty.
    limit = std::clamp(limit, 1, 40);
    const QString password = co_await storedPassword(account.id);
    MacIMAPClient imap(account.imapHost, m_servery.imapPort, account.address, password, reach());
    // Login stays outside the try: if it fails there is no session to log out of, and the error
    // propagates as it is.
    co_await imap.login();
    std::vector<MacIMAPMessage> headers;
    std::exception_ptr failure;
    try {
        (void)co_await imap.selectInbox();
        std::vector<qint64> uids = co_await imap.searchUIDs(unreadOnly ? QStringLiteral("UNSEEN") : QStringLiteral("ALL"));
        // Only the first five times the limit of UIDs are fetched, highest first for the usual
        // answer: a limit of 10 fetches at most 50 headers, then the query filter keeps at most
        // 10, so older matches may be missed.
        if (uids.size() > std::size_t(5 * limit))
            uids.resize(std::size_t(5 * limit));
        headers = co_await imap.fetchHeaders(std::move(uids));
    } catch (...) {
        failure = std::current_exception();
    }
    // Logout never fails, so the saved error is always the one rethrown.
    co_await imap.logout();
    if (failure)
        std::rethrow_exception(failure);

    const QString wanted = foldCaseAndDiacritics(query).trimmed();
    std::vector<MacSMTPMessage> messages;
    for (const MacIMAPMessage &header : headers) {
        if (int(messages.size()) >= limit)
            break;
        if (!wanted.isEmpty()
            && !foldCaseAndDiacritics(header.from + QLatin1Char(' ') + header.subject).contains(wanted))
            continue;
        // The id has the form smtp:<account id>:<uid>, which readMessage parses back.
        messages.push_back({QStringLiteral("smtp:") + account.id + QLatin1Char(':') + QString::number(header.uid),
                            account.id, account.shownName(), header.from, header.subject, header.date, header.read});
    }
    co_return messages;
}

// "smtp:abc:42" gives account abc and UID 42; an account id holding a colon splits into more parts
// and is rejected as noAccount. The lookup searches every stored account, complete or not.
QCoro::Task<QString> MacSMTPService::readMessage(QString id)
{
    const QStringList parts = id.split(QLatin1Char(':'));
    bool numeric = false;
    const qint64 uid = parts.size() == 3 ? parts[2].toLongLong(&numeric) : 0;
    if (parts.size() != 3 || parts[0] != QLatin1String("smtp") || !numeric)
        throw Error::noAccount();
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
                                    [&parts](const MacSMTPAccount &a) { return a.id == parts[1]; });
    if (found == m_accounts.end())
        throw Error::noAccount();
    const MacSMTPAccount account = *found;
    const QString password = co_await storedPassword(account.id);
    MacIMAPClient imap(account.imapHost, m_servery.imapPort, account.address, password, reach());
    co_await imap.login();
    QString text;
    std::exception_ptr failure;
    try {
        (void)co_await imap.selectInbox();
        text = co_await imap.fetchBody(uid);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await imap.logout();
    if (failure)
        std::rethrow_exception(failure);
    co_return text;
}

// Errors from the keychain or the server propagate unchanged; success returns a confirmation
// naming the account.
QCoro::Task<QString> MacSMTPService::send(MacSMTPAccount account, QString to, QString subject, QString body)
{
    const QString password = co_await storedPassword(account.id);
    MacSMTPClient smtp(account.smtpHost, m_servery.smtpPort, account.address, password, account.address,
                       account.senderName.isEmpty() ? account.address : account.senderName, reach());
    co_await smtp.send(std::move(to), std::move(subject), std::move(body));
    co_return QStringLiteral("E-mail byl odeslán z účtu ") + account.shownName() + QLatin1Char('.');
}
