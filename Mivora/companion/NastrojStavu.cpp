/*
 * Builds the status tool's answer: one table entry binds the status tool name to its description,
 * a read-only risk, an empty-object argument schema and `report`. `report` ignores its arguments
 * and always succeeds with `vysledek()`, which reads the device, app version, offered tool names,
 * both agents, folder names and running task from the companion at call time.
 */
#include "NastrojStavu.h"

#include "Companion.h"
#include "MacToolName.h"
#include "Slozky.h"

using namespace lintrel;
using nlohmann::json;

namespace {

// Takes the version first, then the problem, so an agent with both shows only its version; with
// neither, a fixed text.
std::string textAgenta(const AgentStatus &stav)
{
    if (stav.version)
        return *stav.version;
    if (stav.problem)
        return *stav.problem;
    return "nenainstalováno";
}

} // namespace

NastrojStavu::NastrojStavu(const Companion &companion)
    : m_companion(companion)
{
}

const std::vector<NastrojStavu::Entry> &NastrojStavu::table()
{
    // Built once on first call, so the returned reference stays valid for every caller.
    static const std::vector<Entry> s_table{
        {MacToolName::status, "Zjistí, co Mac umí a jestli na něm něco běží.", ToolRisk::safeRead,
         R"({"type":"object","properties":{}})", &NastrojStavu::report},
    };
    return s_table;
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojStavu::report(json /*argumenty*/, std::string /*requestID*/) const
{
    co_return Vysledek{true, vysledek()};
}

json NastrojStavu::vysledek() const
{
    json nastroje = json::array();
    for (const ToolDescriptor &nastroj : m_companion.dostupneNastroje())
        nastroje.push_back(nastroj.name);
    json slozky = json::array();
    for (const QString &nazev : m_companion.slozky().nazvy())
        slozky.push_back(nazev.toStdString());
    const auto &bezici = m_companion.agenti().bezici();
    // With no running task, "busy" is an empty string, not null.
    const std::string zaneprazdneno = bezici ? bezici->nastroj.toStdString() : std::string();
    return json{
        {"device", m_companion.jmenoZarizeni().toStdString()},
        {"app_version", m_companion.verzeAplikace().toStdString()},
        {"tools", std::move(nastroje)},
        {"claude", textAgenta(m_companion.stavClauda())},
        {"codex", textAgenta(m_companion.stavCodexu())},
        {"folders", std::move(slozky)},
        {"busy", zaneprazdneno},
    };
}
