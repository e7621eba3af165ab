#include "MailBridge.h"

#include <QFileInfo>

// Placeholder until the scripted mail road lands.
MailBridge::Chyba MailBridge::Chyba::selhalo(const QString &text) { return {Druh::selhalo, text.toStdString()}; }
MailBridge::Chyba MailBridge::Chyba::nepovoleno()
{
    return {Druh::nepovoleno, "macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a "
                              "zabezpečení → Automatizace a povol tam Mivora přístup k Mailu."};
}
MailBridge::Chyba MailBridge::Chyba::neodpovedel() { return {Druh::neodpovedel, "Mail neodpověděl včas. Zkus menší počet zpráv."}; }
MailBridge::Chyba MailBridge::Chyba::appleMailBezUctu() { return {Druh::appleMailBezUctu, "V Apple Mailu není nastavený žádný účet."}; }
MailBridge::Chyba MailBridge::Chyba::nepodporovaneRozhrani()
{
    return {Druh::nepodporovaneRozhrani, "Apple Mail neposkytl podporované automatizační rozhraní."};
}

MailBridge::MailBridge(QString hostitel) : m_hostitel(std::move(hostitel)) {}

bool MailBridge::jeDostupny() const
{
    const QFileInfo info(m_hostitel);
    return info.isFile() && info.isExecutable();
}

QCoro::Task<nlohmann::json> MailBridge::runMailScript(QString body, nlohmann::json params, double timeout)
{
    Q_UNUSED(body);
    Q_UNUSED(params);
    Q_UNUSED(timeout);
    throw Chyba::selhalo(QStringLiteral("Apple Mail tu není k dispozici."));
    co_return nlohmann::json();
}
MailBridge::Chyba MailBridge::chybaZVystupu(const QString &stderrText, bool) { return Chyba::selhalo(stderrText); }
QCoro::Task<std::vector<MailBridge::Zprava>> MailBridge::neprectene(std::optional<QString> ucet, int limit)
{
    Q_UNUSED(ucet);
    Q_UNUSED(limit);
    co_return std::vector<Zprava>{};
}
QCoro::Task<std::vector<MailBridge::Zprava>> MailBridge::hledat(QString dotaz, std::optional<QString> ucet, int limit)
{
    Q_UNUSED(dotaz);
    Q_UNUSED(ucet);
    Q_UNUSED(limit);
    co_return std::vector<Zprava>{};
}
QCoro::Task<QString> MailBridge::precist(QString id, std::optional<QStringList> ucty)
{
    Q_UNUSED(id);
    Q_UNUSED(ucty);
    co_return QString();
}
const QString &MailBridge::pomocneFunkce()
{
    static const QString s_text;
    return s_text;
}
