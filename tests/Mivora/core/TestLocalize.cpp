// The text lookup keyed by Czech texts and the pattern formatting.
#include "Localize.h"
#include "SettingsFile.h"

#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class LokalizujTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    }

    void nastav(const QVariant &prijato, const QVariant &language)
    {
        m_settings->clear();
        if (prijato.isValid())
            m_settings->setValue(QStringLiteral("app.language.receivedFromPhone"), prijato);
        if (language.isValid())
            m_settings->setValue(QStringLiteral("app.language"), language);
        m_settings->sync();
        // Read back through a new object, as INI hands booleans back as text.
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

TEST_F(LokalizujTest, LanguageFollowsThePhoneOnlyAfterItSentOne)
{
    struct Case {
        const char *nazev;
        QVariant prijato, language;
        QStringList system;
        QString klic, ocekavano;
    };
    const QString telefon = QStringLiteral("Telefon");
    const QString neznamy = QStringLiteral("Tento text v žádné tabulce není");
    const std::vector<Case> pripady = {
        {"never received, picker set en", QVariant(), QStringLiteral("en"), {QStringLiteral("en-US")}, telefon, telefon},
        {"flag false", false, QStringLiteral("en"), {}, telefon, telefon},
        {"received en", true, QStringLiteral("en"), {}, telefon, QStringLiteral("Phone")},
        {"received en as INI text", QStringLiteral("true"), QStringLiteral("en"), {}, telefon, QStringLiteral("Phone")},
        {"received en-US", true, QStringLiteral("en-US"), {}, telefon, QStringLiteral("Phone")},
        {"key missing in en", true, QStringLiteral("en"), {}, neznamy, neznamy},
        {"received without language", true, QVariant(), {QStringLiteral("en")}, telefon, telefon},
        {"received cs", true, QStringLiteral("cs"), {QStringLiteral("en")}, telefon, telefon},
        {"no table, system en-GB", true, QStringLiteral("xx"), {QStringLiteral("en-GB")}, telefon,
         QStringLiteral("Phone")},
        {"no table, system without tables", true, QStringLiteral("xx"), {QStringLiteral("ja"), QStringLiteral("ko")},
         telefon, telefon},
        {"no table, system prefers cs", true, QStringLiteral("xx"), {QStringLiteral("cs-CZ"), QStringLiteral("en")},
         telefon, telefon},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        nastav(p.prijato, p.language);
        EXPECT_EQ(lokalizuj(p.klic, *m_settings, p.system), p.ocekavano);
    }
}

TEST_F(LokalizujTest, LanguageChangeShowsAtTheNextLookup)
{
    nastav(true, QStringLiteral("en"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), *m_settings, {}), QStringLiteral("Ready"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Vypnuto"), *m_settings, {}), QStringLiteral("Off"));
    m_settings->setValue(QStringLiteral("app.language"), QStringLiteral("cs"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), *m_settings, {}), QStringLiteral("Připraven"));
}

// The Czech table renders keys that speak of another computer for this one;
// every language has the plural forms of its own rules.
TEST_F(LokalizujTest, CzechIsRenderedForThisComputerAndPluralsFollowEachLanguage)
{
    nastav(true, QStringLiteral("cs"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Hlas na Macu"), *m_settings, {}), QStringLiteral("Hlas na tomto počítači"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Token se ukládá pouze do Keychainu tohoto Macu."), *m_settings, {}),
              QStringLiteral("Token se ukládá pouze do klíčenky (Secret Service) tohoto počítače."));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), *m_settings, {}), QStringLiteral("Připraven"));

    struct Case {
        const char *language;
        int count;
        const char *ocekavano;
    };
    const QString slozky = QStringLiteral("%d povolených složek");
    const Case pripady[] = {
        {"cs", 1, "1 povolená složka"}, {"cs", 3, "3 povolené složky"}, {"cs", 5, "5 povolených složek"},
        {"cs", 0, "0 povolených složek"}, {"en", 1, "1 allowed folder"}, {"en", 0, "0 allowed folders"},
        {"en", 21, "21 allowed folders"}, {"de", 1, "1 erlaubter Ordner"}, {"de", 2, "2 erlaubte Ordner"},
        // French counts zero as singular.
        {"fr", 0, "0 dossier autorisé"}, {"fr", 2, "2 dossiers autorisés"}, {"es", 1, "1 carpeta permitida"},
        {"es", 7, "7 carpetas permitidas"},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(std::string(p.language) + " " + std::to_string(p.count));
        nastav(true, QString::fromLatin1(p.language));
        EXPECT_EQ(formatText(lokalizuj(slozky, p.count, *m_settings, {}), {p.count}), QString::fromUtf8(p.ocekavano));
    }
    // A key without plural forms answers the same with a count.
    nastav(true, QStringLiteral("en"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), 5, *m_settings, {}), QStringLiteral("Ready"));
}

// Regression: one number in braces took the plural lookup and formatted
// nothing, so "systémová chyba %d" was shown as it stands. Numbers in braces
// are formatted, and the plural form agrees with the last.
TEST(LocalizePattern, FormatsNumbersGivenInBraces)
{
    EXPECT_EQ(lokalizuj(QStringLiteral("systémová chyba %d"), {116}), QStringLiteral("systémová chyba 116"));
    EXPECT_EQ(lokalizuj(QStringLiteral("%d povolených složek"), {3}), QStringLiteral("3 povolené složky"));

    const auto settings = SettingsFile::read();
    settings->setValue(QStringLiteral("app.language.mode"), QStringLiteral("en"));
    settings->setValue(QStringLiteral("app.language"), QStringLiteral("en"));
    settings->sync();
    EXPECT_EQ(lokalizuj(QStringLiteral("systémová chyba %d"), {116}), QStringLiteral("system error 116"));
    EXPECT_EQ(lokalizuj(QStringLiteral("%d povolených složek"), {1}), QStringLiteral("1 allowed folder"));
    // The other tests of this program read the language too.
    settings->remove(QStringLiteral("app.language.mode"));
    settings->remove(QStringLiteral("app.language"));
    settings->sync();
}

// Regression: under an Arabic locale the numbers of a Czech sentence came
// out in Arabic-Indic digits.
TEST(FormatText, WritesWesternDigitsWhateverTheLocale)
{
    const QLocale puvodni;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString text = formatText(QStringLiteral("Připojuji… (%d. pokus)"), {1234});
    QLocale::setDefault(puvodni);
    EXPECT_EQ(text, QStringLiteral("Připojuji… (1234. pokus)"));
}

TEST(FormatText, FillsPlaceholdersInOrderOrByPosition)
{
    struct Case {
        QString vzor;
        QVariantList argumenty;
        QString ocekavano;
    };
    const std::vector<Case> pripady = {
        {QStringLiteral("%@ spí (%d min)"), {QStringLiteral("Telefon"), 12}, QStringLiteral("Telefon spí (12 min)")},
        {QStringLiteral("Připojuji… (%d. pokus)"), {12345}, QStringLiteral("Připojuji… (12345. pokus)")},
        {QStringLiteral("%2$@ – %1$@"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b – a")},
        {QStringLiteral("100 %% hotovo"), {}, QStringLiteral("100 % hotovo")},
        {QStringLiteral("chybí %@ a %d"), {QStringLiteral("x")}, QStringLiteral("chybí x a %d")},
        {QStringLiteral("konec %"), {}, QStringLiteral("konec %")},
        {QStringLiteral("%x zůstane"), {1}, QStringLiteral("%x zůstane")},
        {QStringLiteral("text s %@ uvnitř"), {QStringLiteral("%d %@")}, QStringLiteral("text s %d %@ uvnitř")},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(formatText(p.vzor, p.argumenty), p.ocekavano) << p.vzor.toStdString();
}

} // namespace

// A problem a service worded in Czech, in the app's language: whole
// sentences, patterns with their values put back, a reason after a colon
// looked up in turn, while a name or an outside reason stays as it came.
TEST(LocalizeServiceText, TranslatesTheWordingAndKeepsTheValues)
{
    {
        const auto settings = SettingsFile::read();
        settings->setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        settings->setValue(QStringLiteral("app.language"), QStringLiteral("en"));
        settings->sync();
    }
    struct Case
    {
        const char *text;
        const char *ocekavano;
    };
    const Case pripady[] = {
        {"Mikrofon se nepodařilo otevřít.", "The microphone could not be opened."},
        {"SMTP účet „Práce“ není připojený.", "The SMTP account “Práce” is not connected."},
        // A name that happens to be a key is a name still.
        {"SMTP účet „Vypnuto“ není připojený.", "The SMTP account “Vypnuto” is not connected."},
        {"Spojení s poštovním serverem selhalo: K serveru smtp.example.com se nepodařilo připojit: Server "
         "neodpověděl.",
         "Connection to the mail server failed: Could not connect to the server smtp.example.com: The server did "
         "not answer."},
        {"Soubor notes.json nejde uložit: Disk full", "The file notes.json cannot be saved: Disk full"},
        {"Historii úkolů se nepodařilo načíst: úkolu č. 3 chybí údaj „stav“.",
         "The task history could not be loaded: task no. 3 is missing the field “stav”."},
        {"A server's own words", "A server's own words"},
        {"", ""},
    };
    for (const Case &p : pripady)
        EXPECT_EQ(localizeServiceText(QString::fromUtf8(p.text)).toStdString(), std::string(p.ocekavano)) << p.text;
    // Long outside text is not matched against the patterns at all.
    const QString dlouhy = QStringLiteral("Soubor x nejde uložit: ") + QString(10000, QLatin1Char('a'));
    EXPECT_EQ(localizeServiceText(dlouhy), dlouhy);

    // The other tests of this program read the language too.
    const auto settings = SettingsFile::read();
    settings->remove(QStringLiteral("app.language.receivedFromPhone"));
    settings->remove(QStringLiteral("app.language"));
    settings->sync();
}
