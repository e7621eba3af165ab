#include "MacSMTPService.h"

#include <QSettings>

// Placeholder until the direct mail road lands.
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

MacSMTPService::MacSMTPService(QSettings &settings, QObject *parent) : MacSMTPService(settings, Servery(), parent) {}
MacSMTPService::MacSMTPService(QSettings &settings, Servery servery, QObject *parent)
    : QObject(parent), m_settings(settings), m_servery(std::move(servery))
{
}
MacSMTPService::~MacSMTPService() = default;

void MacSMTPService::setDefaultAccountID(std::optional<QString> id)
{
    if (id == m_defaultAccountID)
        return;
    m_defaultAccountID = std::move(id);
    Q_EMIT defaultAccountIDChanged();
}

std::vector<MacSMTPAccount> MacSMTPService::completeAccounts() const
{
    std::vector<MacSMTPAccount> uplne;
    for (const MacSMTPAccount &ucet : m_accounts)
        if (ucet.isComplete())
            uplne.push_back(ucet);
    return uplne;
}

std::optional<MacSMTPAccount> MacSMTPService::account(const std::optional<QString> &) const { return std::nullopt; }

QString MacSMTPService::statusSummary() const
{
    const auto pocet = completeAccounts().size();
    return pocet == 0 ? QStringLiteral("Žádný účet") : QString::number(pocet) + QStringLiteral(" připojeno");
}

QCoro::Task<> MacSMTPService::saveAccount(MacSMTPAccount account, QString password)
{
    Q_UNUSED(account);
    Q_UNUSED(password);
    co_return;
}
QCoro::Task<> MacSMTPService::deleteAccount(MacSMTPAccount account)
{
    Q_UNUSED(account);
    co_return;
}
QCoro::Task<> MacSMTPService::testAccount(MacSMTPAccount account, QString password)
{
    Q_UNUSED(account);
    Q_UNUSED(password);
    co_return;
}
void MacSMTPService::persist() {}
QCoro::Task<std::vector<MacSMTPMessage>> MacSMTPService::listMessages(MacSMTPAccount account, bool unreadOnly,
                                                                     QString query, int limit)
{
    Q_UNUSED(account);
    Q_UNUSED(unreadOnly);
    Q_UNUSED(query);
    Q_UNUSED(limit);
    co_return std::vector<MacSMTPMessage>{};
}
QCoro::Task<QString> MacSMTPService::readMessage(QString id)
{
    Q_UNUSED(id);
    throw Error::noAccount();
    co_return QString();
}
QCoro::Task<QString> MacSMTPService::send(MacSMTPAccount account, QString to, QString subject, QString body)
{
    Q_UNUSED(account);
    Q_UNUSED(to);
    Q_UNUSED(subject);
    Q_UNUSED(body);
    throw Error::noAccount();
    co_return QString();
}
