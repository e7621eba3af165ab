/*
 * Offers and carries out the coding-agent tools. popisy builds five descriptors once, and nabidka
 * picks from them by position according to the allowed folders, the two switches and the core's
 * installation checks. Run calls go through provedSOdpovedi to the core's spustAgenta together
 * with the reply handle. Cancel and rename go through proved and answer with a Vysledek. Renaming
 * edits the history first, then pushes the renamed task when the core supplies a sender.
 */
#include "NastrojeAgentu.h"

#include "AgentRunner.h"
#include "ArgumentyNastroje.h"
#include "HistorieAgentu.h"
#include "MacIntegrationSettings.h"
#include "Slozky.h"
#include "LintrelShared/base/Uuid.h"

using namespace lintrel;

namespace {

// Schema for the tools that take no arguments, shared by both cancel tools.
const char *const s_prazdne =
    R"({"type":"object","properties":{}})";

// Schema of both run tools: only instruction is required, while title and folder are optional
// strings that the core reads.
const char *const s_ukolAgenta =
    R"({"type":"object","properties":{"instruction":{"type":"string","description":"Úplné zadání pro agenta, přesně podle toho, co uživatel řekl."},"title":{"type":"string","description":"Volitelný krátký název relace, pokud ho uživatel vyslovil."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, dá se vynechat."}},"required":["instruction"]})";

// Schema of the rename tool: title is required, agent is limited to the two names, and the
// identifier and folder narrow which session is renamed.
const char *const s_prejmenovani =
    R"({"type":"object","properties":{"title":{"type":"string","description":"Nový název relace."},"work_item_id":{"type":"string","description":"ID relace vrácené při spuštění úkolu. Vynech jen když ho neznáš."},"agent":{"type":"string","enum":["claude","codex"],"description":"Vynech pro poslední relaci."},"folder":{"type":"string","description":"Volitelný název povolené složky."}},"required":["title"]})";

} // namespace

// nabidka picks entries by position, so this order (Codex run, Codex cancel, Claude run, Claude
// cancel, rename) must stay in step with its indices 0 to 4.
const std::vector<ToolDescriptor> &NastrojeAgentu::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.codex.run",
              "Zadá práci Codexu na Macu na pozadí. Přijetí potvrdí hned a výsledek oznámí po dokončení.",
              ToolRisk::change, s_ukolAgenta, true},
        ToolDescriptor{"mac.codex.cancel", "Zastaví běžící práci Codexu.", ToolRisk::safeRead, s_prazdne},
        ToolDescriptor{"mac.claude.run",
              "Zadá práci Claude Code na Macu na pozadí. Přijetí potvrdí hned a výsledek oznámí po dokončení.",
              ToolRisk::change, s_ukolAgenta, true},
        ToolDescriptor{"mac.claude.cancel", "Zastaví běžící práci Claude Code.", ToolRisk::safeRead, s_prazdne},
        ToolDescriptor{"mac.agent.rename",
              "Pojmenuje poslední nebo určenou relaci Claude či Codex v Mivora. Když znáš work_item_id právě "
              "řešené relace, vždy ho předej.",
              ToolRisk::localChange, s_prejmenovani},
    };
    return s_seznam;
}

namespace {

// True only for the two run tools, whose answer goes through the reply handle rather than a
// returned result.
bool jeBeh(const std::string &nazev)
{
    return nazev == "mac.codex.run" || nazev == "mac.claude.run";
}

} // namespace

NastrojeAgentu::NastrojeAgentu(const Slozky &slozky, const MacIntegrationSettings &prepinace, AgentRunner &agenti,
                               HistorieAgentu &historie, Jadro jadro)
    : m_slozky(slozky), m_prepinace(prepinace), m_agenti(agenti), m_historie(historie), m_jadro(std::move(jadro))
{
}

std::vector<ToolDescriptor> NastrojeAgentu::nabidka() const
{
    std::vector<ToolDescriptor> nabidka;
    // With no allowed folder nothing is offered at all, not even rename.
    if (m_slozky.povolene().isEmpty())
        return nabidka;
    const auto &seznam = popisy();
    const bool codex = m_prepinace.codex();
    const bool claude = m_prepinace.claude();
    // An agent's pair needs its switch on and an installation check that is set and returns true;
    // an unset check counts as not installed.
    if (codex && m_jadro.codexNainstalovan && m_jadro.codexNainstalovan()) {
        nabidka.push_back(seznam[0]);
        nabidka.push_back(seznam[1]);
    }
    if (claude && m_jadro.claudeNainstalovan && m_jadro.claudeNainstalovan()) {
        nabidka.push_back(seznam[2]);
        nabidka.push_back(seznam[3]);
    }
    // Rename depends on the switches only, not on installation: with Codex on but not installed
    // and Claude off, the offer is just the rename entry.
    if (codex || claude)
        nabidka.push_back(seznam[4]);
    return nabidka;
}

bool NastrojeAgentu::obsluhuje(const std::string &nazev) const
{
    // Answers true for all five names, whether or not nabidka currently offers them.
    return obsahuje(popisy(), nazev);
}

QCoro::Task<> NastrojeAgentu::provedSOdpovedi(std::string nazev, nlohmann::json argumenty, std::string requestID,
                                              Odpoved odpoved)
{
    // Cancel and rename take the base class path with their arguments unchanged.
    if (!jeBeh(nazev)) {
        QCoro::Task<> beh = SkupinaNastroju::provedSOdpovedi(std::move(nazev), std::move(argumenty),
                                                             std::move(requestID), std::move(odpoved));
        co_await std::move(beh);
        co_return;
    }
    // The arguments go on as they came; the core reads them and answers.
    const QString nastroj = nazev == "mac.codex.run" ? QStringLiteral("codex") : QStringLiteral("claude-code");
    // Anything that is not a JSON object, such as null or an array, becomes an empty object, so
    // the core always receives an object.
    if (!argumenty.is_object())
        argumenty = nlohmann::json::object();
    // The core gets the tool as codex or claude-code, along with the request ID and the reply, and
    // decides whether to accept or refuse.
    QCoro::Task<> spusteni = m_jadro.spustAgenta(nastroj, std::move(argumenty), std::move(requestID), std::move(odpoved));
    co_await std::move(spusteni);
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojeAgentu::proved(std::string nazev, nlohmann::json argumenty,
                                                              std::string requestID)
{
    Q_UNUSED(requestID);
    // The rename result is awaited here and passed through unchanged.
    if (nazev == "mac.agent.rename") {
        QCoro::Task<Vysledek> prejmenovani = prejmenuj(std::move(argumenty));
        Vysledek vysledek = co_await std::move(prejmenovani);
        co_return vysledek;
    }
    if (nazev == "mac.codex.cancel" || nazev == "mac.claude.cancel") {
        // Whatever agent runs is stopped: the tool's name does not pick one.
        const bool zastaveno = m_agenti.zrus();
        // Both outcomes are successful calls; the answer only reports whether anything was
        // actually stopped.
        nlohmann::json objekt = nlohmann::json::object();
        objekt["cancelled"] = zastaveno;
        objekt["message"] = zastaveno ? "Zastaveno." : "Nic neběželo.";
        co_return Vysledek{true, std::move(objekt)};
    }
    // The run tools answer through provedSOdpovedi; nothing else is ours.
    co_return chyba("Nástroj " + nazev + " zatím neumím provést.");
}

QCoro::Task<SkupinaNastroju::Vysledek> NastrojeAgentu::prejmenuj(nlohmann::json argumenty)
{
    // A missing title becomes an empty string and still goes to the history, which decides whether
    // a session matches.
    const QString nazev = ArgumentyNastroje::textQt(argumenty, "title").value_or(QString());
    const std::optional<lintrel::Uuid> workItemID = ArgumentyNastroje::uuid(argumenty, "work_item_id");
    const std::optional<QString> agent = ArgumentyNastroje::textQt(argumenty, "agent");
    const std::optional<QString> slozka = ArgumentyNastroje::textQt(argumenty, "folder");

    // The history picks the session from the identifier, agent and folder, any of which may be
    // absent, and returns the renamed task or nothing.
    std::optional<UkolAgenta> ukol = m_historie.prejmenuj(workItemID, agent, slozka, nazev);
    if (!ukol) {
        // The empty-title message is chosen only after the lookup fails, so a whitespace-only
        // title reports a missing title rather than an unknown session.
        if (nazev.trimmed().isEmpty())
            co_return chyba("Chybí nový název relace.");
        co_return chyba("Odpovídající relaci jsem nenašel.");
    }
    // Sending finishes before the answer is built, so the update goes out ahead of the result.
    if (m_jadro.odesliUkol) {
        QCoro::Task<> odeslani = m_jadro.odesliUkol(*ukol);
        co_await std::move(odeslani);
    }
    nlohmann::json objekt = nlohmann::json::object();
    objekt["renamed"] = true;
    // The answer echoes the title and identifier of the task the history returned rather than the
    // arguments, so an omitted identifier comes back filled in.
    objekt["title"] = ukol->nazev.toStdString();
    objekt["work_item_id"] = ukol->workItemID.text();
    objekt["message"] = "Relace se v Mivora jmenuje " + ukol->nazev.toStdString() + ".";
    co_return Vysledek{true, std::move(objekt)};
}
