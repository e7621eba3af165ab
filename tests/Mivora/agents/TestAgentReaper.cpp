// A run's reaper and what it starts: a run without its reaper program is
// refused in words of its own, and under bubblewrap the run ends with the
// agent's program whatever code in the run did to the namespace's first
// process.
#include "AgentRunner.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FakeAgent.h"
#include "Files.h"
#include "ProcHelper.h"
#include "RunTask.h"
#include "SandboxRoads.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace lintrel;

namespace {

const Uuid s_workItem = *Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF");

using mivoratest::Road;
using mivoratest::s_roads;

class AgentReaperTest : public ::testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        if (bubblewrap()) {
            const QString bwrap = BubblewrapSandbox::find();
            if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
                GTEST_SKIP() << "bubblewrap cannot run a sandbox here";
        } else if (Confinement::landlockAbi() <= 0) {
            GTEST_SKIP() << "the kernel has no Landlock";
        }
        m_agent.install(program());
        m_agent.setVersion(program(), QStringLiteral("2.1.346 (Claude Code)\n"));
        QDir(m_agent.project() + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_agent.project() + QStringLiteral("/out")));
    }

    bool bubblewrap() const { return GetParam().mode == AgentSandbox::Mode::Automatic; }

    // Codex is refused the Landlock road; Claude Code runs on both.
    static QString tool() { return QStringLiteral("claude-code"); }
    static QString program() { return QStringLiteral("claude"); }

    AgentRunner::Environment environment() const
    {
        AgentRunner::Environment settings;
        settings.shell = &m_agent.shell();
        settings.sandbox = GetParam().mode;
        m_agent.confine(settings);
        // The test's own programs, for the agent to run.
        settings.extraReadOnly.append(QFileInfo(procHelperPath()).absolutePath());
        return settings;
    }

    mivoratest::Outcome<std::pair<QString, std::optional<QString>>> run(AgentRunner &runner)
    {
        auto outcome = QCoro::waitFor(
            mivoratest::capture(runner.spustUkol(tool(), QStringLiteral("úkol"), m_agent.project(),
                                                 QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
        QCoreApplication::processEvents();
        return outcome;
    }

    QByteArray out(const char *name) const
    {
        return mivoratest::readFile(m_agent.project() + QStringLiteral("/out/") + QLatin1String(name));
    }

    FakeAgent m_agent;
};

// Without its reaper no run can be ended whole: the status and the task
// say which program is missing, on either road, and nothing starts.
TEST_P(AgentReaperTest, AMissingReaperProgramIsNamedAndNothingStarts)
{
    const std::string refusal = "Agenta nemůžu spustit v izolaci: chybí pomocný program mivora-agent-reaper.";
    AgentRunner::Environment settings = environment();
    settings.reaper = m_agent.home() + QStringLiteral("/nowhere/mivora-agent-reaper");
    AgentRunner runner(settings);
    const AgentStatus status = QCoro::waitFor(runner.zjisti(tool()));
    EXPECT_FALSE(status.installed);
    EXPECT_EQ(status.problem, refusal);
    const auto outcome = run(runner);
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const AgentRunner::Chyba &chyba) {
        EXPECT_EQ(chyba.errorCase(), AgentRunner::Chyba::Case::cannotConfine);
        EXPECT_EQ(chyba.what(), refusal);
    } catch (...) {
        FAIL() << mivoratest::errorText(outcome.error);
    }
    EXPECT_EQ(m_agent.runCount(program()), 0);
}

// Code in the run goes for the namespace's first process, and the agent's
// program then ends: it traces that process and leaves it stopped, writes
// into its memory, or freezes whatever process of bubblewrap's it finds
// through its memory file (which no system-call filter sees). With
// bubblewrap's own process as the first one, the run waited on it until its
// time limit. The filter refuses the first three, the agent's program is
// the first process itself, and the task answers as soon as it has ended.
struct FirstProcessAttempt {
    const char *probe;   // the test helper's mode and argument
    const char *outcome; // what it says, from its first character
};

TEST_P(AgentReaperTest, ARunEndsWithItsAgentWhateverItsCodeDidToTheFirstProcess)
{
    if (!bubblewrap())
        GTEST_SKIP() << "outside bubblewrap the first process is the system's, out of the run's reach";
    const FirstProcessAttempt attempts[] = {
        {"probe-stop-init attach", "denied "},
        {"probe-stop-init seize", "denied "},
        {"probe-write-init", "denied "},
        {"probe-freeze-bwrap", "none\n"},
    };
    for (const auto &[probe, said] : attempts) {
        SCOPED_TRACE(probe);
        QFile::remove(m_agent.project() + QStringLiteral("/out/probe"));
        m_agent.setRun(program(), QStringLiteral("\"%1\" %2 > out/probe 2>&1\necho ran > out/ran")
                                      .arg(procHelperPath(), QString::fromLatin1(probe)));
        AgentRunner::Environment settings = environment();
        settings.taskLimit = 60;
        AgentRunner runner(settings);
        const auto outcome = run(runner);
        EXPECT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(out("ran"), "ran\n");
        EXPECT_TRUE(out("probe").startsWith(said)) << out("probe").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, AgentReaperTest, ::testing::ValuesIn(s_roads),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
