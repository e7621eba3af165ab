#include "MacMailAccounts.h"

#include "MailBridge.h"

#include <QSettings>

// Placeholder until the scripted mail road lands.
MacMailAccounts::Error MacMailAccounts::Error::accountNotEnabled(const QString &name)
{
    return {Case::accountNotEnabled, ("Poštovní účet „" + name + "“ není v Mivora povolený.").toStdString()};
}
MacMailAccounts::Error MacMailAccounts::Error::noAccountEnabled()
{
    return {Case::noAccountEnabled, "V Mivora není povolený žádný poštovní účet."};
}
MacMailAccounts::Error MacMailAccounts::Error::chooseDefault()
{
    return {Case::chooseDefault, "Vyber v nastavení Mivora výchozí účet pro odesílání."};
}

MacMailAccounts::MacMailAccounts(QSettings &settings, MailBridge &bridge, QObject *parent)
    : QObject(parent), m_settings(settings), m_bridge(bridge)
{
}
MacMailAccounts::~MacMailAccounts() = default;

QCoro::Task<> MacMailAccounts::refresh()
{
    co_return;
}
QStringList MacMailAccounts::enabledAccounts() const
{
    if (!m_selectionConfigured)
        return m_available;
    QStringList povolene;
    for (const QString &nazev : m_available)
        if (m_selected.contains(nazev))
            povolene.append(nazev);
    return povolene;
}
std::optional<QString> MacMailAccounts::accountForSending(const std::optional<QString> &) const { return std::nullopt; }
void MacMailAccounts::setAccount(const QString &, bool) {}
void MacMailAccounts::setDefaultAccount(const std::optional<QString> &) {}
void MacMailAccounts::persistSelection() {}
