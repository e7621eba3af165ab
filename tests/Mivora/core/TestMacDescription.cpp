// The app's own texts of the link states, in Czech and through the English table.
#include "MacDescription.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using lintrel::Date;
using lintrel::MacAvailability;

namespace {

// Each test starts from empty default settings kept in its own temporary folder, so the language
// lookup sees only what language() stores and never the machine's real choice.
class MacDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The lookup reads the default settings; keep them in a temporary folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        // Clearing right after redirecting the path leaves no keys behind, so the default language
        // (Czech) applies unless a test sets one.
        QSettings().clear();
    }
    // Cleared again so a language set by one test does not carry into the next.
    void TearDown() override { QSettings().clear(); }

    // Stores the code together with the received-from-phone flag, the same pair PrekladyTest
    // writes to choose a language.
    void language(const QString &kod)
    {
        QSettings s;
        s.setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        s.setValue(QStringLiteral("app.language"), kod);
    }

    QTemporaryDir m_dir;
};

// One link state with the text expected in Czech and through the English table; "Telefon" fills
// the device placeholder in both.
struct Case {
    MacAvailability stav;
    const char *cesky;
    const char *anglicky;
};

// A fixed "now", so the sleep durations below come out the same on every run.
const Date s_ted = Date::sinceReference(800000000);

const std::vector<Case> &pripady()
{
    // Sleep times round to whole minutes with a floor of 1: 20 s ago reads 1 min, 150 s reads 2,
    // 3600 s reads 60, and a time 600 s ahead still reads 1. An attempt number shows from the
    // second try on. A reason passes through untranslated unless it is itself a lookup key.
    static const std::vector<Case> p = {
        {{MacAvailability::NeplatneParovani{"klíč chybí"}}, "Párování neplatí — klíč chybí",
         "Pairing not valid — klíč chybí"},
        {{MacAvailability::Spanek{s_ted - 20}}, "Telefon spí (1 min)", "Telefon is asleep (1 min)"},
        {{MacAvailability::Spanek{s_ted - 150}}, "Telefon spí (2 min)", "Telefon is asleep (2 min)"},
        {{MacAvailability::Spanek{s_ted + 600}}, "Telefon spí (1 min)", "Telefon is asleep (1 min)"},
        {{MacAvailability::Spanek{s_ted - 3600}}, "Telefon spí (60 min)", "Telefon is asleep (60 min)"},
        {{MacAvailability::Pripojuji{1, 5}}, "Připojuji…", "Connecting…"},
        {{MacAvailability::Pripojuji{3, 2}}, "Připojuji… (3. pokus)", "Connecting… (attempt 3)"},
        {{MacAvailability::Preruseno{"relay spadl"}}, "Spojení přerušeno — relay spadl",
         "Connection interrupted — relay spadl"},
        // The link's own reasons are texts of the lookup too.
        {{MacAvailability::Preruseno{"Relay odmítl spojení."}}, "Spojení přerušeno — Relay odmítl spojení.",
         "Connection interrupted — The relay refused the connection."},
        {{MacAvailability::NeplatneParovani{"Zařízení bylo odvoláno."}}, "Párování neplatí — Zařízení bylo odvoláno.",
         "Pairing not valid — The device was revoked."},
        {{MacAvailability::Zaneprazdneny{"Codex"}}, "Pracuje: Codex", "Working: Codex"},
        {{MacAvailability::Nesparovano{}}, "Nespárováno", "Not paired"},
        {{MacAvailability::Offline{}}, "Telefon není připojený", "Telefon is not connected"},
        {{MacAvailability::Pripraveny{}}, "Připraven", "Ready"},
    };
    return p;
}

TEST_F(MacDescriptionTest, CzechTextsMatchTheSharedModuleForEveryState)
{
    for (const auto &p : pripady()) {
        // With nothing stored, the Mac text must equal the Czech text that the shared state type
        // gives through popis().
        EXPECT_EQ(popisNaMacu(p.stav, QStringLiteral("Telefon"), s_ted).toStdString(), p.cesky);
        EXPECT_EQ(popisNaMacu(p.stav, QStringLiteral("Telefon"), s_ted).toStdString(),
                  p.stav.popis("Telefon", s_ted));
    }
}

TEST_F(MacDescriptionTest, EnglishTableFillsTheSamePlaceholders)
{
    // Set before the loop, so every case is looked up in English.
    language(QStringLiteral("en"));
    for (const auto &p : pripady())
        EXPECT_EQ(popisNaMacu(p.stav, QStringLiteral("Telefon"), s_ted).toStdString(), p.anglicky);
}

} // namespace
