#pragma once

#include "ToolTableGroup.h"
#include "UkolAgenta.h"

#include "LintrelShared/protocol/ToolDescriptor.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

class AgentRunner;
class HistorieAgentu;
class MacIntegrationSettings;
class Slozky;

/// The coding-agent tools: start a Codex or Claude Code task, rename a task,
/// stop the running one. Offered while a folder is allowed: each agent's pair
/// when its switch is on and it is installed, the rename while either switch
/// is on. Starting a task is handed, reply included, to the application core,
/// which answers at once and lets the agent work on in the background.
/// Whether an agent is installed arrives through the core, so its changes
/// are watched where the group is registered.
class AgentTools : public ToolTableGroup<AgentTools>
{
public:
    /// What the tools need of the application core.
    struct Core {
        /// Whether Codex and Claude Code were found usable by the last detection.
        std::function<bool()> codexInstalled;
        std::function<bool()> claudeInstalled;
        /// Accepts or refuses a run call through the reply and starts the agent.
        std::function<QCoro::Task<>(QString nastroj, nlohmann::json argumenty, std::string requestID, Reply)>
            spustAgenta;
        /// Sends one work item update of a task to the phone.
        std::function<QCoro::Task<>(UkolAgenta)> odesliUkol;
    };

    AgentTools(const Slozky &slozky, const MacIntegrationSettings &switches, AgentRunner &agenti,
                   HistorieAgentu &historie, Core jadro);

    [[nodiscard]] static const std::vector<Entry> &table();

    [[nodiscard]] bool offersNow(std::string_view name) const override;
    void watchOffer(CatalogWatch &watch) const override;

private:
    [[nodiscard]] QCoro::Task<> runCodex(nlohmann::json argumenty, std::string requestID, Reply odpoved) const;
    [[nodiscard]] QCoro::Task<> runClaude(nlohmann::json argumenty, std::string requestID, Reply odpoved) const;
    [[nodiscard]] QCoro::Task<Outcome> cancel(nlohmann::json argumenty, std::string requestID) const;
    [[nodiscard]] QCoro::Task<Outcome> prejmenuj(nlohmann::json argumenty, std::string requestID) const;

    const Slozky &m_slozky;
    const MacIntegrationSettings &m_switches;
    AgentRunner &m_agenti;
    HistorieAgentu &m_historie;
    Core m_jadro;
};
