#include "RadkyIntegraci.h"

// Calendar, reminders, contacts, web search, the two mail roads, the coding
// agents and the custom apps add their rows here with their services.
std::vector<RadekIntegrace> radkyIntegraci(const VstupIntegraci &vstup)
{
    const QString osobni = QStringLiteral("Osobní data");
    const QString nastroje = QStringLiteral("Nástroje Macu");
    std::vector<RadekIntegrace> radky;

    RadekIntegrace poznamky;
    poznamky.sekce = osobni;
    poznamky.symbol = QStringLiteral("note.text");
    poznamky.nazev = QStringLiteral("Poznámky Mivora");
    poznamky.prepinac = QStringLiteral("notes");
    poznamky.detail = QStringLiteral("%d synchronizováno");
    poznamky.argumenty = {vstup.poznamky};
    poznamky.zdravy = true;
    radky.push_back(poznamky);

    RadekIntegrace soubory;
    soubory.sekce = nastroje;
    soubory.symbol = QStringLiteral("folder");
    soubory.nazev = QStringLiteral("Soubory");
    soubory.prepinac = QStringLiteral("files");
    soubory.detail = QStringLiteral("%d povolených složek");
    soubory.argumenty = {vstup.slozky};
    soubory.zdravy = vstup.slozky > 0;
    radky.push_back(soubory);

    RadekIntegrace terminal;
    terminal.sekce = nastroje;
    terminal.symbol = QStringLiteral("chevron.left.forwardslash.chevron.right");
    terminal.nazev = QStringLiteral("Terminál");
    terminal.prepinac = QStringLiteral("terminal");
    terminal.detail = QStringLiteral("Příkazy jen v povolených složkách");
    terminal.zdravy = vstup.slozky > 0;
    radky.push_back(terminal);

    return radky;
}
