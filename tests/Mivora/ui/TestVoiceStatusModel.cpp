// What the voice card and the tray panel say about the voice assistant: the
// state line and its colour in both places, which problem shows, and the
// transcript lines.
#include "VoiceStatusModel.h"

#include "Localize.h"
#include "MacVoiceController.h"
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

// Regression: unpaired, or paired without the OpenAI key, the window's line
// said "Ready" while the tray panel said what was missing; with the keyring
// locked the panel told a paired user to pair first. Both say the same: the
// controller's reason, or for keys that wait for the keyring, that the
// stored pairing is kept.
TEST_F(VoiceStatusTest, WindowAndPanelSayAlikeWhatIsMissing)
{
    const QString keyring = QStringLiteral("Klíčenka je zamčená.");
    const QString kept = QStringLiteral("Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; "
                                        "uložené párování se tím neztrácí.");
    struct Row {
        QString readiness;
        QString keyringProblem;
        QString missing;
    };
    const Row rows[] = {
        {MacVoiceController::noPhoneText(), {}, MacVoiceController::noPhoneText()},
        {MacVoiceController::noApiKeyText(), {}, MacVoiceController::noApiKeyText()},
        {MacVoiceController::noPhoneText(), keyring, kept},
        {{}, {}, {}},
    };
    for (const char *code : {"cs", "en"}) {
        language(QString::fromLatin1(code));
        for (const Row &r : rows) {
            SCOPED_TRACE(code + (" " + r.missing.toStdString()));
            const QString missing = voiceMissing(r.readiness, r.keyringProblem);
            EXPECT_EQ(missing, r.missing);
            const MacRealtimeClientState idle{TableCase::idle, {}};
            const VoiceLine window = voiceLineInWindow(idle, false, s_zkratka, missing);
            const VoiceLine panel = voiceLineInPanel(idle, s_zkratka, missing);
            EXPECT_EQ(window.text, panel.text);
            EXPECT_EQ(window.barva, panel.barva);
            if (r.missing.isEmpty()) {
                EXPECT_EQ(window.text, formatText(lokalizuj(QStringLiteral("Připraven — stiskni %@")), {s_zkratka}));
                EXPECT_EQ(window.barva, Vzhled::seda());
            } else {
                EXPECT_EQ(window.text, lokalizuj(r.missing));
                EXPECT_EQ(window.barva, Vzhled::oranzova());
            }
            // A conversation under way is said as such, whatever was missing.
            EXPECT_EQ(voiceLineInWindow({TableCase::listening, {}}, true, s_zkratka, missing).text,
                      lokalizuj(QStringLiteral("Poslouchám nepřetržitě")));
        }
    }
}
