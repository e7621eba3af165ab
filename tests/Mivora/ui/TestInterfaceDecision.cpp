// The decisions the windows show, as plain functions: which sections, which
// pairing block, which tray symbol, the integration rows, the task rows, the
// running task and relative times.
#include "PairingBlock.h"
#include "RadekUkoluAgenta.h"
#include "IntegrationRows.h"
#include "RelativeTime.h"
#include "WindowSections.h"
#include "SymbolMenu.h"
#include "Vzhled.h"

#include <QFile>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace lintrel;
using Stav = StavParovani;

TEST(WindowSections, ShowEachSectionByItsCondition)
{
    const QStringList vzdy{"Spojeni", "MacIntegrationsView", "VoiceCard", "ParovaniView", "Dostupnost", "Souhrny", "AboutView"};
    struct Case {
        SectionInput vstup;
        QStringList navic;
    };
    const Case pripady[] = {
        {{}, {}},
        {{.awaitingApproval = true}, {"ApprovalCard"}},
        {{.terminal = true}, {"Slozky"}},
        {{.claude = true}, {"Slozky", "TaskHistory"}},
        {{.files = true, .codex = true}, {"Slozky", "TaskHistory"}},
        {{.poznamky = true}, {"Poznamky"}},
        {{.awaitingApproval = true, .files = true, .poznamky = true}, {"ApprovalCard", "Slozky", "Poznamky"}},
    };
    for (const Case &p : pripady) {
        const QStringList sections = windowSections(p.vstup);
        // The fixed order: link, integrations, voice, approval, pairing,
        // folders, availability, task history, notes, summaries, about.
        QStringList ocekavane;
        for (const QString &nazev : {QStringLiteral("Spojeni"), QStringLiteral("MacIntegrationsView"),
                                     QStringLiteral("VoiceCard"), QStringLiteral("ApprovalCard"),
                                     QStringLiteral("ParovaniView"), QStringLiteral("Slozky"), QStringLiteral("Dostupnost"),
                                     QStringLiteral("TaskHistory"), QStringLiteral("Poznamky"), QStringLiteral("Souhrny"),
                                     QStringLiteral("AboutView")}) {
            if (vzdy.contains(nazev) || p.navic.contains(nazev))
                ocekavane << nazev;
        }
        EXPECT_EQ(sections, ocekavane) << p.navic.join(',').toStdString();
    }
}

TEST(PairingBlock, OneBlockPerStateAndTheStoredPhoneOnlyWhileIdle)
{
    const PairedPeer telefon{PairID{"pair"},
                             "http://127.0.0.1:1",
                             DeviceID{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                             SigningPublicKey(std::array<std::uint8_t, 32>{}),
                             AgreementPublicKey(std::array<std::uint8_t, 32>{}),
                             DeviceRole::phone,
                             Date::fromUnix(1'700'000'000)};

    using Kind = PairingBlock::Kind;
    EXPECT_EQ(pairingBlock(Stav{Stav::Necinne{}}, std::nullopt).kind, Kind::unpaired);
    const PairingBlock paired = pairingBlock(Stav{Stav::Necinne{}}, telefon);
    EXPECT_EQ(paired.kind, Kind::paired);
    EXPECT_EQ(paired.zkraceneId, QStringLiteral("ABCDEF…WXYZ"));
    EXPECT_EQ(paired.potvrzeno.toSecsSinceEpoch(), 1'700'000'000);

    // A pairing in progress hides the stored phone.
    EXPECT_EQ(pairingBlock(Stav{Stav::Zakladam{}}, telefon).kind, Kind::zakladam);
    const PairingBlock waiting = pairingBlock(Stav{Stav::CekamNaTelefon{"{\"v\":1}", Date::fromUnix(60)}}, telefon);
    EXPECT_EQ(waiting.kind, Kind::waiting);
    EXPECT_EQ(waiting.qr, QStringLiteral("{\"v\":1}"));
    EXPECT_EQ(waiting.platiDo.toSecsSinceEpoch(), 60);
    const PairingBlock verification = pairingBlock(Stav{Stav::OverCislo{"123 456"}}, telefon);
    EXPECT_EQ(verification.kind, Kind::verification);
    EXPECT_EQ(verification.cislo, QStringLiteral("123 456"));
    const PairingBlock potiz = pairingBlock(Stav{Stav::Chyba{"Adresa relaye nedává smysl."}}, std::nullopt);
    EXPECT_EQ(potiz.kind, Kind::potiz);
    EXPECT_EQ(potiz.potiz, QStringLiteral("Adresa relaye nedává smysl."));
}

TEST(SymbolMenu, SymbolPerLinkStateAndAPictureForEach)
{
    const std::pair<MacAvailability, const char *> pripady[] = {
        {{MacAvailability::NeplatneParovani{"x"}}, "exclamationmark.circle"},
        {{MacAvailability::Spanek{Date::now()}}, "circle.hexagongrid.circle"},
        {{MacAvailability::Pripojuji{2, 5}}, "circle.hexagongrid"},
        {{MacAvailability::Preruseno{"x"}}, "circle.hexagongrid.circle"},
        {{MacAvailability::Zaneprazdneny{"x"}}, "circle.hexagongrid.circle.fill"},
        {{MacAvailability::Nesparovano{}}, "exclamationmark.circle"},
        {{MacAvailability::Offline{}}, "circle.hexagongrid.circle"},
        {{MacAvailability::Pripraveny{}}, "circle.hexagongrid.fill"},
    };
    for (const auto &[stav, symbol] : pripady) {
        EXPECT_EQ(symbolMenu(stav), QLatin1String(symbol));
        // Every symbol has a picture of our own, whatever the icon theme has.
        const SymbolIcon ikona = symbolIcon(symbolMenu(stav));
        EXPECT_TRUE(QFile::exists(ikona.soubor)) << ikona.soubor.toStdString();
    }
}

// The row of one switch for that input; an empty row when there is none.
static IntegrationRow find(const IntegrationInput &vstup, const char *toggle)
{
    for (const IntegrationRow &r : integrationRows(vstup))
        if (r.toggle == QLatin1String(toggle))
            return r;
    return IntegrationRow{};
}

TEST(IntegrationRows, FilesAndTerminalNeedAFolderNotesAreAlwaysReady)
{
    auto radek = [](const std::vector<IntegrationRow> &rows, const char *toggle) {
        for (const IntegrationRow &r : rows) {
            if (r.toggle == QLatin1String(toggle))
                return r;
        }
        return IntegrationRow{};
    };
    const auto bezSlozek = integrationRows({.poznamky = 0, .slozky = 0});
    EXPECT_TRUE(radek(bezSlozek, "notes").healthy);
    EXPECT_EQ(radek(bezSlozek, "notes").argumenty, QVariantList{0});
    EXPECT_FALSE(radek(bezSlozek, "files").healthy);
    EXPECT_FALSE(radek(bezSlozek, "terminal").healthy);

    const auto seSlozkou = integrationRows({.poznamky = 3, .slozky = 2});
    EXPECT_TRUE(radek(seSlozkou, "files").healthy);
    EXPECT_EQ(radek(seSlozkou, "files").argumenty, QVariantList{2});
    EXPECT_TRUE(radek(seSlozkou, "terminal").healthy);
    EXPECT_EQ(radek(seSlozkou, "notes").sections, QStringLiteral("Osobní data"));
    EXPECT_EQ(radek(seSlozkou, "terminal").sections, QStringLiteral("Nástroje Macu"));
}

TEST(IntegrationRows, CodingAgentsReadTheirStatusAndKeepTheirNames)
{
    struct Case {
        AgentStatus stav;
        const char *detail;
        bool jeKlic;
        bool healthy;
    };
    const Case pripady[] = {
        {AgentStatus{.installed = false}, "Nenainstalováno", true, false},
        {AgentStatus{.installed = true}, "Nainstalováno", true, true},
        {AgentStatus{.installed = true, .version = "0.46.0"}, "0.46.0", false, true},
        // A version that came without a number says no more than none.
        {AgentStatus{.installed = true, .version = ""}, "Nainstalováno", true, true},
        // Usable, but the login shell could not be read: said after the version.
        {AgentStatus{.installed = true, .version = "0.46.0", .problem = "Přihlašovací shell se nepodařilo přečíst."},
         "0.46.0 · Přihlašovací shell se nepodařilo přečíst.", false, true},
        // Found, but its login check failed: the advice the phone gets.
        {AgentStatus{.installed = false,
                     .version = "2.1.346 (Claude Code)",
                     .source = "/usr/bin",
                     .problem = "Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. "
                                "V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu."},
         "Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť "
         "`claude auth login` a potom zde klikni na Zjistit znovu.",
         false, false},
        // Found, but no sandbox here runs it.
        {AgentStatus{.installed = false, .source = "/usr/bin", .problem = "Agenta nemůžu spustit v izolaci: x."},
         "Agenta nemůžu spustit v izolaci: x.", false, false},
        // Not found: the install hint is the phone's; the row says it is missing.
        {AgentStatus{.installed = false, .problem = "Binárku „codex“ jsem nenašel (prohledáno 3 adresářů)."},
         "Nenainstalováno", true, false},
    };
    for (const Case &p : pripady) {
        for (const bool codex : {true, false}) {
            IntegrationInput vstup;
            (codex ? vstup.codex : vstup.claude) = p.stav;
            const auto rows = integrationRows(vstup);
            const auto r = std::find_if(rows.begin(), rows.end(), [&](const IntegrationRow &radek) {
                return radek.toggle == (codex ? QLatin1String("codex") : QLatin1String("claude"));
            });
            ASSERT_NE(r, rows.end());
            EXPECT_EQ(r->detail, QString::fromUtf8(p.detail));
            EXPECT_EQ(r->detailIsKey, p.jeKlic);
            EXPECT_EQ(r->healthy, p.healthy);
            EXPECT_FALSE(r->translate);
            EXPECT_EQ(r->nazev, codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code"));
        }
    }
    // Both among the Mac's tools after web search and the two mail rows,
    // Codex first, ahead of files and terminal.
    QStringList poradi;
    for (const IntegrationRow &r : integrationRows({}))
        if (r.sections == QStringLiteral("Nástroje Macu"))
            poradi << r.toggle;
    EXPECT_EQ(poradi, (QStringList{"webSearch", "appleMail", "smtp", "codex", "claude", "files", "terminal"}));
}

TEST(IntegrationRows, WebSearchWaitsForTheKeyCustomAppsNeedOneApp)
{
    struct Case {
        const char *nazev;
        IntegrationInput vstup;
        const char *toggle;
        QString detail;
        QVariantList argumenty;
        bool healthy;
        QString action;
    };
    const Case pripady[] = {
        {"no key", {}, "webSearch", "Čekám na OpenAI klíč z iPhonu", {}, false, ""},
        {"key", {.openAiKlic = true}, "webSearch", "Aktuální veřejné informace se zdroji", {}, true, ""},
        {"no apps", {}, "customApps", "%d připojeno · %d nástrojů", {0, 0}, false, "Spravovat"},
        // Servers that answer nothing still leave the apps ready.
        {"apps without tools", {.customApps = 2}, "customApps", "%d připojeno · %d nástrojů", {2, 0}, true,
         "Spravovat"},
        {"apps with tools", {.customApps = 1, .customTools = 5}, "customApps", "%d připojeno · %d nástrojů",
         {1, 5}, true, "Spravovat"},
    };
    for (const Case &p : pripady) {
        const IntegrationRow r = find(p.vstup, p.toggle);
        EXPECT_EQ(r.detail, p.detail) << p.nazev;
        EXPECT_TRUE(r.detailIsKey) << p.nazev;
        EXPECT_EQ(r.argumenty, p.argumenty) << p.nazev;
        EXPECT_EQ(r.healthy, p.healthy) << p.nazev;
        EXPECT_EQ(r.action, p.action) << p.nazev;
        EXPECT_TRUE(r.translate) << p.nazev;
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(r.symbol))) << r.symbol.toStdString();
    }
    const IntegrationRow hledani = find({}, "webSearch");
    EXPECT_EQ(hledani.nazev, QStringLiteral("Vyhledávání na webu"));
    EXPECT_EQ(hledani.symbol, QStringLiteral("globe"));
    const IntegrationRow vlastni = find({}, "customApps");
    EXPECT_EQ(vlastni.nazev, QStringLiteral("Vlastní aplikace"));
    EXPECT_EQ(vlastni.sections, QStringLiteral("Vlastní aplikace"));
    EXPECT_EQ(vlastni.symbol, QStringLiteral("puzzlepiece.extension"));
    // The sheet's row symbol has a picture of our own too.
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/puzzlepiece.extension.fill.svg")));
    EXPECT_EQ(integrationRows({}).size(), 12u);
}

TEST(IntegrationRows, MailRowsReadTheirServicesAndOpenTheirSheets)
{
    struct Case {
        const char *nazev;
        IntegrationInput vstup;
        QString detail;
        QVariantList argumenty;
        bool jeKlic;
        bool healthy;
    };
    const Case apple[] = {
        {"usable with accounts", {.postaDostupna = true, .mailAccountRows = 2}, "%d účtů vybráno", {2}, true, true},
        {"usable, every account off", {.postaDostupna = true, .mailAccountRows = 0}, "%d účtů vybráno", {0}, true, false},
        // The account refresh may find accounts the environment refresh did
        // not: the count follows, the dot waits for the app to be usable.
        {"accounts, not usable", {.postaDostupna = false, .mailAccountRows = 1}, "%d účtů vybráno", {1}, true, false},
        {"a problem wins over the count",
         {.postaPotiz = "Mail neodpověděl.", .postaDostupna = false, .mailAccountRows = 3}, "Mail neodpověděl.", {}, false,
         false},
    };
    for (const Case &p : apple) {
        const IntegrationRow r = find(p.vstup, "appleMail");
        EXPECT_EQ(r.detail, p.detail) << p.nazev;
        EXPECT_EQ(r.argumenty, p.argumenty) << p.nazev;
        EXPECT_EQ(r.detailIsKey, p.jeKlic) << p.nazev;
        EXPECT_EQ(r.healthy, p.healthy) << p.nazev;
        EXPECT_EQ(r.nazev, QStringLiteral("Apple Mail"));
        EXPECT_TRUE(r.translate);
        EXPECT_EQ(r.symbol, QStringLiteral("envelope"));
        EXPECT_EQ(r.action, QStringLiteral("Spravovat"));
        EXPECT_TRUE(r.available) << p.nazev;
    }
    // Without the scripting host the road does not exist here: not a
    // problem to fix, so no warning colour and nothing to manage.
    for (const IntegrationInput &vstup : {IntegrationInput{.mailHostAvailable = false},
                                        IntegrationInput{.mailHostAvailable = false, .postaPotiz = "Mail neodpověděl.",
                                                       .mailAccountRows = 2}}) {
        const IntegrationRow r = find(vstup, "appleMail");
        EXPECT_FALSE(r.available);
        EXPECT_FALSE(r.healthy);
        EXPECT_EQ(r.detail, QStringLiteral("Na tomto počítači není k dispozici"));
        EXPECT_TRUE(r.detailIsKey);
        EXPECT_TRUE(r.action.isEmpty());
    }

    const Case prima[] = {
        // The service's summary, as keys the window looks up.
        {"none complete", {.directAccounts = 0}, "Žádný účet", {}, true, false},
        {"two complete", {.directAccounts = 2}, "%d připojeno", {2}, true, true},
        // Regression: a preset account with no password counted as connected,
        // and a send through it then failed.
        {"one without its password",
         {.directAccounts = 0, .directAccountsWithoutPassword = 1},
         "%d připojeno · %d bez hesla",
         {0, 1},
         true,
         false},
        {"one of two without its password",
         {.directAccounts = 1, .directAccountsWithoutPassword = 1},
         "%d připojeno · %d bez hesla",
         {1, 1},
         true,
         false},
    };
    for (const Case &p : prima) {
        const IntegrationRow r = find(p.vstup, "smtp");
        EXPECT_EQ(r.detail, p.detail) << p.nazev;
        EXPECT_EQ(r.argumenty, p.argumenty) << p.nazev;
        EXPECT_EQ(r.detailIsKey, p.jeKlic) << p.nazev;
        EXPECT_EQ(r.healthy, p.healthy) << p.nazev;
        // A protocol name, never looked up.
        EXPECT_EQ(r.nazev, QStringLiteral("SMTP / IMAP"));
        EXPECT_FALSE(r.translate);
        EXPECT_EQ(r.symbol, QStringLiteral("server.rack"));
        EXPECT_EQ(r.action, QStringLiteral("Spravovat"));
    }

    // Every symbol the mail rows and sheets show has a picture of our own.
    for (const char *symbol : {"envelope", "server.rack", "envelope.badge", "checkmark.circle.fill"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(symbol)))) << symbol;
}

TEST(IntegrationRows, PersonalDataRowsReadTheirServicesAndAskForAccessWhileOn)
{
    const PersonalDataState notDetermined{0, {}, QStringLiteral("Čeká na povolení"), true};
    const PersonalDataState granted{3, {}, QStringLiteral("Připojeno"), true, true};
    // Granted here, but the folder is no longer readable.
    const PersonalDataState gone{2, {}, QStringLiteral("Zamítnuto"), true, true};
    const PersonalDataState denied{2, {}, QStringLiteral("Zamítnuto"), true};
    const PersonalDataState potiz{0, QStringLiteral("Složka zmizela."), QStringLiteral("Čeká na povolení"), true};
    const PersonalDataState writeOnly{4, {}, QStringLiteral("Jen zápis"), true};
    const auto vypnuto = [](PersonalDataState s) {
        s.switchedOn = false;
        return s;
    };
    struct Case {
        const char *nazev;
        PersonalDataState stav;
        QString detail; // a key when `argumenty` is not empty
        bool healthy;
        QString akceKalendare;
        QString akceOstatnich;
    };
    const Case pripady[] = {
        {"not determined", notDetermined, "Čeká na povolení", false, "Povolit", "Povolit"},
        // Allowed: reminders and contacts lead to their access sheet.
        {"allowed", granted, "%d kalendářů vybráno", true, "Vybrat", "Spravovat"},
        {"denied", denied, "Zamítnuto", false, "Povolit", "Povolit"},
        {"write-only is not enough", writeOnly, "Jen zápis", false, "Povolit", "Povolit"},
        {"the error wins over the status", potiz, "Složka zmizela.", false, "Povolit", "Povolit"},
        {"granted, folder gone", gone, "Zamítnuto", false, "Povolit", "Povolit"},
        // Switched off: the calendar keeps its picker; a grant that is still
        // in force can be taken back.
        {"off, not determined", vypnuto(notDetermined), "Čeká na povolení", false, "Vybrat", ""},
        {"off, allowed", vypnuto(granted), "%d kalendářů vybráno", true, "Vybrat", "Spravovat"},
        {"off, granted, folder gone", vypnuto(gone), "Zamítnuto", false, "Vybrat", "Spravovat"},
        {"off, denied without a grant", vypnuto(denied), "Zamítnuto", false, "Vybrat", ""},
    };
    const auto find = [](const std::vector<IntegrationRow> &rows, const char *toggle) {
        for (const IntegrationRow &r : rows)
            if (r.toggle == QLatin1String(toggle))
                return r;
        return IntegrationRow{};
    };
    for (const Case &p : pripady) {
        const auto rows = integrationRows({.calendar = p.stav, .calendars = 2, .reminders = p.stav, .contacts = p.stav});
        const IntegrationRow calendar = find(rows, "calendar");
        const bool pocita = p.detail == QStringLiteral("%d kalendářů vybráno");
        EXPECT_EQ(calendar.detail, p.detail) << p.nazev;
        EXPECT_EQ(calendar.detailIsKey, pocita) << p.nazev;
        EXPECT_EQ(calendar.argumenty, pocita ? QVariantList{2} : QVariantList{}) << p.nazev;
        EXPECT_EQ(calendar.healthy, p.healthy) << p.nazev;
        EXPECT_EQ(calendar.action, p.akceKalendare) << p.nazev;
        for (const char *toggle : {"reminders", "contacts"}) {
            const IntegrationRow r = find(rows, toggle);
            // Never a count: the service's own text, as it came.
            EXPECT_EQ(r.detail, pocita ? p.stav.statusText : p.detail) << p.nazev << ' ' << toggle;
            EXPECT_FALSE(r.detailIsKey) << p.nazev << ' ' << toggle;
            EXPECT_EQ(r.healthy, p.healthy) << p.nazev << ' ' << toggle;
            EXPECT_EQ(r.action, p.akceOstatnich) << p.nazev << ' ' << toggle;
        }
    }

    // First in "Osobní data", before the notes, each with a picture of our own.
    QStringList poradi;
    for (const IntegrationRow &r : integrationRows({}))
        if (r.sections == QStringLiteral("Osobní data")) {
            poradi << r.toggle;
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(r.symbol))) << r.symbol.toStdString();
        }
    EXPECT_EQ(poradi, (QStringList{"calendar", "reminders", "contacts", "notes"}));
}

TEST(RadekUkoluAgenta, InstructionOnlyWhenTheTitleDoesNotSayIt)
{
    const QString dlouha = QString(120, QLatin1Char('a'));
    struct Case {
        QString nazev;
        QString instrukce;
        bool ukazat;
    };
    const Case pripady[] = {
        {"Oprav testy", "Oprav testy", false},
        {"Oprav testy v modulu", "Oprav testy\nv modulu", false},
        {dlouha.left(100), dlouha, false},
        {dlouha.left(99), dlouha, true},
        {"Vlastní název", "Oprav testy", true},
        // A cut never splits an accent from its letter: "é" written as two
        // code points is one character.
        {QString(99, QLatin1Char('x')) + QStringLiteral("e\u0301"), QString(99, QLatin1Char('x')) + QStringLiteral("e\u0301zz"), false},
    };
    for (const Case &p : pripady)
        EXPECT_EQ(showInstruction(p.nazev, p.instrukce), p.ukazat) << p.nazev.toStdString();

    UkolAgenta ukol;
    ukol.nazev = QStringLiteral("Vlastní název");
    ukol.instrukce = QStringLiteral("Oprav testy");
    EXPECT_EQ(taskRow(ukol).instrukce, QStringLiteral("Oprav testy"));
    ukol.nazev = ukol.instrukce;
    EXPECT_EQ(taskRow(ukol).instrukce, QString());
}

TEST(RadekUkoluAgenta, StateToolOutcomeAndButtons)
{
    using Stav = UkolAgenta::Stav;
    struct Case {
        Stav stav;
        const char *popis;
        QColor barva;
    };
    const Case stavy[] = {
        {Stav::bezi, "Pracuje", Vzhled::oranzova()},
        {Stav::hotovo, "Dokončeno", Vzhled::zelena()},
        {Stav::chyba, "Nepodařilo se", Vzhled::cervena()},
        {Stav::preruseno, "Přerušeno", Vzhled::seda()},
    };
    for (const Case &p : stavy) {
        UkolAgenta ukol;
        ukol.stav = p.stav;
        const RadekUkoluAgenta r = taskRow(ukol);
        EXPECT_EQ(r.stav, QString::fromUtf8(p.popis));
        EXPECT_EQ(r.stateColor, p.barva);
        // Only a running task can be stopped.
        EXPECT_EQ(r.bezi, p.stav == Stav::bezi);
    }

    UkolAgenta ukol;
    ukol.nastroj = QStringLiteral("claude-code");
    ukol.slozka = QStringLiteral("/home/jana/projekty/mivora/");
    ukol.chyba = QStringLiteral("Claude skončil s chybou.");
    ukol.shrnuti = QStringLiteral("Hotovo.");
    ukol.relace = QStringLiteral("");
    RadekUkoluAgenta r = taskRow(ukol);
    EXPECT_TRUE(r.claude);
    EXPECT_EQ(r.agent, QStringLiteral("Claude"));
    EXPECT_EQ(r.symbol, QStringLiteral("sparkles"));
    EXPECT_EQ(r.slozka, QStringLiteral("mivora"));
    // The error wins over the summary; an empty session cannot be continued.
    EXPECT_EQ(r.vysledek, QStringLiteral("Claude skončil s chybou."));
    EXPECT_TRUE(r.resultIsError);
    EXPECT_FALSE(r.hasSession);

    // Anything that is not Claude Code is Codex; an empty error falls back
    // to the summary.
    ukol.nastroj = QStringLiteral("něco jiného");
    ukol.chyba = QStringLiteral("");
    ukol.relace = QStringLiteral("019a-relace");
    r = taskRow(ukol);
    EXPECT_FALSE(r.claude);
    EXPECT_EQ(r.agent, QStringLiteral("Codex"));
    EXPECT_EQ(r.symbol, QStringLiteral("terminal"));
    EXPECT_EQ(r.vysledek, QStringLiteral("Hotovo."));
    EXPECT_FALSE(r.resultIsError);
    EXPECT_TRUE(r.hasSession);

    // Every symbol a row can show has a picture of our own.
    for (const char *symbol : {"sparkles", "terminal", "folder"})
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(symbol)))) << symbol;
}

TEST(RunDescription, ProgressElseToolElseNothing)
{
    EXPECT_EQ(runDescription(std::nullopt), QString());
    AgentRunner::Bezici bezici;
    bezici.nastroj = QStringLiteral("codex");
    EXPECT_EQ(runDescription(bezici), QStringLiteral("codex"));
    bezici.prubeh = QStringLiteral("Upravuji soubor main.cpp");
    EXPECT_EQ(runDescription(bezici), QStringLiteral("Upravuji soubor main.cpp"));
}

TEST(RelativeTime, FiveLanguagesWithTheirNumberForms)
{
    const QDateTime ted = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Case {
        qint64 sekund;
        const char *language;
        const char *text;
    };
    const Case pripady[] = {
        {30, "cs", "právě teď"},         {-300, "cs", "právě teď"},   {60, "cs", "před minutou"},
        {300, "cs", "před 5 minutami"}, {7200, "cs", "před 2 hodinami"}, {86400, "cs", "včera"},
        {3 * 86400, "cs", "před 3 dny"}, {400 * 86400, "cs", "před rokem"},
        {60, "en", "1 minute ago"},      {300, "en", "5 minutes ago"}, {86400, "en", "yesterday"},
        {300, "de", "vor 5 Minuten"},    {3600, "de", "vor 1 Stunde"}, {2 * 86400, "de", "vor 2 Tagen"},
        {300, "fr", "il y a 5 minutes"}, {3600, "fr", "il y a 1 heure"},
        {300, "es", "hace 5 minutos"},   {2 * 86400, "es", "hace 2 días"},
        {300, "it", "před 5 minutami"},
    };
    for (const Case &p : pripady)
        EXPECT_EQ(relativeTime(ted.addSecs(-p.sekund), ted, QLatin1String(p.language)), QString::fromUtf8(p.text))
            << p.language << " " << p.sekund;
}

namespace {

// WCAG 2 relative luminance and contrast ratio of two opaque colours.
double luminance(const QColor &barva)
{
    const auto slozka = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * slozka(barva.redF()) + 0.7152 * slozka(barva.greenF()) + 0.0722 * slozka(barva.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `horni` with its opacity laid over the opaque `spodni`.
QColor over(const QColor &horni, const QColor &spodni)
{
    const double a = horni.alphaF();
    return QColor::fromRgbF(horni.redF() * a + spodni.redF() * (1 - a), horni.greenF() * a + spodni.greenF() * (1 - a),
                            horni.blueF() * a + spodni.blueF() * (1 - a));
}

} // namespace

// Link-style text (and the primary buttons' text) is readable: at least
// 4.5:1 on every background it stands on. The accent itself is not (about
// 3.5:1 on a card), which is why links have a colour of their own.
TEST(Vzhled, LinkTextMeetsTheContrastOfNormalText)
{
    const QColor podklady[] = {Vzhled::pozadiKarty(), Vzhled::pozadi(), Vzhled::plocha(),
                               over(Vzhled::modraPodklad(), Vzhled::pozadiKarty())};
    for (const QColor &podklad : podklady)
        EXPECT_GE(contrast(Vzhled::link(), podklad), 4.5) << podklad.name().toStdString();
    EXPECT_LT(contrast(Vzhled::modra(), Vzhled::pozadiKarty()), 4.5);
    // The secondary text keeps it too.
    EXPECT_GE(contrast(Vzhled::seda(), Vzhled::pozadiKarty()), 4.5);
}
