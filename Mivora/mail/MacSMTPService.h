#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QSettings;
struct MacMailReach;

/// One direct mail account: IMAP (port 993) to read, SMTP (port 465) to
/// send, both with implicit TLS, logged in with the address and a password
/// kept in the keychain under "smtp.password." + id.
struct MacSMTPAccount {
    QString id;
    QString label;
    QString address;
    QString senderName;
    QString imapHost;
    QString smtpHost;

    bool operator==(const MacSMTPAccount &) const = default;

    /// Address, IMAP host and SMTP host each non-empty after trimming.
    [[nodiscard]] bool isComplete() const;
    /// The label, or the address when the label is empty.
    [[nodiscard]] QString shownName() const;
};

/// One inbox message of a direct account.
struct MacSMTPMessage {
    QString id; ///< "smtp:" + account id + ":" + UID
    QString accountID;
    QString account;
    QString from;
    QString subject;
    QString date;
    bool read = false;

    bool operator==(const MacSMTPMessage &) const = default;
};

/// The direct mail accounts: stored in the settings ("smtp.accounts.v1",
/// "smtp.defaultAccount.v1"), passwords in the keychain; resolving the
/// account a request means, listing and reading inbox messages over IMAP,
/// sending over SMTP, testing an account, and the settings row's summary.
/// Main thread only.
class MacSMTPService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString statusSummary READ statusSummary NOTIFY accountsChanged)

public:
    /// The last connection test of an account.
    struct AccountState {
        struct Failed {
            QString text;
            bool operator==(const Failed &) const = default;
        };
        struct Idle {
            bool operator==(const Idle &) const = default;
        };
        struct Testing {
            bool operator==(const Testing &) const = default;
        };
        struct Ready {
            bool operator==(const Ready &) const = default;
        };
        std::variant<Failed, Idle, Testing, Ready> value = Idle{};
        bool operator==(const AccountState &) const = default;
    };

    /// The cases of Error.
    enum class ErrorCase { unknownAccount, missingPassword, noAccount, chooseDefault, draftUnsupported };

    /// The service's own refusals; what() is the Czech text shown.
    class Error : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        static Error unknownAccount(const QString &name);
        static Error missingPassword();
        static Error noAccount();
        static Error chooseDefault();
        static Error draftUnsupported();

    private:
        Error(Case errorCase, std::string text) : ErrorOf(errorCase, std::move(text)) {}
    };

    /// Where the servers are reached; tests point both ports at their fake
    /// servers and trust their own certificate authority.
    struct Servers {
        quint16 imapPort = 993;
        quint16 smtpPort = 465;
        /// PEM certificates trusted besides the system's; tests only.
        QByteArray extraCAs;
        /// Seconds of every network wait.
        double limit = 15.0;
    };

    explicit MacSMTPService(QSettings &settings, QObject *parent = nullptr);
    MacSMTPService(QSettings &settings, Servers servery, QObject *parent = nullptr);
    ~MacSMTPService() override;

    [[nodiscard]] const std::vector<MacSMTPAccount> &accounts() const { return m_accounts; }
    [[nodiscard]] const QHash<QString, AccountState> &states() const { return m_states; }
    [[nodiscard]] AccountState state(const QString &id) const { return m_states.value(id); }
    [[nodiscard]] const std::optional<QString> &defaultAccountID() const { return m_defaultAccountID; }
    /// Records the value and notifies; the caller persists.
    void setDefaultAccountID(std::optional<QString> id);
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }
    /// The installed change callback; the settings sheet calls it after
    /// choosing the default account, as the service does after its own writes.
    [[nodiscard]] const std::function<void()> &onChange() const { return m_onChange; }

    [[nodiscard]] std::vector<MacSMTPAccount> completeAccounts() const;
    [[nodiscard]] std::optional<MacSMTPAccount> account(const std::optional<QString> &named) const;
    [[nodiscard]] QString statusSummary() const;

    /// Stores the account (trimmed) and, when given, its password. A keychain
    /// failure is thrown and leaves the stored accounts unchanged.
    [[nodiscard]] QCoro::Task<> saveAccount(MacSMTPAccount account, QString password);
    [[nodiscard]] QCoro::Task<> deleteAccount(MacSMTPAccount account);
    /// Logs in to both servers; the outcome lands in `states`. Never throws.
    [[nodiscard]] QCoro::Task<> testAccount(MacSMTPAccount account, QString password);
    void persist();

    [[nodiscard]] QCoro::Task<std::vector<MacSMTPMessage>> listMessages(MacSMTPAccount account, bool unreadOnly,
                                                                      QString query, int limit);
    [[nodiscard]] QCoro::Task<QString> readMessage(QString id);
    [[nodiscard]] QCoro::Task<QString> send(MacSMTPAccount account, QString to, QString subject, QString body);

Q_SIGNALS:
    void accountsChanged();
    void statesChanged();
    void defaultAccountIDChanged();

private:
    void setState(const QString &id, AccountState state);
    [[nodiscard]] MacMailReach reach() const;
    /// The stored password; missing or empty throws missingPassword.
    [[nodiscard]] QCoro::Task<QString> storedPassword(QString id);

    QSettings &m_settings;
    Servers m_servery;
    std::vector<MacSMTPAccount> m_accounts;
    QHash<QString, AccountState> m_states;
    std::optional<QString> m_defaultAccountID;
    std::function<void()> m_onChange;
};
