#include "NastrojeAgentu.h"

using namespace lintrel;

namespace {

const char *const s_prazdne =
    R"({"type":"object","properties":{}})";

const char *const s_ukolAgenta =
    R"({"type":"object","properties":{"instruction":{"type":"string","description":"Úplné zadání pro agenta, přesně podle toho, co uživatel řekl."},"title":{"type":"string","description":"Volitelný krátký název relace, pokud ho uživatel vyslovil."},"folder":{"type":"string","description":"Název povolené složky. Plocha a Desktop znamenají totéž. Když je povolená jediná, dá se vynechat."}},"required":["instruction"]})";

const char *const s_prejmenovani =
    R"({"type":"object","properties":{"title":{"type":"string","description":"Nový název relace."},"work_item_id":{"type":"string","description":"ID relace vrácené při spuštění úkolu. Vynech jen když ho neznáš."},"agent":{"type":"string","enum":["claude","codex"],"description":"Vynech pro poslední relaci."},"folder":{"type":"string","description":"Volitelný název povolené složky."}},"required":["title"]})";

} // namespace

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
