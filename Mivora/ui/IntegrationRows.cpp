#include "IntegrationRows.h"

namespace {

// The services' status for allowed access.
constexpr int s_povoleno = 3;

// One row whose texts are lookup keys; `detail` is formatted with `argumenty`.
IntegrationRow radek(const char *sections, const char *symbol, const char *nazev, const char *toggle,
                     const char *detail, QVariantList argumenty, bool healthy)
{
    IntegrationRow r;
    r.sections = QString::fromUtf8(sections);
    r.symbol = QString::fromUtf8(symbol);
    r.nazev = QString::fromUtf8(nazev);
    r.toggle = QString::fromUtf8(toggle);
    r.detail = QString::fromUtf8(detail);
    r.argumenty = std::move(argumenty);
    r.healthy = healthy;
    return r;
}

// A coding agent's row: its version when known, else whether it is there.
// A program that was found but cannot be used (its login check failed, no
// sandbox runs it) shows why, with the advice the phone gets, instead of
// "not installed". The product names are never translated.
IntegrationRow radekAgenta(const char *symbol, const char *nazev, const char *toggle,
                           const lintrel::AgentStatus &stav)
{
    IntegrationRow r = radek("Nástroje Macu", symbol, nazev, toggle,
                             stav.installed ? "Nainstalováno" : "Nenainstalováno", {}, stav.installed);
    r.translate = false;
    if (stav.installed && stav.version && !stav.version->empty()) {
        r.detail = QString::fromStdString(*stav.version);
        r.detailIsKey = false;
    }
    // Usable, with something the user should know (the login shell could
    // not be read, so the program may not be theirs): said after the version.
    if (stav.installed && stav.problem && !stav.problem->empty()) {
        r.detail =
            (r.detailIsKey ? QString() : r.detail + QStringLiteral(" · ")) + QString::fromStdString(*stav.problem);
        r.detailIsKey = false;
    } else if (!stav.installed && stav.source && stav.problem && !stav.problem->empty()) {
        r.detail = QString::fromStdString(*stav.problem);
        r.detailIsKey = false;
    }
    return r;
}

// Apple Mail: not available at all without its scripting host; else the
// environment refresh's problem when there is one, else the enabled
// accounts; ready only when the mail app answers and one is enabled.
IntegrationRow radekAppleMailu(const IntegrationInput &vstup)
{
    IntegrationRow r = radek("Nástroje Macu", "envelope", "Apple Mail", "appleMail", "%d účtů vybráno",
                             {vstup.mailAccountRows}, vstup.postaDostupna && vstup.mailAccountRows > 0);
    if (!vstup.mailHostAvailable) {
        // Nothing the user could fix here: no warning, no action.
        r.detail = QStringLiteral("Na tomto počítači není k dispozici");
        r.argumenty = {};
        r.healthy = false;
        r.available = false;
        return r;
    }
    if (!vstup.postaPotiz.isEmpty()) {
        r.detail = vstup.postaPotiz;
        r.argumenty = {};
        r.detailIsKey = false;
    }
    r.action = QStringLiteral("Spravovat");
    return r;
}

// Direct mail: its usable accounts counted as the service sums them up
// ("Žádný účet", "N připojeno"), but looked up, and a protocol name for a
// title. An account without its password is not connected: it is named
// apart, and the row needs attention until it has one.
IntegrationRow radekPrimePosty(const IntegrationInput &vstup)
{
    IntegrationRow r =
        vstup.directAccountsWithoutPassword > 0
            ? radek("Nástroje Macu", "server.rack", "SMTP / IMAP", "smtp", "%d připojeno · %d bez hesla",
                    {vstup.directAccounts, vstup.directAccountsWithoutPassword}, false)
        : vstup.directAccounts > 0
            ? radek("Nástroje Macu", "server.rack", "SMTP / IMAP", "smtp", "%d připojeno", {vstup.directAccounts}, true)
            : radek("Nástroje Macu", "server.rack", "SMTP / IMAP", "smtp", "Žádný účet", {}, false);
    r.translate = false;
    r.action = QStringLiteral("Spravovat");
    return r;
}

// Calendar, reminders and contacts: the service's error first, then its own
// status text. Ready only with access allowed. "Povolit" shows while the
// switch is on and access is missing.
IntegrationRow radekOsobnichDat(const char *symbol, const char *nazev, const char *toggle,
                                const PersonalDataState &stav)
{
    const bool granted = stav.status == s_povoleno;
    IntegrationRow r = radek("Osobní data", symbol, nazev, toggle, "", {}, granted);
    r.detail = stav.potiz.isEmpty() ? stav.statusText : stav.potiz;
    r.detailIsKey = false;
    if (stav.switchedOn && !granted)
        r.action = QStringLiteral("Povolit");
    return r;
}

// Reminders and contacts, once allowed, lead to their access sheet: the
// folder, taking the grant back and (reminders) the place search. A grant
// stays in force while the switch is off, so it can be taken back then too.
IntegrationRow radekSpravovanychDat(const char *symbol, const char *nazev, const char *toggle,
                                    const PersonalDataState &stav)
{
    IntegrationRow r = radekOsobnichDat(symbol, nazev, toggle, stav);
    if (r.action.isEmpty() && (stav.grantedByUser || stav.status == s_povoleno))
        r.action = QStringLiteral("Spravovat");
    return r;
}

// The calendar counts its enabled calendars once allowed, and always offers
// its picker.
IntegrationRow radekKalendare(const IntegrationInput &vstup)
{
    IntegrationRow r = radekOsobnichDat("calendar", "Kalendář", "calendar", vstup.calendar);
    if (vstup.calendar.potiz.isEmpty() && vstup.calendar.status == s_povoleno) {
        r.detail = QStringLiteral("%d kalendářů vybráno");
        r.argumenty = {vstup.calendars};
        r.detailIsKey = true;
    }
    if (r.action.isEmpty())
        r.action = QStringLiteral("Vybrat");
    return r;
}

// Web search works only with the key the phone hands over.
IntegrationRow radekHledani(const IntegrationInput &vstup)
{
    return radek("Nástroje Macu", "globe", "Vyhledávání na webu", "webSearch",
                 vstup.openAiKlic ? "Aktuální veřejné informace se zdroji" : "Čekám na OpenAI klíč z iPhonu", {},
                 vstup.openAiKlic);
}

// Custom apps count as ready with one configured, even before (or without)
// any tool coming back from it.
IntegrationRow radekVlastnichAplikaci(const IntegrationInput &vstup)
{
    IntegrationRow r = radek("Vlastní aplikace", "puzzlepiece.extension", "Vlastní aplikace", "customApps",
                             "%d připojeno · %d nástrojů", {vstup.customApps, vstup.customTools},
                             vstup.customApps > 0);
    r.action = QStringLiteral("Spravovat");
    return r;
}

} // namespace

std::vector<IntegrationRow> integrationRows(const IntegrationInput &vstup)
{
    const bool maSlozku = vstup.slozky > 0;
    return {
        radekKalendare(vstup),
        radekSpravovanychDat("checklist", "Připomínky", "reminders", vstup.reminders),
        radekSpravovanychDat("person.crop.circle", "Kontakty", "contacts", vstup.contacts),
        radek("Osobní data", "note.text", "Poznámky Mivora", "notes", "%d synchronizováno", {vstup.poznamky}, true),
        radekHledani(vstup),
        radekAppleMailu(vstup),
        radekPrimePosty(vstup),
        radekAgenta("terminal", "Codex", "codex", vstup.codex),
        radekAgenta("sparkles", "Claude Code", "claude", vstup.claude),
        radek("Nástroje Macu", "folder", "Soubory", "files", "%d povolených složek", {vstup.slozky}, maSlozku),
        radek("Nástroje Macu", "chevron.left.forwardslash.chevron.right", "Terminál", "terminal",
              "Příkazy jen v povolených složkách", {}, maSlozku),
        radekVlastnichAplikaci(vstup),
    };
}
