#include "RadkyIntegraci.h"

namespace {

// One row whose texts are lookup keys; `detail` is formatted with `argumenty`.
RadekIntegrace radek(const char *sekce, const char *symbol, const char *nazev, const char *prepinac,
                     const char *detail, QVariantList argumenty, bool zdravy)
{
    RadekIntegrace r;
    r.sekce = QString::fromUtf8(sekce);
    r.symbol = QString::fromUtf8(symbol);
    r.nazev = QString::fromUtf8(nazev);
    r.prepinac = QString::fromUtf8(prepinac);
    r.detail = QString::fromUtf8(detail);
    r.argumenty = std::move(argumenty);
    r.zdravy = zdravy;
    return r;
}

// A coding agent's row: its version when known, else whether it is there.
// The product names are never translated.
RadekIntegrace radekAgenta(const char *symbol, const char *nazev, const char *prepinac,
                           const lintrel::AgentStatus &stav)
{
    RadekIntegrace r = radek("Nástroje Macu", symbol, nazev, prepinac,
                             stav.installed ? "Nainstalováno" : "Nenainstalováno", {}, stav.installed);
    r.prelozit = false;
    if (stav.installed && stav.version && !stav.version->empty()) {
        r.detail = QString::fromStdString(*stav.version);
        r.detailJeKlic = false;
    }
    return r;
}

} // namespace

// Calendar, reminders, contacts, web search, the two mail roads and the
// custom apps add their rows here with their services.
std::vector<RadekIntegrace> radkyIntegraci(const VstupIntegraci &vstup)
{
    const bool maSlozku = vstup.slozky > 0;
    return {
        radek("Osobní data", "note.text", "Poznámky Mivora", "notes", "%d synchronizováno", {vstup.poznamky}, true),
        radekAgenta("terminal", "Codex", "codex", vstup.codex),
        radekAgenta("sparkles", "Claude Code", "claude", vstup.claude),
        radek("Nástroje Macu", "folder", "Soubory", "files", "%d povolených složek", {vstup.slozky}, maSlozku),
        radek("Nástroje Macu", "chevron.left.forwardslash.chevron.right", "Terminál", "terminal",
              "Příkazy jen v povolených složkách", {}, maSlozku),
    };
}
