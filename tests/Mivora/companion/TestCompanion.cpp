// The root object over a scripted link: its observed fields, how the
// listener takes the link's events (one at a time, approval decisions at
// once), and the problem texts it shows.
#include "CompanionTestEnv.h"
#include "FileSizeLimit.h"
#include "FakeMailHost.h"
#include "RunTask.h"
#include "Wait.h"

#include "LintrelSharedPlatform/async/Delay.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "MacSMTPService.h"
#include "MacKeychain.h"
#include "MacVoiceController.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "Slozky.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A link whose events the test pushes and whose sends it records; a send can
// be held until the test opens the gate.
class ScriptedLink : public PeerLink {
public:
    EventQueue<SecureLinkEvent> &udalosti() override { return m_udalosti; }
    void spust() override { ++m_executable; }
    [[nodiscard]] QCoro::Task<> zastav() override
    {
        m_zastaveno = true;
        co_return;
    }
    [[nodiscard]] bool jeZabezpeceno() const override { return m_zabezpeceno; }
    [[nodiscard]] QCoro::Task<> posli(MacPayload payload, std::string requestID) override
    {
        if (m_selhat || !m_zabezpeceno)
            throw LintrelError::macOffline();
        m_odeslane.emplace_back(payload.caseName(), requestID);
        if (const auto *stav = std::get_if<MacPayload::Status>(&payload.value))
            m_stav = stav->value;
        if (const auto *vysledek = std::get_if<MacPayload::ToolResult>(&payload.value))
            m_vysledky.push_back(vysledek->json);
        if (m_zavora && std::holds_alternative<MacPayload::ToolResult>(payload.value)) {
            OneShot<bool> zavora = *m_zavora;
            co_await zavora.wait();
        }
    }

    void zprava(MacPayload payload, std::string requestID = "phone-1")
    {
        static_cast<void>(m_udalosti.push(SecureLinkEvent{SecureLinkEvent::Zprava{std::move(payload), std::move(requestID)}}));
    }
    void stav(MacAvailability stav) { static_cast<void>(m_udalosti.push(SecureLinkEvent{SecureLinkEvent::Stav{std::move(stav)}})); }
    // The channel comes up, as the real link reports it.
    void pripraveno(SecureLinkEvent::Pripraveno udalost = {})
    {
        m_zabezpeceno = true;
        stav(MacAvailability{MacAvailability::Pripraveny{}});
        static_cast<void>(m_udalosti.push(SecureLinkEvent{udalost}));
    }
    [[nodiscard]] long odeslano(std::string_view kind) const
    {
        return std::count_if(m_odeslane.begin(), m_odeslane.end(), [&](const auto &o) { return o.first == kind; });
    }

    EventQueue<SecureLinkEvent> m_udalosti;
    std::vector<std::pair<std::string_view, std::string>> m_odeslane;
    std::vector<std::string> m_vysledky;
    std::optional<MacStatus> m_stav; // the last status sent
    std::optional<OneShot<bool>> m_zavora;
    bool m_selhat = false;
    // Like a real link, not secured until its channel comes up.
    bool m_zabezpeceno = false;
    bool m_zastaveno = false;
    int m_executable = 0;
};

PairedPeer telefon(std::string relay)
{
    const DeviceIdentity identita;
    return PairedPeer{PairID("pair-1"), std::move(relay), identita.deviceID(),
                      SigningPublicKey(identita.podpisovyVerejny()), AgreementPublicKey(identita.dohodovyVerejny()),
                      DeviceRole::phone, Date::now()};
}

class CompanionScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pamet = std::make_unique<PametoveUloziste>();
        QCoro::waitFor(pamet->ulozProtejsek(telefon("http://127.0.0.1:9")));
        Companion::Environment prostredi = m_env.environment();
        if (m_maxUdalosti > 0)
            prostredi.spojeni.maxUdalosti = m_maxUdalosti;
        prostredi.newLink = [this](DeviceIdentity, PairedPeer) {
            auto spojeni = std::make_unique<ScriptedLink>();
            m_spojeni = spojeni.get();
            return std::unique_ptr<PeerLink>(std::move(spojeni));
        };
        m_companion = std::make_unique<Companion>(std::move(pamet), prostredi);
        // The start-up refresh of agents and mail runs on its own and ends
        // with a status report; every script starts after it, so none sees
        // that report arrive in the middle (the agents' probes take a while).
        bool refreshed = false;
        const QMetaObject::Connection watch = QObject::connect(m_companion.get(), &Companion::environmentRefreshed,
                                                               [&refreshed] { refreshed = true; });
        QCoro::waitFor(m_companion->spust());
        const bool ended = waitUntil([&] { return refreshed; });
        QObject::disconnect(watch);
        ASSERT_TRUE(ended);
        ASSERT_NE(m_spojeni, nullptr);
        EXPECT_EQ(m_spojeni->m_executable, 1);
        m_potizPoStartu = m_companion->potiz();
        m_odeslanoPoStartu = m_spojeni->m_odeslane.size();
        m_spojeni->m_zabezpeceno = true;
    }

    CompanionTestEnv m_env;
    std::size_t m_maxUdalosti = 0;
    QString m_potizPoStartu;
    std::size_t m_odeslanoPoStartu = 0;
    std::unique_ptr<Companion> m_companion;
    ScriptedLink *m_spojeni = nullptr;
};

// Room for eight small events in the listener's read-ahead queue.
class CompanionSmallQueue : public CompanionScript {
protected:
    void SetUp() override
    {
        m_maxUdalosti = 8 * SecureLinkEvent{SecureLinkEvent::Pripraveno{}}.size();
        CompanionScript::SetUp();
    }
};

template<class T>
bool jeStav(const Companion &companion)
{
    return std::holds_alternative<T>(companion.dostupnost().value);
}

} // namespace

TEST(CompanionRoot, RelayAddressDefaultsWithoutWritingAndEveryAssignmentWrites)
{
    CompanionTestEnv env;
    auto companion = env.create();
    EXPECT_EQ(companion->relayAdresa(), Companion::s_defaultRelay);
    EXPECT_FALSE(QSettings(env.settingsFile(), QSettings::IniFormat).contains(QStringLiteral("relay.adresa")));

    int zmeny = 0;
    QObject::connect(companion.get(), &Companion::relayAdresaChanged, [&zmeny] { ++zmeny; });
    companion->setRelayAdresa(Companion::s_defaultRelay);
    EXPECT_EQ(zmeny, 0);
    EXPECT_EQ(QSettings(env.settingsFile(), QSettings::IniFormat).value(QStringLiteral("relay.adresa")),
              Companion::s_defaultRelay);
    companion->setRelayAdresa(QStringLiteral("https://relay.example"));
    EXPECT_EQ(zmeny, 1);
}

// Regression: a settings file with one line QSettings could not parse was
// read without that line and rewritten at the next change, losing it.
TEST(CompanionRoot, UnreadableSettingsAreSetAsideAndTheProblemStays)
{
    CompanionTestEnv env;
    const QByteArray poskozeny = "[General]\nrelay.adresa=https://relay.example\nzlomeny radek\n";
    {
        QFile soubor(env.settingsFile());
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write(poskozeny);
    }
    auto companion = env.create();
    EXPECT_EQ(companion->relayAdresa(), Companion::s_defaultRelay);
    EXPECT_TRUE(companion->settingsPotiz().contains(env.settingsFile())) << companion->settingsPotiz().toStdString();
    const QFileInfoList odlozene = QFileInfo(env.settingsFile())
                                       .dir()
                                       .entryInfoList({QFileInfo(env.settingsFile()).fileName() + QStringLiteral(".set-aside-*")});
    ASSERT_EQ(odlozene.size(), 1);
    QFile odlozeny(odlozene.first().filePath());
    ASSERT_TRUE(odlozeny.open(QIODevice::ReadOnly));
    EXPECT_EQ(odlozeny.readAll(), poskozeny);

    // A link problem and its end do not hide it.
    companion->setPotiz(QStringLiteral("Relay odmítl spojení."));
    companion->setPotiz({});
    EXPECT_FALSE(companion->settingsPotiz().isEmpty());
    // The new file takes what is set from now on.
    companion->setRelayAdresa(QStringLiteral("https://relay.example"));
    EXPECT_EQ(QSettings(env.settingsFile(), QSettings::IniFormat).value(QStringLiteral("relay.adresa")),
              QStringLiteral("https://relay.example"));
}

// A settings write the disk refuses is shown (the window's problem line and
// the terminal read this) until a later write goes through.
TEST(CompanionRoot, RefusedSettingsWriteIsShownUntilAWriteSucceeds)
{
    CompanionTestEnv env;
    auto companion = env.create();
    int changes = 0;
    QObject::connect(companion.get(), &Companion::settingsPotizChanged, [&changes] { ++changes; });
    const QString longAddress = QStringLiteral("https://relay.example/") + QString(2000, QLatin1Char('x'));
    {
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.isActive());
        companion->setRelayAdresa(longAddress);
        ASSERT_TRUE(waitUntil([&] { return !companion->settingsPotiz().isEmpty(); }));
    }
    EXPECT_TRUE(companion->settingsPotiz().contains(env.settingsFile())) << companion->settingsPotiz().toStdString();
    EXPECT_EQ(changes, 1);

    companion->setRelayAdresa(QStringLiteral("https://relay.example"));
    EXPECT_TRUE(waitUntil([&] { return companion->settingsPotiz().isEmpty(); }));
    EXPECT_EQ(changes, 2);
}

// A start that finds the settings as it left them writes nothing: the file
// keeps its inode and modification time.
TEST(CompanionRoot, StartWithUnchangedSettingsLeavesTheFileAlone)
{
    CompanionTestEnv env;
    QTemporaryDir project;
    ASSERT_TRUE(project.isValid());
    {
        auto companion = env.create();
        QCoro::waitFor(companion->spust());
        companion->slozky().addChosen({project.path()});
        companion->setRelayAdresa(QStringLiteral("http://127.0.0.1:9"));
    }
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(env.settingsFile()).constData(), &before), 0);
    {
        auto companion = env.create();
        QCoro::waitFor(companion->spust());
        EXPECT_EQ(companion->slozky().povolene().size(), 1);
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(env.settingsFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Regression: the build number was always "(0)".
TEST(CompanionRoot, VersionCarriesTheBuildNumberOfTheCheckout)
{
    const QString root = qEnvironmentVariable("MIVORA_TEST_ROOT");
    QProcess git;
    git.start(QStringLiteral("git"), {QStringLiteral("-C"), root, QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    if (root.isEmpty() || !git.waitForFinished() || git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0)
        GTEST_SKIP() << "the sources are not a git checkout";

    CompanionTestEnv env;
    auto companion = env.create();
    const QRegularExpression tvar(QStringLiteral("^\\S+ \\(([0-9]+)\\)$"));
    const QRegularExpressionMatch shoda = tvar.match(companion->verzeAplikace());
    ASSERT_TRUE(shoda.hasMatch()) << companion->verzeAplikace().toStdString();
    EXPECT_GT(shoda.captured(1).toLongLong(), 0);
}

TEST(CompanionRoot, PairingWithAnUnusableRelayAddressMakesNoRequest)
{
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    for (const char *adresa : {"", "nic", "://x"}) {
        companion->setRelayAdresa(QString::fromUtf8(adresa));
        companion->zacniParovani();
        EXPECT_EQ(companion->parovani(), (Companion::StavParovani{Companion::StavParovani::Chyba{
                                             QStringLiteral("Adresa relaye nedává smysl.")}}))
            << adresa;
    }
}

TEST(CompanionRoot, StoredPhoneWithAnUnusableAddressShowsAnInvalidPairing)
{
    CompanionTestEnv env;
    auto pamet = std::make_unique<PametoveUloziste>();
    QCoro::waitFor(pamet->ulozProtejsek(telefon("")));
    auto companion = env.create(std::move(pamet));
    QCoro::waitFor(companion->spust());
    EXPECT_TRUE(jeStav<MacAvailability::NeplatneParovani>(*companion));
    EXPECT_FALSE(companion->potiz().isEmpty());
    EXPECT_EQ(companion->spojeni(), nullptr);
}

TEST_F(CompanionScript, LinkStatesSetProblemAndRefuseAPendingApproval)
{
    auto calls = m_companion->provedLokalne("mac.notes.create", json{{"title", "a"}, {"body", "b"}});
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().zadost().has_value(); }));

    // Busy still counts as reachable: the approval keeps waiting.
    m_spojeni->stav(MacAvailability{MacAvailability::Zaneprazdneny{"práce"}});
    m_spojeni->stav(MacAvailability{MacAvailability::Preruseno{"Relay spadl."}});
    ASSERT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Preruseno>(*m_companion); }));
    EXPECT_EQ(m_companion->potiz(), QStringLiteral("Relay spadl."));
    EXPECT_EQ(mivoratest::run(std::move(calls)), (json{{"ok", false}, {"error", "Akce nebyla potvrzena."}}));

    // A failed status report says so; readiness clears the problem first.
    m_spojeni->m_selhat = true;
    m_spojeni->pripraveno();
    ASSERT_TRUE(waitUntil(
        [&] { return m_companion->potiz().startsWith(QStringLiteral("Stav se nepodařilo odeslat: ")); }));
    EXPECT_EQ(m_companion->potiz(), QStringLiteral("Stav se nepodařilo odeslat: ")
                                        + QString::fromStdString(LintrelError::macOffline().errorDescription()));
}

TEST_F(CompanionScript, EventsWaitForTheToolCallButApprovalDecisionsApplyAtOnce)
{
    // The reply to the first call is held at the link; meanwhile a note and
    // an approval decision arrive.
    m_spojeni->m_zavora = OneShot<bool>();
    auto calls = m_companion->provedLokalne("mac.notes.create", json{{"title", "Hlas"}, {"body", "b"}});
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().zadost().has_value(); }));
    const std::string id = m_companion->schvalovani().zadost()->id;

    m_spojeni->zprava(MacPayload{MacPayload::ToolCall{"mac.status", "{}"}}, "phone-1");
    const Date ted = Date::now();
    m_spojeni->zprava(MacPayload{MacPayload::NoteUpdate{MivoraNote{Uuid::random(), "Z telefonu", "x", ted, ted, 1, {}}}});
    m_spojeni->zprava(MacPayload{MacPayload::ApprovalDecision{"jiné-id", false, std::nullopt}});
    m_spojeni->zprava(MacPayload{MacPayload::ApprovalDecision{id, true, std::nullopt}});

    EXPECT_EQ(mivoratest::run(std::move(calls)), (json{{"created", true}, {"title", "Hlas"}, {"ok", true}}));
    // The note waits behind the tool call whose answer is still held.
    EXPECT_EQ(m_companion->poznamky().vsechny().size(), 1u);
    m_spojeni->m_zavora->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return m_companion->poznamky().vsechny().size() == 2; }));
    const std::pair<std::string_view, std::string> odpoved{"toolResult", "phone-1"};
    EXPECT_EQ(std::count(m_spojeni->m_odeslane.begin(), m_spojeni->m_odeslane.end(), odpoved), 1);
}

TEST_F(CompanionScript, ToolCallArgumentsThatAreNotAnObjectCountAsEmpty)
{
    for (const char *argumenty : {"[1]", "5", "", "není json", "\"text\""}) {
        const auto pred = m_spojeni->m_vysledky.size();
        m_spojeni->zprava(MacPayload{MacPayload::ToolCall{"mac.notes.delete", argumenty}}, "phone-x");
        ASSERT_TRUE(waitUntil([&] { return m_spojeni->m_vysledky.size() > pred; })) << argumenty;
        EXPECT_EQ(m_spojeni->m_vysledky.back(), R"({"error":"Chybí přesný název poznámky."})");
    }
    EXPECT_TRUE(m_companion->poznamky().vsechny().empty());
}

// Regression: the listener read ahead without limit while a tool call held
// the handler, so a phone could grow the app's memory at will.
TEST_F(CompanionSmallQueue, ListenerReadsAheadOnlyAsFarAsItsBoundAndLosesNothing)
{
    m_spojeni->m_zavora = OneShot<bool>();
    m_spojeni->zprava(MacPayload{MacPayload::ToolCall{"mac.status", "{}"}}, "phone-1");
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->m_vysledky.size() == 1; }));

    const Date ted = Date::now();
    constexpr int s_pocet = 40;
    for (int i = 0; i < s_pocet; ++i)
        m_spojeni->zprava(MacPayload{MacPayload::NoteUpdate{MivoraNote{Uuid::random(), "P" + std::to_string(i), "x",
                                                                       ted, ted, 1, {}}}});
    // The listener stops once its own queue is full: the rest stays unread
    // in the link's queue, whose bound is the one that drops the relay.
    EXPECT_FALSE(waitUntil([&] { return m_spojeni->m_udalosti.size() == 0; }, 300ms));
    EXPECT_GE(m_spojeni->m_udalosti.size(), std::size_t(s_pocet - 9));
    EXPECT_TRUE(m_companion->poznamky().vsechny().empty());

    m_spojeni->m_zavora->resolve(true);
    ASSERT_TRUE(waitUntil([&] { return m_companion->poznamky().vsechny().size() == s_pocet; }));
    EXPECT_EQ(m_spojeni->m_udalosti.size(), 0u);
}

// Regression: the status sent at start-up, before any channel existed,
// failed and left "Stav se nepodařilo odeslat" standing.
TEST_F(CompanionScript, StatusWaitsForTheReadyLinkInsteadOfFailing)
{
    EXPECT_EQ(m_potizPoStartu, QString());
    EXPECT_EQ(m_odeslanoPoStartu, 0u);

    // A change while the phone is away is not a problem either.
    m_spojeni->m_zabezpeceno = false;
    QCoro::waitFor(m_companion->odesliStav());
    EXPECT_EQ(m_companion->potiz(), QString());
    EXPECT_EQ(m_spojeni->odeslano("status"), 0);

    m_spojeni->pripraveno();
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->odeslano("status") == 1; }));
    EXPECT_EQ(m_companion->potiz(), QString());
    EXPECT_TRUE(jeStav<MacAvailability::Pripraveny>(*m_companion));
}

// Regression: a channel the link renewed after a relay failure frame wiped
// the failure text it had just shown and resent every note at each step of
// the back-off.
TEST_F(CompanionScript, RenewedChannelKeepsTheFailureAndResendsNothing)
{
    const Date ted = Date::now();
    m_spojeni->zprava(MacPayload{MacPayload::NoteUpdate{MivoraNote{Uuid::random(), "Z telefonu", "x", ted, ted, 1, {}}}});
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->odeslano("noteAck") == 1; }));

    for (int step = 0; step < 3; ++step) {
        static_cast<void>(m_spojeni->m_udalosti.push(SecureLinkEvent{SecureLinkEvent::Chyba{QStringLiteral("Zpomal.")}}));
        m_spojeni->pripraveno(SecureLinkEvent::Pripraveno{true});
    }
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->m_udalosti.size() == 0; }));
    QCoro::waitFor(delay(100ms)); // the handler's turn for the last events
    EXPECT_EQ(m_companion->potiz(), QStringLiteral("Zpomal."));
    EXPECT_EQ(m_spojeni->odeslano("status"), 0);
    EXPECT_EQ(m_spojeni->odeslano("noteUpdate"), 0);

    // A new session clears the problem and brings the phone up to date once.
    m_spojeni->pripraveno();
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->odeslano("noteUpdate") == 1; }));
    EXPECT_EQ(m_spojeni->odeslano("status"), 1);
    EXPECT_EQ(m_companion->potiz(), QString());
}

// Regression: the reason of a lost connection was Qt's English error string;
// it is our own text, shown in the app's language. It is kept as its key, so
// a language chosen later still applies to it.
TEST_F(CompanionScript, InterruptionReasonIsShownThroughTheTextLookup)
{
    QTemporaryDir nastaveni;
    ASSERT_TRUE(nastaveni.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nastaveni.path());
    {
        QSettings language;
        language.setValue(QStringLiteral("app.language.receivedFromPhone"), true);
        language.setValue(QStringLiteral("app.language"), QStringLiteral("en"));
    }
    m_spojeni->stav(MacAvailability{MacAvailability::Preruseno{"Relay odmítl spojení."}});
    const bool zobrazeno = waitUntil(
        [&] { return lokalizuj(m_companion->potiz()) == QStringLiteral("The relay refused the connection."); });
    QSettings().clear();
    EXPECT_TRUE(zobrazeno) << m_companion->potiz().toStdString();
    EXPECT_EQ(m_companion->potiz(), QStringLiteral("Relay odmítl spojení."));
}

TEST_F(CompanionScript, PhoneKeyIsKeptAndReportedPreferencesOnlyKept)
{
    QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
    const long stavyPred = m_spojeni->odeslano("status");
    m_spojeni->zprava(MacPayload{MacPayload::OpenAICredential{" sk-telefon "}}, "cred-1");
    ASSERT_TRUE(waitUntil([&] { return m_spojeni->odeslano("status") > stavyPred; }));
    EXPECT_EQ(m_companion->hlas().apiKey(), QStringLiteral("sk-telefon"));
    EXPECT_EQ(mivoratest::run(MacKeychain::read(QStringLiteral("openai.apiKey"))), std::optional<QString>("sk-telefon"));

    // Preferences take effect without a status report.
    const long stavyPoKlici = m_spojeni->odeslano("status");
    m_spojeni->zprava(MacPayload{MacPayload::Preferences{CompanionPreferences{"de", "verse", std::nullopt}}});
    ASSERT_TRUE(waitUntil([&] { return m_companion->hlas().voice() == QLatin1String("verse"); }));
    EXPECT_EQ(m_companion->hlas().languageCode(), QStringLiteral("de"));
    EXPECT_EQ(m_spojeni->odeslano("status"), stavyPoKlici);
    QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
}

TEST(CompanionStatus, MailAvailabilityAndSwitchedOffAgentsFollowTheSwitches)
{
    struct Case {
        const char *nazev;
        bool agenti;
        bool appleMail;
        bool postaPouzitelna;
        bool smtp;
        bool uplnyUcet;
        bool postaDostupna;
    };
    const Case pripady[] = {
        {"everything off", false, false, true, false, true, false},
        {"Apple Mail on and usable", true, true, true, false, false, true},
        {"Apple Mail on but unusable, direct mail with only an incomplete account", true, true, false, true, false,
         false},
        {"direct mail on with a complete account", false, false, false, true, true, true},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.nazev);
        CompanionTestEnv env;
        // Claude Code is installed and found: only its switch hides it.
        env.agents().install(QStringLiteral("claude"));
        env.agents().setVersion(QStringLiteral("claude"), QStringLiteral("2.0.1 (Claude Code)"));
        FakeMailHost posta;
        posta.setAccounts(p.postaPouzitelna ? nlohmann::json::array({{{"name", "Práce"}}}) : nlohmann::json::array());

        auto pamet = std::make_unique<PametoveUloziste>();
        QCoro::waitFor(pamet->ulozProtejsek(telefon("http://127.0.0.1:9")));
        Companion::Environment prostredi = env.environment();
        prostredi.mailHost = FakeMailHost::path();
        ScriptedLink *spojeni = nullptr;
        prostredi.newLink = [&spojeni](DeviceIdentity, PairedPeer) {
            auto nove = std::make_unique<ScriptedLink>();
            spojeni = nove.get();
            return std::unique_ptr<PeerLink>(std::move(nove));
        };
        Companion companion(std::move(pamet), prostredi);
        const MacSMTPAccount ucet{QStringLiteral("prace"), QStringLiteral("Práce"), QStringLiteral("jana@example.org"),
                                  QStringLiteral("Jana"), QStringLiteral("localhost"),
                                  p.uplnyUcet ? QStringLiteral("localhost") : QString()};
        QCoro::waitFor(companion.smtpMail().saveAccount(ucet, QString()));
        companion.integrations().setClaude(p.agenti);
        companion.integrations().setCodex(false);
        companion.integrations().setAppleMail(p.appleMail);
        companion.integrations().setSmtp(p.smtp);
        QCoro::waitFor(companion.spust());
        ASSERT_NE(spojeni, nullptr);
        spojeni->m_zabezpeceno = true;
        QCoro::waitFor(companion.obnovProstredi());
        ASSERT_TRUE(spojeni->m_stav.has_value());
        const MacStatus &stav = *spojeni->m_stav;

        EXPECT_EQ(stav.mailAvailable, p.postaDostupna);
        const AgentStatus vypnuto{false, std::nullopt, std::nullopt, std::string("Vypnuto")};
        EXPECT_EQ(stav.codex, vypnuto);
        EXPECT_TRUE(companion.stavClauda().installed);
        EXPECT_EQ(stav.claude, p.agenti ? companion.stavClauda() : vypnuto);
    }
}
