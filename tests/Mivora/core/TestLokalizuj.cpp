// The text lookup keyed by Czech texts and the pattern formatting.
#include "Lokalizuj.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets a fresh temporary directory holding one INI settings file. nastav writes the
// language keys there, and the resulting settings object is handed to lokalizuj, so the tests
// never touch the app's real settings.
class LokalizujTest : public ::testing::Test
{
protected:
    // The assertion stops the test before a settings file is created in a directory that failed to
    // appear.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    }

    // clear() drops whatever the previous case wrote. An invalid QVariant leaves its key absent,
    // which lets a case model "never received" or "no language chosen".
    void nastav(const QVariant &prijato, const QVariant &jazyk)
    {
        m_settings->clear();
        if (prijato.isValid())
            m_settings->setValue(QStringLiteral("app.language.receivedFromPhone"), prijato);
        if (jazyk.isValid())
            m_settings->setValue(QStringLiteral("app.language"), jazyk);
        // sync writes the values to disk so the fresh object below reads them from the file.
        m_settings->sync();
        // Read back through a new object, as INI hands booleans back as text.
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
};

// The chosen app.language counts only once receivedFromPhone is true, whether as a bool or as INI
// text "true". Otherwise the Czech key comes back. A language with no table ("xx") falls back to
// the first system language that has one: en-GB gives "Phone", while cs-CZ ahead of en keeps the
// Czech key.
TEST_F(LokalizujTest, LanguageFollowsThePhoneOnlyAfterItSentOne)
{
    struct Pripad {
        const char *nazev;
        QVariant prijato, jazyk;
        QStringList system;
        QString klic, ocekavano;
    };
    const QString telefon = QStringLiteral("Telefon");
    const QString neznamy = QStringLiteral("Tento text v žádné tabulce není");
    const std::vector<Pripad> pripady = {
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
    // All cases run in one test, so SCOPED_TRACE names the failing case in each report.
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        nastav(p.prijato, p.jazyk);
        EXPECT_EQ(lokalizuj(p.klic, *m_settings, p.system), p.ocekavano);
    }
}

// The settings are read again at every lookup. Changing app.language on the same object, without
// sync, already shows at the next call.
TEST_F(LokalizujTest, LanguageChangeShowsAtTheNextLookup)
{
    nastav(true, QStringLiteral("en"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), *m_settings, {}), QStringLiteral("Ready"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Vypnuto"), *m_settings, {}), QStringLiteral("Off"));
    m_settings->setValue(QStringLiteral("app.language"), QStringLiteral("cs"));
    EXPECT_EQ(lokalizuj(QStringLiteral("Připraven"), *m_settings, {}), QStringLiteral("Připraven"));
}

// %@ and %d take arguments in order, while %n$@ picks argument n counting from 1. %% gives %. A
// placeholder with no argument, an unknown one, or a lone % stays as written, and text inserted
// from an argument is not scanned again.
TEST(Naformatuj, FillsPlaceholdersInOrderOrByPosition)
{
    struct Pripad {
        QString vzor;
        QVariantList argumenty;
        QString ocekavano;
    };
    const std::vector<Pripad> pripady = {
        {QStringLiteral("%@ spí (%d min)"), {QStringLiteral("Telefon"), 12}, QStringLiteral("Telefon spí (12 min)")},
        {QStringLiteral("Připojuji… (%d. pokus)"), {12345}, QStringLiteral("Připojuji… (12345. pokus)")},
        {QStringLiteral("%2$@ – %1$@"), {QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("b – a")},
        {QStringLiteral("100 %% hotovo"), {}, QStringLiteral("100 % hotovo")},
        {QStringLiteral("chybí %@ a %d"), {QStringLiteral("x")}, QStringLiteral("chybí x a %d")},
        {QStringLiteral("konec %"), {}, QStringLiteral("konec %")},
        {QStringLiteral("%x zůstane"), {1}, QStringLiteral("%x zůstane")},
        {QStringLiteral("text s %@ uvnitř"), {QStringLiteral("%d %@")}, QStringLiteral("text s %d %@ uvnitř")},
    };
    // The pattern is streamed into the failure message so a failing case can be told apart.
    for (const auto &p : pripady)
        EXPECT_EQ(naformatuj(p.vzor, p.argumenty), p.ocekavano) << p.vzor.toStdString();
}

} // namespace
