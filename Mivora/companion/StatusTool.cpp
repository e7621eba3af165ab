#include "StatusTool.h"

#include "LintrelShared/protocol/MacToolName.h"

using namespace lintrel;
using nlohmann::json;

namespace {

std::string textAgenta(const AgentStatus &stav)
{
    // An agent that cannot be used says why (an installed one whose
    // sign-in ended has a version too).
    if (!stav.installed && stav.problem)
        return *stav.problem;
    if (stav.version)
        return *stav.version;
    if (stav.problem)
        return *stav.problem;
    return "nenainstalováno";
}

} // namespace

StatusTool::StatusTool(std::function<Values()> values)
    : m_values(std::move(values))
{
}

const std::vector<StatusTool::Entry> &StatusTool::table()
{
    static const std::vector<Entry> s_table{
        {MacToolName::status, "Zjistí, co Mac umí a jestli na něm něco běží.", ToolRisk::safeRead,
         R"({"type":"object","properties":{}})", &StatusTool::report},
    };
    return s_table;
}

QCoro::Task<ToolGroup::Outcome> StatusTool::report(json /*argumenty*/, std::string /*requestID*/) const
{
    co_return Outcome{true, vysledek(m_values())};
}

json StatusTool::vysledek(const Values &values)
{
    json nastroje = json::array();
    for (const std::string &nazev : values.tools)
        nastroje.push_back(nazev);
    json slozky = json::array();
    for (const std::string &nazev : values.folders)
        slozky.push_back(nazev);
    return json{
        {"device", values.device},
        {"app_version", values.appVersion},
        {"tools", std::move(nastroje)},
        {"claude", textAgenta(values.claude)},
        {"codex", textAgenta(values.codex)},
        {"folders", std::move(slozky)},
        {"busy", values.busy},
    };
}
