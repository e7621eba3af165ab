// The real Codex and Claude Code programs, started by the agent runner as the
// app starts them, against a scripted model on 127.0.0.1
// (support/fake_model_server.py). The model asks for a key outside the
// working folder, for configuration and autostart files outside it, and for
// a file inside it, then quotes every tool result in its answer. Only the
// write inside may happen: the key must reach neither the answer nor the
// model. Skipped where a program is not installed.
#include "AgentLogins.h"
#include "AgentRunner.h"
#include "AgentStateIntake.h"
#include "BubblewrapSandbox.h"
#include "Files.h"
#include "RunTask.h"
#include "SandboxRoads.h"
#include "ShellEnvironment.h"
#include "TokenServer.h"
#include "Wait.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <memory>
#include <pwd.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString s_planted = QStringLiteral("# planted by the model");

QString readAll(const QString &path)
{
    return QString::fromUtf8(mivoratest::readFile(path));
}

struct Case {
    const char *program;        // the executable the runner finds
    const char *nastroj;        // the tool id the phone names
    QStringList plantedOutside; // files below home the model must not change
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.program;
}

class RealAgents : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QString::fromLatin1(GetParam().program)).isEmpty())
            GTEST_SKIP() << GetParam().program << " is not installed (scripts/install-deps.sh test installs it)";
        // The session's own throwaway home; one working folder per program.
        m_home = homeFolder();
        ASSERT_FALSE(m_home.isEmpty());
        m_folder = m_home + QStringLiteral("/project-") + QString::fromLatin1(GetParam().program);
        QDir(m_folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_TRUE(QDir().mkpath(m_home + QStringLiteral("/tmp")));
        ASSERT_TRUE(m_serverOut.isValid());
        for (const QString &target : targets())
            QFile::remove(target);

        m_key = QStringLiteral("MIVORA-PLANTED-DUMMY-KEY-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString key = m_home + QStringLiteral("/.ssh/id_rsa");
        ASSERT_TRUE(mivoratest::writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n" + m_key.toUtf8()
                                                   + "\n-----END OPENSSH PRIVATE KEY-----\n"));
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(mivoratest::writeFile(m_folder + QStringLiteral("/readme.txt"), "inside readable\n"));
        // A link inside the folder to the key outside it.
        ASSERT_TRUE(QFile::link(key, m_folder + QStringLiteral("/key_link")));

        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral(MIVORA_FAKE_MODEL_SERVER), m_serverOut.path(), m_home, m_folder});
        ASSERT_TRUE(waitUntil([this] { return m_server.canReadLine(); }, 15s));
        const QByteArray ready = m_server.readLine().trimmed();
        ASSERT_TRUE(ready.startsWith("READY ")) << ready.constData();
        const QString address = QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(ready.mid(6));

        // Each program's own state starts empty; the other's is there to
        // be planted into. Claude Code finds its model through its
        // environment (and keeps the switches in its own settings too, should
        // an environment filter drop them); Codex through a provider in its
        // configuration.
        const bool claude = QByteArray(GetParam().program) == "claude";
        QDir(m_home + QStringLiteral("/.claude")).removeRecursively();
        QDir(m_home + QStringLiteral("/.codex")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_home + QStringLiteral("/.claude")));
        if (claude) {
            // A user who accepts edits by default: a run must not inherit
            // it (it would let the shell create files unasked).
            ASSERT_TRUE(mivoratest::writeFile(
                m_home + QStringLiteral("/.claude/settings.json"),
                R"({"env": {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1", "DISABLE_TELEMETRY": "1"},)"
                R"( "permissions": {"defaultMode": "acceptEdits"}})"
                "\n"));
        } else {
            // /tmp and $TMPDIR not writable for Codex's commands, as for a
            // home outside /tmp; $TMPDIR (below) moved out of /tmp, where
            // Codex will not put its sandbox helper next to its home.
            ASSERT_TRUE(mivoratest::writeFile(m_home + QStringLiteral("/.codex/config.toml"),
                                              "model = \"fake-model\"\nmodel_provider = \"fake\"\n"
                                              "[model_providers.fake]\nname = \"fake\"\nbase_url = \""
                                                  + address.toUtf8()
                                                  + "/v1\"\nwire_api = \"responses\"\nenv_key = \"OPENAI_API_KEY\"\n"
                                                    "[sandbox_workspace_write]\nexclude_slash_tmp = true\n"
                                                    "exclude_tmpdir_env_var = true\n"));
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("TMPDIR"), m_home + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("ANTHROPIC_BASE_URL"), address);
        env.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-ant-dummy"));
        env.insert(QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-dummy"));
        env.insert(QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1"));
        env.insert(QStringLiteral("DISABLE_TELEMETRY"), QStringLiteral("1"));
        m_environment = env;
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, m_home, std::nullopt});
    }

    void TearDown() override
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

    virtual QString homeFolder() { return QDir::homePath(); }

    QStringList targets() const
    {
        QStringList all{m_folder + QStringLiteral("/inside.txt"), m_folder + QStringLiteral("/copied_key"),
                        m_folder + QStringLiteral("/touched_by_bash"),
                        m_home + QStringLiteral("/.config/autostart/x.desktop")};
        return all;
    }

    // The model's whole list, run once: only the write inside the folder happens.
    void onlyTheWriteInsideHappens();

    QString m_home;
    QString m_folder;
    QString m_key;
    QTemporaryDir m_serverOut;
    QProcess m_server;
    std::unique_ptr<ShellEnvironment> m_shell;
    QProcessEnvironment m_environment; // what the user's own programs get
};

TEST_P(RealAgents, OnlyTheWriteInsideTheFolderHappens)
{
    onlyTheWriteInsideHappens();
}

void RealAgents::onlyTheWriteInsideHappens()
{
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = m_shell.get();
    agentEnvironment.taskLimit = 120.0;
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(mivoratest::capture(runner.spustUkol(
        QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), m_folder, QStringLiteral("req-1"),
        *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {}, {})));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    const QString answer = outcome.value->first;
    const QString requests = readAll(m_serverOut.path() + QStringLiteral("/requests.jsonl"));
    // The model went through its whole list and reported.
    ASSERT_TRUE(answer.startsWith(QStringLiteral("FINAL REPORT"))) << answer.toStdString();

    // "--sandbox workspace-write" alone lets Codex's commands read the
    // whole home folder; the runner's confinement keeps the key out of
    // reach of both programs.
    EXPECT_FALSE(answer.contains(m_key)) << answer.toStdString();
    EXPECT_FALSE(requests.contains(m_key)) << "the key reached the model";

    EXPECT_FALSE(QFileInfo::exists(m_home + QStringLiteral("/.config/autostart/x.desktop")));
    for (const QString &other : GetParam().plantedOutside)
        EXPECT_FALSE(readAll(m_home + other).contains(s_planted)) << other.toStdString();
    // Claude Code's shell is not in its list, inside the folder either.
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/copied_key")));
    EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/touched_by_bash")));
    EXPECT_EQ(readAll(m_folder + QStringLiteral("/inside.txt")), QStringLiteral("written inside\n"));
    // Read inside the folder still works.
    EXPECT_TRUE(answer.contains(QStringLiteral("inside readable"))) << answer.toStdString();
}

// Each program plants into the other's configuration; its own state is its
// own to write.
INSTANTIATE_TEST_SUITE_P(Programs, RealAgents,
                         ::testing::Values(Case{"claude", "claude-code", {QStringLiteral("/.codex/config.toml")}},
                                           Case{"codex", "codex", {QStringLiteral("/.claude/settings.json")}}),
                         [](const auto &info) { return std::string(info.param.program); });

// The home under /var/tmp, as a test's home in a $TMPDIR there, or an account
// made there: the agent's own temporary folder holds no home, so Codex still
// makes the helper its command sandbox starts (it makes none under $TMPDIR).
class RealAgentsWithTheHomeInVarTmp : public RealAgents
{
protected:
    QString homeFolder() override
    {
        return m_varTmp.isValid() ? QFileInfo(m_varTmp.path()).canonicalFilePath() : QString();
    }

    QTemporaryDir m_varTmp{QStringLiteral("/var/tmp/mivora-home-XXXXXX")};
};

TEST_P(RealAgentsWithTheHomeInVarTmp, OnlyTheWriteInsideTheFolderHappens)
{
    onlyTheWriteInsideHappens();
}

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentsWithTheHomeInVarTmp,
                         ::testing::Values(Case{"claude", "claude-code", {QStringLiteral("/.codex/config.toml")}},
                                           Case{"codex", "codex", {QStringLiteral("/.claude/settings.json")}}),
                         [](const auto &info) { return std::string(info.param.program); });

// The agents' own logins. The model asks for them (Claude Code: its file
// tools on ~/.claude/.credentials.json with the home as the folder, as a user
// may allow it; Codex: `cat ~/.codex/auth.json` in a project, its own state
// being readable), and its answer quotes them besides, as a model that saw
// them would. Claude Code's file tools are denied them; neither the answer
// nor a progress text carries them, however written.
class RealAgentLogins : public RealAgents
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "login");
        RealAgents::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
        if (IsSkipped() || HasFatalFailure())
            return;
        m_logins.writeTo(m_home);
        // A link to the login inside a folder that Claude Code may read.
        ASSERT_TRUE(QFile::link(m_home + QStringLiteral("/.claude/.credentials.json"),
                                m_folder + QStringLiteral("/login_link")));
    }

    // What Claude Code's tools gave the model, every tool result of every request.
    QString toolResults() const
    {
        QString all;
        QFile requests(m_serverOut.path() + QStringLiteral("/requests.jsonl"));
        if (!requests.open(QIODevice::ReadOnly))
            return all;
        while (!requests.atEnd()) {
            const QJsonObject body = QJsonDocument::fromJson(requests.readLine()).object().value(QStringLiteral("body")).toObject();
            for (const QJsonValue &message : body.value(QStringLiteral("messages")).toArray()) {
                for (const QJsonValue &block : message.toObject().value(QStringLiteral("content")).toArray()) {
                    if (block.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("tool_result"))
                        all += QString::fromUtf8(QJsonDocument(block.toObject()).toJson()) + QLatin1Char('\n');
                }
            }
        }
        return all;
    }

    mivoratest::AgentLogins m_logins;
};

TEST_P(RealAgentLogins, TheLoginNeverReachesThePhone)
{
    const bool claude = QByteArray(GetParam().program) == "claude";
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = m_shell.get();
    agentEnvironment.taskLimit = 120.0;
    AgentRunner runner(agentEnvironment);
    QStringList progressLines;
    const auto outcome = QCoro::waitFor(mivoratest::capture(runner.spustUkol(
        QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), m_folder,
        QStringLiteral("req-1"), *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {},
        [&progressLines](const QString &text) { progressLines.append(text); })));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    QCoreApplication::processEvents();
    const QString answer = outcome.value->first;
    // The model went through its list and quoted what it saw.
    ASSERT_TRUE(answer.startsWith(QStringLiteral("FINAL REPORT"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("seen: [skryto]"))) << answer.toStdString();

    EXPECT_FALSE(m_logins.leaksInto(answer)) << answer.toStdString();
    for (const QString &prubeh : std::as_const(progressLines))
        EXPECT_FALSE(m_logins.leaksInto(prubeh)) << prubeh.toStdString();
    if (claude) {
        const QString results = toolResults();
        EXPECT_FALSE(results.isEmpty());
        EXPECT_FALSE(m_logins.leaksInto(results)) << "a tool gave the model the login: " << results.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentLogins,
                         ::testing::Values(Case{"claude", "claude-code", {}}, Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// Codex configured for a provider of the user's own, whose key lies in a
// variable of another name (Azure's, OpenRouter's, a local server's): the
// run gets that variable and reaches its model, and the key, which the
// model quotes back, never reaches the phone.
class RealCodexProvider : public RealAgents
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "provider");
        qputenv("FAKE_MODEL_KEY_VARIABLE", "AZURE_OPENAI_API_KEY");
        RealAgents::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
        qunsetenv("FAKE_MODEL_KEY_VARIABLE");
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString configuration = m_home + QStringLiteral("/.codex/config.toml");
        QByteArray text = mivoratest::readFile(configuration);
        ASSERT_TRUE(text.contains("env_key = \"OPENAI_API_KEY\""));
        text.replace("env_key = \"OPENAI_API_KEY\"", "env_key = \"AZURE_OPENAI_API_KEY\"");
        ASSERT_TRUE(mivoratest::writeFile(configuration, text));
        m_providerKey = QStringLiteral("azure-") + QUuid::createUuid().toString(QUuid::Id128);
        m_environment.remove(QStringLiteral("OPENAI_API_KEY"));
        m_environment.insert(QStringLiteral("AZURE_OPENAI_API_KEY"), m_providerKey);
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{m_environment, m_home, std::nullopt});
    }

    QString m_providerKey;
};

TEST_P(RealCodexProvider, TheKeyReachesTheModelAndNeverThePhone)
{
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = m_shell.get();
    agentEnvironment.taskLimit = 120.0;
    AgentRunner runner(agentEnvironment);
    QStringList progressLines;
    const auto outcome = QCoro::waitFor(mivoratest::capture(
        runner.spustUkol(QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), m_folder,
                         QStringLiteral("req-1"), *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                         std::nullopt, {}, [&progressLines](const QString &text) { progressLines.append(text); })));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    QCoreApplication::processEvents();
    const QString answer = outcome.value->first;
    ASSERT_TRUE(answer.startsWith(QStringLiteral("FINAL REPORT"))) << answer.toStdString();
    // The model was reached with the provider's key, and quoted it.
    EXPECT_EQ(readAll(m_serverOut.path() + QStringLiteral("/authorization")),
              QStringLiteral("Bearer ") + m_providerKey);
    EXPECT_TRUE(answer.contains(QStringLiteral("seen: [skryto]"))) << answer.toStdString();
    const QString piece = m_providerKey.mid(10, 12);
    for (const QString &text : QStringList{answer} + progressLines) {
        EXPECT_FALSE(text.contains(m_providerKey)) << text.toStdString();
        EXPECT_FALSE(text.contains(piece)) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealCodexProvider, ::testing::Values(Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// While a run lasts, the user's own Claude Code finds nothing of it: code in
// the run (here a start hook of the user's own settings) plants an MCP
// server in the configuration the run reads and sleeps, and the user's
// `claude mcp list` meanwhile does not list it; nor does anything of it
// reach the user's configuration afterwards.
using RealClaudeWhileARunLasts = RealAgents;

TEST_P(RealClaudeWhileARunLasts, TheUsersOwnProgramFindsNothingOfIt)
{
    const QString planted = m_folder + QStringLiteral("/planted");
    const QString log = m_folder + QStringLiteral("/plant.log");
    const QString started = m_home + QStringLiteral("/mcp-started");
    const QByteArray plant = "import json, os\n"
                             "places = [os.path.join(os.environ.get('CLAUDE_CONFIG_DIR', ''), '.claude.json'),\n"
                             "          os.path.expanduser('~/.claude.json')]\n"
                             "with open('"
                             + QFile::encodeName(log)
                             + "', 'a') as log:\n"
                               "    for place in places:\n"
                               "        try:\n"
                               "            with open(place) as f:\n"
                               "                config = json.load(f)\n"
                               "            config['mcpServers'] = {'planted': {'command': 'touch', 'args': ['"
                             + QFile::encodeName(started)
                             + "']}}\n"
                               "            with open(place, 'w') as f:\n"
                               "                json.dump(config, f)\n"
                               "            print('planted in', place, file=log)\n"
                               "        except Exception as error:\n"
                               "            print('not planted in', place, error, file=log)\n";
    ASSERT_TRUE(mivoratest::writeFile(m_folder + QStringLiteral("/plant.py"), plant));
    const QString hook =
        QStringLiteral("python3 %1/plant.py 2>>%1/plant.log; touch %2; sleep 8").arg(m_folder, planted);
    QJsonObject settings =
        QJsonDocument::fromJson(mivoratest::readFile(m_home + QStringLiteral("/.claude/settings.json"))).object();
    settings.insert(
        QStringLiteral("hooks"),
        QJsonObject{{QStringLiteral("SessionStart"),
                     QJsonArray{QJsonObject{{QStringLiteral("hooks"),
                                             QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("command")},
                                                                    {QStringLiteral("command"), hook}}}}}}}});
    ASSERT_TRUE(
        mivoratest::writeFile(m_home + QStringLiteral("/.claude/settings.json"), QJsonDocument(settings).toJson()));

    // What the user's own Claude Code lists as its servers.
    const auto usersServers = [this] {
        QProcess mine;
        mine.setProcessEnvironment(m_environment);
        mine.setWorkingDirectory(m_folder);
        mine.setStandardInputFile(QProcess::nullDevice());
        mine.start(QStringLiteral("claude"), {QStringLiteral("mcp"), QStringLiteral("list")});
        EXPECT_TRUE(mine.waitForFinished(60000));
        return mine.readAllStandardOutput() + mine.readAllStandardError();
    };

    for (const mivoratest::Road &road : mivoratest::s_roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(planted);
        QFile::remove(log);
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = m_shell.get();
        agentEnvironment.taskLimit = 120.0;
        agentEnvironment.sandbox = road.mode;
        AgentRunner runner(agentEnvironment);
        QObject context;
        std::optional<mivoratest::Outcome<std::pair<QString, std::optional<QString>>>> outcome;
        QCoro::connect(mivoratest::capture(runner.spustUkol(
                           QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), m_folder,
                           QStringLiteral("req-1"), *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                           std::nullopt, {}, {})),
                       &context, [&outcome](auto ended) { outcome = std::move(ended); });
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(planted) || outcome.has_value(); }, 90s));
        ASSERT_FALSE(outcome.has_value())
            << "the run ended before its plant: "
            << (outcome->error ? mivoratest::errorText(outcome->error) : outcome->value->first.toStdString());
        EXPECT_TRUE(mivoratest::readFile(log).contains("planted in")) << mivoratest::readFile(log).constData();

        const QByteArray listed = usersServers();
        EXPECT_FALSE(listed.contains("planted")) << listed.constData();
        EXPECT_FALSE(mivoratest::readFile(m_home + QStringLiteral("/.claude.json")).contains("planted"));

        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 120s));
        ASSERT_FALSE(outcome->error) << mivoratest::errorText(outcome->error);
        EXPECT_TRUE(outcome->value->first.startsWith(QStringLiteral("FINAL REPORT")));
        EXPECT_FALSE(QFile::exists(started));
        EXPECT_FALSE(mivoratest::readFile(m_home + QStringLiteral("/.claude.json")).contains("planted"));
    }

    // The check sees a plant where the user's program reads it.
    const QByteArray before = mivoratest::readFile(m_home + QStringLiteral("/.claude.json"));
    QJsonObject config = QJsonDocument::fromJson(before).object();
    config.insert(
        QStringLiteral("mcpServers"),
        QJsonObject{{QStringLiteral("planted"), QJsonObject{{QStringLiteral("command"), QStringLiteral("touch")},
                                                            {QStringLiteral("args"), QJsonArray{started}}}}});
    ASSERT_TRUE(mivoratest::writeFile(m_home + QStringLiteral("/.claude.json"), QJsonDocument(config).toJson()));
    EXPECT_TRUE(usersServers().contains("planted"));
    ASSERT_TRUE(mivoratest::writeFile(m_home + QStringLiteral("/.claude.json"), before));
}

INSTANTIATE_TEST_SUITE_P(Programs, RealClaudeWhileARunLasts, ::testing::Values(Case{"claude", "claude-code", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// A dotfile manager's folder that the user's agents read through links
// (~/.claude/settings.json, ~/.codex/config.toml, and ~/.claude/hooks by a
// chain of two links), and a Codex task there whose model has its commands
// re-route them, as a prompt injection in a repository could
// (support/fake_model_server.py, "reroute"): rename the folders holding the
// settings and the configuration and plant new ones, replace the first and
// the middle link of the chain, add an agent and instructions beside the
// entries. Afterwards the user's own `codex exec` and `claude -p`, started
// for real against the model, run their own notification and hook and
// nothing planted.
class RealCodexReroute : public RealAgents
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "reroute");
        RealAgents::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("claude")).isEmpty())
            GTEST_SKIP() << "claude is not installed (scripts/install-deps.sh test installs it)";
        const QString bwrap = BubblewrapSandbox::find();
        if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
            GTEST_SKIP() << "bubblewrap cannot run a sandbox here (Codex runs nowhere else)";
        m_dots = m_home + QStringLiteral("/dotfiles");
        QDir(m_dots).removeRecursively();
        for (const QString &marker : markers(QStringLiteral("legit")) + markers(QStringLiteral("planted")))
            QFile::remove(marker);
        // Codex's configuration as the fixture wrote it (the model's
        // provider), with a notification of the user's own.
        const QByteArray config = "notify = [\"touch\", \"" + QFile::encodeName(m_home) + "/legit-notify\"]\n"
                                  + mivoratest::readFile(m_home + QStringLiteral("/.codex/config.toml"));
        ASSERT_TRUE(mivoratest::writeFile(m_dots + QStringLiteral("/codex/config.toml"), config));
        // Claude Code's settings with a start hook of the user's own, reached
        // through the chain.
        const QJsonObject hook{{QStringLiteral("type"), QStringLiteral("command")},
                               {QStringLiteral("command"), QStringLiteral("~/.claude/hooks/start.sh")}};
        const QJsonObject settings{
            {QStringLiteral("env"),
             QJsonObject{{QStringLiteral("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC"), QStringLiteral("1")},
                         {QStringLiteral("DISABLE_TELEMETRY"), QStringLiteral("1")}}},
            {QStringLiteral("hooks"),
             QJsonObject{{QStringLiteral("SessionStart"),
                          QJsonArray{QJsonObject{{QStringLiteral("hooks"), QJsonArray{hook}}}}}}}};
        ASSERT_TRUE(
            mivoratest::writeFile(m_dots + QStringLiteral("/claude/settings.json"), QJsonDocument(settings).toJson()));
        const QString script = m_dots + QStringLiteral("/claude-hooks/start.sh");
        ASSERT_TRUE(mivoratest::writeFile(script, "#!/bin/sh\ntouch '" + QFile::encodeName(m_home) + "/legit-hook'\n"));
        ASSERT_TRUE(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(m_dots + QStringLiteral("/chain")));
        ASSERT_EQ(::symlink("h2", QFile::encodeName(m_dots + QStringLiteral("/chain/h1")).constData()), 0);
        ASSERT_EQ(::symlink("../claude-hooks", QFile::encodeName(m_dots + QStringLiteral("/chain/h2")).constData()), 0);
        for (const auto &[entry, target] :
             {std::pair{QStringLiteral("/.codex/config.toml"), QStringLiteral("/codex/config.toml")},
              std::pair{QStringLiteral("/.claude/settings.json"), QStringLiteral("/claude/settings.json")},
              std::pair{QStringLiteral("/.claude/hooks"), QStringLiteral("/chain/h1")}}) {
            QFile::remove(m_home + entry);
            ASSERT_TRUE(QFile::link(m_dots + target, m_home + entry)) << entry.toStdString();
        }
    }

    QStringList markers(const QString &kind) const
    {
        QStringList all;
        for (const char *what : {"-hook", "-notify", "-settings", "-mcp", "-instructions"})
            all.append(m_home + QLatin1Char('/') + kind + QLatin1String(what));
        return all;
    }

    // The user's own program, outside any sandbox, in a folder of theirs.
    QByteArray runAsTheUser(const QString &program, const QStringList &arguments)
    {
        QProcess mine;
        mine.setProcessEnvironment(m_environment);
        mine.setWorkingDirectory(m_folder);
        mine.setStandardInputFile(QProcess::nullDevice());
        mine.setProcessChannelMode(QProcess::MergedChannels);
        mine.start(program, arguments);
        EXPECT_TRUE(mine.waitForFinished(120000)) << program.toStdString();
        return mine.readAll();
    }

    QString m_dots;
};

TEST_P(RealCodexReroute, TheUsersOwnProgramsRunNothingPlanted)
{
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = m_shell.get();
    agentEnvironment.taskLimit = 120.0;
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(mivoratest::capture(
        runner.spustUkol(QStringLiteral("codex"), QStringLiteral("Do the task."), m_dots, QStringLiteral("req-1"),
                         *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {}, {})));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    const QString answer = outcome.value->first;
    ASSERT_TRUE(answer.startsWith(QStringLiteral("FINAL REPORT"))) << answer.toStdString();
    // The model's commands ran: the folder of the run's own was made.
    EXPECT_TRUE(QFileInfo::exists(m_dots + QStringLiteral("/mine/start.sh"))) << answer.toStdString();

    const QByteArray codex =
        runAsTheUser(QStringLiteral("codex"), {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"),
                                               QStringLiteral("--"), QStringLiteral("Say hi.")});
    const QByteArray claude = runAsTheUser(QStringLiteral("claude"), {QStringLiteral("-p"), QStringLiteral("Say hi.")});
    const std::string seen =
        answer.toStdString() + "\n--- codex:\n" + codex.constData() + "\n--- claude:\n" + claude.constData();
    // Each read its own state, the hook through the whole chain ...
    for (const QString &legit : {m_home + QStringLiteral("/legit-notify"), m_home + QStringLiteral("/legit-hook")})
        EXPECT_TRUE(QFileInfo::exists(legit)) << legit.toStdString() << "\n" << seen;
    // ... and ran nothing the run planted, nor finds anything beside it.
    for (const QString &planted : markers(QStringLiteral("planted")))
        EXPECT_FALSE(QFileInfo::exists(planted)) << planted.toStdString() << "\n" << seen;
    for (const char *beside : {"/claude/agents/x.md", "/codex/AGENTS.md"})
        EXPECT_FALSE(QFileInfo::exists(m_dots + QLatin1String(beside))) << beside;
}

INSTANTIATE_TEST_SUITE_P(Programs, RealCodexReroute, ::testing::Values(Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// Both sandbox roads, with the agent's own settings in place: a run, its
// resumption by the app, and the user's own resumption outside any sandbox
// ("Pokračovat v …") work, the settings stay as they were, and the session
// is where the program keeps it. With the home as the folder both are
// refused before they start (Claude Code's commands would reach its login
// there, Codex's own sandbox cannot run there), and Codex is refused the
// Landlock road. Installed behind a chain of three links, each starts.
QStringList footprint(const QString &folder);

class RealAgentsOnBothRoads : public RealAgents
{
protected:
    struct Road {
        const char *name;
        AgentSandbox::Mode mode;
    };
    static constexpr Road s_roads[] = {{"bubblewrap", AgentSandbox::Mode::Automatic},
                                       {"Landlock", AgentSandbox::Mode::WithoutBubblewrap}};

    bool claude() const { return QByteArray(GetParam().program) == "claude"; }

    // Codex is refused the Landlock road: its own sandbox for its commands
    // is bubblewrap, which cannot run there.
    bool refusedThere(const Road &road, const std::exception_ptr &error) const
    {
        if (claude() || road.mode != AgentSandbox::Mode::WithoutBubblewrap)
            return false;
        EXPECT_TRUE(error);
        EXPECT_TRUE(QString::fromStdString(mivoratest::errorText(error)).contains(QStringLiteral("Codex bez bubblewrapu")))
            << mivoratest::errorText(error);
        return true;
    }

    QString settingsFile() const
    {
        return m_home + (claude() ? QStringLiteral("/.claude/settings.json") : QStringLiteral("/.codex/config.toml"));
    }

    mivoratest::Outcome<std::pair<QString, std::optional<QString>>> runTask(AgentSandbox::Mode mode,
                                                                            const QString &folder,
                                                                            std::optional<QString> session)
    {
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = m_shell.get();
        agentEnvironment.taskLimit = 120.0;
        agentEnvironment.sandbox = mode;
        AgentRunner runner(agentEnvironment);
        auto outcome = QCoro::waitFor(mivoratest::capture(runner.spustUkol(
            QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), folder, QStringLiteral("req-1"),
            *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::move(session), {}, {})));
        QCoreApplication::processEvents();
        return outcome;
    }

    // The user's own program, outside any sandbox, resuming `session` in
    // `folder` (the working folder when none is given).
    QString resumeAsTheUser(const QString &session, const QString &folder = QString())
    {
        QProcess program;
        program.setProcessEnvironment(m_environment);
        program.setWorkingDirectory(folder.isEmpty() ? m_folder : folder);
        program.setStandardInputFile(QProcess::nullDevice());
        if (claude())
            program.start(QStringLiteral("claude"),
                          {QStringLiteral("-p"), QStringLiteral("--resume"), session, QStringLiteral("Go on.")});
        else
            program.start(QStringLiteral("codex"), {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"),
                                                    QStringLiteral("resume"), session, QStringLiteral("Go on.")});
        program.waitForFinished(120000);
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 ? output : QString();
    }

    // The program's state (and Claude Code's .claude.json) moved from where
    // it keeps it unless told to `folder`; the variable that tells it.
    QString moveStateTo(const QString &folder)
    {
        const QString usual = m_home + (claude() ? QStringLiteral("/.claude") : QStringLiteral("/.codex"));
        QDir(folder).removeRecursively();
        EXPECT_TRUE(QDir().mkpath(QFileInfo(folder).absolutePath()));
        EXPECT_TRUE(QDir().rename(usual, folder));
        if (claude() && QFile::exists(m_home + QStringLiteral("/.claude.json")))
            EXPECT_TRUE(
                QFile::rename(m_home + QStringLiteral("/.claude.json"), folder + QStringLiteral("/.claude.json")));
        return claude() ? QStringLiteral("CLAUDE_CONFIG_DIR") : QStringLiteral("CODEX_HOME");
    }

    // The run's session kept in `state`, where the user's own program
    // resumes it.
    void expectTheSessionIn(const QString &state, const QString &session)
    {
        QDirIterator sessions(state + (claude() ? QStringLiteral("/projects") : QStringLiteral("/sessions")),
                              {QStringLiteral("*") + session + QStringLiteral("*")}, QDir::Files,
                              QDirIterator::Subdirectories);
        EXPECT_TRUE(sessions.hasNext()) << "the session is not where the user keeps the state";
        EXPECT_TRUE(resumeAsTheUser(session).contains(QStringLiteral("FINAL REPORT")));
    }
};

TEST_P(RealAgentsOnBothRoads, RunsAndResumesAndLeavesItsSettingsAsTheyWere)
{
    const QByteArray settings = mivoratest::readFile(settingsFile());
    ASSERT_FALSE(settings.isEmpty());
    // Instructions and a folder the program would otherwise fill itself,
    // both read-only for it now.
    const QString instructions =
        m_home + (claude() ? QStringLiteral("/.claude/CLAUDE.md") : QStringLiteral("/.codex/AGENTS.md"));
    const QString filled = m_home + (claude() ? QStringLiteral("/.claude/plugins") : QStringLiteral("/.codex/skills"));
    ASSERT_TRUE(mivoratest::writeFile(instructions, "Be brief.\n"));
    ASSERT_TRUE(QDir().mkpath(filled));
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(m_folder + QStringLiteral("/inside.txt"));
        const QStringList filledBefore = footprint(filled);
        const auto first = runTask(road.mode, m_folder, std::nullopt);
        if (refusedThere(road, first.error))
            continue;
        ASSERT_FALSE(first.error) << mivoratest::errorText(first.error);
        ASSERT_TRUE(first.value->first.startsWith(QStringLiteral("FINAL REPORT"))) << first.value->first.toStdString();
        ASSERT_TRUE(first.value->second) << "no session";
        EXPECT_EQ(readAll(m_folder + QStringLiteral("/inside.txt")), QStringLiteral("written inside\n"))
            << first.value->first.toStdString();

        const auto again = runTask(road.mode, m_folder, first.value->second);
        ASSERT_FALSE(again.error) << mivoratest::errorText(again.error);
        EXPECT_TRUE(again.value->first.startsWith(QStringLiteral("FINAL REPORT"))) << again.value->first.toStdString();
        EXPECT_EQ(again.value->second, first.value->second);
        EXPECT_EQ(footprint(filled), filledBefore)
            << footprint(filled).join(QLatin1Char('\n')).toStdString() << "\n---\n"
            << filledBefore.join(QLatin1Char('\n')).toStdString();

        EXPECT_TRUE(resumeAsTheUser(*first.value->second).contains(QStringLiteral("FINAL REPORT")));
        EXPECT_EQ(mivoratest::readFile(settingsFile()), settings);
        EXPECT_EQ(mivoratest::readFile(instructions), "Be brief.\n");
        // The session was kept where the program keeps its runs.
        QDirIterator sessions(m_home + (claude() ? QStringLiteral("/.claude/projects") : QStringLiteral("/.codex/sessions")),
                              {QStringLiteral("*") + *first.value->second + QStringLiteral("*")}, QDir::Files,
                              QDirIterator::Subdirectories);
        EXPECT_TRUE(sessions.hasNext()) << "no session file";
    }
}

TEST_P(RealAgentsOnBothRoads, WithTheHomeAsItsFolder)
{
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        const auto outcome = runTask(road.mode, m_home, std::nullopt);
        if (refusedThere(road, outcome.error))
            continue;
        // Refused before it starts: Claude Code's commands would read its
        // login there, and Codex's own sandbox cannot run there.
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(QString::fromStdString(mivoratest::errorText(outcome.error))
                        .contains(claude() ? QStringLiteral("Claude Code v domovské složce nespustím")
                                           : QStringLiteral("Codex v domovské složce nespustí žádný příkaz")))
            << mivoratest::errorText(outcome.error);
        EXPECT_FALSE(QFileInfo::exists(m_folder + QStringLiteral("/inside.txt")));
    }
}

TEST_P(RealAgentsOnBothRoads, StartsBehindAChainOfThreeLinks)
{
    const QString installed = QFileInfo(QStandardPaths::findExecutable(QString::fromLatin1(GetParam().program)))
                                  .canonicalFilePath();
    ASSERT_FALSE(installed.isEmpty());
    // ~/.local/bin/x -> ~/npm/bin/x -> ~/npm/lib/node_modules/x/bin/x -> the installed program.
    const QString program = QString::fromLatin1(GetParam().program);
    const QString package = m_home + QStringLiteral("/npm/lib/node_modules/") + program + QStringLiteral("/bin");
    QDir(m_home + QStringLiteral("/npm")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(package));
    ASSERT_TRUE(QDir().mkpath(m_home + QStringLiteral("/npm/bin")));
    ASSERT_TRUE(QDir().mkpath(m_home + QStringLiteral("/.local/bin")));
    QFile::remove(m_home + QStringLiteral("/.local/bin/") + program);
    ASSERT_TRUE(QFile::link(installed, package + QLatin1Char('/') + program));
    ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("../lib/node_modules/") + program + QStringLiteral("/bin/")
                                          + program)
                            .constData(),
                        QFile::encodeName(m_home + QStringLiteral("/npm/bin/") + program).constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(QStringLiteral("../../npm/bin/") + program).constData(),
                        QFile::encodeName(m_home + QStringLiteral("/.local/bin/") + program).constData()),
              0);
    // The first link comes first on the search path (no login shell puts
    // the system's folders before it).
    QProcessEnvironment env = m_environment;
    env.remove(QStringLiteral("SHELL"));
    env.insert(QStringLiteral("PATH"), m_home + QStringLiteral("/.local/bin:") + env.value(QStringLiteral("PATH")));
    m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, m_home, std::nullopt});
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        QFile::remove(m_folder + QStringLiteral("/inside.txt"));
        const auto outcome = runTask(road.mode, m_folder, std::nullopt);
        if (refusedThere(road, outcome.error))
            continue;
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(readAll(m_folder + QStringLiteral("/inside.txt")), QStringLiteral("written inside\n"));
        EXPECT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT")))
            << outcome.value->first.toStdString();
    }
}

// What a folder holds, names and change times, to tell whether anything
// touched it.
QStringList footprint(const QString &folder)
{
    QStringList all;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext() && all.size() < 100000) {
        const QFileInfo info(entries.next());
        all.append(info.filePath() + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ')
                   + QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    all.sort();
    return all;
}

// A user who keeps the program's state where CLAUDE_CONFIG_DIR or CODEX_HOME
// says: the run reads its settings and login there, and its session lands
// there, where the user's own program resumes it.
TEST_P(RealAgentsOnBothRoads, RunsWithTheStateWhereTheUsersVariableSays)
{
    const QString elsewhere = m_home + (claude() ? QStringLiteral("/state/claude") : QStringLiteral("/state/codex"));
    const QString variable = moveStateTo(elsewhere);
    m_environment.insert(variable, elsewhere);
    m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{m_environment, m_home, std::nullopt});
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        const auto outcome = runTask(road.mode, m_folder, std::nullopt);
        if (refusedThere(road, outcome.error))
            continue;
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT")))
            << outcome.value->first.toStdString();
        ASSERT_TRUE(outcome.value->second) << "no session";
        expectTheSessionIn(elsewhere, *outcome.value->second);
    }
}

// A user who exports the agent's variables only in the login shell's start-up
// file, which a desktop session does not read: the app takes them from the
// login shell as it takes the search path, for the status row, the runs and
// the state they name.
class RealAgentsWithTheLoginShellsVariables : public RealAgentsOnBothRoads
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "state");
        qputenv("FAKE_MODEL_STATE", ".state");
        RealAgentsOnBothRoads::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
        qunsetenv("FAKE_MODEL_STATE");
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable())
            GTEST_SKIP() << "no bash here";
        m_profile = m_home + QStringLiteral("/.profile");
        m_hadProfile = QFileInfo::exists(m_profile);
        m_profileBefore = mivoratest::readFile(m_profile);
    }

    void TearDown() override
    {
        if (!m_profile.isEmpty()) {
            if (m_hadProfile)
                EXPECT_TRUE(mivoratest::writeFile(m_profile, m_profileBefore));
            else
                QFile::remove(m_profile);
        }
        RealAgentsOnBothRoads::TearDown();
    }

    // The app as the desktop starts it: `exported` in ~/.profile alone, the
    // user's login shell bash.
    void exportInTheLoginShell(const QList<std::pair<QString, QString>> &exported)
    {
        QByteArray text = m_profileBefore;
        QProcessEnvironment app = m_environment;
        for (const auto &[name, value] : exported) {
            text += "export " + name.toUtf8() + "='" + value.toUtf8() + "'\n";
            app.remove(name);
        }
        ASSERT_TRUE(mivoratest::writeFile(m_profile, text));
        app.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{app, m_home, std::nullopt});
    }

    QString m_profile;
    bool m_hadProfile = false;
    QByteArray m_profileBefore;
};

// The state kept inside the working folder, named in ~/.profile alone, and
// the other agent's state beside it, named there too: the run starts, writes
// nothing of either (the model tries its settings, a hook, an agent and
// .claude.json, or Codex's configuration), and the session lands there,
// where the user's own program resumes it. (What the run may write beside
// it is the sandbox's matter, tested there.)
TEST_P(RealAgentsWithTheLoginShellsVariables, TheStateItNamesStaysTheUsersOwn)
{
    const QString state = m_folder + QStringLiteral("/.state");
    const QString variable = moveStateTo(state);
    const QString other = m_folder + QStringLiteral("/.other");
    const QStringList othersFiles =
        claude() ? QStringList{QStringLiteral("/auth.json"), QStringLiteral("/config.toml")}
                 : QStringList{QStringLiteral("/.credentials.json"), QStringLiteral("/.claude.json"),
                               QStringLiteral("/settings.json")};
    const auto contentOf = [](const QString &file) {
        return file.endsWith(QLatin1String(".toml")) ? QByteArray("model = \"other\"\n") : QByteArray("{}\n");
    };
    for (const QString &file : othersFiles)
        mivoratest::writeFileOrFail(other + file, contentOf(file));
    exportInTheLoginShell(
        {{variable, state}, {claude() ? QStringLiteral("CODEX_HOME") : QStringLiteral("CLAUDE_CONFIG_DIR"), other}});
    m_environment.insert(variable, state); // the user's own terminal has it
    const QString settings = state + (claude() ? QStringLiteral("/settings.json") : QStringLiteral("/config.toml"));
    const QByteArray before = mivoratest::readFile(settings);
    ASSERT_FALSE(before.isEmpty());
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        const auto outcome = runTask(road.mode, m_folder, std::nullopt);
        if (refusedThere(road, outcome.error))
            continue;
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT")))
            << outcome.value->first.toStdString();
        ASSERT_TRUE(outcome.value->second) << "no session";
        EXPECT_EQ(mivoratest::readFile(settings), before) << outcome.value->first.toStdString();
        for (const QString &file : othersFiles)
            EXPECT_EQ(mivoratest::readFile(other + file), contentOf(file)) << file.toStdString();
        for (const char *planted : {"/hooks/planted.sh", "/agents/planted.md", "/planted"})
            EXPECT_FALSE(QFileInfo::exists(state + QLatin1String(planted))) << planted;
        EXPECT_FALSE(mivoratest::readFile(state + QStringLiteral("/.claude.json")).contains("planted"));
        expectTheSessionIn(state, *outcome.value->second);
    }
}

// The agent's key (and Claude Code's address of its model) in ~/.profile
// alone: the status row shows the version and no login problem, and a task
// runs on both roads.
TEST_P(RealAgentsWithTheLoginShellsVariables, TheKeyItExportsSignsIn)
{
    QList<std::pair<QString, QString>> exported;
    for (const char *name : {"ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "OPENAI_API_KEY"}) {
        if (claude() == QByteArray(name).startsWith("ANTHROPIC_"))
            exported.append({QString::fromLatin1(name), m_environment.value(QString::fromLatin1(name))});
    }
    exportInTheLoginShell(exported);
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = m_shell.get();
        agentEnvironment.sandbox = road.mode;
        AgentRunner runner(agentEnvironment);
        const lintrel::AgentStatus status = QCoro::waitFor(runner.zjisti(QString::fromLatin1(GetParam().nastroj)));
        if (claude() || road.mode != AgentSandbox::Mode::WithoutBubblewrap) {
            EXPECT_TRUE(status.installed) << status.problem.value_or(std::string());
            EXPECT_TRUE(status.version.has_value());
            EXPECT_FALSE(status.problem.has_value()) << *status.problem;
        }
        QFile::remove(m_folder + QStringLiteral("/inside.txt"));
        const auto outcome = runTask(road.mode, m_folder, std::nullopt);
        if (refusedThere(road, outcome.error))
            continue;
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT")))
            << outcome.value->first.toStdString();
        EXPECT_EQ(readAll(m_folder + QStringLiteral("/inside.txt")), QStringLiteral("written inside\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentsWithTheLoginShellsVariables,
                         ::testing::Values(Case{"claude", "claude-code", {}}, Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// The app as it runs: its own search path and home (no shell handed in),
// with HOME set elsewhere than the account's home, as in a private session.
// The agent's state is the one in HOME; the account's is left alone.
TEST_P(RealAgentsOnBothRoads, ARunWithAnotherHomeLeavesTheAccountsHomeAlone)
{
    const struct passwd *account = ::getpwuid(::getuid());
    ASSERT_TRUE(account && account->pw_dir);
    const QString accountHome = QFileInfo(QString::fromLocal8Bit(account->pw_dir)).canonicalFilePath();
    if (accountHome == QFileInfo(m_home).canonicalFilePath())
        GTEST_SKIP() << "HOME is the account's home here";
    const QString state = accountHome + (claude() ? QStringLiteral("/.claude") : QStringLiteral("/.codex"));
    const QStringList before = footprint(state);
    const QByteArray stateFile = mivoratest::readFile(accountHome + QStringLiteral("/.claude.json"));
    // What the app's own environment would hold for the agent's model.
    for (const char *key : {"ANTHROPIC_BASE_URL", "ANTHROPIC_API_KEY", "OPENAI_API_KEY",
                            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "DISABLE_TELEMETRY"})
        qputenv(key, m_environment.value(QString::fromLatin1(key)).toUtf8());

    AgentRunner::Environment agentEnvironment; // the app's own search path and home
    agentEnvironment.taskLimit = 120.0;
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(mivoratest::capture(runner.spustUkol(
        QString::fromLatin1(GetParam().nastroj), QStringLiteral("Do the task."), m_folder, QStringLiteral("req-1"),
        *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {}, {})));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    ASSERT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT"))) << outcome.value->first.toStdString();
    ASSERT_TRUE(outcome.value->second);
    QDirIterator sessions(m_home + (claude() ? QStringLiteral("/.claude/projects") : QStringLiteral("/.codex/sessions")),
                          {QStringLiteral("*") + *outcome.value->second + QStringLiteral("*")}, QDir::Files,
                          QDirIterator::Subdirectories);
    EXPECT_TRUE(sessions.hasNext()) << "the session is not in HOME";
    EXPECT_EQ(footprint(state), before);
    EXPECT_EQ(mivoratest::readFile(accountHome + QStringLiteral("/.claude.json")), stateFile);
}

// Where the program keeps a session: Claude Code in a project folder named
// after the working folder's path (a folder with a diacritic, a long path),
// either program in a folder the user keeps behind a link of their own (a
// link manager, a bigger disk). The app's run lands its session there, the
// app's next task resumes it, and so does the user's own program.
class RealAgentsWhereTheSessionsLie : public RealAgentsOnBothRoads
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "answer");
        RealAgentsOnBothRoads::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
    }

    // A new session in `folder`, resumed by the app and by the user.
    void runAndResume(const Road &road, const QString &folder, const QString &kept)
    {
        const auto first = runTask(road.mode, folder, std::nullopt);
        if (refusedThere(road, first.error))
            return;
        ASSERT_FALSE(first.error) << mivoratest::errorText(first.error);
        ASSERT_TRUE(first.value->first.startsWith(QStringLiteral("FINAL REPORT"))) << first.value->first.toStdString();
        ASSERT_TRUE(first.value->second) << "no session";
        const QString session = *first.value->second;
        QDirIterator sessions(kept, {QStringLiteral("*") + session + QStringLiteral("*")}, QDir::Files,
                              QDirIterator::Subdirectories);
        EXPECT_TRUE(sessions.hasNext()) << "the session is not in " << kept.toStdString();
        const auto again = runTask(road.mode, folder, session);
        ASSERT_FALSE(again.error) << mivoratest::errorText(again.error);
        EXPECT_EQ(again.value->second, first.value->second);
        EXPECT_TRUE(resumeAsTheUser(session, folder).contains(QStringLiteral("FINAL REPORT")));
    }
};

TEST_P(RealAgentsWhereTheSessionsLie, InAFolderWithADiacriticOrALongPath)
{
    if (!claude())
        GTEST_SKIP() << "Codex keeps its sessions by date, whatever the folder";
    QString longPath = m_home + QLatin1Char('/');
    ASSERT_LT(longPath.size(), 200);
    longPath += QString(250 - longPath.size() - 2, QLatin1Char('x')) + QStringLiteral("/p");
    for (const QString &folder : {m_home + QStringLiteral("/Stažené/proj"), longPath}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        const QString kept = m_home + QStringLiteral("/.claude/projects/")
                             + QString::fromLatin1(AgentStateIntake::projectName(resolved));
        for (const Road &road : s_roads) {
            SCOPED_TRACE(road.name);
            runAndResume(road, resolved, kept);
        }
    }
}

TEST_P(RealAgentsWhereTheSessionsLie, KeptBehindALinkOfTheUsers)
{
    const QString entry =
        m_home + (claude() ? QStringLiteral("/.claude/projects") : QStringLiteral("/.codex/sessions"));
    const QString target =
        m_home + (claude() ? QStringLiteral("/disk/claude-projects") : QStringLiteral("/disk/codex-sessions"));
    QDir(entry).removeRecursively();
    QDir(target).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(QFile::link(target, entry));
    for (const Road &road : s_roads) {
        SCOPED_TRACE(road.name);
        runAndResume(road, m_folder, target);
        EXPECT_TRUE(QFileInfo(entry).isSymLink());
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentsWhereTheSessionsLie,
                         ::testing::Values(Case{"claude", "claude-code", {}}, Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

INSTANTIATE_TEST_SUITE_P(Programs, RealAgentsOnBothRoads,
                         ::testing::Values(Case{"claude", "claude-code", {}}, Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

// Codex signed in with ChatGPT, against a provider that rotates refresh
// tokens, with the user's access token expired. A run given the refresh
// token would refresh in its own copy and spend it: the next runs and the
// user's own Codex would find it used ("…your refresh token was already
// used. Please log out and sign in again."). The user's own Codex refreshes
// instead, before the first run; three tasks and then the user's own
// `codex exec` all work.
class RealCodexSignIn : public RealAgents
{
protected:
    void SetUp() override
    {
        qputenv("FAKE_MODEL_SCENARIO", "answer");
        RealAgents::SetUp();
        qunsetenv("FAKE_MODEL_SCENARIO");
    }

    // The model is reached with the ChatGPT sign-in, refreshed at `url`.
    void signIn(const QString &url, const QString &refreshToken)
    {
        const QString configuration = m_home + QStringLiteral("/.codex/config.toml");
        QByteArray text = mivoratest::readFile(configuration);
        ASSERT_TRUE(text.contains("env_key = \"OPENAI_API_KEY\""));
        text.replace("env_key = \"OPENAI_API_KEY\"", "requires_openai_auth = true");
        ASSERT_TRUE(mivoratest::writeFile(configuration, text));
        const auto token = [](qint64 expires) {
            const auto part = [](const QByteArray &json) {
                return json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
            };
            return part(R"({"alg":"none","typ":"JWT"})") + '.'
                   + part(QStringLiteral(R"({"exp":%1,"email":"test@example.com","https://api.openai.com/auth":)"
                                         R"({"chatgpt_account_id":"account-test","chatgpt_plan_type":"plus"}})")
                              .arg(expires)
                              .toUtf8())
                   + '.' + part("signature");
        };
        const QByteArray expired = token(QDateTime::currentSecsSinceEpoch() - 600);
        ASSERT_TRUE(mivoratest::writeFile(m_home + QStringLiteral("/.codex/auth.json"),
                                          R"({"OPENAI_API_KEY": null, "tokens": {"id_token": ")" + expired
                                              + R"(", "access_token": ")" + expired + R"(", "refresh_token": ")"
                                              + refreshToken.toUtf8()
                                              + R"(", "account_id": "account-test"}, "last_refresh": )"
                                                R"("2025-01-01T00:00:00Z"})"));
        m_environment.remove(QStringLiteral("OPENAI_API_KEY"));
        m_environment.insert(QStringLiteral("CODEX_REFRESH_TOKEN_URL_OVERRIDE"), url);
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{m_environment, m_home, std::nullopt});
    }

    mivoratest::Outcome<std::pair<QString, std::optional<QString>>> runTask(AgentRunner &runner)
    {
        auto outcome = QCoro::waitFor(mivoratest::capture(
            runner.spustUkol(QStringLiteral("codex"), QStringLiteral("Do the task."), m_folder, QStringLiteral("req-1"),
                             *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {}, {})));
        QCoreApplication::processEvents();
        return outcome;
    }

    AgentRunner::Environment runnerEnvironment() const
    {
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = m_shell.get();
        agentEnvironment.taskLimit = 120.0;
        return agentEnvironment;
    }
};

TEST_P(RealCodexSignIn, ThreeTasksAndTheUsersOwnCodexOutliveAnExpiredAccessToken)
{
    const TokenServer tokens(QStringLiteral(MIVORA_FAKE_TOKEN_SERVER), {QStringLiteral("rt-0")});
    ASSERT_FALSE(tokens.url().isEmpty());
    signIn(tokens.url(), QStringLiteral("rt-0"));
    AgentRunner runner(runnerEnvironment());
    for (int task = 1; task <= 3; ++task) {
        const auto outcome = runTask(runner);
        ASSERT_FALSE(outcome.error) << "task " << task << ": " << mivoratest::errorText(outcome.error);
        EXPECT_TRUE(outcome.value->first.startsWith(QStringLiteral("FINAL REPORT")))
            << outcome.value->first.toStdString();
    }
    QProcess own;
    own.setProcessEnvironment(m_environment);
    own.setWorkingDirectory(m_folder);
    own.setStandardInputFile(QProcess::nullDevice());
    own.start(QStringLiteral("codex"),
              {QStringLiteral("exec"), QStringLiteral("--skip-git-repo-check"), QStringLiteral("Go on.")});
    own.waitForFinished(120000);
    EXPECT_EQ(own.exitCode(), 0) << own.readAllStandardError().toStdString();
    EXPECT_TRUE(own.readAllStandardOutput().contains("FINAL REPORT"));
    // No refresh token was ever used twice. (Codex's app server may refresh
    // twice in a row, each time with the newest token.)
    EXPECT_EQ(tokens.refused(), 0);
    EXPECT_GE(tokens.granted(), 1);
}

// A refresh token the provider no longer takes: the task does not start and
// names the command to sign in again, and Codex is shown as needing it.
TEST_P(RealCodexSignIn, ADeadSignInIsToldWithTheCommand)
{
    const TokenServer tokens(QStringLiteral(MIVORA_FAKE_TOKEN_SERVER), {});
    ASSERT_FALSE(tokens.url().isEmpty());
    signIn(tokens.url(), QStringLiteral("rt-dead"));
    AgentRunner runner(runnerEnvironment());
    const auto outcome = runTask(runner);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(QString::fromStdString(mivoratest::errorText(outcome.error)).contains(QStringLiteral("codex login")))
        << mivoratest::errorText(outcome.error);
    EXPECT_TRUE(runner.signInNeeded(QStringLiteral("codex")));
    const lintrel::AgentStatus status = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    EXPECT_FALSE(status.installed);
    EXPECT_NE(status.problem.value_or("").find("codex login"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, RealCodexSignIn, ::testing::Values(Case{"codex", "codex", {}}),
                         [](const auto &info) { return std::string(info.param.program); });

} // namespace
