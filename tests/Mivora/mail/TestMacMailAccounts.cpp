// The mail application's accounts: what a refresh finds, which accounts the
// user switched on, which one sends, and what survives a restart.
#include "FakeMailHost.h"
#include "MacMailAccounts.h"
#include "MailBridge.h"
#include "RunTask.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using json = nlohmann::json;
using mivoratest::run;

// Fixture that gives each test its own INI file in a temporary directory, a fake mail host, a
// bridge aimed at that host, and a count of change notifications.
class MacMailAccountsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file lives inside this directory, so a failed directory would leave every
        // later test without storage.
        ASSERT_TRUE(m_dir.isValid());
        m_settings = otevri();
    }

    // Opening a second QSettings on the same INI file stands in for a restart;
    // SelectionSurvivesARestart reads back through it.
    std::unique_ptr<QSettings> otevri() const
    {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("mivora.ini")), QSettings::IniFormat);
    }

    std::unique_ptr<MacMailAccounts> create()
    {
        // Every instance reports accepted edits through the callback, so m_zmen counts how many
        // edits were taken rather than ignored.
        auto ucty = std::make_unique<MacMailAccounts>(*m_settings, m_bridge);
        ucty->setOnChange([this] { ++m_zmen; });
        return ucty;
    }

    // The fake host returns these names as an array of {"name": ...} objects on the next refresh;
    // an empty list means Mail has no accounts.
    void nastavUcty(const QStringList &jmena)
    {
        json ucty = json::array();
        for (const QString &jmeno : jmena)
            ucty.push_back({{"name", jmeno.toStdString()}});
        m_host.setAccounts(ucty);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    FakeMailHost m_host;
    MailBridge m_bridge{FakeMailHost::path()};
    int m_zmen = 0;
};

// The stored selection names "Staré" and it is also the default, but Mail no longer lists it:
// after refresh it drops out of the in-memory selection and default while the settings keep both
// values.
TEST_F(MacMailAccountsTest, RefreshSortsAndPrunesInMemoryOnly)
{
    m_settings->setValue(QStringLiteral("mail.selectedAccounts"), QStringList{"Práce", "Staré"});
    m_settings->setValue(QStringLiteral("mail.selectionConfigured"), true);
    m_settings->setValue(QStringLiteral("mail.defaultAccount"), QStringLiteral("Staré"));
    auto ucty = create();
    int dostupne = 0;
    QObject::connect(ucty.get(), &MacMailAccounts::availableChanged, [&dostupne] { ++dostupne; });
    nastavUcty({"Práce", "osobní", "Archiv"});

    run(ucty->refresh());
    // A second refresh with the same accounts does not emit availableChanged again, so the signal
    // count stays at 1.
    run(ucty->refresh());
    // Sorting is by code point, so uppercase "A" (0x41) and "P" (0x50) come before lowercase "o"
    // (0x6F).
    EXPECT_EQ(ucty->available(), (QStringList{"Archiv", "osobní", "Práce"}));
    EXPECT_EQ(dostupne, 1);
    EXPECT_EQ(ucty->selected(), QSet<QString>{"Práce"});
    EXPECT_EQ(ucty->enabledAccounts(), QStringList{"Práce"});
    EXPECT_EQ(ucty->defaultAccount(), std::nullopt);
    EXPECT_EQ(ucty->potizIfAny(), std::nullopt);
    // Pruning during refresh does not go through the change callback.
    EXPECT_EQ(m_zmen, 0);
    EXPECT_EQ(m_settings->value(QStringLiteral("mail.defaultAccount")).toString(), QStringLiteral("Staré"));
    EXPECT_EQ(m_settings->value(QStringLiteral("mail.selectedAccounts")).toStringList(), (QStringList{"Práce", "Staré"}));
}

TEST_F(MacMailAccountsTest, FailedRefreshEmptiesTheListAndNamesTheProblem)
{
    auto ucty = create();
    nastavUcty({"Práce", "Osobní"});
    run(ucty->refresh());
    // Switching one account off makes the selection explicit ({"Práce"}), which every failure case
    // below must leave untouched.
    ucty->setAccount(QStringLiteral("Osobní"), false);

    struct TableCase {
        const char *nazev;
        std::function<void()> priprav;
        QString potizIfAny;
    } const pripady[] = {
        {"no accounts", [this] { nastavUcty({}); }, QStringLiteral("V Apple Mailu není nastavený žádný účet.")},
        {"refused", [] { FakeMailHost::setMode("refuse"); }, QString::fromUtf8(MailBridge::Chyba::nepovoleno().what())},
        {"garbage", [] { FakeMailHost::setMode("garbage"); }, QStringLiteral("Mail vrátil něco, čemu nerozumím.")},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        // Clearing the fake host's mode makes the refresh before each case succeed, so every case
        // starts from a full account list with no problem.
        qunsetenv("MIVORA_FAKE_OSASCRIPT_MODE");
        nastavUcty({"Práce", "Osobní"});
        run(ucty->refresh());
        ASSERT_EQ(ucty->potizIfAny(), std::nullopt);
        p.priprav();
        run(ucty->refresh());
        EXPECT_TRUE(ucty->available().isEmpty());
        EXPECT_EQ(ucty->potizIfAny(), p.potizIfAny);
        EXPECT_EQ(ucty->selected(), QSet<QString>{"Práce"});
        EXPECT_TRUE(ucty->selectionConfigured());
    }
}

TEST_F(MacMailAccountsTest, MissingHostIsAProblemWithoutRunningAnything)
{
    // The bridge points at a program that does not exist, so the refresh must fail before any
    // script reaches the fake host.
    MailBridge chybi(QStringLiteral("/nonexistent/osascript"));
    MacMailAccounts ucty(*m_settings, chybi);
    run(ucty.refresh());
    EXPECT_TRUE(ucty.available().isEmpty());
    EXPECT_EQ(ucty.potiz(),
              QStringLiteral("Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript)."));
    // An empty last script shows that the fake host never ran.
    EXPECT_TRUE(m_host.lastScript().isEmpty());
}

TEST_F(MacMailAccountsTest, EditsFollowTheSelectionRules)
{
    auto ucty = create();
    nastavUcty({"Práce", "Osobní", "Archiv"});
    run(ucty->refresh());
    // Before any explicit selection, every available account counts as enabled.
    EXPECT_EQ(ucty->enabledAccounts(), (QStringList{"Archiv", "Osobní", "Práce"}));

    // Each step: the edit, then the selection, default and change count after it.
    struct Step {
        const char *nazev;
        std::function<void()> uprava;
        QSet<QString> vybrane;
        std::optional<QString> defaultIndex;
        int zmen;
    } const kroky[] = {
        {"first switch-off seeds the rest", [&] { ucty->setAccount("Osobní", false); }, {"Archiv", "Práce"}, {}, 1},
        {"default outside the selection ignored", [&] { ucty->setDefaultAccount(QStringLiteral("Osobní")); },
         {"Archiv", "Práce"}, {}, 1},
        {"default inside accepted", [&] { ucty->setDefaultAccount(QStringLiteral("Práce")); }, {"Archiv", "Práce"},
         QStringLiteral("Práce"), 2},
        {"switching on", [&] { ucty->setAccount("Osobní", true); }, {"Archiv", "Osobní", "Práce"}, QStringLiteral("Práce"), 3},
        {"switching off the default clears it", [&] { ucty->setAccount("Práce", false); }, {"Archiv", "Osobní"}, {}, 4},
    };
    for (const auto &k : kroky) {
        SCOPED_TRACE(k.nazev);
        k.uprava();
        EXPECT_EQ(ucty->selected(), k.vybrane);
        EXPECT_TRUE(ucty->selectionConfigured());
        EXPECT_EQ(ucty->defaultAccount(), k.defaultIndex);
        EXPECT_EQ(m_zmen, k.zmen);
    }
}

TEST_F(MacMailAccountsTest, AccountForSendingPicksDefaultOnlyOrNamed)
{
    auto ucty = create();
    nastavUcty({"Práce", "Osobní", "Archiv"});
    run(ucty->refresh());

    // With three accounts enabled and no default set, an unnamed request finds no account.
    EXPECT_EQ(ucty->accountForSending(std::nullopt), std::nullopt);
    // Lowercase "prace" without the accent still matches "Práce".
    EXPECT_EQ(ucty->accountForSending(QStringLiteral("prace")), QStringLiteral("Práce"));

    ucty->setDefaultAccount(QStringLiteral("Archiv"));
    // An empty name is treated like no name, so the default is used.
    EXPECT_EQ(ucty->accountForSending(QString()), QStringLiteral("Archiv"));
    ucty->setAccount(QStringLiteral("Archiv"), false);
    // An account that is switched off cannot become the default.
    ucty->setDefaultAccount(QStringLiteral("Archiv"));
    EXPECT_EQ(ucty->defaultAccount(), std::nullopt);
    EXPECT_EQ(ucty->accountForSending(std::nullopt), std::nullopt) << "two enabled, no default";
    ucty->setAccount(QStringLiteral("Osobní"), false);
    // With no default set and only one account enabled, that account is chosen.
    EXPECT_EQ(ucty->accountForSending(std::nullopt), QStringLiteral("Práce")) << "the only enabled one";

    try {
        (void)ucty->accountForSending(QStringLiteral("osobni"));
        ADD_FAILURE() << "a switched-off account was chosen";
    } catch (const MacMailAccounts::Error &e) {
        EXPECT_EQ(e.errorCase(), MacMailAccounts::Error::Case::accountNotEnabled);
        EXPECT_STREQ(e.what(), "Poštovní účet „osobni“ není v Mivora povolený.");
    }
}

TEST_F(MacMailAccountsTest, SelectionSurvivesARestart)
{
    nastavUcty({"Zeta", "Ábel", "alfa", "Beta"});
    {
        // The inner scope destroys this instance before the settings object is replaced at the
        // reopen below.
        auto ucty = create();
        run(ucty->refresh());
        ucty->setAccount(QStringLiteral("Beta"), false);
        ucty->setDefaultAccount(QStringLiteral("Ábel"));
    }
    // Code-point order, whatever the locale.
    EXPECT_EQ(m_settings->value(QStringLiteral("mail.selectedAccounts")).toStringList(),
              (QStringList{"Zeta", "alfa", "Ábel"}));

    // The settings must be reopened before create(), because the new instance is built on
    // *m_settings.
    m_settings = otevri();
    auto znovu = create();
    // The selection and default come back from the file alone, with no refresh.
    EXPECT_EQ(znovu->selected(), (QSet<QString>{"Zeta", "alfa", "Ábel"}));
    EXPECT_TRUE(znovu->selectionConfigured());
    EXPECT_EQ(znovu->defaultAccount(), QStringLiteral("Ábel"));
    EXPECT_TRUE(znovu->enabledAccounts().isEmpty()) << "nothing is enabled before the first refresh";

    znovu->setDefaultAccount(std::nullopt);
    // Clearing the default removes the key instead of storing an empty value.
    EXPECT_FALSE(m_settings->contains(QStringLiteral("mail.defaultAccount")));
}

} // namespace
