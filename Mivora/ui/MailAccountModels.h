#pragma once

#include "MacSMTPService.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>
#include <vector>

class MacMailAccounts;

// The mail account sheets of the integrations card: the Apple Mail account
// choice, the direct accounts with their last test, and the editor of one
// direct account. The rules are plain functions; the objects below only
// gather what they read and hand the user's choices to the services.

/// What the Apple Mail sheet reads of its service.
struct MailAccountsSnapshot {
    QStringList available;
    QSet<QString> selected;
    bool selectionConfigured = false;
    std::optional<QString> defaultAccount;
    std::optional<QString> problem;
    QStringList enabledAccounts;
};

MailAccountsSnapshot mailAccountsSnapshot(const MacMailAccounts &accounts);

/// The Apple Mail sheet: one switch per account, and the default sender
/// picker whose entry 0 is "no default".
struct MailAccountsContent {
    struct Ucet {
        QString nazev;
        bool enabled = false;
        bool operator==(const Ucet &) const = default;
    };
    std::vector<Ucet> accounts;
    /// Shown in place of the list when there is no account; empty means
    /// the fixed "no account" text.
    QString potiz;
    QStringList options;
    int defaultIndex = 0;
};

MailAccountsContent mailAccountsContent(const MailAccountsSnapshot &snapshot);

/// What a direct account's row shows of its last connection test.
struct TestState {
    enum class Kind { idle, testing, tested, selhalo };
    Kind kind = Kind::idle;
    QString text; // the failure, as the service said it
    bool operator==(const TestState &) const = default;
};

TestState testState(const std::optional<MacSMTPService::AccountState> &stav);

/// "Uložit a ověřit" needs a complete account, a typed password (spaces
/// count) and no test of this account running.
bool canTest(const MacSMTPAccount &ucet, const QString &password,
               const std::optional<MacSMTPService::AccountState> &stav);

/// The default sender choices of the direct accounts: the complete ones in
/// stored order, by their shown name.
struct SenderOption {
    QString nazev;
    QString id;
    bool operator==(const SenderOption &) const = default;
};

std::vector<SenderOption> senderOptions(const std::vector<MacSMTPAccount> &accounts);

/// A fresh, empty account with a new upper-case UUID; nothing is stored.
MacSMTPAccount newDirectAccount();

/// The Apple Mail account sheet's model.
class MailSelectionModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY changed)
    Q_PROPERTY(QString potiz READ potiz NOTIFY changed)
    Q_PROPERTY(QStringList options READ options NOTIFY changed)
    Q_PROPERTY(int defaultIndex READ defaultIndex NOTIFY changed)

public:
    explicit MailSelectionModel(MacMailAccounts &accounts, QObject *parent = nullptr);

    [[nodiscard]] QVariantList accounts() const;
    [[nodiscard]] QString potiz() const { return m_obsah.potiz; }
    [[nodiscard]] QStringList options() const { return m_obsah.options; }
    [[nodiscard]] int defaultIndex() const { return m_obsah.defaultIndex; }

    Q_INVOKABLE void setAccount(const QString &nazev, bool enabled);
    /// Entry 0 is "Není vybrán"; the others follow `options`.
    Q_INVOKABLE void setDefault(int index);
    /// Reads the service again.
    Q_INVOKABLE void refresh();

    /// How the service is read; tests put a state of their own here.
    std::function<MailAccountsSnapshot()> snapshot;

Q_SIGNALS:
    void changed();

private:
    QPointer<MacMailAccounts> m_sluzba;
    MailAccountsContent m_obsah;
};

class SMTPAccountEditorModel;

/// The service calls the direct account sheets make; tests replace them.
struct SMTPCalls {
    std::function<QCoro::Task<>(MacSMTPAccount, QString)> ulozit;
    std::function<QCoro::Task<>(MacSMTPAccount, QString)> test;
    std::function<QCoro::Task<>(MacSMTPAccount)> remove;
    std::function<QCoro::Task<std::optional<QString>>(QString)> readPassword;
};

/// The direct mail accounts sheet's model; `editor` is the account being
/// edited over it, none while the editor is closed.
class SMTPSettingsModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariantList accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(QVariantList options READ options NOTIFY accountsChanged)
    Q_PROPERTY(int defaultIndex READ defaultIndex NOTIFY accountsChanged)
    Q_PROPERTY(SMTPAccountEditorModel *editor READ editor NOTIFY editorChanged)
    /// The complete accounts with a stored password: the ones mail can use.
    Q_PROPERTY(int connectedCount READ connectedCount NOTIFY passwordsChanged)
    /// The complete accounts without a stored password: a send through one
    /// would fail, so they count as incomplete.
    Q_PROPERTY(int withoutPasswordCount READ withoutPasswordCount NOTIFY passwordsChanged)

public:
    explicit SMTPSettingsModel(MacSMTPService &sluzba, QObject *parent = nullptr);
    ~SMTPSettingsModel() override;

    [[nodiscard]] QVariantList accounts() const;
    [[nodiscard]] QVariantList options() const;
    [[nodiscard]] int defaultIndex() const;
    [[nodiscard]] SMTPAccountEditorModel *editor() const { return m_editor; }
    [[nodiscard]] int connectedCount() const;
    [[nodiscard]] int withoutPasswordCount() const;
    /// Reads again which accounts have a stored password; done at the start
    /// and after every change of the accounts.
    void refreshPasswords();

    /// "Přidat účet": the editor over a new, unsaved account.
    Q_INVOKABLE void add();
    /// "Upravit": the editor over the stored account with this id.
    Q_INVOKABLE void upravit(const QString &id);
    Q_INVOKABLE void closeEditor();
    /// Entry 0 is "Není vybrán"; the others follow `options`. Stores the
    /// choice, writes the accounts and tells the phone.
    Q_INVOKABLE void setDefault(int index);

    SMTPCalls calls;

Q_SIGNALS:
    void accountsChanged();
    void editorChanged();
    void passwordsChanged();

private:
    void openEditor(const MacSMTPAccount &ucet);
    QCoro::Task<> readPasswords();

    MacSMTPService &m_sluzba;
    SMTPAccountEditorModel *m_editor = nullptr;
    /// The ids of the accounts whose password the keychain holds; none
    /// until the keychain first answered (till then every complete account
    /// counts as connected, so a start does not flash a warning).
    std::optional<QSet<QString>> m_withPassword;
    /// Counts the reads started; only the newest one's answer is kept.
    int m_passwordRead = 0;
};

/// The editor of one direct account: a working copy, the password as typed
/// and the last save error. Nothing reaches the service before a save. The
/// password goes only to the service's save and test, never to a log.
class SMTPAccountEditorModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY ucetChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY ucetChanged)
    Q_PROPERTY(QString senderName READ senderName WRITE setSenderName NOTIFY ucetChanged)
    Q_PROPERTY(QString imapHost READ imapHost WRITE setImapHost NOTIFY ucetChanged)
    Q_PROPERTY(QString smtpHost READ smtpHost WRITE setSmtpHost NOTIFY ucetChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool saved READ saved NOTIFY sluzbaChanged)
    Q_PROPERTY(bool canTest READ canTest NOTIFY canTestChanged)
    Q_PROPERTY(QString savePotiz READ savePotiz NOTIFY savePotizChanged)
    Q_PROPERTY(QString testPotiz READ testPotiz NOTIFY sluzbaChanged)
    /// Something typed is not saved yet: closing now would drop it.
    Q_PROPERTY(bool modified READ modified NOTIFY modifiedChanged)

public:
    SMTPAccountEditorModel(MacSMTPService &sluzba, MacSMTPAccount ucet, SMTPCalls calls, QObject *parent = nullptr);

    [[nodiscard]] const MacSMTPAccount &ucet() const { return m_ucet; }
    [[nodiscard]] QString label() const { return m_ucet.label; }
    [[nodiscard]] QString address() const { return m_ucet.address; }
    [[nodiscard]] QString senderName() const { return m_ucet.senderName; }
    [[nodiscard]] QString imapHost() const { return m_ucet.imapHost; }
    [[nodiscard]] QString smtpHost() const { return m_ucet.smtpHost; }
    [[nodiscard]] QString password() const { return m_password; }
    void setLabel(const QString &v) { nastav(m_ucet.label, v); }
    void setAddress(const QString &v) { nastav(m_ucet.address, v); }
    void setSenderName(const QString &v) { nastav(m_ucet.senderName, v); }
    void setImapHost(const QString &v) { nastav(m_ucet.imapHost, v); }
    void setSmtpHost(const QString &v) { nastav(m_ucet.smtpHost, v); }
    void setPassword(const QString &password);

    /// The account is among the service's stored ones.
    [[nodiscard]] bool saved() const;
    [[nodiscard]] bool canTest() const;
    [[nodiscard]] QString savePotiz() const { return m_savePotiz; }
    [[nodiscard]] QString testPotiz() const;
    [[nodiscard]] bool modified() const;

    /// Saves the working copy and the password; false, with the error
    /// shown, when the service refuses.
    [[nodiscard]] QCoro::Task<bool> uloz();
    /// "Uložit": saves, and closes the editor once the account is stored;
    /// a refused save keeps it open with the reason.
    Q_INVOKABLE void ulozit();
    /// "Uložit a ověřit": saves, and after a good save starts the service's
    /// connection test, which outlives the editor.
    Q_INVOKABLE void saveAndTest();
    /// "Odstranit účet": removes the account, then closes the editor.
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void ucetChanged();
    void passwordChanged();
    void sluzbaChanged();
    void canTestChanged();
    void savePotizChanged();
    void modifiedChanged();
    /// The editor asks to be closed.
    void close();

private:
    void nastav(QString &pole, const QString &hodnota);
    void setSavePotiz(QString chyba);
    QCoro::Task<> nactiHeslo();
    QCoro::Task<> ulozAOver();
    QCoro::Task<> ulozAndClose();
    QCoro::Task<> odstranAZavri();

    MacSMTPService &m_sluzba;
    MacSMTPAccount m_ucet;
    /// The account as last saved (or as handed in): what closing keeps.
    MacSMTPAccount m_saved;
    SMTPCalls m_calls;
    QString m_password;
    bool m_hesloNapsane = false;
    QString m_savePotiz;
};
