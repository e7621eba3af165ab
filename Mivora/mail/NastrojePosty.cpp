/*
 * Holds the descriptors of the four mail tools. Each binds a public tool name to a Czech
 * description, a risk class and a compact JSON argument schema, built into a function-local static
 * list on first call and returned by reference afterwards.
 */
#include "NastrojePosty.h"

using namespace lintrel;

namespace {

const char *const s_hledaniPosty =
    R"({"type":"object","properties":{"query":{"type":"string","description":"Co hledat. Vynech pro nepřečtené."},"account":{"type":"string","description":"Název poštovního účtu."},"limit":{"type":"number","description":"Kolik zpráv nejvýš, výchozí 10."}}})";

const char *const s_cteniPosty =
    R"({"type":"object","properties":{"id":{"type":"string"}},"required":["id"]})";

// One schema serves both send and draft, with recipient, subject and body required.
const char *const s_zprava =
    R"({"type":"object","properties":{"to":{"type":"string"},"subject":{"type":"string"},"body":{"type":"string"},"account":{"type":"string"}},"required":["to","subject","body"]})";

} // namespace

const std::vector<ToolDescriptor> &NastrojePosty::popisy()
{
    // Compact JSON schemas, keys in this order.
    static const std::vector<ToolDescriptor> s_seznam{
        ToolDescriptor{"mac.mail.search",
              "Najde zprávy v povolených účtech Apple Mail nebo SMTP/IMAP. Bez dotazu vrátí nepřečtené.",
              ToolRisk::guardedRead, s_hledaniPosty},
        ToolDescriptor{"mac.mail.read", "Přečte celé znění jedné zprávy podle jejího čísla z hledání.", ToolRisk::guardedRead,
              s_cteniPosty},
        ToolDescriptor{"mac.mail.send",
              "Odešle mail z Macu. Napřed se zeptá na potvrzení a přečte příjemce, předmět i celý text.",
              ToolRisk::change, s_zprava},
        ToolDescriptor{"mac.mail.createDraft", "Připraví koncept v Apple Mailu. Přímé SMTP koncepty nepodporuje.",
              ToolRisk::change, s_zprava},
    };
    // The reference stays valid for the program's life because the list is static.
    return s_seznam;
}
