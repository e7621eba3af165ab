#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QSettings;
class MailBridge;

/// The accounts of the scripted mail application (Apple Mail on a Mac): the
/// names it reports, the ones the user switched on ("mail.selectedAccounts",
/// "mail.selectionConfigured") and the default sender ("mail.defaultAccount").
/// Main thread only.
class MacMailAccounts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList available READ available NOTIFY availableChanged)
    Q_PROPERTY(QStringList enabledAccounts READ enabledAccounts NOTIFY selectionChanged)
    Q_PROPERTY(QString potiz READ potiz NOTIFY potizChanged)

public:
    /// The cases of Error.
    enum class ErrorCase { accountNotEnabled, noAccountEnabled, chooseDefault };

    class Error : public lintrel::ErrorOf<ErrorCase>
    {
    public:
        static Error accountNotEnabled(const QString &name);
        static Error noAccountEnabled();
        static Error chooseDefault();

    private:
        Error(Case errorCase, std::string text) : ErrorOf(errorCase, std::move(text)) {}
    };

    MacMailAccounts(QSettings &settings, MailBridge &bridge, QObject *parent = nullptr);
    ~MacMailAccounts() override;

    [[nodiscard]] const QStringList &available() const { return m_available; }
    [[nodiscard]] const QSet<QString> &selected() const { return m_selected; }
    [[nodiscard]] bool selectionConfigured() const { return m_selectionConfigured; }
    [[nodiscard]] const std::optional<QString> &defaultAccount() const { return m_defaultAccount; }
    [[nodiscard]] const std::optional<QString> &potizIfAny() const { return m_potiz; }
    [[nodiscard]] QString potiz() const { return m_potiz.value_or(QString()); }
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    /// Reads the account list through the script runner; never throws.
    [[nodiscard]] QCoro::Task<> refresh();
    [[nodiscard]] QStringList enabledAccounts() const;
    /// The enabled account a send uses; throws accountNotEnabled.
    [[nodiscard]] std::optional<QString> accountForSending(const std::optional<QString> &name) const;
    void setAccount(const QString &name, bool enabled);
    void setDefaultAccount(const std::optional<QString> &name);
    void persistSelection();

Q_SIGNALS:
    void availableChanged();
    void selectionChanged();
    void defaultAccountChanged();
    void potizChanged();

private:
    void setAvailable(QStringList available);
    /// `configured` marks the selection as the user's own from now on.
    void setSelected(QSet<QString> selected, bool configured = false);
    void setDefaultAccountValue(std::optional<QString> name);
    void setPotiz(std::optional<QString> potizIfAny);

    QSettings &m_settings;
    MailBridge &m_bridge;
    QStringList m_available;
    QSet<QString> m_selected;
    bool m_selectionConfigured = false;
    std::optional<QString> m_defaultAccount;
    std::optional<QString> m_potiz;
    std::function<void()> m_onChange;
};
