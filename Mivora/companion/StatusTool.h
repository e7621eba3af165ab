#pragma once

#include "LintrelShared/protocol/AgentStatus.h"
#include "ToolTableGroup.h"

#include <functional>
#include <string>
#include <vector>

/// "mac.status": what this computer offers and whether something runs on it.
/// Always offered.
class StatusTool : public ToolTableGroup<StatusTool>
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

    explicit StatusTool(std::function<Values()> values);

    [[nodiscard]] static const std::vector<Entry> &table();
    [[nodiscard]] static const lintrel::ToolDescriptor &popis() { return descriptors().front(); }

    [[nodiscard]] bool offersNow(std::string_view /*name*/) const override { return true; }
    void watchOffer(CatalogWatch & /*watch*/) const override {}

    /// The status object: device, version, the whole current catalog, agents,
    /// folders and the running task.
    [[nodiscard]] static nlohmann::json vysledek(const Values &values);

private:
    [[nodiscard]] QCoro::Task<Outcome> report(nlohmann::json argumenty, std::string requestID) const;

    const std::function<Values()> m_values;
};
