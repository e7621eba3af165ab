// The decisions the windows show, as plain functions: which sections, which
// pairing block, which tray symbol, the integration rows and relative times.
#include "BlokParovani.h"
#include "RadkyIntegraci.h"
#include "RelativniCas.h"
#include "SekceOkna.h"
#include "SymbolMenu.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lintrel;
using Stav = Companion::StavParovani;

// sekceOkna must return the six sections that are always present plus those the input enables, in
// one fixed order; each case lists only its additions.
TEST(SekceOkna, ShowEachSectionByItsCondition)
{
    const QStringList vzdy{"Spojeni", "Integrace", "Parovani", "Dostupnost", "Souhrny", "OAplikaci"};
    struct Pripad {
        VstupSekci vstup;
        QStringList navic;
    };
    // Terminal, Claude, or files with Codex each bring the folders section, and several enabling
    // flags together still give it only once.
    const Pripad pripady[] = {
        {{}, {}},
        {{.cekaSchvaleni = true}, {"Schvaleni"}},
        {{.terminal = true}, {"Slozky"}},
        {{.claude = true}, {"Slozky"}},
        {{.soubory = true, .codex = true}, {"Slozky"}},
        {{.poznamky = true}, {"Poznamky"}},
        {{.cekaSchvaleni = true, .soubory = true, .poznamky = true}, {"Schvaleni", "Slozky", "Poznamky"}},
    };
    for (const Pripad &p : pripady) {
        const QStringList sekce = sekceOkna(p.vstup);
        // The fixed order: link, integrations, approval, pairing, folders,
        // availability, notes, summaries, about.
        QStringList ocekavane;
        for (const QString &nazev : {QStringLiteral("Spojeni"), QStringLiteral("Integrace"), QStringLiteral("Schvaleni"),
                                     QStringLiteral("Parovani"), QStringLiteral("Slozky"), QStringLiteral("Dostupnost"),
                                     QStringLiteral("Poznamky"), QStringLiteral("Souhrny"), QStringLiteral("OAplikaci")}) {
            // Filtering the full ordered list builds the expectation, so one comparison checks
            // both which sections appear and their order.
            if (vzdy.contains(nazev) || p.navic.contains(nazev))
                ocekavane << nazev;
        }
        // The case's extras are printed so a failure names the case.
        EXPECT_EQ(sekce, ocekavane) << p.navic.join(',').toStdString();
    }
}

TEST(BlokParovani, OneBlockPerStateAndTheStoredPhoneOnlyWhileIdle)
{
    // A 26-letter device ID is long enough to be shortened to its first six letters, an ellipsis
    // and its last four.
    const PairedPeer telefon{PairID{"pair"},
                             "http://127.0.0.1:1",
                             DeviceID{"ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
                             SigningPublicKey(std::array<std::uint8_t, 32>{}),
                             AgreementPublicKey(std::array<std::uint8_t, 32>{}),
                             DeviceRole::phone,
                             Date::fromUnix(1'700'000'000)};

    using Druh = BlokParovani::Druh;
    // Idle with no stored phone gives the unpaired block.
    EXPECT_EQ(blokParovani(Stav{Stav::Necinne{}}, std::nullopt).druh, Druh::nesparovany);
    const BlokParovani sparovany = blokParovani(Stav{Stav::Necinne{}}, telefon);
    EXPECT_EQ(sparovany.druh, Druh::sparovany);
    EXPECT_EQ(sparovany.zkraceneId, QStringLiteral("ABCDEF…WXYZ"));
    // The confirmation time comes from the peer's date, 1 700 000 000 seconds since the epoch.
    EXPECT_EQ(sparovany.potvrzeno.toSecsSinceEpoch(), 1'700'000'000);

    // A pairing in progress hides the stored phone.
    EXPECT_EQ(blokParovani(Stav{Stav::Zakladam{}}, telefon).druh, Druh::zakladam);
    // The waiting state carries the QR payload and its expiry, and both pass into the block
    // unchanged.
    const BlokParovani cekam = blokParovani(Stav{Stav::CekamNaTelefon{"{\"v\":1}", Date::fromUnix(60)}}, telefon);
    EXPECT_EQ(cekam.druh, Druh::cekam);
    EXPECT_EQ(cekam.qr, QStringLiteral("{\"v\":1}"));
    EXPECT_EQ(cekam.platiDo.toSecsSinceEpoch(), 60);
    const BlokParovani overeni = blokParovani(Stav{Stav::OverCislo{"123 456"}}, telefon);
    EXPECT_EQ(overeni.druh, Druh::overeni);
    EXPECT_EQ(overeni.cislo, QStringLiteral("123 456"));
    // The error text is carried over verbatim into the block.
    const BlokParovani chyba = blokParovani(Stav{Stav::Chyba{"Adresa relaye nedává smysl."}}, std::nullopt);
    EXPECT_EQ(chyba.druh, Druh::chyba);
    EXPECT_EQ(chyba.chyba, QStringLiteral("Adresa relaye nedává smysl."));
}

TEST(SymbolMenu, SymbolPerLinkStateAndAPictureForEach)
{
    // Several states share one symbol: sleep, interrupted and offline map to the same outlined
    // symbol, and invalid pairing and unpaired both map to the exclamation mark.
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
        const IkonaSymbolu ikona = ikonaSymbolu(symbolMenu(stav));
        // The path goes into the failure message so a missing picture is named.
        EXPECT_TRUE(QFile::exists(ikona.soubor)) << ikona.soubor.toStdString();
    }
}

TEST(RadkyIntegraci, FilesAndTerminalNeedAFolderNotesAreAlwaysReady)
{
    // Looks up a row by its toggle key and returns a default-constructed row when no row has that
    // key.
    auto radek = [](const std::vector<RadekIntegrace> &radky, const char *prepinac) {
        for (const RadekIntegrace &r : radky) {
            if (r.prepinac == QLatin1String(prepinac))
                return r;
        }
        return RadekIntegrace{};
    };
    // With no folders, files and terminal are not healthy, but notes are healthy even at zero
    // notes and pass that count as their argument.
    const auto bezSlozek = radkyIntegraci({.poznamky = 0, .slozky = 0});
    EXPECT_TRUE(radek(bezSlozek, "notes").zdravy);
    EXPECT_EQ(radek(bezSlozek, "notes").argumenty, QVariantList{0});
    EXPECT_FALSE(radek(bezSlozek, "files").zdravy);
    EXPECT_FALSE(radek(bezSlozek, "terminal").zdravy);

    // Two folders make files and terminal healthy, and the folder count becomes the files row's
    // argument.
    const auto seSlozkou = radkyIntegraci({.poznamky = 3, .slozky = 2});
    EXPECT_TRUE(radek(seSlozkou, "files").zdravy);
    EXPECT_EQ(radek(seSlozkou, "files").argumenty, QVariantList{2});
    EXPECT_TRUE(radek(seSlozkou, "terminal").zdravy);
    EXPECT_EQ(radek(seSlozkou, "notes").sekce, QStringLiteral("Osobní data"));
    EXPECT_EQ(radek(seSlozkou, "terminal").sekce, QStringLiteral("Nástroje Macu"));
}

TEST(RadkyIntegraci, CodingAgentsReadTheirStatusAndKeepTheirNames)
{
    struct Pripad {
        AgentStatus stav;
        const char *detail;
        bool jeKlic;
        bool zdravy;
    };
    // jeKlic is expected true for the fixed labels and false only when a version string is shown;
    // an empty version falls back to the label.
    const Pripad pripady[] = {
        {AgentStatus{.installed = false}, "Nenainstalováno", true, false},
        {AgentStatus{.installed = true}, "Nainstalováno", true, true},
        {AgentStatus{.installed = true, .version = "0.46.0"}, "0.46.0", false, true},
        // A version that came without a number says no more than none.
        {AgentStatus{.installed = true, .version = ""}, "Nainstalováno", true, true},
    };
    for (const Pripad &p : pripady) {
        // Each status is tried on both agents, so Codex and Claude Code must treat it alike.
        for (const bool codex : {true, false}) {
            VstupIntegraci vstup;
            (codex ? vstup.codex : vstup.claude) = p.stav;
            const auto radky = radkyIntegraci(vstup);
            const auto r = std::find_if(radky.begin(), radky.end(), [&](const RadekIntegrace &radek) {
                return radek.prepinac == (codex ? QLatin1String("codex") : QLatin1String("claude"));
            });
            ASSERT_NE(r, radky.end());
            EXPECT_EQ(r->detail, QString::fromUtf8(p.detail));
            EXPECT_EQ(r->detailJeKlic, p.jeKlic);
            EXPECT_EQ(r->zdravy, p.zdravy);
            // prelozit is expected false for both agents, and their display names never change
            // with status.
            EXPECT_FALSE(r->prelozit);
            EXPECT_EQ(r->nazev, codex ? QStringLiteral("Codex") : QStringLiteral("Claude Code"));
        }
    }
    // Both among the Mac's tools, Codex first, ahead of files and terminal.
    QStringList poradi;
    // With default input no agent is installed, yet both rows still exist, so the order is checked
    // independently of status.
    for (const RadekIntegrace &r : radkyIntegraci({}))
        if (r.sekce == QStringLiteral("Nástroje Macu"))
            poradi << r.prepinac;
    EXPECT_EQ(poradi, (QStringList{"codex", "claude", "files", "terminal"}));
}

TEST(RelativniCas, FiveLanguagesWithTheirNumberForms)
{
    // A fixed UTC instant keeps the expected strings independent of the clock and the time zone.
    const QDateTime ted = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    struct Pripad {
        qint64 sekund;
        const char *jazyk;
        const char *text;
    };
    // Czech needs its plural forms: 5 minutes and 2 hours take one form, 3 days another, and under
    // a minute or a future time such as -300 gives the "právě teď" text; Italian, not among the
    // five, expects the Czech text.
    const Pripad pripady[] = {
        {30, "cs", "právě teď"},         {-300, "cs", "právě teď"},   {60, "cs", "před minutou"},
        {300, "cs", "před 5 minutami"}, {7200, "cs", "před 2 hodinami"}, {86400, "cs", "včera"},
        {3 * 86400, "cs", "před 3 dny"}, {400 * 86400, "cs", "před rokem"},
        {60, "en", "1 minute ago"},      {300, "en", "5 minutes ago"}, {86400, "en", "yesterday"},
        {300, "de", "vor 5 Minuten"},    {3600, "de", "vor 1 Stunde"}, {2 * 86400, "de", "vor 2 Tagen"},
        {300, "fr", "il y a 5 minutes"}, {3600, "fr", "il y a 1 heure"},
        {300, "es", "hace 5 minutos"},   {2 * 86400, "es", "hace 2 días"},
        {300, "it", "před 5 minutami"},
    };
    // sekund is subtracted from now, so positive values lie in the past, and the language and
    // seconds are printed on failure.
    for (const Pripad &p : pripady)
        EXPECT_EQ(relativniCas(ted.addSecs(-p.sekund), ted, QLatin1String(p.jazyk)), QString::fromUtf8(p.text))
            << p.jazyk << " " << p.sekund;
}
