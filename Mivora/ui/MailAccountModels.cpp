/*
 * Builds the models behind the mail account sheets of the integrations card. Plain functions turn
 * what the services report into display content, and the three QObjects only re-read and forward.
 * MailSelectionModel rebuilds `m_obsah` from a snapshot on every Apple Mail change signal.
 * SMTPSettingsModel lists the direct accounts, learns through asynchronous keychain reads which of
 * them have a password, and owns at most one SMTPAccountEditorModel, which gets a copy of `calls`
 * when it opens and reaches the service only through it. Each detached coroutine re-checks a
 * QPointer after each await it has, since its object may be destroyed while it waits.
 */
#include "MailAccountModels.h"

#include "MacKeychain.h"
#include "MacMailAccounts.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QUuid>
#include <QVariantMap>

#include <algorithm>

MailAccountsSnapshot mailAccountsSnapshot(const MacMailAccounts &accounts)
{
    // The braced values follow MailAccountsSnapshot's field order: available, selected,
    // selectionConfigured, defaultAccount, problem, enabledAccounts.
    return {accounts.available(), accounts.selected(), accounts.selectionConfigured(), accounts.defaultAccount(), accounts.potizIfAny(),
            accounts.enabledAccounts()};
}

MailAccountsContent mailAccountsContent(const MailAccountsSnapshot &snapshot)
{
    MailAccountsContent obsah;
    // The problem only stands in for an empty list; with accounts listed it
    // belongs to the integration row, not to this sheet.
    if (snapshot.available.isEmpty()) {
        // With no problem reported, potiz stays empty, which the sheet shows as its fixed "no
        // account" text.
        obsah.potiz = snapshot.problem.value_or(QString());
        return obsah;
    }
    // Until a selection is configured every account shows enabled; after that only the ones in
    // `selected` do.
    for (const QString &nazev : snapshot.available)
        obsah.accounts.push_back({nazev, !snapshot.selectionConfigured || snapshot.selected.contains(nazev)});
    obsah.options = snapshot.enabledAccounts;
    if (snapshot.defaultAccount) {
        const qsizetype i = obsah.options.indexOf(*snapshot.defaultAccount);
        // Entry 0 is "no default", so a match at position i becomes i + 1. Example: options ["A",
        // "B"] with default "B" gives 2; a default missing from the options gives 0.
        obsah.defaultIndex = i < 0 ? 0 : static_cast<int>(i) + 1;
    }
    return obsah;
}

TestState testState(const std::optional<MacSMTPService::AccountState> &stav)
{
    using S = MacSMTPService::AccountState;
    if (!stav)
        return {};
    // No state maps to idle; a failure carries the service's own text; testing and ready carry
    // none.
    if (const auto *selhal = std::get_if<S::Failed>(&stav->value))
        return {TestState::Kind::selhalo, selhal->text};
    if (std::holds_alternative<S::Testing>(stav->value))
        return {TestState::Kind::testing, {}};
    if (std::holds_alternative<S::Ready>(stav->value))
        return {TestState::Kind::tested, {}};
    return {};
}

bool canTest(const MacSMTPAccount &ucet, const QString &password,
               const std::optional<MacSMTPService::AccountState> &stav)
{
    // Only an empty password is refused, so a password of spaces passes.
    if (!ucet.isComplete() || password.isEmpty())
        return false;
    // An account with no recorded state counts as not testing, so it can be tested.
    return !stav || !std::holds_alternative<MacSMTPService::AccountState::Testing>(stav->value);
}

std::vector<SenderOption> senderOptions(const std::vector<MacSMTPAccount> &accounts)
{
    std::vector<SenderOption> options;
    for (const MacSMTPAccount &ucet : accounts) {
        // Incomplete accounts are skipped, so an option's position need not match the account's
        // position in `accounts`.
        if (ucet.isComplete())
            options.push_back({ucet.shownName(), ucet.id});
    }
    return options;
}

MacSMTPAccount newDirectAccount()
{
    MacSMTPAccount ucet;
    // The id is generated here, without braces and in upper case, and is also the key suffix of
    // the account's keychain password.
    ucet.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return ucet;
}

namespace {

// No entry for the id gives nullopt, which testState turns into idle.
std::optional<MacSMTPService::AccountState> stavUctu(const MacSMTPService &sluzba, const QString &id)
{
    const auto it = sluzba.states().constFind(id);
    if (it == sluzba.states().constEnd())
        return std::nullopt;
    return *it;
}

// The lowercase names QML receives under the "stav" key; idle gives an empty string.
QString nazevStavu(TestState::Kind kind)
{
    switch (kind) {
    case TestState::Kind::testing:
        return QStringLiteral("overuje");
    case TestState::Kind::tested:
        return QStringLiteral("overeno");
    case TestState::Kind::selhalo:
        return QStringLiteral("selhalo");
    case TestState::Kind::idle:
        break;
    }
    return {};
}

// The service calls as coroutines of their own: a lambda's captures would
// not outlive its call, the parameters of a coroutine do.
QCoro::Task<> ulozVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet, QString password)
{
    // If the service is gone the task completes at once without a call.
    if (sluzba)
        co_await sluzba->saveAccount(std::move(ucet), std::move(password));
}

QCoro::Task<> overVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet, QString password)
{
    if (sluzba)
        co_await sluzba->testAccount(std::move(ucet), std::move(password));
}

QCoro::Task<> odstranVeSluzbe(QPointer<MacSMTPService> sluzba, MacSMTPAccount ucet)
{
    if (sluzba)
        co_await sluzba->deleteAccount(std::move(ucet));
}

} // namespace

// ---- Apple Mail accounts ----

MailSelectionModel::MailSelectionModel(MacMailAccounts &accounts, QObject *parent)
    : QObject(parent)
    , m_sluzba(&accounts)
{
    // Through the QPointer, a snapshot taken after the service is destroyed is empty, which yields
    // empty content instead of a read of a dead object.
    QPointer<MacMailAccounts> sluzba(&accounts);
    snapshot = [sluzba] { return sluzba ? mailAccountsSnapshot(*sluzba) : MailAccountsSnapshot{}; };
    for (auto signal : {&MacMailAccounts::availableChanged, &MacMailAccounts::selectionChanged,
                        &MacMailAccounts::defaultAccountChanged, &MacMailAccounts::potizChanged})
        connect(&accounts, signal, this, &MailSelectionModel::refresh);
    // Fills the content once so the properties hold data before any service signal arrives.
    refresh();
}

QVariantList MailSelectionModel::accounts() const
{
    QVariantList accounts;
    for (const MailAccountsContent::Ucet &ucet : m_obsah.accounts)
        accounts.append(QVariantMap{{QStringLiteral("nazev"), ucet.nazev}, {QStringLiteral("enabled"), ucet.enabled}});
    return accounts;
}

void MailSelectionModel::setAccount(const QString &nazev, bool enabled)
{
    // Refreshes even when the service is gone or ignored the change, so the switch reverts in the
    // UI.
    if (m_sluzba)
        m_sluzba->setAccount(nazev, enabled);
    // A switch the service left as it was must show so again.
    refresh();
}

void MailSelectionModel::setDefault(int index)
{
    // The bound counts the extra entry 0: with two options, indices 0 to 2 are accepted. Indices
    // refer to the options of the last refresh.
    if (!m_sluzba || index < 0 || index > m_obsah.options.size())
        return;
    m_sluzba->setDefaultAccount(index == 0 ? std::nullopt : std::optional<QString>(m_obsah.options.at(index - 1)));
    refresh();
}

void MailSelectionModel::refresh()
{
    // All reads go through `snapshot`, so a replaced function fully decides the content.
    m_obsah = mailAccountsContent(snapshot());
    Q_EMIT changed();
}

// ---- Direct accounts ----

SMTPSettingsModel::SMTPSettingsModel(MacSMTPService &sluzba, QObject *parent)
    : QObject(parent)
    , m_sluzba(sluzba)
{
    QPointer<MacSMTPService> s(&sluzba);
    // Each call holds only a QPointer to the service, so a call made after the service is
    // destroyed does nothing.
    calls.ulozit = [s](MacSMTPAccount ucet, QString password) { return ulozVeSluzbe(s, std::move(ucet), std::move(password)); };
    calls.test = [s](MacSMTPAccount ucet, QString password) { return overVeSluzbe(s, std::move(ucet), std::move(password)); };
    calls.remove = [s](MacSMTPAccount ucet) { return odstranVeSluzbe(s, std::move(ucet)); };
    calls.readPassword = [](QString ucet) { return MacKeychain::read(std::move(ucet)); };
    // All three service signals notify accounts, options and defaultIndex at once.
    for (auto signal : {&MacSMTPService::accountsChanged, &MacSMTPService::statesChanged,
                        &MacSMTPService::defaultAccountIDChanged})
        connect(&sluzba, signal, this, &SMTPSettingsModel::accountsChanged);
    // A saved or deleted account may have brought or taken its password.
    connect(&sluzba, &MacSMTPService::accountsChanged, this, &SMTPSettingsModel::refreshPasswords);
    // Once the caller has had the chance to replace the calls.
    QMetaObject::invokeMethod(this, &SMTPSettingsModel::refreshPasswords, Qt::QueuedConnection);
}

int SMTPSettingsModel::connectedCount() const
{
    const auto complete = m_sluzba.completeAccounts();
    // Before the first keychain answer every complete account counts. Example: three complete
    // accounts, two passwords stored, gives 2 here and 1 without a password.
    if (!m_withPassword)
        return static_cast<int>(complete.size());
    return static_cast<int>(std::count_if(complete.begin(), complete.end(),
                                          [&](const MacSMTPAccount &u) { return m_withPassword->contains(u.id); }));
}

int SMTPSettingsModel::withoutPasswordCount() const
{
    // Derived as a difference, so the two counts always add up to the complete accounts.
    return static_cast<int>(m_sluzba.completeAccounts().size()) - connectedCount();
}

void SMTPSettingsModel::refreshPasswords()
{
    startDetached(readPasswords(), "reading which mail accounts have a password");
}

QCoro::Task<> SMTPSettingsModel::readPasswords()
{
    QPointer<SMTPSettingsModel> self(this);
    // Each read takes a new number; an older read finishing after a newer one started is dropped
    // below.
    const int reading = ++m_passwordRead;
    const auto read = calls.readPassword;
    QSet<QString> withPassword;
    for (const MacSMTPAccount &ucet : m_sluzba.completeAccounts()) {
        // Without a read call the loop stops with an empty set, which once stored makes every
        // complete account count as without a password.
        if (!read)
            break;
        // Only whether there is one: the password itself is dropped here.
        auto dotaz = read(QStringLiteral("smtp.password.") + ucet.id);
        // Accounts are read one after another, each awaited before the next.
        const std::optional<QString> stored = co_await std::move(dotaz);
        // The model was destroyed while waiting: nothing of it may be touched.
        if (!self)
            co_return;
        // A stored but empty password counts as none.
        if (stored && !stored->isEmpty())
            withPassword.insert(ucet.id);
    }
    // A set equal to the stored one changes nothing and emits nothing.
    if (reading != m_passwordRead || (m_withPassword && withPassword == *m_withPassword))
        co_return;
    m_withPassword = std::move(withPassword);
    Q_EMIT passwordsChanged();
}

SMTPSettingsModel::~SMTPSettingsModel() = default;

QVariantList SMTPSettingsModel::accounts() const
{
    QVariantList accounts;
    for (const MacSMTPAccount &ucet : m_sluzba.accounts()) {
        // The error text is filled only for a failed test; other states give an empty string.
        const TestState stav = testState(stavUctu(m_sluzba, ucet.id));
        accounts.append(QVariantMap{
            {QStringLiteral("id"), ucet.id},
            {QStringLiteral("nazev"), ucet.shownName()},
            {QStringLiteral("adresa"), ucet.address},
            {QStringLiteral("stav"), nazevStavu(stav.kind)},
            {QStringLiteral("chyba"), stav.text},
        });
    }
    return accounts;
}

QVariantList SMTPSettingsModel::options() const
{
    QVariantList options;
    for (const SenderOption &m : senderOptions(m_sluzba.accounts()))
        options.append(QVariantMap{{QStringLiteral("nazev"), m.nazev}, {QStringLiteral("id"), m.id}});
    return options;
}

int SMTPSettingsModel::defaultIndex() const
{
    const auto &id = m_sluzba.defaultAccountID();
    if (!id)
        return 0;
    // Searched among complete accounts only, so a default id of an incomplete or deleted account
    // shows as entry 0.
    const auto options = senderOptions(m_sluzba.accounts());
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (options[i].id == *id)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void SMTPSettingsModel::add()
{
    openEditor(newDirectAccount());
}

void SMTPSettingsModel::upravit(const QString &id)
{
    // An unknown id opens no editor.
    for (const MacSMTPAccount &ucet : m_sluzba.accounts()) {
        if (ucet.id == id) {
            openEditor(ucet);
            return;
        }
    }
}

void SMTPSettingsModel::openEditor(const MacSMTPAccount &ucet)
{
    // Only one editor exists at a time; the old one goes when the event loop next runs, with its
    // close connection.
    if (m_editor)
        m_editor->deleteLater();
    m_editor = new SMTPAccountEditorModel(m_sluzba, ucet, calls, this);
    connect(m_editor, &SMTPAccountEditorModel::close, this, &SMTPSettingsModel::closeEditor);
    Q_EMIT editorChanged();
}

void SMTPSettingsModel::closeEditor()
{
    if (!m_editor)
        return;
    // Later: the editor may be the sender that asked to close.
    m_editor->deleteLater();
    m_editor = nullptr;
    Q_EMIT editorChanged();
}

void SMTPSettingsModel::setDefault(int index)
{
    const auto options = senderOptions(m_sluzba.accounts());
    // Same bounds as the Apple Mail picker: entry 0 plus one per option.
    if (index < 0 || index > static_cast<int>(options.size()))
        return;
    m_sluzba.setDefaultAccountID(index == 0 ? std::nullopt
                                            : std::optional<QString>(options[static_cast<std::size_t>(index - 1)].id));
    // "No default" is written and announced too.
    m_sluzba.persist();
    // The change is persisted before the optional callback announces it; without a callback
    // nothing is announced.
    if (m_sluzba.onChange())
        m_sluzba.onChange()();
}

// ---- The editor ----

SMTPAccountEditorModel::SMTPAccountEditorModel(MacSMTPService &sluzba, MacSMTPAccount ucet, SMTPCalls calls,
                                               QObject *parent)
    : QObject(parent)
    , m_sluzba(sluzba)
    , m_ucet(std::move(ucet))
    , m_saved(m_ucet)
    , m_calls(std::move(calls))
{
    // Field and password edits re-evaluate modified and canTest; service changes re-evaluate
    // saved, testPotiz and canTest.
    connect(this, &SMTPAccountEditorModel::ucetChanged, this, &SMTPAccountEditorModel::modifiedChanged);
    connect(this, &SMTPAccountEditorModel::passwordChanged, this, &SMTPAccountEditorModel::modifiedChanged);
    for (auto signal : {&MacSMTPService::accountsChanged, &MacSMTPService::statesChanged}) {
        connect(&sluzba, signal, this, &SMTPAccountEditorModel::sluzbaChanged);
        connect(&sluzba, signal, this, &SMTPAccountEditorModel::canTestChanged);
    }
    connect(this, &SMTPAccountEditorModel::ucetChanged, this, &SMTPAccountEditorModel::canTestChanged);
    connect(this, &SMTPAccountEditorModel::passwordChanged, this, &SMTPAccountEditorModel::canTestChanged);
    // Without a read call the password field stays empty until typed.
    if (m_calls.readPassword)
        startDetached(nactiHeslo(), "reading a mail password");
}

QCoro::Task<> SMTPAccountEditorModel::nactiHeslo()
{
    QPointer<SMTPAccountEditorModel> self(this);
    // Same key pattern as the settings model's password check, so both read the same entry.
    auto cteni = m_calls.readPassword(QStringLiteral("smtp.password.") + m_ucet.id);
    std::optional<QString> ulozene = co_await std::move(cteni);
    // What the user typed meanwhile wins over the stored password.
    if (!self || m_hesloNapsane || !ulozene)
        co_return;
    // A loaded password does not set `m_hesloNapsane`, so it does not count as an edit.
    m_password = std::move(*ulozene);
    Q_EMIT passwordChanged();
}

void SMTPAccountEditorModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    // Any change through the setter counts as typed, clearing included; modified still ignores an
    // empty password.
    m_hesloNapsane = true;
    Q_EMIT passwordChanged();
}

void SMTPAccountEditorModel::nastav(QString &pole, const QString &hodnota)
{
    // Equal values emit nothing, so a binding writing back the shown value causes no signal loop.
    if (pole == hodnota)
        return;
    pole = hodnota;
    Q_EMIT ucetChanged();
}

bool SMTPAccountEditorModel::saved() const
{
    const auto &accounts = m_sluzba.accounts();
    // Matched by id, so an account from add() is unsaved until the service lists it.
    return std::any_of(accounts.begin(), accounts.end(), [&](const MacSMTPAccount &u) { return u.id == m_ucet.id; });
}

bool SMTPAccountEditorModel::canTest() const
{
    return ::canTest(m_ucet, m_password, stavUctu(m_sluzba, m_ucet.id));
}

// Example: a password typed then cleared leaves `m_hesloNapsane` set but empty, so with an
// unchanged account this is false.
bool SMTPAccountEditorModel::modified() const
{
    // A stored password that arrived is no edit; one typed over it is.
    return m_ucet != m_saved || (m_hesloNapsane && !m_password.isEmpty());
}

QString SMTPAccountEditorModel::testPotiz() const
{
    const TestState stav = testState(stavUctu(m_sluzba, m_ucet.id));
    // Only a failure yields text; testing and tested yield an empty string.
    return stav.kind == TestState::Kind::selhalo ? stav.text : QString();
}

void SMTPAccountEditorModel::setSavePotiz(QString chyba)
{
    if (chyba == m_savePotiz)
        return;
    m_savePotiz = std::move(chyba);
    Q_EMIT savePotizChanged();
}

QCoro::Task<bool> SMTPAccountEditorModel::uloz()
{
    QPointer<SMTPAccountEditorModel> self(this);
    // The values being saved, kept apart from the fields the user may go on editing during the
    // await.
    const MacSMTPAccount saving = m_ucet;
    const QString typed = m_password;
    QString chyba;
    try {
        auto ulozeni = m_calls.ulozit(m_ucet, m_password);
        co_await std::move(ulozeni);
    } catch (const std::exception &e) {
        // Only std::exception is turned into a shown error; anything else leaves the coroutine.
        chyba = describeError(e);
    }
    // The editor is gone: the result comes from the local error alone.
    if (!self)
        co_return chyba.isEmpty();
    setSavePotiz(chyba);
    if (chyba.isEmpty()) {
        // The snapshot becomes the saved state, so edits made during the save still count as
        // modified.
        m_saved = saving;
        // What was saved is kept: typed again over it, it is a new edit.
        if (m_password == typed)
            m_hesloNapsane = false;
        Q_EMIT modifiedChanged();
    }
    co_return chyba.isEmpty();
}

void SMTPAccountEditorModel::ulozit()
{
    startDetached(ulozAndClose(), "saving a mail account");
}

QCoro::Task<> SMTPAccountEditorModel::ulozAndClose()
{
    QPointer<SMTPAccountEditorModel> self(this);
    // A refused save leaves the editor open with its savePotiz set by uloz().
    const bool saved = co_await uloz();
    if (self && saved)
        Q_EMIT close();
}

void SMTPAccountEditorModel::saveAndTest()
{
    startDetached(ulozAOver(), "saving and testing a mail account");
}

QCoro::Task<> SMTPAccountEditorModel::ulozAOver()
{
    // The test runs with what was saved, and goes on if the editor closes.
    const MacSMTPAccount ucet = m_ucet;
    const QString password = m_password;
    // The test call is copied into the coroutine so it outlives the editor.
    const auto test = m_calls.test;
    const bool ulozeno = co_await uloz();
    if (!ulozeno)
        co_return;
    // The test is started, not awaited; after a good save it starts even if the editor was
    // destroyed meanwhile, since nothing here touches the editor after the await.
    startDetached(test(ucet, password), "testing a mail account");
}

void SMTPAccountEditorModel::remove()
{
    startDetached(odstranAZavri(), "deleting a mail account");
}

QCoro::Task<> SMTPAccountEditorModel::odstranAZavri()
{
    QPointer<SMTPAccountEditorModel> self(this);
    auto odstraneni = m_calls.remove(m_ucet);
    co_await std::move(odstraneni);
    // Closes only if the editor still exists after the removal.
    if (self)
        Q_EMIT close();
}
