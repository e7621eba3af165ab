// The agent runner with fake agent programs: detection, one task at a time,
// the result rules, the retry without a session that no longer exists, the
// time limit and cancelling.
#include "AgentLoginRefresh.h"
#include "AgentLogins.h"
#include "AgentRunner.h"
#include "AgentSecrets.h"
#include "AgentPrivateState.h"
#include "AgentStateIntake.h"
#include "Files.h"
#include "FakeAgent.h"
#include "MainThreadWatch.h"
#include "Files.h"
#include "RenewedLock.h"
#include "RunTask.h"
#include "TokenServer.h"
#include "Wait.h"

#include "LintrelShared/protocol/LintrelError.h"
#include "ProviderVariables.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QCoreApplication>
#include <QEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace lintrel;
using namespace std::chrono_literals;

namespace {

// Jumps over the delay before SIGKILL.
class JumpingClock final : public ProcessRunner::Clock
{
public:
    void after(std::chrono::milliseconds, QObject *kontext, std::function<void()> action) override
    {
        QTimer::singleShot(0, kontext, std::move(action));
    }
};

// Waits until the runner has its agent process: the detection and the
// sandbox's start before it may take seconds on a loaded machine.
QCoro::Task<bool> bezi(AgentRunner *runner)
{
    const QDeadlineTimer limit(60s);
    while (!(runner->bezici() && runner->proces()) && !limit.hasExpired()) {
        QCoro::Task<> pauza = QCoro::sleepFor(10ms);
        co_await std::move(pauza);
    }
    co_return runner->bezici().has_value();
}

const Uuid s_workItem = *Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF");

struct Entry {
    QStringList prubehy;
    QStringList relace;
};

class AgentRunnerTest : public ::testing::Test {
protected:
    AgentRunnerTest()
    {
        m_prostredi.shell = &m_agent.shell();
        m_prostredi.clock = &m_clock;
        m_agent.confine(m_prostredi);
        m_agent.install(QStringLiteral("codex"));
        m_agent.install(QStringLiteral("claude"));
        m_agent.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
        m_agent.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));
    }

    QCoro::Task<std::pair<QString, std::optional<QString>>> spust(AgentRunner &runner, const QString &nastroj,
                                                                   const QString &instrukce,
                                                                   std::optional<QString> relace = std::nullopt,
                                                                   std::optional<QString> slozka = std::nullopt)
    {
        return runner.spustUkol(
            nastroj, instrukce, slozka.value_or(m_agent.project()), QStringLiteral("req-1"), s_workItem,
            std::move(relace), [this](const QString &r) { m_record.relace.append(r); },
            [this](const QString &p) { m_record.prubehy.append(p); });
    }

    // Runs a task to its end, then lets the queued progress jobs run.
    mivoratest::Outcome<std::pair<QString, std::optional<QString>>> dokonci(AgentRunner &runner, const QString &nastroj,
                                                                            const QString &instrukce,
                                                                            std::optional<QString> relace = std::nullopt,
                                                                            std::optional<QString> slozka = std::nullopt)
    {
        auto vysledek = QCoro::waitFor(mivoratest::capture(spust(runner, nastroj, instrukce, relace, slozka)));
        QCoreApplication::processEvents();
        return vysledek;
    }

    static std::string textChyby(const std::exception_ptr &chyba)
    {
        try {
            std::rethrow_exception(chyba);
        } catch (const std::exception &e) {
            return e.what();
        }
        return {};
    }

    // The user's login shell, /bin/sh, which reads `exports` from
    // ~/.profile after a search path of the fake programs alone; the app's
    // own environment has none of it, as a desktop session reads no
    // start-up file of the shell.
    void useLoginShell(const QByteArray &exports)
    {
        mivoratest::writeFileOrFail(m_agent.home() + QStringLiteral("/.profile"),
                                    "PATH='" + QFile::encodeName(m_agent.home()) + "/bin'\nexport PATH\n" + exports);
        m_agent.addEnvironment(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        m_prostredi.shell = &m_agent.shell();
    }

    FakeAgent m_agent;
    JumpingClock m_clock;
    AgentRunner::Environment m_prostredi;
    Entry m_record;
};

TEST_F(AgentRunnerTest, RunsCodexInTheFolderAndReturnsItsAnswer)
{
    m_agent.setRun(QStringLiteral("codex"), FakeAgent::catFixture(QStringLiteral("codex-write.stdout.jsonl")));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("  -rf udělej soubor\n"));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    EXPECT_EQ(vysledek.value->first, QStringLiteral("TEST-MODEL done"));
    EXPECT_EQ(vysledek.value->second, QStringLiteral("01a274f3-de89-79e3-8f2d-b6d781711ae0"));
    EXPECT_EQ(m_record.relace, QStringList{QStringLiteral("01a274f3-de89-79e3-8f2d-b6d781711ae0")});
    ASSERT_GE(m_record.prubehy.size(), 2);
    EXPECT_EQ(m_record.prubehy.first(), QStringLiteral("Relace navázána."));
    EXPECT_TRUE(m_record.prubehy.at(1).startsWith(QStringLiteral("Spouštím: /bin/bash -lc"))) << m_record.prubehy.at(1).toStdString();

    // The trimmed prompt is one argument after "--", in the task folder.
    const QStringList argumenty = m_agent.arguments(QStringLiteral("codex"), 1);
    ASSERT_GE(argumenty.size(), 2);
    EXPECT_EQ(argumenty.mid(argumenty.size() - 2), (QStringList{QStringLiteral("--"), QStringLiteral("-rf udělej soubor")}));
    EXPECT_EQ(m_agent.runFolder(QStringLiteral("codex"), 1), m_agent.project());
    EXPECT_FALSE(runner.bezici());
    EXPECT_FALSE(runner.zaneprazdneno());
}

struct VysledekCase {
    const char *nazev;
    const char *telo;
    const char *odpoved; // nullptr: the run fails
    const char *chyba;   // the failure's user text
};

class Results : public AgentRunnerTest, public ::testing::WithParamInterface<VysledekCase> {};

TEST_P(Results, FollowTheResultRules)
{
    const VysledekCase &p = GetParam();
    m_agent.setRun(QStringLiteral("codex"), QString::fromUtf8(p.telo));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("úkol"));
    // An error line ends the run at once, not after the script's sleep.
    EXPECT_FALSE(QFile::exists(m_agent.home() + QStringLiteral("/ctl/codex/got-past")));
    if (p.odpoved) {
        ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
        EXPECT_EQ(vysledek.value->first, QString::fromUtf8(p.odpoved));
    } else {
        ASSERT_TRUE(vysledek.error);
        EXPECT_EQ(textChyby(vysledek.error), p.chyba);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Results,
    ::testing::Values(
        VysledekCase{"final_answer_wins", R"(echo '{"type":"item.completed","item":{"type":"agent_message","text":"A"}}'
echo '{"type":"turn.completed","text":"Z"}')", "Z", nullptr},
        VysledekCase{"last_text_without_answer", R"(echo '{"type":"item.completed","item":{"type":"agent_message","text":"A"}}'
echo '{"type":"item.completed","item":{"type":"agent_message","text":"B"}}')", "B", nullptr},
        VysledekCase{"nothing_said", "true", "Nástroj nevrátil žádný text.", nullptr},
        VysledekCase{"error_line_then_exit_0", R"(echo '{"type":"error","message":"Kvóta vyčerpána"}'
sleep 30; touch "$d/got-past"; exit 0)",
                     nullptr, "codex skončil chybou: Kvóta vyčerpána"},
        VysledekCase{"status_3_silent", "exit 3", nullptr, "codex skončil chybou: Proces skončil s kódem 3."},
        VysledekCase{"status_1_with_stderr", "echo '  disk full  ' >&2; exit 1", nullptr,
                     "codex skončil chybou: disk full"}),
    [](const auto &info) { return std::string(info.param.nazev); });

TEST_F(AgentRunnerTest, ClaudeWithoutLoginFailsWithTheLoginHint)
{
    m_agent.setRun(QStringLiteral("claude"), FakeAgent::catFixture(QStringLiteral("claude-nokey.stdout.jsonl")) + "\nsleep 30");
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("ahoj"));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error),
              "claude-code skončil chybou: Přihlášení Claude Code selhalo. V Terminálu spusť `claude auth login` a "
              "potom v aplikaci klikni na Zjistit znovu.");
}

struct ResumeCase {
    const char *nastroj;
    const char *program;
    const char *neuspech;
    const char *uspech;
    const char *novaRelace;
};

class Resume : public AgentRunnerTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resume, AMissingSessionIsDroppedAndTheTaskRunsAfresh)
{
    const ResumeCase &p = GetParam();
    const QString program = QString::fromUtf8(p.program);
    m_agent.setRun(program, QString::fromUtf8(p.neuspech), 1);
    m_agent.setRun(program, FakeAgent::catFixture(QString::fromUtf8(p.uspech)), 2);
    AgentRunner runner(m_prostredi);
    const QString stara = QStringLiteral("00000000-0000-0000-0000-000000000000");
    const auto vysledek = dokonci(runner, QString::fromUtf8(p.nastroj), QStringLiteral("pokračuj"), stara);
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    EXPECT_EQ(vysledek.value->first, QStringLiteral("TEST-MODEL pong"));
    EXPECT_TRUE(m_record.prubehy.contains(QStringLiteral("Předchozí relace už neexistuje, zakládám novou.")));
    EXPECT_EQ(m_record.relace, QStringList{QString::fromUtf8(p.novaRelace)});
    ASSERT_EQ(m_agent.runCount(program), 2);
    EXPECT_TRUE(m_agent.arguments(program, 1).contains(stara));
    EXPECT_FALSE(m_agent.arguments(program, 2).contains(stara));

    // The new session is remembered for this folder and wins over the
    // caller's older one.
    m_agent.setRun(program, FakeAgent::catFixture(QString::fromUtf8(p.uspech)), 3);
    const auto znovu = dokonci(runner, QString::fromUtf8(p.nastroj), QStringLiteral("dál"), stara);
    ASSERT_FALSE(znovu.error) << textChyby(znovu.error);
    EXPECT_TRUE(m_agent.arguments(program, 3).contains(QString::fromUtf8(p.novaRelace)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Resume,
    ::testing::Values(
        ResumeCase{"codex", "codex", "cat '" MIVORA_FIXTURES_DIR "/agents/codex-resume-unknown.stderr.txt' >&2; exit 1",
                     "codex-reply.stdout.jsonl", "01a274f3-daf4-74e3-a85a-502818079fe6"},
        ResumeCase{"claude-code", "claude",
                     "cat '" MIVORA_FIXTURES_DIR "/agents/claude-resume-unknown.stdout.jsonl'; "
                     "cat '" MIVORA_FIXTURES_DIR "/agents/claude-resume-unknown.stderr.txt' >&2; exit 1",
                     "claude-reply.stdout.jsonl", "02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"}),
    [](const auto &info) { return std::string(info.param.program); });

TEST_F(AgentRunnerTest, AnotherFailureOfAResumedRunIsNotRetried)
{
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("echo 'rate limited' >&2; exit 1"));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("x"), QStringLiteral("abc-123"));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("codex")), 1);
}

TEST_F(AgentRunnerTest, ASessionIdOfAnUnsafeShapeStartsAFreshSession)
{
    m_agent.setRun(QStringLiteral("codex"), FakeAgent::catFixture(QStringLiteral("codex-reply.stdout.jsonl")));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("x"), QStringLiteral("--config=evil"));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    const QStringList argumenty = m_agent.arguments(QStringLiteral("codex"), 1);
    EXPECT_FALSE(argumenty.contains(QStringLiteral("resume")));
    EXPECT_FALSE(argumenty.contains(QStringLiteral("--config=evil")));
}

TEST_F(AgentRunnerTest, TheTimeLimitEndsTheRun)
{
    m_prostredi.taskLimit = 0.5;
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("sleep 30"));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("x"));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error), LintrelError::timedOut(0).what());
}

TEST_F(AgentRunnerTest, CancelStopsEvenAProgramThatIgnoresSigterm)
{
    // The error line that follows the cancel does not turn it into a failure.
    m_agent.setRun(QStringLiteral("claude"),
                      QStringLiteral("trap '' TERM\necho '{\"type\":\"system\",\"subtype\":\"init\"}'\nsleep 30"));
    AgentRunner runner(m_prostredi);
    auto beh = mivoratest::capture(spust(runner, QStringLiteral("claude-code"), QStringLiteral("x")));
    ASSERT_TRUE(QCoro::waitFor(bezi(&runner)));
    EXPECT_EQ(runner.bezici()->nastroj, QStringLiteral("claude-code"));
    EXPECT_EQ(runner.bezici()->workItemID, s_workItem);
    EXPECT_TRUE(runner.zrus());
    const auto vysledek = QCoro::waitFor(std::move(beh));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error), LintrelError::cancelled().what());
    EXPECT_FALSE(runner.bezici());
    EXPECT_FALSE(runner.zrus());
}

TEST_F(AgentRunnerTest, AnAgentDoesNotOutliveItsRunner)
{
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("sleep 30; touch \"$d/got-past\""));
    auto runner = std::make_unique<AgentRunner>(m_prostredi);
    auto beh = mivoratest::capture(spust(*runner, QStringLiteral("codex"), QStringLiteral("x")));
    ASSERT_TRUE(QCoro::waitFor(bezi(runner.get())));
    runner.reset();
    const auto vysledek = QCoro::waitFor(std::move(beh));
    // Ended with its runner, not after its sleep.
    EXPECT_FALSE(QFile::exists(m_agent.home() + QStringLiteral("/ctl/codex/got-past")));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error), LintrelError::cancelled().what());
}

TEST_F(AgentRunnerTest, OneTaskAtATimeAlsoDuringDetection)
{
    // A version probe held until the test lets it go keeps the first start
    // in detection.
    const QString go = m_agent.home() + QStringLiteral("/ctl/codex/go");
    m_agent.setBeforeVersion(
        QStringLiteral("codex"),
        QStringLiteral("i=0; while [ ! -e \"$d/go\" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done"));
    m_agent.setRun(QStringLiteral("codex"), FakeAgent::catFixture(QStringLiteral("codex-reply.stdout.jsonl")));
    AgentRunner runner(m_prostredi);
    auto first = mivoratest::capture(spust(runner, QStringLiteral("codex"), QStringLiteral("první")));
    EXPECT_TRUE(runner.zaneprazdneno());
    EXPECT_FALSE(runner.bezici());
    const auto druhy = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("druhý"));
    ASSERT_TRUE(druhy.error);
    EXPECT_EQ(textChyby(druhy.error), "Už běží jiný úkol: codex. Počkej, nebo ho zruš.");

    // A cancel during detection stops the start before the agent runs.
    EXPECT_TRUE(runner.zrus());
    mivoratest::writeFileOrFail(go, "");
    const auto vysledek = QCoro::waitFor(std::move(first));
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error), LintrelError::cancelled().what());
    EXPECT_EQ(m_agent.runCount(QStringLiteral("codex")), 0);
    EXPECT_FALSE(runner.zaneprazdneno());

    // And the runner is free again.
    const auto potom = dokonci(runner, QStringLiteral("codex"), QStringLiteral("třetí"));
    EXPECT_FALSE(potom.error) << textChyby(potom.error);
}

TEST_F(AgentRunnerTest, ChecksComeInOrderBeforeAnythingRuns)
{
    QFile soubor(m_agent.project() + "/soubor.txt");
    ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
    soubor.close();
    AgentRunner runner(m_prostredi);
    struct Case {
        QString nastroj;
        QString instrukce;
        QString slozka;
        std::string chyba;
    };
    const Case pripady[] = {
        {"gemini", " ", "/nikde", "Nástroj gemini neznám."},
        {"codex", " \n\t", "/nikde", "Prázdné zadání."},
        {"codex", "x", "/nikde/neni", "Složka /nikde/neni neexistuje."},
        {"codex", "x", soubor.fileName(), "Složka " + soubor.fileName().toStdString() + " neexistuje."},
    };
    for (const Case &p : pripady) {
        const auto vysledek = dokonci(runner, p.nastroj, p.instrukce, std::nullopt, p.slozka);
        ASSERT_TRUE(vysledek.error) << p.chyba;
        EXPECT_EQ(textChyby(vysledek.error), p.chyba);
        EXPECT_FALSE(runner.zaneprazdneno());
    }
    EXPECT_EQ(m_agent.runCount(QStringLiteral("codex")), 0);
}

TEST_F(AgentRunnerTest, DetectionReportsWhatItFound)
{
    FakeAgent prazdny; // a search path without any agent
    AgentRunner::Environment bez = m_prostredi;
    bez.shell = &prazdny.shell();
    AgentRunner idle(bez);
    const AgentStatus chybi = QCoro::waitFor(idle.zjisti(QStringLiteral("codex")));
    EXPECT_FALSE(chybi.installed);
    EXPECT_EQ(chybi.problem,
              "Binárku „codex“ jsem nenašel (prohledáno 1 adresářů). Nainstaluj: npm i -g @openai/codex (nebo brew "
              "install codex). Codex ve webovém ChatGPT ani rozšíření do editoru žádné CLI neinstalují.");
    const auto ukol = dokonci(idle, QStringLiteral("codex"), QStringLiteral("x"), std::nullopt, m_agent.project());
    ASSERT_TRUE(ukol.error);
    EXPECT_EQ(textChyby(ukol.error), *chybi.problem);

    AgentRunner runner(m_prostredi);
    const AgentStatus codex = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    EXPECT_TRUE(codex.installed);
    EXPECT_EQ(codex.version, "codex-cli 0.172.0");
    EXPECT_FALSE(codex.problem);
    EXPECT_TRUE(codex.source.has_value());

    // A version on standard error only; a login check that fails.
    m_agent.setVersion(QStringLiteral("claude"), QString());
    m_agent.setVersion(QStringLiteral("claude"), QStringLiteral("\n2.1.346 (Claude Code)\n"), true);
    m_agent.setLoginStatus(QStringLiteral("claude"), 1);
    const AgentStatus claude = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_FALSE(claude.installed);
    EXPECT_EQ(claude.version, "2.1.346 (Claude Code)");
    EXPECT_TRUE(claude.source.has_value());
    EXPECT_EQ(claude.problem,
              "Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť "
              "`claude auth login` a potom zde klikni na Zjistit znovu.");
    // A task stops at the same check; what was prepared beside it for the
    // run (the run's own state) is undone, and nothing ran.
    const auto withoutLogin =
        dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("x"), std::nullopt, m_agent.project());
    ASSERT_TRUE(withoutLogin.error);
    EXPECT_EQ(textChyby(withoutLogin.error), *claude.problem);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 0);
    // (Removed just after the answer.)
    EXPECT_TRUE(waitUntil([] { return QDir(AgentPrivateState::runsFolder()).isEmpty(); }));

    // No version at all: installed, with the problem named.
    m_agent.setVersion(QStringLiteral("codex"), QString());
    const AgentStatus tichy = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    EXPECT_TRUE(tichy.installed);
    EXPECT_FALSE(tichy.version);
    EXPECT_EQ(tichy.problem, "Binárka nalezena, ale `--version` neodpovědělo. Zkontroluj instalaci.");

    const AgentStatus neznamy = QCoro::waitFor(runner.zjisti(QStringLiteral("gemini")));
    EXPECT_EQ(neznamy, (AgentStatus{false, std::nullopt, std::nullopt, std::string("Neznámý nástroj.")}));
}

// The login shell could not be read (its start-up files ended it): the
// program found may not be the user's, and the status says so beside the
// version.
TEST_F(AgentRunnerTest, TheStatusSaysWhenTheLoginShellCouldNotBeRead)
{
    const QString shell = m_agent.home() + QStringLiteral("/bin/failing-shell");
    mivoratest::writeFileOrFail(shell, "#!/bin/sh\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_agent.addEnvironment(QStringLiteral("SHELL"), shell);
    m_prostredi.shell = &m_agent.shell();
    AgentRunner runner(m_prostredi);
    const AgentStatus codex = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    EXPECT_TRUE(codex.installed);
    EXPECT_EQ(codex.version, "codex-cli 0.172.0");
    ASSERT_TRUE(codex.problem);
    EXPECT_NE(codex.problem->find("Přihlašovací shell se nepodařilo přečíst"), std::string::npos) << *codex.problem;
    EXPECT_NE(codex.problem->find("s kódem 3"), std::string::npos) << *codex.problem;
}

// An earlier run whose intake keeps failing is retried before each task,
// and each task says so, with the cause, while it lasts.
TEST_F(AgentRunnerTest, EarlierRunsWhoseIntakeKeepsFailingAreTold)
{
    const QString left = AgentPrivateState::runsFolder() + QStringLiteral("/left-by-an-earlier-run");
    const auto clean = qScopeGuard([&left] { QDir(left).removeRecursively(); });
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/state")));
    mivoratest::writeFileOrFail(left + QStringLiteral("/intake.json"), "{\"tool\": ");
    m_agent.setRun(QStringLiteral("codex"), FakeAgent::catFixture(QStringLiteral("codex-reply.stdout.jsonl")));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("x"));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    for (const QString &told : {vysledek.value->first, m_record.prubehy.join(QLatin1Char(' '))}) {
        EXPECT_TRUE(told.contains(QStringLiteral("Jeden dřívější běh agenta stále čeká na převzetí")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("záznam běhu je poškozený"))) << told.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(left));
}

// A session larger than a run may ever copy would refuse every later task
// in its folder: the task goes on in a new session instead, and says why.
TEST_F(AgentRunnerTest, ASessionTooLargeToResumeGoesOnInANewOne)
{
    const QString session = QStringLiteral("11111111-2222-3333-4444-555555555555");
    const QString file = m_agent.home() + QStringLiteral("/.claude/projects/")
                         + QString::fromLatin1(AgentStateIntake::projectName(m_agent.project())) + QLatin1Char('/')
                         + session + QStringLiteral(".jsonl");
    mivoratest::writeFileOrFail(file, "{}\n");
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), 600LL * 1000 * 1000), 0); // sparse
    m_agent.setRun(QStringLiteral("claude"), FakeAgent::catFixture(QStringLiteral("claude-reply.stdout.jsonl")));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("pokračuj"), session);
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    ASSERT_EQ(m_agent.runCount(QStringLiteral("claude")), 1);
    EXPECT_FALSE(m_agent.arguments(QStringLiteral("claude"), 1).contains(session));
    EXPECT_TRUE(vysledek.value->first.startsWith(QStringLiteral("TEST-MODEL pong")));
    for (const QString &told : {vysledek.value->first, m_record.prubehy.join(QLatin1Char(' '))}) {
        EXPECT_TRUE(told.contains(QStringLiteral("Předchozí relaci nejde navázat"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("600 MB"))) << told.toStdString();
    }
    EXPECT_EQ(m_record.relace, QStringList{QStringLiteral("02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0")});
    EXPECT_EQ(QFileInfo(file).size(), 600LL * 1000 * 1000);
}

// An agent can always read its own login and print it. Whatever it prints,
// the progress texts, the answer and the error text that reach the phone
// carry none of it: the values of both login files and of the key variable.
// The login check is a confined process of its own: tasks in a row ask it
// once, and again once the login may have changed: its file, or a run that
// failed.
TEST_F(AgentRunnerTest, ALoginCheckIsAskedAgainOnlyWhenTheLoginMayHaveChanged)
{
    const QString answer = QStringLiteral(R"(printf '%s\n' '{"type":"result","subtype":"success","is_error":false,)"
                                          R"("result":"Hotovo.","session_id":"s-1"}')");
    m_agent.setRun(QStringLiteral("claude"), answer);
    AgentRunner runner(m_prostredi);
    const auto task = [&] { return dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("x")); };
    const std::string refused = "Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. "
                                "V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.";

    ASSERT_FALSE(task().error);
    // What the check would say now is not asked: the login it saw is as it was.
    m_agent.setLoginStatus(QStringLiteral("claude"), 1);
    ASSERT_FALSE(task().error);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 2);

    // The user logged in again (or out): the check is asked, and refuses.
    const QString credentials = m_agent.home() + QStringLiteral("/.claude/.credentials.json");
    QDir().mkpath(QFileInfo(credentials).absolutePath());
    QFile file(credentials);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"claudeAiOauth":{"accessToken":"sk-ant-oat01-new"}})");
    file.close();
    const auto changed = task();
    ASSERT_TRUE(changed.error);
    EXPECT_EQ(textChyby(changed.error), refused);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 2);

    // A run that failed may have failed for its login: the next task asks.
    m_agent.setLoginStatus(QStringLiteral("claude"), 0);
    ASSERT_FALSE(task().error);
    m_agent.setRun(QStringLiteral("claude"), QStringLiteral("exit 1"), 4);
    EXPECT_TRUE(task().error);
    m_agent.setLoginStatus(QStringLiteral("claude"), 1);
    const auto afterFailure = task();
    ASSERT_TRUE(afterFailure.error);
    EXPECT_EQ(textChyby(afterFailure.error), refused);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 4);
}

TEST_F(AgentRunnerTest, AnAgentsLoginNeverLeavesTheRun)
{
    const mivoratest::AgentLogins logins;
    logins.writeTo(QDir::homePath());
    m_agent.addEnvironment(QStringLiteral("ANTHROPIC_API_KEY"), logins.variableKey);
    m_prostredi.shell = &m_agent.shell();

    struct Case {
        const char *program;
        const char *nastroj;
        QString body;
        bool fails;
    };
    const Case cases[] = {
        {"codex", "codex", logins.codexRun(), false},
        {"claude", "claude-code", logins.claudeRun(), false},
        {"claude", "claude-code", logins.failingRun(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        m_record = {};
        m_agent.setRun(QString::fromLatin1(c.program), c.body);
        AgentRunner runner(m_prostredi);
        const auto vysledek = dokonci(runner, QString::fromLatin1(c.nastroj), QStringLiteral("Ukaž přihlášení."));
        ASSERT_EQ(bool(vysledek.error), c.fails) << textChyby(vysledek.error);
        const QString answer =
            c.fails ? QString::fromStdString(textChyby(vysledek.error)) : vysledek.value->first;
        EXPECT_FALSE(logins.leaksInto(answer)) << answer.toStdString();
        EXPECT_TRUE(answer.contains(QStringLiteral("[skryto]"))) << answer.toStdString();
        for (const QString &prubeh : std::as_const(m_record.prubehy))
            EXPECT_FALSE(logins.leaksInto(prubeh)) << prubeh.toStdString();
    }
}

// Claude Code keys its projects in ~/.claude.json by their folders. A
// folder whose path holds "token" (or a home like /home/mikey, which holds
// "key") is no login: the session of a task there and the file names the
// agent names reach the phone as they are, while the key in the
// environment of the project's MCP server does not.
TEST_F(AgentRunnerTest, AProjectFolderNamedLikeALoginKeepsItsSessionAndFileNames)
{
    const QString folder = m_agent.home() + QStringLiteral("/src/tokenizers");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString session = QStringLiteral("7d0d5a3e-6a1c-4a53-9d2c-8e0f3b1e2c44");
    const QString file = QStringLiteral("bindings/python/tokenizer_config.rs");
    const QString serverKey = QStringLiteral("hub_") + mivoratest::AgentLogins::uuid();
    mivoratest::writeFileOrFail(
        m_agent.home() + QStringLiteral("/.claude.json"),
        QStringLiteral(R"({"projects": {"%1": {"lastSessionId": "%2", "exampleFiles": ["%3"],)"
                       R"( "mcpServers": {"hub": {"command": "hub-server", "env": {"HUB_KEY": "%4"}}}},)"
                       R"( "/home/mikey": {"lastSessionId": "%2"}}})")
            .arg(folder, session, file, serverKey)
            .toUtf8());
    m_agent.setRun(
        QStringLiteral("claude"),
        QStringLiteral(
            "cat <<'EOF'\n"
            R"({"type":"system","subtype":"init","session_id":"%1"})"
            "\n"
            R"({"type":"assistant","message":{"content":[{"type":"text","text":"Čtu %2."},{"type":"tool_use","name":"Read"}]},"session_id":"%1"})"
            "\n"
            R"({"type":"result","subtype":"success","is_error":false,"result":"Upravil jsem %2 (klíč %3).","session_id":"%1"})"
            "\nEOF")
            .arg(session, file, serverKey));
    AgentRunner runner(m_prostredi);
    const auto vysledek =
        dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Uprav to."), std::nullopt, folder);
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    EXPECT_EQ(vysledek.value->first.toStdString(),
              QStringLiteral("Upravil jsem %1 (klíč [skryto]).").arg(file).toStdString());
    EXPECT_EQ(vysledek.value->second.value_or(QString()).toStdString(), session.toStdString());
    EXPECT_EQ(m_record.relace.join(QLatin1Char(' ')).toStdString(), session.toStdString());

    // The next task there resumes that session.
    const auto next = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Dál."), std::nullopt, folder);
    ASSERT_FALSE(next.error) << textChyby(next.error);
    const QStringList argumenty = m_agent.arguments(QStringLiteral("claude"), 2);
    const qsizetype resume = argumenty.indexOf(QStringLiteral("--resume"));
    ASSERT_GE(resume, 0);
    EXPECT_EQ(argumenty.value(resume + 1).toStdString(), session.toStdString());
}

// The logins of ~/.claude.json are read while the run starts and kept for
// the next runs while the file stays as it was. A key the user's file got
// since the last task is hidden from the first line the agent prints on,
// whether the file was rewritten in place (same size, its time of change
// put back) or replaced.
TEST_F(AgentRunnerTest, ALoginNewInTheConfigurationIsHiddenFromTheFirstLine)
{
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    const auto configWith = [](const QString &key) {
        return QStringLiteral(R"({"projects": {}, "primaryApiKey": "%1"})").arg(key).toUtf8();
    };
    const auto printing = [](const QString &key) {
        return QStringLiteral("cat <<'EOF'\n"
                              R"({"type":"assistant","message":{"content":[{"type":"tool_use","name":"%1"}]}})"
                              "\n"
                              R"({"type":"result","subtype":"success","is_error":false,"result":"klíč %1"})"
                              "\nEOF")
            .arg(key);
    };
    struct Case {
        const char *how;
        bool replaced;
    };
    const Case cases[] = {{"rewritten in place", false}, {"replaced", true}};
    AgentRunner runner(m_prostredi);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const QString before = QStringLiteral("sk-ant-api03-") + mivoratest::AgentLogins::uuid();
        mivoratest::writeFileOrFail(config, configWith(before));
        // Older than a tick of any clock: its logins are kept for the next task.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        m_agent.setRun(QStringLiteral("claude"), printing(before));
        m_record = {};
        const auto first = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Ukaž klíč."));
        ASSERT_FALSE(first.error) << textChyby(first.error);
        ASSERT_EQ(first.value->first.toStdString(), "klíč [skryto]");

        struct stat seen {};
        ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &seen), 0);
        const QString after = QStringLiteral("sk-ant-api03-") + mivoratest::AgentLogins::uuid();
        ASSERT_EQ(configWith(after).size(), configWith(before).size());
        if (c.replaced) {
            mivoratest::writeFileOrFail(config + QStringLiteral(".new"), configWith(after));
            ASSERT_EQ(::rename(QFile::encodeName(config + QStringLiteral(".new")).constData(),
                               QFile::encodeName(config).constData()),
                      0);
        } else {
            QFile file(config);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_EQ(file.write(configWith(after)), configWith(after).size());
            file.close();
        }
        const timespec times[2] = {seen.st_atim, seen.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(config).constData(), times, 0), 0);
        m_agent.setRun(QStringLiteral("claude"), printing(after));
        m_record = {};
        const auto second = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Ukaž klíč."));
        ASSERT_FALSE(second.error) << textChyby(second.error);
        EXPECT_EQ(second.value->first.toStdString(), "klíč [skryto]");
        EXPECT_TRUE(m_record.prubehy.contains(QStringLiteral("Používám nástroj [skryto].")))
            << m_record.prubehy.join(QLatin1Char('|')).toStdString();
        for (const QString &prubeh : std::as_const(m_record.prubehy))
            EXPECT_FALSE(prubeh.contains(after) || prubeh.contains(before)) << prubeh.toStdString();
    }
}

// The adapter reads the line decoded: a key written with an escape every
// few characters and "\/" for "/" is found all the same; a line nested
// deeper than any parser goes says nothing and breaks nothing.
TEST_F(AgentRunnerTest, ALoginEscapedInTheLineIsFoundDecoded)
{
    const mivoratest::AgentLogins logins;
    logins.writeTo(m_agent.home());
    QString escaped;
    for (qsizetype i = 0; i < logins.codexKey.size(); ++i) {
        const QChar c = logins.codexKey.at(i);
        if (i % 7 == 3)
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else if (c == QLatin1Char('/'))
            escaped += QStringLiteral("\\/");
        else
            escaped += c;
    }
    const QString deep = QString(100000, QLatin1Char('[')) + QLatin1Char('"') + logins.codexKey + QLatin1Char('"')
                         + QString(100000, QLatin1Char(']'));
    m_agent.setRun(QStringLiteral("codex"),
                   QStringLiteral("cat <<'EOF'\n%1\n"
                                  R"({"type":"item.completed","item":{"type":"agent_message","text":"k: %2 ."}})"
                                  "\nEOF")
                       .arg(deep, escaped));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("Ukaž klíč."));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    EXPECT_EQ(vysledek.value->first.toStdString(), "k: [skryto] .");
}

// A token the agent refreshes during the run and prints right after is
// hidden too: its login file is read again before that line is.
TEST_F(AgentRunnerTest, ATokenRefreshedDuringTheRunIsHidden)
{
    const mivoratest::AgentLogins logins;
    logins.writeTo(m_agent.home());
    const QString renewed = QStringLiteral("rt_") + mivoratest::AgentLogins::uuid();
    m_agent.setRun(QStringLiteral("codex"),
                   QStringLiteral(R"(printf '{"tokens": {"refresh_token": "%1"}}' > "$CODEX_HOME/auth.json")"
                                  "\n"
                                  R"(echo '{"type":"item.completed","item":{"type":"agent_message","text":"new %1"}}')")
                       .arg(renewed));
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("Obnov přihlášení."));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    // The refreshed login is not taken in. The run had no refresh token of
    // the user's to spend, so the user's own login is unharmed and the
    // answer warns of nothing.
    EXPECT_EQ(vysledek.value->first.toStdString(), "new [skryto]");
    EXPECT_FALSE(vysledek.value->first.contains(renewed));

    // Claude Code refreshes its login in the run's own state.
    const QString token = QStringLiteral("sk-ant-oat01-") + mivoratest::AgentLogins::uuid();
    m_agent.setRun(
        QStringLiteral("claude"),
        QStringLiteral(R"(printf '{"claudeAiOauth": {"accessToken": "%1"}}' > "$CLAUDE_CONFIG_DIR/.credentials.json")"
                       "\n"
                       R"(echo '{"type":"result","subtype":"success","is_error":false,"result":"new %1"}')")
            .arg(token));
    const auto claude = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Obnov přihlášení."));
    ASSERT_FALSE(claude.error) << textChyby(claude.error);
    EXPECT_EQ(claude.value->first.toStdString(), "new [skryto]");
    EXPECT_FALSE(claude.value->first.contains(token));
}

// An output line is read and cleaned off the main thread, however long it
// is: the main thread's longest stretch of work while a run prints a line
// of 16 MiB stays near that of a run printing a short one. Measured in the
// thread's processor time, which the machine's load hardly changes.
TEST_F(AgentRunnerTest, ALongLineDoesNotHoldTheMainThread)
{
    // The control folder, which the confined agent reads.
    const QString file = m_agent.home() + QStringLiteral("/ctl/codex/long-line.jsonl");
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("cat \"%1\"").arg(file));
    AgentRunner runner(m_prostredi);
    const auto longestHold = [&](qsizetype bytes) {
        const QByteArray line =
            R"({"type":"item.completed","item":{"type":"agent_message","text":")" + QByteArray(bytes, 'x') + "\"}}\n";
        mivoratest::writeFileOrFail(file, line);
        MainThreadWatch watch;
        watch.start();
        const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("Vypiš to."));
        watch.stop();
        EXPECT_FALSE(vysledek.error) << textChyby(vysledek.error);
        // The line was read whole, and its answer kept to the limit.
        EXPECT_EQ(vysledek.value ? vysledek.value->first.size() : 0,
                  bytes <= AgentRunner::s_textLimit ? bytes : AgentRunner::s_textLimit + 1);
        return watch.longestProcessor();
    };
    const auto shortLine = longestHold(1024);
    const auto longLine = longestHold(16 * 1024 * 1024 - 1024);
    EXPECT_LT(longLine, 2 * shortLine + 30ms)
        << "16 MiB: " << longLine.count() / 1000 << " µs, 1 KiB: " << shortLine.count() / 1000 << " µs";
}

// An agent's many short progress lines reach the main thread together, one
// job for the lines of each read rather than one a line (each wake-up of the
// main thread from the reading thread costs more than the line), and every
// progress text still reaches the caller, in order.
TEST_F(AgentRunnerTest, ProgressLinesReachTheMainThreadTogetherAndInOrder)
{
    const QString file = m_agent.home() + QStringLiteral("/ctl/codex/progress.jsonl");
    constexpr int s_lines = 2000;
    QByteArray lines;
    for (int i = 0; i < s_lines; ++i)
        lines += R"({"type":"item.started","item":{"type":"command_execution","command":"make )" + QByteArray::number(i)
                 + "\"}}\n";
    lines += R"({"type":"turn.completed","text":"Hotovo."})"
             "\n";
    mivoratest::writeFileOrFail(file, lines);
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("cat \"%1\"").arg(file));
    AgentRunner runner(m_prostredi);

    struct CountJobs : QObject {
        int jobs = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall)
                ++jobs;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("Sestav to."));
    QCoreApplication::instance()->removeEventFilter(&counter);
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);

    QStringList expected;
    for (int i = 0; i < s_lines; ++i)
        expected.append(QStringLiteral("Spouštím: make %1").arg(i));
    EXPECT_EQ(m_record.prubehy, expected);
    EXPECT_LT(counter.jobs, s_lines / 10);
}

// What a line says reaches the main thread, the phone, the window and the
// task history cut short whatever the line's length: an answer to its first
// s_textLimit UTF-16 units, a progress text to s_progressLimit, each cut
// where a character ends, with an ellipsis.
TEST_F(AgentRunnerTest, WhatALongLineSaysIsCutShort)
{
    const QString file = m_agent.home() + QStringLiteral("/ctl/codex/long-texts.jsonl");
    m_agent.setRun(QStringLiteral("codex"), QStringLiteral("cat \"%1\"").arg(file));
    // A character of two UTF-16 units straddles the answer's limit.
    const QString answer = QString(AgentRunner::s_textLimit - 1, QLatin1Char('a')) + QStringLiteral("👍")
                           + QString(1024 * 1024, QLatin1Char('b'));
    const QString path = QStringLiteral("src/") + QString(1024 * 1024, QLatin1Char('p'));
    mivoratest::writeFileOrFail(
        file, QStringLiteral(R"({"type":"item.started","item":{"type":"file_change","changes":[{"path":"%1"}]}})"
                             "\n"
                             R"({"type":"item.completed","item":{"type":"agent_message","text":"%2"}})"
                             "\n")
                  .arg(path, answer)
                  .toUtf8());
    AgentRunner runner(m_prostredi);
    const auto vysledek = dokonci(runner, QStringLiteral("codex"), QStringLiteral("Vypiš to."));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
    EXPECT_EQ(vysledek.value->first, answer.left(AgentRunner::s_textLimit - 1) + QChar(0x2026));
    ASSERT_EQ(m_record.prubehy.size(), 1);
    const QString progress = QStringLiteral("Upravuji: ") + path;
    EXPECT_EQ(m_record.prubehy.first(), progress.left(AgentRunner::s_progressLimit) + QChar(0x2026));
}

// Where no sandbox can run every task is refused, so detection says the
// agents are not usable, and why.
TEST_F(AgentRunnerTest, WithoutASandboxDetectionReportsTheAgentsUnusable)
{
    m_prostredi.sandbox = AgentSandbox::Mode::Unavailable;
    AgentRunner runner(m_prostredi);
    for (const char *nastroj : {"codex", "claude-code"}) {
        const AgentStatus stav = QCoro::waitFor(runner.zjisti(QString::fromLatin1(nastroj)));
        EXPECT_FALSE(stav.installed) << nastroj;
        EXPECT_FALSE(stav.version) << nastroj;
        EXPECT_EQ(stav.problem, "Agenta nemůžu spustit v izolaci: bubblewrap ani Landlock tu nejdou použít.") << nastroj;
    }
}

// A task that no sandbox can hold here is refused at once with the reason,
// and the runner is free for the next one.
TEST_F(AgentRunnerTest, ATaskNoSandboxCanHoldIsRefusedAtOnce)
{
    struct Case {
        AgentSandbox::Mode road;
        const char *tool;
        const char *error;
    };
    const Case cases[] = {
        {AgentSandbox::Mode::Unavailable, "claude-code",
         "Agenta nemůžu spustit v izolaci: bubblewrap ani Landlock tu nejdou použít."},
        {AgentSandbox::Mode::WithoutBubblewrap, "codex",
         "Agenta nemůžu spustit v izolaci: Codex bez bubblewrapu nespustí žádný příkaz, jeho vlastní izolace "
         "příkazů bez něj nemůže vzniknout."},
    };
    for (const Case &c : cases) {
        m_prostredi.sandbox = c.road;
        AgentRunner runner(m_prostredi);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto outcome = dokonci(runner, QString::fromLatin1(c.tool), QStringLiteral("x"));
            ASSERT_TRUE(outcome.error) << c.tool;
            EXPECT_EQ(textChyby(outcome.error), c.error);
            EXPECT_FALSE(runner.zaneprazdneno());
        }
    }
    EXPECT_EQ(m_agent.runCount(QStringLiteral("codex")), 0);
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 0);
}

// Regression: detection went on to the search path after its runner, and the
// search path given to it, were gone (an app quitting during start-up).
// A run an earlier start left waits to be taken in, and the user's own
// Claude Code holds its lock on ~/.claude.json, renewing it: the agent's
// status comes without waiting for that intake, which goes on and takes
// the run in once the lock is free; a task waits for it and runs.
TEST_F(AgentRunnerTest, AnIntakeWaitingForALockKeepsNoAgentFromTheStatus)
{
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
    const QString run = AgentPrivateState::reserve();
    {
        QString failure;
        const auto left = AgentPrivateState::make(QStringLiteral("claude-code"), m_agent.home(), run, std::nullopt,
                                                  &failure, QProcessEnvironment(), m_agent.project());
        ASSERT_TRUE(left) << failure.toStdString();
        mivoratest::writeFileOrFail(left->folder() + QStringLiteral("/.claude.json"), "{\"numStartups\": 2}\n");
        // The app ends with the run: nothing is finished.
    }
    const auto counted = [&config] {
        return nlohmann::json::parse(mivoratest::readFile(config).toStdString(), nullptr, false)["numStartups"] == 2;
    };
    mivoratest::RenewedLock holder(QFile::encodeName(config + QStringLiteral(".lock")));
    ASSERT_TRUE(holder.made());
    AgentRunner runner(m_prostredi);
    const AgentStatus status = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_TRUE(status.installed);
    EXPECT_FALSE(counted());
    EXPECT_TRUE(QFileInfo::exists(run));
    holder.release();
    EXPECT_TRUE(waitUntil(counted));
    m_agent.setRun(QStringLiteral("claude"), FakeAgent::catFixture(QStringLiteral("claude-reply.stdout.jsonl")));
    const auto task = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("x"));
    ASSERT_FALSE(task.error) << textChyby(task.error);
    EXPECT_FALSE(QFileInfo::exists(run));
}

// A run left for another try while the user's own Claude Code holds its
// lock on ~/.claude.json (and lets it go 10 s later): the next task's start
// tries that lock once and runs without waiting for it, the run staying for
// a later try.
TEST_F(AgentRunnerTest, ATaskStartsWithoutWaitingForTheLockAnEarlierRunNeeds)
{
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
    AgentRunner runner(m_prostredi);
    // The pass over earlier runs at the start is over.
    EXPECT_TRUE(QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code"))).installed);
    const QString run = AgentPrivateState::reserve();
    {
        QString failure;
        const auto left = AgentPrivateState::make(QStringLiteral("claude-code"), m_agent.home(), run, std::nullopt,
                                                  &failure, QProcessEnvironment(), m_agent.project());
        ASSERT_TRUE(left) << failure.toStdString();
        mivoratest::writeFileOrFail(left->folder() + QStringLiteral("/.claude.json"), "{\"numStartups\": 2}\n");
    }
    const auto counted = [&config] {
        return nlohmann::json::parse(mivoratest::readFile(config).toStdString(), nullptr, false)["numStartups"] == 2;
    };
    mivoratest::RenewedLock holder(QFile::encodeName(config + QStringLiteral(".lock")), std::chrono::seconds(10));
    ASSERT_TRUE(holder.made());
    m_agent.setRun(QStringLiteral("claude"), FakeAgent::catFixture(QStringLiteral("claude-reply.stdout.jsonl")));
    const auto task = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("x"));
    ASSERT_FALSE(task.error) << textChyby(task.error);
    // Had the start waited, the lock would have come in 10 s.
    EXPECT_FALSE(counted());
    EXPECT_TRUE(QFileInfo::exists(run));
    holder.release();
    EXPECT_EQ(AgentPrivateState::finishLeftovers(), 0);
    EXPECT_TRUE(counted());
}

TEST_F(AgentRunnerTest, DetectionOutlivingItsRunnerTouchesNothingOfIt)
{
    auto agent = std::make_unique<FakeAgent>();
    agent->install(QStringLiteral("codex"));
    AgentRunner::Environment agentEnvironment = m_prostredi;
    agentEnvironment.shell = &agent->shell();
    auto runner = std::make_unique<AgentRunner>(agentEnvironment);
    QCoro::Task<AgentStatus> statusTask = runner->zjisti(QStringLiteral("codex"));
    runner.reset();
    agent.reset();
    const AgentStatus stav = QCoro::waitFor(std::move(statusTask));
    EXPECT_FALSE(stav.installed);
}

// Each agent's run gets its own agent's variables of the user's environment
// and none of the other's, and nothing of a secret among them reaches the
// phone however the run prints it: in its progress, its answer or its
// error. Of an address or a header only the secret part is hidden.
TEST_F(AgentRunnerTest, ARunGetsItsOwnAgentsVariablesAndPassesOnNoneOfTheirSecrets)
{
    const auto id = [] { return mivoratest::AgentLogins::uuid().left(20); };
    const QString gatewayPassword = QStringLiteral("Gw-") + id();
    const QString proxyPassword = QStringLiteral("Px-") + id();
    const QString headerKey = QStringLiteral("gwk-") + id();
    struct Variable {
        const char *name;
        QString value;
        bool toCodex;
        bool toClaudeCode;
        QString secret; // empty: the whole value; none for a variable of neither agent
    };
    const Variable variables[] = {
        {"OPENAI_API_KEY", QStringLiteral("sk-proj-") + id(), true, false, {}},
        {"CODEX_API_KEY", QStringLiteral("codex-") + id(), true, false, {}},
        {"ANTHROPIC_API_KEY", QStringLiteral("sk-ant-api03-") + id(), false, true, {}},
        {"ANTHROPIC_AUTH_TOKEN", QStringLiteral("gateway-") + id(), false, true, {}},
        {"CLAUDE_CODE_OAUTH_TOKEN", QStringLiteral("sk-ant-oat01-") + id(), false, true, {}},
        {"ANTHROPIC_BASE_URL", QStringLiteral("https://gwuser:%1@gateway.example.org/v1").arg(gatewayPassword), false,
         true, gatewayPassword},
        {"ANTHROPIC_CUSTOM_HEADERS", QStringLiteral("X-Gateway-Key: %1\nanthropic-beta: tools-2024").arg(headerKey),
         false, true, headerKey},
        {"https_proxy", QStringLiteral("http://proxyuser:%1@127.0.0.1:9").arg(proxyPassword), true, true,
         proxyPassword},
        {"GITHUB_TOKEN", QStringLiteral("ghp_") + id(), false, false, {}},
    };
    QStringList secrets;
    QString printed = QStringLiteral("gateway.example.org");
    for (const Variable &v : variables) {
        m_agent.addEnvironment(QString::fromLatin1(v.name), v.value);
        if (!v.toCodex && !v.toClaudeCode)
            continue;
        secrets.append(v.secret.isEmpty() ? v.value : v.secret);
        printed += QLatin1Char(' ') + secrets.constLast();
    }
    m_prostredi.shell = &m_agent.shell();
    const auto leaks = [&secrets](const QString &text) {
        for (const QString &secret : std::as_const(secrets)) {
            for (qsizetype at = 0; at + AgentSecrets::s_minimumPiece <= secret.size(); ++at) {
                if (text.contains(QStringView(secret).mid(at, AgentSecrets::s_minimumPiece)))
                    return true;
            }
        }
        return false;
    };

    struct Case {
        const char *program;
        const char *tool;
        QString body;
        bool fails;
    };
    const QString recordEnvironment = QStringLiteral("env > \"$d/env-$n\"\n");
    const Case cases[] = {
        {"codex", "codex",
         recordEnvironment
             + QStringLiteral(
                   R"(printf '%s\n' '{"type":"item.started","item":{"type":"command_execution","command":"echo %1"}}')"
                   "\n"
                   R"(printf '%s\n' '{"type":"turn.completed","text":"%1"}')")
                   .arg(printed),
         false},
        {"codex", "codex", recordEnvironment + QStringLiteral("echo '%1' >&2; exit 3").arg(printed), true},
        {"claude", "claude-code",
         recordEnvironment
             + QStringLiteral(
                   R"(printf '%s\n' '{"type":"assistant","message":{"content":[{"type":"text","text":"%1"},{"type":"tool_use","name":"%1"}]},"session_id":"s-1"}')"
                   "\n"
                   R"(printf '%s\n' '{"type":"result","subtype":"success","is_error":false,"result":"%1","session_id":"s-1"}')")
                   .arg(printed),
         false},
        {"claude", "claude-code", recordEnvironment + QStringLiteral("echo '%1' >&2; exit 3").arg(printed), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        m_record = {};
        const QString program = QString::fromLatin1(c.program);
        m_agent.setRun(program, c.body);
        AgentRunner runner(m_prostredi);
        const auto outcome = dokonci(runner, QString::fromLatin1(c.tool), QStringLiteral("Vypiš proměnné."));
        ASSERT_EQ(bool(outcome.error), c.fails) << textChyby(outcome.error);
        const QString said = c.fails ? QString::fromStdString(textChyby(outcome.error)) : outcome.value->first;
        EXPECT_FALSE(leaks(said)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("gateway.example.org"))) << said.toStdString();
        for (const QString &progress : std::as_const(m_record.prubehy))
            EXPECT_FALSE(leaks(progress)) << progress.toStdString();

        const int run = m_agent.runCount(program);
        const QByteArray environment =
            "\n" + mivoratest::readFile(m_agent.home() + QStringLiteral("/ctl/%1/env-%2").arg(program).arg(run));
        ASSERT_GT(environment.size(), 1);
        const bool codex = program == QLatin1String("codex");
        for (const Variable &v : variables) {
            SCOPED_TRACE(v.name);
            const QByteArray line = "\n" + QByteArray(v.name) + "=" + v.value.toUtf8();
            EXPECT_EQ(environment.contains(line), codex ? v.toCodex : v.toClaudeCode);
        }
    }
}

// Claude Code's long-lived token (`claude setup-token`) and a gateway's
// token, exported in ~/.profile alone: the login check passes on them, and
// the task runs with them. The check gets exactly what a run of the agent
// gets of the user's environment (the other agent's key, and everything of
// the app's own, stays out of both): a check that sees more says ready
// while every task fails.
TEST_F(AgentRunnerTest, TheLoginShellsTokenReachesTheRunAndTheLoginCheckSeesWhatTheRunSees)
{
    if (!QFileInfo(QStringLiteral("/bin/sh")).isExecutable())
        GTEST_SKIP() << "no /bin/sh here";
    const QString token = QStringLiteral("sk-ant-oat01-") + mivoratest::AgentLogins::uuid();
    const QString gateway = QStringLiteral("gateway-") + mivoratest::AgentLogins::uuid();
    useLoginShell(QStringLiteral("export CLAUDE_CODE_OAUTH_TOKEN='%1'\nexport ANTHROPIC_AUTH_TOKEN='%2'\n"
                                 "export OPENAI_API_KEY='sk-proj-%3'\n")
                      .arg(token, gateway, mivoratest::AgentLogins::uuid())
                      .toUtf8());
    m_agent.addEnvironment(QStringLiteral("SOMETHING_OF_THE_APPS"), QStringLiteral("1"));
    m_prostredi.shell = &m_agent.shell();
    // What either one saw, but for what each sets for itself.
    const QString seen = QStringLiteral("env | grep -v -E "
                                        "'^(HOME|TMPDIR|XDG_CACHE_HOME|npm_config_cache|CLAUDE_CONFIG_DIR|PWD|OLDPWD|"
                                        "SHLVL|_)=' | sort");
    // The check: signed in with the token; once a run recorded what it saw,
    // only when it sees just that.
    m_agent.setLoginCheck(QStringLiteral("claude"),
                          QStringLiteral("[ \"$CLAUDE_CODE_OAUTH_TOKEN\" = '%1' ] || exit 1\n"
                                         "if [ -f \"$d/run-environment\" ]; then %2 | cmp -s - \"$d/run-environment\" "
                                         "|| exit 1; fi")
                              .arg(token, seen));
    m_agent.setRun(
        QStringLiteral("claude"),
        QStringLiteral(
            "%1 > \"$d/run-environment\"\n"
            "if [ \"$CLAUDE_CODE_OAUTH_TOKEN\" != '%2' ] || [ \"$ANTHROPIC_AUTH_TOKEN\" != '%3' ]; then\n"
            R"(  printf '%s\n' '{"type":"result","subtype":"error_during_execution","is_error":true,"result":"Not authenticated"}')"
            "\n  exit 1\nfi\n"
            R"(printf '%s\n' '{"type":"result","subtype":"success","is_error":false,"result":"Hotovo.","session_id":"s-1"}')")
            .arg(seen, token, gateway));
    AgentRunner runner(m_prostredi);
    for (int task = 1; task <= 2; ++task) {
        SCOPED_TRACE(task);
        const auto outcome = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Uprav to."));
        ASSERT_FALSE(outcome.error) << textChyby(outcome.error);
        EXPECT_EQ(outcome.value->first, QStringLiteral("Hotovo."));
    }
    const QByteArray runSaw = mivoratest::readFile(m_agent.home() + QStringLiteral("/ctl/claude/run-environment"));
    EXPECT_TRUE(runSaw.contains("CLAUDE_CODE_OAUTH_TOKEN=")) << runSaw.toStdString();
    EXPECT_FALSE(runSaw.contains("OPENAI_API_KEY=")) << runSaw.toStdString();
    EXPECT_FALSE(runSaw.contains("SOMETHING_OF_THE_APPS=")) << runSaw.toStdString();
    // The status asks the check anew, which now compares what it sees.
    const AgentStatus status = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_TRUE(status.installed) << status.problem.value_or(std::string());
    EXPECT_FALSE(status.problem) << *status.problem;
}

// The processor time of this thread, or with `wholeProcess` of all of them.
std::chrono::nanoseconds processorTime(bool wholeProcess)
{
    timespec now{};
    ::clock_gettime(wholeProcess ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Waits until what stat tells of `path` lies far enough in the past that a
// change could not hide within the file system clock's tick.
void waitUntilSettled(const QString &path)
{
    for (int i = 0; i < 200; ++i) {
        struct stat info {};
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (::stat(QFile::encodeName(path).constData(), &info) == 0 && now.tv_sec - info.st_ctim.tv_sec >= 2
            && now.tv_sec - info.st_mtim.tv_sec >= 2)
            return;
        QThread::msleep(50);
    }
    ADD_FAILURE() << "the file's times did not settle: " << path.toStdString();
}

// Codex's configuration names its providers' variables, and is looked at by
// every status check and every task: a large one is parsed on a pool thread,
// never on the main thread, and only once while it stays as it is. Both in
// processor time, which the machine's load hardly changes, against what a
// parse of it costs.
TEST_F(AgentRunnerTest, TheCodexConfigurationIsParsedOffTheMainThreadAndOnlyOnce)
{
    useLoginShell({});
    // A few hundred providers, each with a long list to read.
    QByteArray numbers;
    for (int i = 0; i < 1000; ++i)
        numbers += QByteArray::number(i) + ", ";
    QByteArray text;
    int providers = 0;
    while (text.size() < 3 * 1024 * 1024) {
        const QByteArray n = QByteArray::number(providers++);
        text += "[model_providers.p" + n + "]\nenv_key = \"P" + n + "_KEY\"\nbase_url = \"https://p" + n
                + ".example.org/v1\"\nweights = [" + numbers + "0]\n";
    }
    const QString configuration = m_agent.home() + QStringLiteral("/.codex/config.toml");
    mivoratest::writeFileOrFail(configuration, text);

    AgentRunner runner(m_prostredi);
    MainThreadWatch watch;
    watch.start();
    const AgentStatus status = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    watch.stop();
    EXPECT_TRUE(status.installed) << status.problem.value_or(std::string());

    // What one parse of it costs here, at the least.
    auto parse = std::chrono::nanoseconds::max();
    for (int i = 0; i < 3; ++i) {
        const auto start = processorTime(false);
        const QStringList names = ProviderVariables::ofCodexConfiguration(text);
        parse = std::min(parse, processorTime(false) - start);
        ASSERT_EQ(names.size(), providers);
    }
    EXPECT_LT(watch.longestProcessor(), parse / 3) << "longest hold " << watch.longestProcessor().count() / 1000
                                                   << " µs, a parse " << parse.count() / 1000 << " µs";

    // Once the file is old enough to be known by what stat tells, checks in
    // a row do not parse it again.
    waitUntilSettled(configuration);
    EXPECT_TRUE(QCoro::waitFor(runner.zjisti(QStringLiteral("codex"))).installed);
    const auto before = processorTime(true);
    for (int check = 0; check < 4; ++check)
        EXPECT_TRUE(QCoro::waitFor(runner.zjisti(QStringLiteral("codex"))).installed);
    const auto spent = processorTime(true) - before;
    EXPECT_LT(spent, 2 * parse) << "four checks " << spent.count() / 1000 << " µs, a parse " << parse.count() / 1000
                                << " µs";
}

} // namespace

namespace {

// Claude Code's login in `home` as the user keeps it, its access token
// ending `endsInMs` from now.
void writeClaudeLogin(const QString &home, const QString &access, const QString &refresh, qint64 endsInMs)
{
    mivoratest::writeFileOrFail(
        home + QStringLiteral("/.claude/.credentials.json"),
        QStringLiteral(R"({"claudeAiOauth": {"accessToken": "%1", "refreshToken": "%2", "expiresAt": %3}})")
            .arg(access, refresh)
            .arg(QDateTime::currentMSecsSinceEpoch() + endsInMs)
            .toUtf8());
}

QJsonObject claudeLogin(const QString &folder)
{
    QFile file(folder + QStringLiteral("/.credentials.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("claudeAiOauth")).toObject();
}

} // namespace

// A fake Claude Code that keeps and refreshes its sign-in as the real one
// does (support/fake_claude_login.py), against a provider that rotates
// refresh tokens.
class AgentSignInTest : public AgentRunnerTest
{
protected:
    void useProvider(const TokenServer &tokens)
    {
        ASSERT_FALSE(tokens.url().isEmpty());
        const QString program =
            QStringLiteral("python3 '%1' '%2'").arg(QStringLiteral(MIVORA_FAKE_CLAUDE_LOGIN), tokens.url());
        m_agent.setRun(QStringLiteral("claude"), program + QStringLiteral(" run"));
        m_agent.setCommand(QStringLiteral("claude"), QStringLiteral("plugin"), program + QStringLiteral(" plugin"));
        m_prostredi.extraReadOnly.append(QFileInfo(QStringLiteral(MIVORA_FAKE_CLAUDE_LOGIN)).absolutePath());
    }

    // The user's own Claude Code, started at the computer.
    int runUsersOwn(const TokenServer &tokens)
    {
        QProcess own;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_agent.home());
        env.remove(QStringLiteral("CLAUDE_CONFIG_DIR"));
        own.setProcessEnvironment(env);
        own.start(QStringLiteral("python3"),
                  {QStringLiteral(MIVORA_FAKE_CLAUDE_LOGIN), tokens.url(), QStringLiteral("run")});
        own.waitForFinished(60000);
        return own.exitStatus() == QProcess::NormalExit ? own.exitCode() : -1;
    }
};

// The user's access token has expired. Were the run given the refresh
// token, the first task would refresh in its own copy (which is then
// removed) and spend it: the next tasks, and the user's own program, would
// find it used. The user's own program refreshes instead, before the first
// run; the runs get no refresh token. Three tasks, then the user's own
// program, all work, and only one refresh was made.
TEST_F(AgentSignInTest, ThreeTasksAndTheUsersOwnProgramOutliveAnExpiredAccessToken)
{
    const TokenServer tokens(QStringLiteral(MIVORA_FAKE_TOKEN_SERVER), {QStringLiteral("rt-0")});
    useProvider(tokens);
    writeClaudeLogin(m_agent.home(), QStringLiteral("at-0"), QStringLiteral("rt-0"), -10 * 60 * 1000);
    AgentRunner runner(m_prostredi);
    for (int task = 1; task <= 3; ++task) {
        const auto vysledek = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Udělej to."));
        ASSERT_FALSE(vysledek.error) << "task " << task << ": " << textChyby(vysledek.error);
        EXPECT_EQ(vysledek.value->first.toStdString(), "done") << "task " << task;
    }
    EXPECT_EQ(runUsersOwn(tokens), 0);
    EXPECT_EQ(tokens.granted(), 1);
    EXPECT_EQ(tokens.refused(), 0);
    // The user's login is the refreshed one, where the user's program keeps it.
    const QJsonObject login = claudeLogin(m_agent.home() + QStringLiteral("/.claude"));
    EXPECT_TRUE(login.value(QStringLiteral("refreshToken")).toString().startsWith(QStringLiteral("rt-")));
    EXPECT_NE(login.value(QStringLiteral("refreshToken")).toString(), QStringLiteral("rt-0"));
}

// A token with more left than Claude Code's own margin, but less than a run
// may take, is refreshed too; one with enough left is not.
TEST_F(AgentSignInTest, ATokenThatWouldEndDuringTheRunIsRefreshedFirst)
{
    const TokenServer tokens(QStringLiteral(MIVORA_FAKE_TOKEN_SERVER), {QStringLiteral("rt-0")});
    useProvider(tokens);
    writeClaudeLogin(m_agent.home(), QStringLiteral("at-0"), QStringLiteral("rt-0"), 10 * 60 * 1000);
    AgentRunner runner(m_prostredi);
    const auto first = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Udělej to."));
    ASSERT_FALSE(first.error) << textChyby(first.error);
    EXPECT_EQ(tokens.granted(), 1);
    const qint64 ends =
        qint64(claudeLogin(m_agent.home() + QStringLiteral("/.claude")).value(QStringLiteral("expiresAt")).toDouble());
    EXPECT_GT(ends, QDateTime::currentMSecsSinceEpoch() + 30 * 60 * 1000);
    const auto second = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Udělej to."));
    ASSERT_FALSE(second.error) << textChyby(second.error);
    EXPECT_EQ(tokens.granted(), 1);
}

// A refresh token the provider no longer takes: the task does not start and
// says how to sign in again; detection says the agent needs a sign-in
// (though the program's own check answers from its file) until the user
// signed in again.
TEST_F(AgentSignInTest, ADeadSignInIsToldAndShownUntilTheUserSignsInAgain)
{
    const TokenServer tokens(QStringLiteral(MIVORA_FAKE_TOKEN_SERVER), {});
    useProvider(tokens);
    writeClaudeLogin(m_agent.home(), QStringLiteral("at-0"), QStringLiteral("rt-dead"), -10 * 60 * 1000);
    AgentRunner runner(m_prostredi);
    int changes = 0;
    QObject::connect(&runner, &AgentRunner::signInNeededChanged, [&changes] { ++changes; });
    for (int task = 1; task <= 2; ++task) {
        const auto vysledek = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Udělej to."));
        ASSERT_TRUE(vysledek.error);
        EXPECT_NE(textChyby(vysledek.error).find("claude auth login"), std::string::npos) << textChyby(vysledek.error);
    }
    EXPECT_EQ(m_agent.runCount(QStringLiteral("claude")), 0);
    EXPECT_TRUE(runner.signInNeeded(QStringLiteral("claude-code")));
    EXPECT_EQ(changes, 1);
    const AgentStatus stav = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_FALSE(stav.installed);
    EXPECT_EQ(stav.problem.value_or(""), AgentRunner::signInProblem(QStringLiteral("claude-code")).toStdString());

    // Signed in again at the computer.
    writeClaudeLogin(m_agent.home(), QStringLiteral("at-new"), QStringLiteral("rt-new"), 8 * 3600 * 1000);
    const AgentStatus again = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_TRUE(again.installed) << again.problem.value_or("");
    EXPECT_FALSE(runner.signInNeeded(QStringLiteral("claude-code")));
    const auto vysledek = dokonci(runner, QStringLiteral("claude-code"), QStringLiteral("Udělej to."));
    ASSERT_FALSE(vysledek.error) << textChyby(vysledek.error);
}

// The runner goes (the app ends) while the user's own Claude Code, started
// to refresh the login that was marked for it, leaves it unrefreshed, and
// the user's program holds its refresh lock: the mark is not put back under
// that lock, which would be waited for up to the refresh's limit, and the
// task ends at once.
TEST_F(AgentRunnerTest, ARefreshWaitsForNoLockOnceItsRunnerWent)
{
    const QString home = m_agent.home();
    writeClaudeLogin(home, QStringLiteral("at-0"), QStringLiteral("rt-0"), 10 * 60 * 1000);
    const QString started = home + QStringLiteral("/refresh-started");
    const QString go = home + QStringLiteral("/refresh-go");
    m_agent.setCommand(QStringLiteral("claude"), QStringLiteral("plugin"),
                       QStringLiteral("touch '%1'; while [ ! -e '%2' ]; do sleep 0.05; done").arg(started, go));
    auto runner = std::make_unique<AgentRunner>(m_prostredi);
    auto task = mivoratest::capture(spust(*runner, QStringLiteral("claude-code"), QStringLiteral("x")));
    ASSERT_TRUE(waitUntil([&started] { return QFileInfo::exists(started); }, 60s));
    mivoratest::RenewedLock holder(QFile::encodeName(home + QStringLiteral("/.claude/.oauth_refresh.lock")));
    ASSERT_TRUE(holder.made());
    const auto went = std::chrono::steady_clock::now();
    runner.reset();
    mivoratest::writeFileOrFail(go, "");
    const auto vysledek = QCoro::waitFor(std::move(task));
    const auto took = std::chrono::steady_clock::now() - went;
    ASSERT_TRUE(vysledek.error);
    EXPECT_EQ(textChyby(vysledek.error), LintrelError::cancelled().what());
    // A wait for the lock would have ended the task no sooner than this.
    EXPECT_LT(took, AgentLoginRefresh::s_lockWait)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// The app ends while a refresh waits for Claude Code's lock to mark the
// login for it (a flag set before the wait began stands for one set during
// it): the wait ends at once, and the login is left as it was.
TEST_F(AgentRunnerTest, ARefreshOfAnEndingAppWaitsForNoLockToMarkTheLogin)
{
    const QString home = m_agent.home();
    writeClaudeLogin(home, QStringLiteral("at-0"), QStringLiteral("rt-0"), 10 * 60 * 1000);
    const QJsonObject before = claudeLogin(home + QStringLiteral("/.claude"));
    mivoratest::RenewedLock holder(QFile::encodeName(home + QStringLiteral("/.claude/.oauth_refresh.lock")));
    ASSERT_TRUE(holder.made());
    AgentLoginRefresh::Request request;
    request.tool = QStringLiteral("claude-code");
    request.program = QStringLiteral("/bin/true");
    request.environment.insert(QStringLiteral("HOME"), home);
    request.home = home;
    request.neededUntil = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    request.ending = std::make_shared<std::atomic_bool>(true);
    const auto start = std::chrono::steady_clock::now();
    const AgentLoginRefresh::Outcome outcome = QCoro::waitFor(AgentLoginRefresh::ensure(std::move(request)));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(outcome, AgentLoginRefresh::Outcome::Failed);
    EXPECT_LT(took, AgentLoginRefresh::s_lockWait)
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_EQ(claudeLogin(home + QStringLiteral("/.claude")), before);
}

// A run that fails on its sign-in says how to sign in again, whatever its
// exit status and wherever the program said it, and the agent needs a
// sign-in until a run works.
TEST_F(AgentRunnerTest, ARunThatFailsOnItsSignInNamesTheCommand)
{
    struct Case {
        const char *program;
        const char *tool;
        QString body;
        const char *command;
    };
    const Case cases[] = {
        {"codex", "codex",
         QStringLiteral("echo 'ERROR: Your access token could not be refreshed because your refresh token was already "
                        "used. Please log out and sign in again.' >&2; exit 1"),
         "codex login"},
        {"codex", "codex",
         QStringLiteral(R"(echo '{"type":"error","message":"unexpected status 401 Unauthorized: token expired"}')"),
         "codex login"},
        {"claude", "claude-code",
         QStringLiteral(R"(echo '{"type":"result","subtype":"success","is_error":true,"result":"Failed to )"
                        R"(authenticate: OAuth session expired and could not be refreshed"}'; exit 1)"),
         "claude auth login"},
        {"claude", "claude-code", QStringLiteral("echo 'Failed to authenticate. API Error: 401' >&2; exit 1"),
         "claude auth login"},
    };
    for (const Case &c : cases) {
        AgentRunner runner(m_prostredi);
        m_agent.setRun(QString::fromLatin1(c.program), c.body);
        const auto vysledek = dokonci(runner, QString::fromLatin1(c.tool), QStringLiteral("Udělej to."));
        ASSERT_TRUE(vysledek.error) << c.body.toStdString();
        EXPECT_NE(textChyby(vysledek.error).find(c.command), std::string::npos) << textChyby(vysledek.error);
        EXPECT_TRUE(runner.signInNeeded(QString::fromLatin1(c.tool))) << c.body.toStdString();
        const AgentStatus stav = QCoro::waitFor(runner.zjisti(QString::fromLatin1(c.tool)));
        EXPECT_FALSE(stav.installed) << c.body.toStdString();
        EXPECT_NE(stav.problem.value_or("").find(c.command), std::string::npos);
        // A task is refused with the same words until a run works.
        const auto refused = dokonci(runner, QString::fromLatin1(c.tool), QStringLiteral("Znovu."));
        ASSERT_TRUE(refused.error);
        EXPECT_NE(textChyby(refused.error).find(c.command), std::string::npos);
    }
}
