#pragma once

#include "AgentStatus.h"
#include "SkupinaNastroju.h"

#include <functional>
#include <string>
#include <vector>

/// "mac.status": what this computer offers and whether something runs on it.
/// Always offered.
class NastrojStavu : public SkupinaNastroju
{
public:
    /// What the status reports, read when the tool is called.
    struct Values {
        std::string device;
        std::string appVersion;
        /// The names of the whole current catalog.
        std::vector<std::string> tools;
        lintrel::AgentStatus claude;
        lintrel::AgentStatus codex;
        std::vector<std::string> folders;
        /// The tool of the running task; empty when none runs.
        std::string busy;
    };

    explicit NastrojStavu(std::function<Values()> values);

    [[nodiscard]] static const lintrel::ToolDescriptor &popis();

    [[nodiscard]] Misto misto() const override { return Misto::stav; }
    [[nodiscard]] std::vector<lintrel::ToolDescriptor> nabidka() const override { return {popis()}; }
    [[nodiscard]] bool obsluhuje(const std::string &nazev) const override { return nazev == popis().name; }
    [[nodiscard]] QCoro::Task<Vysledek> proved(std::string nazev, nlohmann::json argumenty,
                                               std::string requestID) override;

    /// The status object: device, version, the whole current catalog, agents,
    /// folders and the running task.
    [[nodiscard]] static nlohmann::json vysledek(const Values &values);

private:
    const std::function<Values()> m_values;
};
