#include "HistorieAgentu.h"

#include "OtviracAdres.h"

#include <QDir>
#include <QStandardPaths>

// Placeholder until the task history lands: an empty list that keeps nothing.
QString HistorieAgentu::vychoziSlozka()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Lintrel");
}

HistorieAgentu::HistorieAgentu(const QString &slozka, QObject *parent)
    : QObject(parent), m_archiv(QDir(slozka).filePath(QStringLiteral("agent-tasks.json")))
{
}

HistorieAgentu::~HistorieAgentu() = default;

void HistorieAgentu::setPolozky(std::vector<UkolAgenta> polozky)
{
    if (polozky == m_polozky)
        return;
    m_polozky = std::move(polozky);
    Q_EMIT polozkyChanged();
}

void HistorieAgentu::uloz() {}
lintrel::Uuid HistorieAgentu::zaznamenejStart(const QString &, const QString &, const QString &,
                                              const std::optional<QString> &, const std::optional<lintrel::Uuid> &,
                                              const std::optional<lintrel::Uuid> &)
{
    return lintrel::Uuid::random();
}
std::optional<UkolAgenta> HistorieAgentu::ukol(const lintrel::Uuid &) const { return std::nullopt; }
std::optional<QString> HistorieAgentu::relaceUkolu(const lintrel::Uuid &, const QString &) const { return std::nullopt; }
std::optional<QString> HistorieAgentu::posledniRelace(const QString &, const QString &) const { return std::nullopt; }
void HistorieAgentu::nastavRelaci(const QString &, const lintrel::Uuid &) {}
void HistorieAgentu::dokonci(const lintrel::Uuid &, const QString &) {}
void HistorieAgentu::prerus(const lintrel::Uuid &) {}
void HistorieAgentu::zaznamenejChybu(const lintrel::Uuid &, const QString &) {}
std::optional<UkolAgenta> HistorieAgentu::prejmenuj(const std::optional<lintrel::Uuid> &, const std::optional<QString> &,
                                                    const std::optional<QString> &, const QString &)
{
    return std::nullopt;
}
std::vector<UkolAgenta> HistorieAgentu::nedorucene() const { return {}; }
void HistorieAgentu::potvrdDoruceni(const lintrel::Uuid &, std::uint64_t) {}
void HistorieAgentu::otevriRelaci(const UkolAgenta &) {}
QUrl HistorieAgentu::adresaRelace(const UkolAgenta &) { return {}; }
QString HistorieAgentu::normalizujNastroj(const QString &text) { return text; }
void HistorieAgentu::nacti() {}
void HistorieAgentu::setPotiz(QString text)
{
    if (text == m_potiz)
        return;
    m_potiz = std::move(text);
    Q_EMIT potizChanged();
}
void HistorieAgentu::oznacZmenu(UkolAgenta &) {}
void HistorieAgentu::orizni() {}
UkolAgenta *HistorieAgentu::najdi(const lintrel::Uuid &) { return nullptr; }
