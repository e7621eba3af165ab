// The coding-agent tasks the phone starts: acceptance, the background run,
// progress and work item updates.
#include "AgentTasks.h"

#include "AgentRunner.h"
#include "AgentSecrets.h"
#include "ToolArguments.h"
#include "HistorieAgentu.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "Slozky.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QDir>
#include <QPointer>

using namespace lintrel;
using nlohmann::json;

AgentTasks::AgentTasks(const Slozky &slozky, AgentRunner &agenti, HistorieAgentu &historie, Ports ports)
    : m_slozky(slozky), m_agenti(agenti), m_historie(historie), m_ports(std::move(ports))
{
}

AgentTasks::~AgentTasks() = default;

AgentTools::Core AgentTasks::toolCore(std::function<bool()> codexInstalled,
                                           std::function<bool()> claudeInstalled)
{
    QPointer<AgentTasks> self(this);
    AgentTools::Core jadro;
    jadro.codexInstalled = std::move(codexInstalled);
    jadro.claudeInstalled = std::move(claudeInstalled);
    jadro.spustAgenta = [self](QString nastroj, json argumenty, std::string requestID,
                               ToolGroup::Reply odpoved) {
        return self->spustAgenta(std::move(nastroj), std::move(argumenty), std::move(requestID), std::move(odpoved));
    };
    jadro.odesliUkol = [self](UkolAgenta ukol) { return self->odesliUkol(std::move(ukol)); };
    return jadro;
}

QCoro::Task<> AgentTasks::spustAgenta(QString nastroj, json argumenty, std::string requestID,
                                      ToolGroup::Reply odpoved)
{
    QPointer<AgentTasks> self(this);
    const QString instrukce = ToolArguments::textQt(argumenty, "instruction").value_or(QString());
    const std::optional<Uuid> zadanyWorkItem = ToolArguments::uuid(argumenty, "work_item_id");
    const std::optional<Uuid> konverzace = ToolArguments::uuid(argumenty, "conversation_id");
    const std::optional<QString> folderName = ToolArguments::textQt(argumenty, "folder");
    const std::optional<QString> nazev = ToolArguments::textQt(argumenty, "title");

    const std::optional<QString> slozka = m_slozky.najitSlozku(folderName);
    if (!slozka) {
        const QString text = m_slozky.povolene().isEmpty()
            ? QStringLiteral("Na Macu není povolená žádná složka. Přidej ji v okně Mivora.")
            : QStringLiteral("Neurčil jsi složku. Povolené jsou: ") + m_slozky.nazvy().join(QStringLiteral(", "))
                + QLatin1Char('.');
        QCoro::Task<> odmitnuti = odpoved(false, ToolGroup::chyba(text).object);
        co_await std::move(odmitnuti);
        co_return;
    }
    // Busy from the acceptance of a task until its background run ends, so
    // a second call in the moments before the runner is busy is refused too.
    if (m_agentniUloha || m_agenti.zaneprazdneno()) {
        QCoro::Task<> odmitnuti =
            odpoved(false, ToolGroup::chyba("Na Macu už běží jiný úkol. Nejdřív ho dokonči nebo zastav.").object);
        co_await std::move(odmitnuti);
        co_return;
    }

    // A given work item continues only its own session, never the folder's latest.
    const std::optional<QString> relace = zadanyWorkItem
        ? m_historie.relaceUkolu(*zadanyWorkItem, nastroj)
        : m_historie.posledniRelace(nastroj, *slozka);
    const Uuid id = m_historie.zaznamenejStart(nastroj, instrukce, *slozka, nazev, zadanyWorkItem, konverzace);
    const std::optional<UkolAgenta> record = m_historie.ukol(id);
    const Uuid workItemID = record ? record->workItemID : zadanyWorkItem.value_or(id);
    m_agentniUloha = true;

    json prijato = json::object();
    prijato["accepted"] = true;
    prijato["completed"] = false;
    prijato["message"] = "Úkol byl přijat. Může běžet několik minut; výsledek oznámím po dokončení.";
    prijato["work_item_id"] = workItemID.text();
    QCoro::Task<> odeslani = odpoved(true, std::move(prijato));
    co_await std::move(odeslani);
    if (!self)
        co_return;

    if (std::optional<UkolAgenta> ukol = m_historie.ukol(id)) {
        QCoro::Task<> aktualizace = odesliUkol(std::move(*ukol));
        co_await std::move(aktualizace);
        if (!self)
            co_return;
    }
    startDetached(run(nastroj, instrukce, *slozka, requestID, id, workItemID, relace), "agent task");
}

QCoro::Task<> AgentTasks::run(QString nastroj, QString instrukce, QString slozka, std::string requestID, Uuid id,
                              Uuid workItemID, std::optional<QString> relace)
{
    QPointer<AgentTasks> self(this);
    QCoro::Task<> stav = m_ports.odesliStav();
    co_await std::move(stav);
    if (!self)
        co_return;

    // The callbacks hold this object weakly: the runner may call them after
    // the task (or the application core) is gone.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    AgentRunner::NaText naRelaci = [self, id](const QString &noveRelace) {
        if (!self)
            return;
        self->m_historie.nastavRelaci(noveRelace, id);
        if (std::optional<UkolAgenta> ukol = self->m_historie.ukol(id))
            startDetached(self->odesliUkol(std::move(*ukol)), "work item update");
    };
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the closure's copy constructor
    AgentRunner::NaText naPrubeh = [self, requestID](const QString &text) {
        if (!self)
            return;
        startDetached(self->odesliPrubeh(text, requestID), "progress message");
    };

    std::optional<QString> odpoved;
    std::optional<QString> selhani;
    bool zruseno = false;
    try {
        QCoro::Task<std::pair<QString, std::optional<QString>>> beh = m_agenti.spustUkol(
            nastroj, instrukce, slozka, QString::fromStdString(requestID), workItemID, relace, naRelaci, naPrubeh);
        std::pair<QString, std::optional<QString>> vysledek = co_await std::move(beh);
        odpoved = std::move(vysledek.first);
    } catch (const LintrelError &e) {
        if (e == LintrelError::cancelled())
            zruseno = true;
        else
            selhani = QString::fromStdString(e.errorDescription());
    } catch (const std::exception &e) {
        selhani = describeError(e);
    }
    if (!self)
        co_return;

    if (odpoved)
        m_historie.dokonci(id, *odpoved);
    else if (zruseno)
        m_historie.prerus(id);
    else
        m_historie.zaznamenejChybu(id, selhani.value_or(QString()));
    if (std::optional<UkolAgenta> ukol = m_historie.ukol(id)) {
        QCoro::Task<> aktualizace = odesliUkol(std::move(*ukol));
        co_await std::move(aktualizace);
        if (!self)
            co_return;
    }
    m_agentniUloha = false;
    QCoro::Task<> end = m_ports.odesliStav();
    co_await std::move(end);
}

// A progress line, then the status that carries it. Without a link both
// sends do nothing; a lost progress message is not worth more than the next.
QCoro::Task<> AgentTasks::odesliPrubeh(QString text, std::string requestID)
{
    QPointer<AgentTasks> self(this);
    QCoro::Task<> odeslani =
        m_ports.posli(MacPayload{MacPayload::ToolProgress{text.toStdString()}}, std::move(requestID));
    co_await std::move(odeslani);
    if (!self)
        co_return;
    QCoro::Task<> stav = m_ports.odesliStav();
    co_await std::move(stav);
}

// Undelivered revisions are sent again when the link is next ready.
QCoro::Task<> AgentTasks::odesliUkol(UkolAgenta ukol)
{
    // The runner cleans what an agent prints of its login; a task recorded
    // before that, or before a token it printed was in the login file, is
    // cleaned here on its way out (every work item leaves through here).
    if (m_logins) {
        m_logins->refresh();
    } else {
        // With the agents' own variables, from the login shell: their keys,
        // and where the user keeps their state.
        QPointer<AgentTasks> self(this);
        QCoro::Task<QProcessEnvironment> reading = m_agenti.agentsEnvironment();
        const QProcessEnvironment agents = co_await std::move(reading);
        if (!self)
            co_return;
        if (!m_logins)
            m_logins = std::make_unique<AgentSecrets>(QStringList{QDir::homePath()}, agents, QStringList(), agents);
    }
    WorkItem item = ukol.workItem();
    for (std::optional<std::string> *text : {&item.summary, &item.lastError}) {
        if (*text)
            **text = m_logins->scrub(QString::fromStdString(**text)).toStdString();
    }
    QCoro::Task<> odeslani =
        m_ports.posli(MacPayload{MacPayload::WorkItemUpdate{std::move(item)}}, "work-item:" + ukol.workItemID.text());
    co_await std::move(odeslani);
}

void AgentTasks::zastavUkol(const UkolAgenta &ukol)
{
    const auto &bezici = m_agenti.bezici();
    if (bezici && bezici->workItemID == ukol.workItemID)
        m_agenti.zrus();
}
