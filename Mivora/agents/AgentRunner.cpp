#include "AgentRunner.h"

#include "ShellEnvironment.h"

// Placeholder until the runner lands.
struct AgentRunner::Prubeh {};

AgentRunner::Chyba AgentRunner::Chyba::zaneprazdneno(const QString &nastroj)
{
    return {Druh::zaneprazdneno, QStringLiteral("Už běží jiný úkol: %1. Počkej, nebo ho zruš.").arg(nastroj).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::neznamyNastroj(const QString &nastroj)
{
    return {Druh::neznamyNastroj, QStringLiteral("Nástroj %1 neznám.").arg(nastroj).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::nenainstalovano(const QString &zprava)
{
    return {Druh::nenainstalovano, zprava.toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::slozkaNeexistuje(const QString &cesta)
{
    return {Druh::slozkaNeexistuje, QStringLiteral("Složka %1 neexistuje.").arg(cesta).toStdString()};
}
AgentRunner::Chyba AgentRunner::Chyba::prazdnaInstrukce()
{
    return {Druh::prazdnaInstrukce, "Prázdné zadání."};
}

AgentRunner::AgentRunner(Prostredi prostredi, QObject *parent) : QObject(parent), m_prostredi(prostredi)
{
    m_adaptery.emplace(QStringLiteral("codex"), std::make_unique<CodexAdapter>());
    m_adaptery.emplace(QStringLiteral("claude-code"), std::make_unique<ClaudeCodeAdapter>());
}

AgentRunner::~AgentRunner() = default;

const AgentAdapter *AgentRunner::adapter(const QString &nastroj) const
{
    const auto it = m_adaptery.find(nastroj);
    return it == m_adaptery.end() ? nullptr : it->second.get();
}

QCoro::Task<lintrel::AgentStatus> AgentRunner::zjisti(QString nastroj)
{
    co_return lintrel::AgentStatus{};
}

QCoro::Task<std::pair<QString, std::optional<QString>>>
AgentRunner::spustUkol(QString nastroj, QString instrukce, QString slozka, QString requestID, lintrel::Uuid workItemID, std::optional<QString> predchoziRelace, NaText naRelaci, NaText naPrubeh)
{
    throw Chyba::nenainstalovano(QStringLiteral("Nástroj %1 není nainstalovaný.").arg(nastroj));
    co_return {};
}

bool AgentRunner::zrus()
{
    return false;
}

void AgentRunner::setBezici(std::optional<Bezici> hodnota)
{
    if (hodnota == m_bezici)
        return;
    m_bezici = std::move(hodnota);
    Q_EMIT beziciChanged();
}

ShellEnvironment &AgentRunner::shell() const
{
    return m_prostredi.shell ? *m_prostredi.shell : ShellEnvironment::sdilene();
}
