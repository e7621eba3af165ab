#pragma once

#include "SkupinaNastroju.h"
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
class NastrojeAgentu : public SkupinaNastroju
{
public:
    /// What the tools need of the application core.
    struct Jadro {
        /// Whether Codex and Claude Code were found usable by the last detection.
        std::function<bool()> codexNainstalovan;
        std::function<bool()> claudeNainstalovan;
        /// Accepts or refuses a run call through the reply and starts the agent.
        std::function<QCoro::Task<>(QString nastroj, nlohmann::json argumenty, std::string requestID, Odpoved)>
            spustAgenta;
        /// Sends one work item update of a task to the phone.
        std::function<QCoro::Task<>(UkolAgenta)> odesliUkol;
    };

    NastrojeAgentu(const Slozky &slozky, const MacIntegrationSettings &prepinace, AgentRunner &agenti,
                   HistorieAgentu &historie, Jadro jadro);

    /// The entries, built once; their texts are sent byte for byte.
    [[nodiscard]] static const std::vector<lintrel::ToolDescriptor> &popisy();

    [[nodiscard]] Misto misto() const override { return Misto::agenti; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override;
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override;
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;
    [[nodiscard]] QCoro::Task<> provedSOdpovedi(std::string nazev, nlohmann::json argumenty, std::string requestID,
                                                Odpoved odpoved) override;

private:
    [[nodiscard]] QCoro::Task<Vysledek> prejmenuj(nlohmann::json argumenty);

    const Slozky &m_slozky;
    const MacIntegrationSettings &m_prepinace;
    AgentRunner &m_agenti;
    HistorieAgentu &m_historie;
    Jadro m_jadro;
};
