/*
 * Lists the coding-agent tools a caller can invoke, decides which of them are offered at the
 * moment, and handles their calls. Each table entry ties a tool name to a summary, a risk level, a
 * JSON parameter schema and a member handler. The two run tools share one task schema, stream
 * progress, and get the reply object to answer through. offersNow reads the allowed folders, the
 * two switches and the core's installation checks, and watchOffer subscribes to the first two. Run
 * calls go to the core with an agent id; a rename goes through the history and then, if the core
 * can, sends the updated task.
 */
#include "AgentTools.h"

#include "AgentRunner.h"
#include "ToolArguments.h"
#include "HistorieAgentu.h"
#include "MacIntegrationSettings.h"
#include "LintrelShared/protocol/MacToolName.h"
#include "Slozky.h"
#include "LintrelShared/base/Uuid.h"

using namespace lintrel;

namespace {

// Schema with no properties, used by both cancel tools, which ignore their arguments.
const char *const s_prazdne =
    R"({"type":"object","properties":{}})";

// Shared by both run tools; only "instruction" is required, so a call may omit the title and, with
// a single allowed folder, the folder.
const char *const s_ukolAgenta =
    R"({"type":"object","properties":{"instruction":{"type":"string","description":"Úplné zadání pro agenta, přesně podle toho, co uživatel řekl."},"title":{"type":"string","description":"Volitelný krátký název relace, pokud ho uživatel vyslovil."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, dá se vynechat."}},"required":["instruction"]})";

// Only "title" is required; "agent" is limited to the two values the enum names.
const char *const s_prejmenovani =
    R"({"type":"object","properties":{"title":{"type":"string","description":"Nový název relace."},"work_item_id":{"type":"string","description":"ID relace vrácené při spuštění úkolu. Vynech jen když ho neznáš."},"agent":{"type":"string","enum":["claude","codex"],"description":"Vynech pro poslední relaci."},"folder":{"type":"string","description":"Volitelný název povolené složky."}},"required":["title"]})";

} // namespace

const std::vector<AgentTools::Entry> &AgentTools::table()
{
    // Function-local static, built once on first use. The run entries use designated initializers
    // to set streamsProgress and a replying handler; the positional entries have handlers that
    // return an Outcome instead.
    static const std::vector<Entry> s_table{
        {.name = MacToolName::codexRun,
         .summary = "Zadá práci Codexu na Macu na pozadí. Přijetí potvrdí hned a výsledek oznámí po dokončení.",
         .risk = ToolRisk::change,
         .parametersJSON = s_ukolAgenta,
         .streamsProgress = true,
         .replyingHandler = &AgentTools::runCodex},
        {MacToolName::codexCancel, "Zastaví běžící práci Codexu.", ToolRisk::safeRead, s_prazdne,
         &AgentTools::cancel},
        {.name = MacToolName::claudeRun,
         .summary = "Zadá práci Claude Code na Macu na pozadí. Přijetí potvrdí hned a výsledek oznámí po dokončení.",
         .risk = ToolRisk::change,
         .parametersJSON = s_ukolAgenta,
         .streamsProgress = true,
         .replyingHandler = &AgentTools::runClaude},
        {MacToolName::claudeCancel, "Zastaví běžící práci Claude Code.", ToolRisk::safeRead, s_prazdne,
         &AgentTools::cancel},
        {MacToolName::agentRename,
         "Pojmenuje poslední nebo určenou relaci Claude či Codex v Mivora. Když znáš work_item_id právě "
         "řešené relace, vždy ho předej.",
         ToolRisk::localChange, s_prejmenovani, &AgentTools::prejmenuj},
    };
    return s_table;
}

AgentTools::AgentTools(const Slozky &slozky, const MacIntegrationSettings &switches, AgentRunner &agenti,
                               HistorieAgentu &historie, Core jadro)
    : m_slozky(slozky), m_switches(switches), m_agenti(agenti), m_historie(historie), m_jadro(std::move(jadro))
{
}

bool AgentTools::offersNow(std::string_view name) const
{
    // With no allowed folder, no tool is offered, the rename included.
    if (m_slozky.povolene().isEmpty())
        return false;
    const bool codex = m_switches.codex();
    const bool claude = m_switches.claude();
    // Each check tests that the std::function is set before calling it, because calling an empty
    // one throws. A run tool and its cancel tool are always offered together.
    if (name == MacToolName::codexRun || name == MacToolName::codexCancel)
        return codex && m_jadro.codexInstalled && m_jadro.codexInstalled();
    if (name == MacToolName::claudeRun || name == MacToolName::claudeCancel)
        return claude && m_jadro.claudeInstalled && m_jadro.claudeInstalled();
    // The rename works on past tasks too: an installed agent is not needed.
    return codex || claude;
}

// These three signals cover every input of offersNow except the installation checks, which come
// through the core.
void AgentTools::watchOffer(CatalogWatch &watch) const
{
    watch.on(&m_slozky, &Slozky::povoleneChanged);
    watch.on(&m_switches, &MacIntegrationSettings::codexChanged);
    watch.on(&m_switches, &MacIntegrationSettings::claudeChanged);
}

// The arguments go on as they came; the core reads them and answers.
QCoro::Task<> AgentTools::runCodex(nlohmann::json argumenty, std::string requestID, Reply odpoved) const
{
    // The core's task is awaited, so this handler finishes only when the core's handling does.
    // "codex" and "claude-code" are the same ids the adapters' id() returns.
    QCoro::Task<> spusteni =
        m_jadro.spustAgenta(QStringLiteral("codex"), std::move(argumenty), std::move(requestID), std::move(odpoved));
    co_await std::move(spusteni);
}

QCoro::Task<> AgentTools::runClaude(nlohmann::json argumenty, std::string requestID, Reply odpoved) const
{
    QCoro::Task<> spusteni = m_jadro.spustAgenta(QStringLiteral("claude-code"), std::move(argumenty),
                                                 std::move(requestID), std::move(odpoved));
    co_await std::move(spusteni);
}

// Whatever agent runs is stopped: the tool's name does not pick one.
QCoro::Task<ToolGroup::Outcome> AgentTools::cancel(nlohmann::json /*argumenty*/, std::string /*requestID*/) const
{
    // The result is a success even when nothing was running; only "cancelled" and the message tell
    // the two cases apart.
    const bool zastaveno = m_agenti.zrus();
    nlohmann::json objekt = nlohmann::json::object();
    objekt["cancelled"] = zastaveno;
    objekt["message"] = zastaveno ? "Zastaveno." : "Nic neběželo.";
    co_return Outcome{true, std::move(objekt)};
}

QCoro::Task<ToolGroup::Outcome> AgentTools::prejmenuj(nlohmann::json argumenty, std::string /*requestID*/) const
{
    // A missing title becomes an empty string and still goes to the history lookup. The
    // empty-title error is chosen only after the lookup fails, so the history decides first
    // whether an empty name is acceptable.
    const QString nazev = ToolArguments::textQt(argumenty, "title").value_or(QString());
    const std::optional<lintrel::Uuid> workItemID = ToolArguments::uuid(argumenty, "work_item_id");
    const std::optional<QString> agent = ToolArguments::textQt(argumenty, "agent");
    const std::optional<QString> slozka = ToolArguments::textQt(argumenty, "folder");

    std::optional<UkolAgenta> ukol = m_historie.prejmenuj(workItemID, agent, slozka, nazev);
    if (!ukol) {
        if (nazev.trimmed().isEmpty())
            co_return chyba("Chybí nový název relace.");
        co_return chyba("Odpovídající relaci jsem nenašel.");
    }
    // The update is sent before the tool answers, and only if the core supplied a sender.
    if (m_jadro.odesliUkol) {
        QCoro::Task<> odeslani = m_jadro.odesliUkol(*ukol);
        co_await std::move(odeslani);
    }
    nlohmann::json objekt = nlohmann::json::object();
    objekt["renamed"] = true;
    // The reply echoes the name and id the history returned, not the arguments as given.
    objekt["title"] = ukol->nazev.toStdString();
    objekt["work_item_id"] = ukol->workItemID.text();
    objekt["message"] = "Relace se v Mivora jmenuje " + ukol->nazev.toStdString() + ".";
    co_return Outcome{true, std::move(objekt)};
}
