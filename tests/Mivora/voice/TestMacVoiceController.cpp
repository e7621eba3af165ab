// The settings half of the voice controller: what it reads at creation, the
// phone's key and preferences, the language mode and the named places.
#include "MacKeychain.h"
#include "MacVoiceController.h"
#include "CompanionTestEnv.h"
#include "RunTask.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace lintrel;

namespace {

// Fixture giving each test its own INI settings file in a temporary directory and clearing the two
// keychain items these tests write, so no test sees another's key or places.
class MacVoiceControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_slozka.isValid());
        // The settings are shared so the tests can read back, from the same object, what the
        // controller wrote.
        m_settings = std::make_shared<QSettings>(m_slozka.filePath("s.ini"), QSettings::IniFormat);
        // The keychain outlives the temporary directory, so items left by an earlier run are
        // removed first; waitFor blocks until each asynchronous deletion finishes.
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("companion.places")));
    }
    // What a test stored leaves with it.
    void TearDown() override
    {
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("companion.places")));
    }

    QTemporaryDir m_slozka;
    std::shared_ptr<QSettings> m_settings;
};

} // namespace

TEST_F(MacVoiceControllerTest, CreationReadsModeAndCodeByTheirRules)
{
    // An invalid QVariant in mode, language or odTelefonu means that key is left unset; the two
    // strings are the mode and code the new controller must report.
    struct Case {
        QVariant mode, language, odTelefonu;
        const char *ocekavanyRezim, *ocekavanyKod;
    };
    // Traced cases: with nothing stored the result is phone and cs. The unknown mode xx falls back
    // to phone and takes the phone's de. The fixed mode de wins over a stored fr. In phone mode, a
    // language not marked as received from the phone, or an unsupported one like it, gives cs.
    const Case pripady[] = {
        {{}, {}, {}, "phone", "cs"},
        {"xx", "de", true, "phone", "de"},
        {"de", "fr", true, "de", "de"},
        {"phone", "fr", false, "phone", "cs"},
        {"phone", "it", true, "phone", "cs"},
    };
    for (const Case &p : pripady) {
        // One settings file serves the whole loop, so each case starts from empty.
        m_settings->clear();
        if (p.mode.isValid())
            m_settings->setValue("app.language.mode", p.mode);
        if (p.language.isValid())
            m_settings->setValue("app.language", p.language);
        if (p.odTelefonu.isValid())
            m_settings->setValue("app.language.receivedFromPhone", p.odTelefonu);
        // A fresh controller for each case, since these values are read at creation.
        const MacVoiceController hlas(m_settings);
        EXPECT_EQ(hlas.languageMode(), QLatin1String(p.ocekavanyRezim));
        EXPECT_EQ(hlas.languageCode(), QLatin1String(p.ocekavanyKod));
        // No voice name is stored in any case, so the voice is always sage.
        EXPECT_EQ(hlas.voice(), QStringLiteral("sage"));
    }
}

TEST_F(MacVoiceControllerTest, PhonePreferencesAndTheLanguageMode)
{
    MacVoiceController hlas(m_settings);
    // A fixed mode is set first so the phone's preferences below can be shown not to move the
    // code.
    hlas.setLanguageMode("de");
    // The phone's language is remembered but a fixed mode keeps its code.
    QCoro::waitFor(hlas.applyPhonePreferences(CompanionPreferences{"en", "verse", std::nullopt}));
    EXPECT_EQ(hlas.languageCode(), QStringLiteral("de"));
    EXPECT_EQ(m_settings->value("app.language.phone").toString(), QStringLiteral("en"));
    EXPECT_TRUE(m_settings->value("app.language.receivedFromPhone").toBool());
    EXPECT_EQ(hlas.voice(), QStringLiteral("verse"));
    EXPECT_EQ(m_settings->value("voice.name").toString(), QStringLiteral("verse"));

    // Unsupported values change nothing.
    QCoro::waitFor(hlas.applyPhonePreferences(CompanionPreferences{"it", "robot", std::nullopt}));
    // The earlier en survives, so it was rejected rather than stored.
    EXPECT_EQ(m_settings->value("app.language.phone").toString(), QStringLiteral("en"));
    EXPECT_EQ(hlas.voice(), QStringLiteral("verse"));

    // Switching to phone mode adopts the remembered en and also writes it to app.language.
    hlas.setLanguageMode("phone");
    EXPECT_EQ(hlas.languageCode(), QStringLiteral("en"));
    EXPECT_EQ(m_settings->value("app.language").toString(), QStringLiteral("en"));
    // An unknown mode is refused and the previous mode stays.
    hlas.setLanguageMode("klingon");
    EXPECT_EQ(hlas.languageMode(), QStringLiteral("phone"));

    // An unsupported phone language written directly into the settings is not taken when phone
    // mode is chosen again; the code falls back to cs.
    m_settings->setValue("app.language.phone", "it");
    hlas.setLanguageMode("phone");
    EXPECT_EQ(hlas.languageCode(), QStringLiteral("cs"));
}

TEST_F(MacVoiceControllerTest, KeyAndPlacesAreKeptInTheKeychain)
{
    {
        // The first controller lives in its own scope, so the second one below can only see what
        // was persisted.
        MacVoiceController hlas(m_settings);
        // Surrounding spaces and the newline are trimmed before the key is stored.
        QCoro::waitFor(hlas.setApiKeyFromPhone("  sk-test \n"));
        EXPECT_EQ(hlas.apiKey(), QStringLiteral("sk-test"));
        EXPECT_TRUE(hlas.credentialProblem().isEmpty());
        const std::vector<CompanionPlace> mista{{"Domů", "Praha 1"}, {"Práce", "Brno"}};
        // Places travel with the language and voice in the phone's preferences.
        QCoro::waitFor(hlas.applyPhonePreferences(CompanionPreferences{"cs", "sage", mista}));
    }
    MacVoiceController znovu(m_settings);
    // nacti is awaited before any check, so the key and places come from the keychain.
    QCoro::waitFor(znovu.nacti());
    EXPECT_EQ(znovu.apiKey(), QStringLiteral("sk-test"));
    ASSERT_EQ(znovu.places().size(), 2u);
    // Case and diacritics are ignored; an unknown name comes back unchanged.
    EXPECT_EQ(znovu.placeNamed(QStringLiteral("domu")), QStringLiteral("Praha 1"));
    EXPECT_EQ(znovu.placeNamed(QStringLiteral("PRACE")), QStringLiteral("Brno"));
    EXPECT_EQ(znovu.placeNamed(QStringLiteral("Náměstí")), QStringLiteral("Náměstí"));
    // No name gives no result rather than an empty string.
    EXPECT_EQ(znovu.placeNamed(std::nullopt), std::nullopt);

    // A blank key removes the stored one and says what is missing.
    QCoro::waitFor(znovu.setApiKeyFromPhone("   "));
    EXPECT_TRUE(znovu.apiKey().isEmpty());
    EXPECT_EQ(znovu.credentialProblem(), MacVoiceController::noApiKeyText());
    // Reading the keychain item directly shows it was deleted, not only cleared in the controller.
    EXPECT_EQ(mivoratest::run(MacKeychain::read(QStringLiteral("openai.apiKey"))), std::nullopt);
}
