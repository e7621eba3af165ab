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

} // namespace

// Calendar, reminders, contacts, web search, the two mail roads, the coding
// agents and the custom apps add their rows here with their services.
std::vector<RadekIntegrace> radkyIntegraci(const VstupIntegraci &vstup)
{
    const bool maSlozku = vstup.slozky > 0;
    return {
        radek("Osobní data", "note.text", "Poznámky Mivora", "notes", "%d synchronizováno", {vstup.poznamky}, true),
        radek("Nástroje Macu", "folder", "Soubory", "files", "%d povolených složek", {vstup.slozky}, maSlozku),
        radek("Nástroje Macu", "chevron.left.forwardslash.chevron.right", "Terminál", "terminal",
              "Příkazy jen v povolených složkách", {}, maSlozku),
    };
}
