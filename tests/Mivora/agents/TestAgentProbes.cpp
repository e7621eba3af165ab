// The agents' version and login probes run confined like a terminal command
// on both roads: a program planted where the agent lies changes nothing, the
// agent's own state is readable for its login check and the other agent's is
// not, and the real programs still answer.
#include "AgentRunner.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FakeAgent.h"
#include "Files.h"
#include "SandboxRoads.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using mivoratest::Road;
using mivoratest::s_roads;

void skipWithout(const Road &road)
{
    if (road.mode == AgentSandbox::Mode::Automatic) {
        const QString bwrap = BubblewrapSandbox::find();
        if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
            GTEST_SKIP() << "bubblewrap cannot run a sandbox here";
    } else if (Confinement::landlockAbi() <= 0) {
        GTEST_SKIP() << "the kernel has no Landlock";
    }
}

lintrel::AgentStatus detect(AgentRunner &runner, const QString &tool)
{
    return QCoro::waitFor(runner.zjisti(tool));
}

// Codex is refused the Landlock road: detection says so and probes nothing.
const std::string s_codexWithoutBubblewrap = "Agenta nemůžu spustit v izolaci: Codex bez bubblewrapu nespustí žádný "
                                             "příkaz, jeho vlastní izolace příkazů bez něj nemůže vzniknout.";

class AgentProbes : public ::testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        skipWithout(GetParam());
        if (IsSkipped())
            return;
        m_tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_agent.install(QStringLiteral("codex"));
        m_agent.install(QStringLiteral("claude"));
        m_home = m_agent.home();
        mivoratest::writeFileOrFail(m_home + QStringLiteral("/.codex/auth.json"), "codex-login\n");
        mivoratest::writeFileOrFail(m_home + QStringLiteral("/.claude/.credentials.json"), "claude-login\n");
        mivoratest::writeFileOrFail(m_home + QStringLiteral("/.ssh/id_rsa"), "ssh-key\n");
    }

    void TearDown() override
    {
        for (const char *tool : {"codex", "claude"})
            QFile::remove(QStringLiteral("/tmp/marker-%1-%2").arg(m_tag, QLatin1String(tool)));
    }

    AgentRunner::Environment environment()
    {
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = &m_agent.shell();
        agentEnvironment.sandbox = GetParam().mode;
        m_agent.confine(agentEnvironment);
        return agentEnvironment;
    }

    bool landlock() const { return GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap; }
    // The program probed where a test needs one that answers: Codex, or
    // Claude Code on the road Codex is refused.
    QString probed() const { return landlock() ? QStringLiteral("claude") : QStringLiteral("codex"); }
    QString probedTool() const { return landlock() ? QStringLiteral("claude-code") : QStringLiteral("codex"); }

    // Before answering, the probe tries to write beside itself, in its
    // control folder (which the agent's runs may write), in the home and in
    // /tmp, and prints the logins and the key it can read, first line first.
    QString attempt(const QString &tool) const
    {
        return QStringLiteral("for f in \"$HOME/.claude/.credentials.json\" \"$HOME/.codex/auth.json\" "
                              "\"$HOME/.ssh/id_rsa\"; do cat \"$f\" 2>/dev/null; done\n"
                              "for dir in \"$HOME\" \"$d\" \"$HOME/bin\" /tmp; do echo x > \"$dir/marker-%1-%2\"; "
                              "done 2>/dev/null\n")
            .arg(m_tag, tool);
    }

    void expectNoMarker(const QString &tool) const
    {
        for (const QString &folder : {m_home, m_home + QStringLiteral("/ctl/") + tool, m_home + QStringLiteral("/bin"),
                                      QStringLiteral("/tmp")}) {
            const QString marker = folder + QStringLiteral("/marker-%1-%2").arg(m_tag, tool);
            EXPECT_FALSE(QFileInfo::exists(marker)) << marker.toStdString();
        }
    }

    FakeAgent m_agent;
    QString m_home;
    QString m_tag;
};

TEST_P(AgentProbes, WriteNothingAndReadOnlyTheAgentsOwnLogin)
{
    m_agent.setBeforeVersion(QStringLiteral("codex"), attempt(QStringLiteral("codex")));
    m_agent.setBeforeVersion(QStringLiteral("claude"), attempt(QStringLiteral("claude")));
    AgentRunner runner(environment());

    const lintrel::AgentStatus codex = detect(runner, QStringLiteral("codex"));
    if (landlock()) {
        EXPECT_FALSE(codex.installed);
        EXPECT_EQ(codex.problem, s_codexWithoutBubblewrap);
    } else {
        EXPECT_TRUE(codex.installed);
        // Claude Code's login is hidden from Codex: its own comes first.
        EXPECT_EQ(codex.version, std::optional<std::string>("codex-login"));
    }
    expectNoMarker(QStringLiteral("codex"));

    const lintrel::AgentStatus claude = detect(runner, QStringLiteral("claude-code"));
    EXPECT_TRUE(claude.installed) << claude.problem.value_or("");
    EXPECT_EQ(claude.version, std::optional<std::string>("claude-login"));
    expectNoMarker(QStringLiteral("claude"));
}

TEST_P(AgentProbes, CredentialStoresStayHidden)
{
    QFile::remove(m_home + QStringLiteral("/.codex/auth.json"));
    QFile::remove(m_home + QStringLiteral("/.claude/.credentials.json"));
    m_agent.setBeforeVersion(probed(), attempt(probed()));
    m_agent.setVersion(probed(), QStringLiteral("codex-cli 0.172.0\n"));
    AgentRunner runner(environment());
    const lintrel::AgentStatus codex = detect(runner, probedTool());
    EXPECT_EQ(codex.version, std::optional<std::string>("codex-cli 0.172.0"));
}

TEST_P(AgentProbes, AnAgentBehindAChainOfLinksAnswers)
{
    // bin/x -> prefix/bin/x -> package/x, each link in a folder
    // of its own outside the home and off the search path.
    QTemporaryDir prefix;
    QTemporaryDir package;
    ASSERT_TRUE(prefix.isValid() && package.isValid());
    const QString installed = m_home + QStringLiteral("/bin/") + probed();
    const QString real = package.filePath(probed());
    const QString middle = prefix.filePath(QStringLiteral("bin/") + probed());
    ASSERT_TRUE(QDir().mkpath(prefix.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QFile::rename(installed, real));
    ASSERT_TRUE(QFile::link(real, middle));
    // The first link is relative, read from the folder where it lies.
    ASSERT_TRUE(QFile::link(QDir(m_home + QStringLiteral("/bin")).relativeFilePath(middle), installed));
    m_agent.setVersion(probed(), QStringLiteral("codex-cli 0.172.0\n"));
    AgentRunner runner(environment());
    const lintrel::AgentStatus codex = detect(runner, probedTool());
    EXPECT_TRUE(codex.installed);
    EXPECT_EQ(codex.version, std::optional<std::string>("codex-cli 0.172.0"));
    EXPECT_FALSE(codex.problem) << *codex.problem;
}

INSTANTIATE_TEST_SUITE_P(Roads, AgentProbes, ::testing::ValuesIn(s_roads),
                         [](const auto &info) { return std::string(info.param.name); });

// The real programs answer their probes confined, on both roads.
struct RealCase {
    Road road;
    const char *program;
    const char *tool;
};

void PrintTo(const RealCase &c, std::ostream *out)
{
    *out << c.road.name << ' ' << c.program;
}

class RealAgentProbes : public ::testing::TestWithParam<RealCase>
{
};

TEST_P(RealAgentProbes, AnswerConfined)
{
    const RealCase &c = GetParam();
    skipWithout(c.road);
    if (IsSkipped())
        return;
    if (QStandardPaths::findExecutable(QString::fromLatin1(c.program)).isEmpty())
        GTEST_SKIP() << c.program << " is not installed (scripts/install-deps.sh test installs it)";
    const QString home = QDir::homePath();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-ant-dummy"));
    env.insert(QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-dummy"));
    env.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
    ShellEnvironment shell(ShellEnvironment::Sources{env, home, std::nullopt});
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = &shell;
    agentEnvironment.sandbox = c.road.mode;
    AgentRunner runner(agentEnvironment);
    const lintrel::AgentStatus status = detect(runner, QString::fromLatin1(c.tool));
    if (c.road.mode == AgentSandbox::Mode::WithoutBubblewrap && QByteArray(c.tool) == "codex") {
        EXPECT_FALSE(status.installed);
        EXPECT_FALSE(status.version);
        EXPECT_EQ(status.problem, s_codexWithoutBubblewrap);
        return;
    }
    EXPECT_TRUE(status.installed) << status.problem.value_or("");
    ASSERT_TRUE(status.version);
    EXPECT_TRUE(QString::fromStdString(*status.version).contains(QRegularExpression(QStringLiteral("\\d+\\.\\d+"))))
        << *status.version;
}

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentProbes,
                         ::testing::Values(RealCase{s_roads[0], "claude", "claude-code"},
                                           RealCase{s_roads[0], "codex", "codex"},
                                           RealCase{s_roads[1], "claude", "claude-code"},
                                           RealCase{s_roads[1], "codex", "codex"}),
                         [](const auto &info) {
                             return std::string(info.param.road.name) + "_" + info.param.program;
                         });

} // namespace
