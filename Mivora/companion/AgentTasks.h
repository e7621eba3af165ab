#pragma once

#include "LintrelShared/protocol/MacPayload.h"
#include "AgentTools.h"
#include "ToolGroup.h"
#include "UkolAgenta.h"
#include "LintrelShared/base/Uuid.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class AgentRunner;
class AgentSecrets;
class HistorieAgentu;
class Slozky;

/// The coding-agent tasks the phone starts: acceptance, the background run,
/// its progress and its work item updates. One task at a time. It reaches
/// the phone only through its two ports, so it neither knows the link nor
/// the object that owns it. Main thread only.
class AgentTasks : public QObject
{
public:
    struct Ports {
        /// Sends one payload on the link of the moment; nothing without a
        /// link, and a failed send is dropped (the next link-ready resends
        /// what must arrive).
        std::function<QCoro::Task<>(lintrel::MacPayload, std::string requestID)> posli;
        /// Sends the status report, which shows the running task.
        std::function<QCoro::Task<>()> odesliStav;
    };

    AgentTasks(const Slozky &slozky, AgentRunner &agenti, HistorieAgentu &historie, Ports ports);
    ~AgentTasks() override;

    /// What the agent tools need: the run and the work item update go
    /// straight here; whether an agent is installed is asked of the callers'
    /// own detection.
    [[nodiscard]] AgentTools::Core toolCore(std::function<bool()> codexInstalled,
                                                 std::function<bool()> claudeInstalled);

    /// Accepts or refuses a run call through `odpoved`, reports the new work
    /// item and starts the agent in the background; returns once the reply
    /// and the first work item update have been sent.
    [[nodiscard]] QCoro::Task<> spustAgenta(QString nastroj, nlohmann::json argumenty, std::string requestID,
                                            ToolGroup::Reply odpoved);
    /// One work item update of the task to the phone, when a link exists;
    /// its answer and error cleaned of the agents' logins.
    [[nodiscard]] QCoro::Task<> odesliUkol(UkolAgenta ukol);
    /// Stops the running agent when it works for this task's work item.
    void zastavUkol(const UkolAgenta &ukol);

private:
    [[nodiscard]] QCoro::Task<> run(QString nastroj, QString instrukce, QString slozka, std::string requestID,
                                    lintrel::Uuid id, lintrel::Uuid workItemID, std::optional<QString> relace);
    [[nodiscard]] QCoro::Task<> odesliPrubeh(QString text, std::string requestID);

    const Slozky &m_slozky;
    AgentRunner &m_agenti;
    HistorieAgentu &m_historie;
    const Ports m_ports;
    // Set while a background agent task exists, from its acceptance to its
    // end, so a second run call is refused even before the runner is busy.
    bool m_agentniUloha = false;
    // The agents' logins, read at the first work item update and again when
    // they change.
    std::unique_ptr<AgentSecrets> m_logins;
};
