// What the voice card and the tray panel say about the voice assistant: the
// state line and its colour in both places, which problem shows, and the
// transcript lines.
#include "VoiceStatusModel.h"

#include "Vzhled.h"

#include <QSettings>

#include <gtest/gtest.h>

using TableCase = MacRealtimeClientState::Case;

namespace {

class VoiceStatusTest : public ::testing::Test
{
protected:
    void SetUp() override { language(QStringLiteral("cs")); }
    void TearDown() override { QSettings().clear(); }

    static void language(const QString &kod)
    {
        QSettings nastaveni;
        nastaveni.setValue(QStringLiteral("app.language.mode"), kod);
        nastaveni.setValue(QStringLiteral("app.language"), kod);
    }
};

const QString s_zkratka = QStringLiteral("⌃⌥Space");
const QString s_chyba = QStringLiteral("Hlasová služba vrátila chybu.");

} // namespace

TEST_F(VoiceStatusTest, WindowLineNamesEachStateInItsColour)
{
    struct Row {
        MacRealtimeClientState stav;
        bool continuous;
        const char *text;
        QColor barva;
    };
    const Row rows[] = {
        {{TableCase::idle, {}}, false, "Připraven — stiskni ⌃⌥Space", Vzhled::seda()},
        {{TableCase::idle, {}}, true, "Připraven — stiskni ⌃⌥Space", Vzhled::seda()},
        {{TableCase::connecting, {}}, true, "Připojuji hlas…", Vzhled::seda()},
        {{TableCase::listening, {}}, true, "Poslouchám nepřetržitě", Vzhled::zelena()},
        {{TableCase::listening, {}}, false, "Poslouchám, mluv", Vzhled::zelena()},
        {{TableCase::thinking, {}}, true, "Zpracovávám…", Vzhled::seda()},
        {{TableCase::speaking, {}}, false, "Odpovídám…", Vzhled::zelena()},
        {MacRealtimeClientState::failed(s_chyba), false, "Hlasová služba vrátila chybu.", Vzhled::cervena()},
    };
    for (const Row &r : rows) {
        const VoiceLine radek = voiceLineInWindow(r.stav, r.continuous, s_zkratka);
        EXPECT_EQ(radek.text, QString::fromUtf8(r.text));
        EXPECT_EQ(radek.barva, r.barva) << r.text;
    }
}

TEST_F(VoiceStatusTest, PanelLineKeepsAFailureToItself)
{
    struct Row {
        MacRealtimeClientState stav;
        const char *text;
        QColor barva;
    };
    const Row rows[] = {
        {{TableCase::idle, {}}, "Připraven — stiskni ⌃⌥Space", Vzhled::seda()},
        {{TableCase::connecting, {}}, "Připojuji hlas…", Vzhled::seda()},
        // The panel does not tell a continuous conversation apart.
        {{TableCase::listening, {}}, "Poslouchám, mluv", Vzhled::zelena()},
        {{TableCase::thinking, {}}, "Zpracovávám…", Vzhled::seda()},
        {{TableCase::speaking, {}}, "Odpovídám…", Vzhled::zelena()},
        {MacRealtimeClientState::failed(s_chyba), "Hlas potřebuje pozornost", Vzhled::cervena()},
    };
    for (const Row &r : rows) {
        const VoiceLine radek = voiceLineInPanel(r.stav, s_zkratka);
        EXPECT_EQ(radek.text, QString::fromUtf8(r.text));
        EXPECT_EQ(radek.barva, r.barva) << r.text;
    }
}

// The client keeps its own failures in Czech; they are shown in the chosen
// language, while the voice service's own words stay as they came.
TEST_F(VoiceStatusTest, FixedTextsAndOwnFailuresFollowTheLanguageButServiceWordsStayAsTheyCame)
{
    language(QStringLiteral("en"));
    EXPECT_EQ(voiceLineInWindow({TableCase::idle, {}}, false, s_zkratka).text, QStringLiteral("Ready — press ⌃⌥Space"));
    EXPECT_EQ(voiceLineInWindow({TableCase::listening, {}}, true, s_zkratka).text, QStringLiteral("Listening continuously"));
    EXPECT_EQ(voiceLineInWindow(MacRealtimeClientState::failed(s_chyba), false, s_zkratka).text,
              QStringLiteral("The voice service returned an error."));
    const QString sluzba = QStringLiteral("Session expired, please reconnect.");
    EXPECT_EQ(voiceLineInWindow(MacRealtimeClientState::failed(sluzba), false, s_zkratka).text, sluzba);
    EXPECT_EQ(voiceLineInPanel(MacRealtimeClientState::failed(s_chyba), s_zkratka).text,
              QStringLiteral("Voice needs attention"));
}

TEST_F(VoiceStatusTest, CredentialProblemWinsOverTheShortcutProblem)
{
    const QString klic = QStringLiteral("Nejdřív spáruj telefon.");
    const QString zkratka = QStringLiteral("Zkratku se nepodařilo zaregistrovat.");
    EXPECT_EQ(voiceProblem(klic, zkratka), klic);
    EXPECT_EQ(voiceProblem({}, zkratka), zkratka);
    EXPECT_EQ(voiceProblem(klic, {}), klic);
    EXPECT_EQ(voiceProblem({}, {}), QString());
}
