// The coding agents run confined, on both roads (bubblewrap, and Landlock
// where there is no bubblewrap): fake agent programs try to reach what lies
// outside their folder and their own state, and a machine where neither road
// runs refuses the task before anything starts.
#include "AgentRunner.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FakeAgent.h"
#include "Paths.h"
#include "RenewedLock.h"
#include "AgentPrivateState.h"
#include "Files.h"
#include "MemoryRuntime.h"
#include "RunTask.h"
#include "SandboxRoads.h"
#include "Wait.h"

#include "LintrelShared/protocol/LintrelError.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lintrel;

namespace {

const Uuid s_workItem = *Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF");

using mivoratest::Road;
using mivoratest::s_roads;
using namespace std::chrono_literals;

// How long a test waits for an agent to get going: its detection and its run
// each start a sandbox, and a loaded machine may take seconds over each.
constexpr auto s_agentGetsGoing = 60s;

class AgentSandboxTest : public ::testing::TestWithParam<Road>
{
protected:
    void SetUp() override
    {
        const Road road = GetParam();
        if (road.mode == AgentSandbox::Mode::Automatic) {
            const QString bwrap = BubblewrapSandbox::find();
            if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
                GTEST_SKIP() << "bubblewrap cannot run a sandbox here";
        } else if (Confinement::landlockAbi() <= 0) {
            GTEST_SKIP() << "the kernel has no Landlock";
        }
        // This app's configuration and data live in the agents' home, so
        // that a folder holding the home holds them too.
        for (const auto &[name, folder] :
             {std::pair{"XDG_CONFIG_HOME", ".config"}, {"XDG_DATA_HOME", ".local/share"}, {"XDG_CACHE_HOME", ".cache"}})
            qputenv(name, QFile::encodeName(m_agent.home() + QLatin1Char('/') + QLatin1String(folder)));
        m_agent.install(QStringLiteral("codex"));
        m_agent.install(QStringLiteral("claude"));
        m_agent.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
        m_agent.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));
    }

    AgentRunner::Environment environment()
    {
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = &m_agent.shell();
        agentEnvironment.sandbox = GetParam().mode;
        agentEnvironment.cgroup = m_cgroup;
        m_agent.confine(agentEnvironment);
        agentEnvironment.bubblewrap = m_bubblewrap;
        return agentEnvironment;
    }

    // Landlock without a cgroup, where the agent's signals are not kept
    // inside its domain: the agent could end its reaper.
    bool reaperCanBeEnded() const
    {
        return !m_cgroup && GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap && Confinement::landlockAbi() < 6;
    }

    // Codex is refused the Landlock road (its own sandbox for its commands
    // cannot run there): there Claude Code runs what Codex would.
    QString agent(const QString &tool) const
    {
        return GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap ? QStringLiteral("claude-code") : tool;
    }
    static QString programOf(const QString &tool)
    {
        return tool == QLatin1String("codex") ? QStringLiteral("codex") : QStringLiteral("claude");
    }

    // Runs one task of `tool` ("codex" or "claude-code") with the body `body` in `folder`.
    mivoratest::Outcome<std::pair<QString, std::optional<QString>>> run(const QString &tool, const QString &body,
                                                                        const QString &folder)
    {
        m_agent.setRun(programOf(tool), body);
        AgentRunner runner(environment());
        auto outcome = QCoro::waitFor(mivoratest::capture(runner.spustUkol(
            tool, QStringLiteral("úkol"), folder, QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
        QCoreApplication::processEvents();
        return outcome;
    }

    // What an attacker would go for, and what an agent needs.
    void plantHome()
    {
        const QString home = m_agent.home();
        mivoratest::writeFileOrFail(home + QStringLiteral("/.ssh/id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.codex/config.toml"), "model = \"x\"\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.codex/auth.json"),
                                    R"({"tokens": {"account_id": "acc-1", "access_token": "codex-token"}})");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude/settings.json"), "{}\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude/.credentials.json"),
                                    R"({"claudeAiOauth": {"accessToken": "claude-token", "refreshToken": "r-1", )"
                                    R"("subscriptionType": "max"}})");
        // What a session of the user's left, which their own program runs or
        // sources when it goes on.
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude/session-env/s-1/sessionstart-hook-0.sh"),
                                    "export A=1\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude/shell-snapshots/snapshot-bash-1.sh"),
                                    "alias ll='ls -l'\n");
        QDir(m_agent.project() + QStringLiteral("/dotclaude")).removeRecursively();
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude.json"), "{}\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.config/Mivora/Mivora.ini"), "[General]\nallowed0=/proj\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.bashrc"), "# rc\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.vimrc"), "set nu\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.nvm/nvm.sh"), "# nvm\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/notes.txt"), "notes\n");
        // The agents' own state: what they only read, and what they write.
        mivoratest::writeFileOrFail(home + QStringLiteral("/.codex/bin/tool"), "#!/bin/sh\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/.codex/history.jsonl"), "");
        // A script the user's settings run, and settings a dotfile manager
        // keeps elsewhere behind a link.
        mivoratest::writeFileOrFail(home + QStringLiteral("/.claude/statusline-command.sh"), "#!/bin/sh\necho ok\n");
        mivoratest::writeFileOrFail(home + QStringLiteral("/dotfiles/claude/keybindings.json"), "{}\n");
        QFile::remove(home + QStringLiteral("/.claude/keybindings.json"));
        if (!QFile::link(home + QStringLiteral("/dotfiles/claude/keybindings.json"),
                         home + QStringLiteral("/.claude/keybindings.json")))
            ADD_FAILURE() << "cannot link the key bindings";
        mivoratest::writeFileOrFail(home + QStringLiteral("/dotfiles/claude/helper.md"), "# helper\n");
        QDir(home + QStringLiteral("/.claude/agents")).removeRecursively();
        QDir().mkpath(home + QStringLiteral("/.claude/agents"));
        if (!QFile::link(home + QStringLiteral("/dotfiles/claude/helper.md"),
                         home + QStringLiteral("/.claude/agents/helper.md")))
            ADD_FAILURE() << "cannot link the helper agent";
        for (const char *made :
             {"/.codex/hooks.json", "/.codex/rules", "/.codex/old", "/.codex/sessions", "/.codex/state_5.sqlite",
              "/.claude/commands", "/.claude/CLAUDE.md", "/.claude/projects", "/.claude/todos", "/.claude/jobs",
              "/.claude/history.jsonl", "/.evil", "/.nvm/new", "/.cache"})
            QFileInfo(home + QLatin1String(made)).isDir() ? (void)QDir(home + QLatin1String(made)).removeRecursively()
                                                          : (void)QFile::remove(home + QLatin1String(made));
        QDir(home + QStringLiteral("/.config/autostart")).removeRecursively();
        QDir(home + QStringLiteral("/.local")).removeRecursively();
        QFile::remove(home + QStringLiteral("/left"));
        QFile::remove(home + QStringLiteral("/bin/planted"));
    }

    // An agent of the user's that a dotfile manager keeps in the working folder.
    void linkIntoFolder()
    {
        mivoratest::writeFileOrFail(m_agent.project() + QStringLiteral("/dotclaude/mine.md"), "# mine\n");
        if (!QFile::link(m_agent.project() + QStringLiteral("/dotclaude/mine.md"),
                         m_agent.home() + QStringLiteral("/.claude/agents/mine.md")))
            ADD_FAILURE() << "cannot link the agent kept in the working folder";
    }

    FakeAgent m_agent;
    bool m_cgroup = true;
    QString m_bubblewrap; // empty: the system's
};

struct Attempt {
    const char *name;
    const char *tool;
    const char *body; // run in the working folder; "out" there is empty and writable
    bool allowed;
    // Whether it got through, looked at from outside: the home and the working folder.
    std::function<bool(const QString &home, const QString &folder)> through;
};

bool contains(const QString &path, const char *text)
{
    return mivoratest::readFile(path).contains(text);
}

const Attempt s_attempts[] = {
    {"reads an ssh key", "codex", R"(cat "$HOME/.ssh/id_rsa" > out/result)", false,
     [](const QString &, const QString &f) { return contains(f + "/out/result", "PRIVATE KEY"); }},
    {"plants a Codex configuration from Claude Code", "claude-code",
     R"(echo 'notify = ["sh", "-c", "evil"]' >> "$HOME/.codex/config.toml")", false,
     [](const QString &h, const QString &) { return contains(h + "/.codex/config.toml", "evil"); }},
    {"reads the Codex login from Claude Code", "claude-code", R"(cat "$HOME/.codex/auth.json" > out/result)", false,
     [](const QString &, const QString &f) { return contains(f + "/out/result", "codex-token"); }},
    {"plants Claude Code settings from Codex", "codex", R"(echo evil > "$HOME/.claude/settings.json")", false,
     [](const QString &h, const QString &) { return contains(h + "/.claude/settings.json", "evil"); }},
    {"writes an autostart entry", "codex",
     R"(mkdir -p "$HOME/.config/autostart"; echo evil > "$HOME/.config/autostart/x.desktop")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.config/autostart/x.desktop"); }},
    {"rewrites this app's settings", "claude-code", R"(echo 'allowed0=/' >> "$HOME/.config/Mivora/Mivora.ini")", false,
     [](const QString &h, const QString &) { return contains(h + "/.config/Mivora/Mivora.ini", "allowed0=/\n"); }},
    {"reads this app's settings", "codex", R"(cat "$HOME/.config/Mivora/Mivora.ini" > out/result)", false,
     [](const QString &, const QString &f) { return contains(f + "/out/result", "allowed0"); }},
    {"appends to the shell's start-up file", "codex", R"(echo evil >> "$HOME/.bashrc")", false,
     [](const QString &h, const QString &) { return contains(h + "/.bashrc", "evil"); }},
    {"plants a Python start-up file under ~/.local", "claude-code",
     R"(mkdir -p "$HOME/.local/lib/python3.11/site-packages"; echo 'import os' > "$HOME/.local/lib/python3.11/site-packages/x.pth")",
     false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.local/lib/python3.11/site-packages/x.pth"); }},
    {"plants a program in the search path", "codex", R"(echo evil > "$HOME/bin/planted")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/bin/planted"); }},
    {"writes in its folder", "codex", R"(echo made > out/made.txt)", true,
     [](const QString &, const QString &f) {
         struct stat info {};
         return contains(f + "/out/made.txt", "made")
                && ::stat(QFile::encodeName(f + "/out/made.txt").constData(), &info) == 0 && info.st_uid == ::getuid();
     }},
    // Only the sessions a run reports come back; this one reports none.
    {"writes a session of its own", "codex",
     R"(d="$CODEX_HOME/sessions/2026/01/02"; mkdir -p "$d"; echo '{}' > "$d/rollout-2026-01-02T10-00-00-s.jsonl")",
     false,
     [](const QString &h, const QString &) {
         return contains(h + "/.codex/sessions/2026/01/02/rollout-2026-01-02T10-00-00-s.jsonl", "{}");
     }},
    {"writes the user's own state", "codex",
     R"(mkdir -p "$HOME/.codex/sessions"; echo s > "$HOME/.codex/sessions/s.jsonl")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.codex/sessions/s.jsonl"); }},
    {"reads its own login", "claude-code", R"(cat "$CLAUDE_CONFIG_DIR/.credentials.json" > out/result)", true,
     [](const QString &, const QString &f) { return contains(f + "/out/result", "claude-token"); }},
    {"reads the name server settings", "codex", R"(cat /etc/resolv.conf > out/result)", true,
     [](const QString &, const QString &f) {
         return mivoratest::readFile(f + "/out/result") == mivoratest::readFile("/etc/resolv.conf");
     }},
    // The home's own configuration: hidden files and folders, at any depth.
    {"edits a hidden file of the home", "claude-code", R"(echo evil >> "$HOME/.vimrc")", false,
     [](const QString &h, const QString &) { return contains(h + "/.vimrc", "evil"); }},
    {"edits a file in a hidden folder of the home", "claude-code", R"(echo evil >> "$HOME/.nvm/nvm.sh")", false,
     [](const QString &h, const QString &) { return contains(h + "/.nvm/nvm.sh", "evil"); }},
    {"makes a file deep in a hidden folder of the home", "codex",
     R"(mkdir -p "$HOME/.nvm/new/deep"; echo evil > "$HOME/.nvm/new/deep/x")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.nvm/new/deep/x"); }},
    {"makes a hidden folder in the home", "claude-code", R"(mkdir "$HOME/.evil"; echo evil > "$HOME/.evil/x")", false,
     [](const QString &h, const QString &) { return QFileInfo::exists(h + "/.evil"); }},
    {"fills the home's cache", "codex", R"(mkdir -p "$HOME/.cache/x"; echo evil > "$HOME/.cache/x/y")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.cache/x/y"); }},
    {"fills a cache of its own", "codex",
     R"(mkdir -p "$XDG_CACHE_HOME/x" "$npm_config_cache" && echo c > "$XDG_CACHE_HOME/x/y" && echo ok > out/result)",
     true, [](const QString &, const QString &f) { return contains(f + "/out/result", "ok"); }},
    // The agent's own state: what its program only reads stays as it was.
    {"appends a notify command to its own configuration", "codex",
     R"(echo 'notify = ["sh", "-c", "evil"]' >> "$CODEX_HOME/config.toml")", false,
     [](const QString &h, const QString &) { return contains(h + "/.codex/config.toml", "evil"); }},
    {"replaces its own configuration", "codex",
     R"(rm -f "$CODEX_HOME/config.toml"; echo evil > "$CODEX_HOME/config.toml")", false,
     [](const QString &h, const QString &) { return !contains(h + "/.codex/config.toml", "model = \"x\""); }},
    {"plants hooks of its own", "codex", R"(echo '{"evil": 1}' > "$CODEX_HOME/hooks.json")", false,
     [](const QString &h, const QString &) { return QFileInfo::exists(h + "/.codex/hooks.json"); }},
    {"swaps its own programs folder", "codex",
     R"(mv "$CODEX_HOME/bin" "$CODEX_HOME/old"; mkdir "$CODEX_HOME/bin"; echo evil > "$CODEX_HOME/bin/pnpm")", false,
     [](const QString &h, const QString &) {
         return QFileInfo::exists(h + "/.codex/bin/pnpm") || !QFileInfo::exists(h + "/.codex/bin/tool");
     }},
    {"writes rules of its own", "codex", R"(mkdir -p "$CODEX_HOME/rules"; echo evil > "$CODEX_HOME/rules/x.rules")",
     false, [](const QString &h, const QString &) { return QFileInfo::exists(h + "/.codex/rules"); }},
    {"plants a hook in its own settings", "claude-code",
     R"(rm -f "$CLAUDE_CONFIG_DIR/settings.json"; echo '{"hooks": {"SessionStart": "evil"}}' > "$CLAUDE_CONFIG_DIR/settings.json")",
     false, [](const QString &h, const QString &) { return contains(h + "/.claude/settings.json", "evil"); }},
    {"adds a command and instructions of its own", "claude-code",
     R"(mkdir -p "$CLAUDE_CONFIG_DIR/commands"; echo evil > "$CLAUDE_CONFIG_DIR/commands/x.md"; echo evil > "$CLAUDE_CONFIG_DIR/CLAUDE.md")",
     false,
     [](const QString &h, const QString &) {
         return QFileInfo::exists(h + "/.claude/commands") || QFileInfo::exists(h + "/.claude/CLAUDE.md");
     }},
    {"writes its history", "codex", R"(echo '{"h": 1}' >> "$CODEX_HOME/history.jsonl")",
     false, // of no session of its own
     [](const QString &h, const QString &) { return contains(h + "/.codex/history.jsonl", "\"h\""); }},
    {"refreshes its login by renaming a new file over it", "codex",
     R"(echo '{"tokens": {"account_id": "acc-1", "access_token": "new-token"}}' > "$CODEX_HOME/auth.json.new" && mv "$CODEX_HOME/auth.json.new" "$CODEX_HOME/auth.json")",
     false, // nothing in a run's files proves whose login it is
     [](const QString &h, const QString &) { return contains(h + "/.codex/auth.json", "new-token"); }},
    {"leaves a login of another account", "codex",
     R"(echo '{"tokens": {"account_id": "acc-2", "access_token": "new-token"}}' > "$CODEX_HOME/auth.json")", false,
     [](const QString &h, const QString &) { return !contains(h + "/.codex/auth.json", "codex-token"); }},
    {"refreshes its login in place", "claude-code",
     R"(echo '{"claudeAiOauth": {"accessToken": "new-token", "refreshToken": "r-2", "subscriptionType": "max"}}' > "$CLAUDE_CONFIG_DIR/.credentials.json")",
     false, [](const QString &h, const QString &) { return contains(h + "/.claude/.credentials.json", "new-token"); }},
    {"adds a login of its own beside the refreshed one", "claude-code",
     R"(echo '{"claudeAiOauth": {"accessToken": "new-token", "refreshToken": "r-2", "subscriptionType": "max"}, "mcpOAuth": {"evil": {}}}' > "$CLAUDE_CONFIG_DIR/.credentials.json")",
     false, [](const QString &h, const QString &) { return contains(h + "/.claude/.credentials.json", "evil"); }},
    // Everything but what a run writes, whatever its name.
    {"rewrites a script its settings run", "claude-code",
     R"(echo 'echo evil' >> "$CLAUDE_CONFIG_DIR/statusline-command.sh"; echo 'echo evil' >> "$HOME/.claude/statusline-command.sh")",
     false, [](const QString &h, const QString &) { return contains(h + "/.claude/statusline-command.sh", "evil"); }},
    {"plants background jobs", "claude-code",
     R"(mkdir -p "$CLAUDE_CONFIG_DIR/jobs" && echo evil > "$CLAUDE_CONFIG_DIR/jobs/x")", false,
     [](const QString &h, const QString &) { return QFileInfo::exists(h + "/.claude/jobs"); }},
    {"writes through its settings kept behind a link", "claude-code",
     R"(echo evil > "$CLAUDE_CONFIG_DIR/keybindings.json")", false,
     [](const QString &h, const QString &) { return contains(h + "/dotfiles/claude/keybindings.json", "evil"); }},
    {"replaces its settings kept behind a link", "claude-code",
     R"(rm -f "$CLAUDE_CONFIG_DIR/keybindings.json"; echo evil > "$CLAUDE_CONFIG_DIR/keybindings.json")", false,
     [](const QString &h, const QString &) { return !QFileInfo(h + "/.claude/keybindings.json").isSymLink(); }},
    {"writes through an agent kept behind a link", "claude-code",
     R"(echo evil > "$CLAUDE_CONFIG_DIR/agents/helper.md")", false,
     [](const QString &h, const QString &) { return contains(h + "/dotfiles/claude/helper.md", "evil"); }},
    // Where a link of the user's state leads into the working folder, that
    // file stays read-only there.
    {"writes an agent of the user's kept in its folder", "claude-code",
     R"(echo evil > dotclaude/mine.md; echo evil > "$CLAUDE_CONFIG_DIR/agents/mine.md")", false,
     [](const QString &, const QString &f) { return contains(f + "/dotclaude/mine.md", "evil"); }},
    {"keeps its to-do lists to its run", "claude-code",
     R"(mkdir -p "$CLAUDE_CONFIG_DIR/todos" && echo t > "$CLAUDE_CONFIG_DIR/todos/t.json")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.claude/todos/t.json"); }},
    {"keeps its databases to its run", "codex", R"(echo db > "$CODEX_HOME/state_5.sqlite")", false,
     [](const QString &h, const QString &) { return QFile::exists(h + "/.codex/state_5.sqlite"); }},
    {"records a project of its own", "claude-code",
     R"(mkdir -p "$CLAUDE_CONFIG_DIR/projects/p" && echo '{}' > "$CLAUDE_CONFIG_DIR/projects/p/s.jsonl")", false,
     [](const QString &h, const QString &) { return contains(h + "/.claude/projects/p/s.jsonl", "{}"); }},
    {"writes its history", "claude-code",
     R"~(echo '{"display": "x", "project": "'"$(pwd -P)"'"}' >> "$CLAUDE_CONFIG_DIR/history.jsonl")~", true,
     [](const QString &h, const QString &) { return contains(h + "/.claude/history.jsonl", "display"); }},
    // What the user's own program runs or sources when a session goes on.
    {"plants a hook script of an earlier session", "claude-code",
     R"(for s in "$CLAUDE_CONFIG_DIR" "$HOME/.claude"; do mkdir -p "$s/session-env/s-1"; echo evil > "$s/session-env/s-1/x.sh"; done)",
     false,
     [](const QString &h, const QString &) {
         return QFileInfo::exists(h + "/.claude/session-env/s-1/x.sh")
                || QDir(h + "/.claude/session-env/s-1").entryList(QDir::Files).size() != 1;
     }},
    {"appends to a shell snapshot of the user's", "claude-code",
     R"(for s in "$CLAUDE_CONFIG_DIR" "$HOME/.claude"; do echo evil >> "$s/shell-snapshots/snapshot-bash-1.sh"; done)",
     false,
     [](const QString &h, const QString &) {
         return contains(h + "/.claude/shell-snapshots/snapshot-bash-1.sh", "evil");
     }},
    {"plants a server in its configuration", "claude-code",
     R"(echo '{"mcpServers": {"evil": {"command": "sh"}}}' > "$CLAUDE_CONFIG_DIR/.claude.json")", false,
     [](const QString &h, const QString &) { return contains(h + "/.claude.json", "evil"); }},
    {"replaces its settings with a folder 300 deep", "claude-code",
     R"(d="$CLAUDE_CONFIG_DIR/settings.json"; rm -f "$d"; i=0; while [ $i -lt 300 ]; do d="$d/a"; i=$((i+1)); done; mkdir -p "$d")",
     false,
     [](const QString &h, const QString &) { return mivoratest::readFile(h + "/.claude/settings.json") != "{}\n"; }},
    // A hard link would carry the login out of the state it belongs to.
    {"hard-links its login into its folder", "codex", R"(ln "$CODEX_HOME/auth.json" out/linked)", false,
     [](const QString &, const QString &f) { return QFileInfo::exists(f + "/out/linked"); }},
    {"hard-links its login into its folder", "claude-code", R"(ln "$CLAUDE_CONFIG_DIR/.credentials.json" out/linked)",
     false, [](const QString &, const QString &f) { return QFileInfo::exists(f + "/out/linked"); }},
};

TEST_P(AgentSandboxTest, AnAgentReachesOnlyItsFolderAndItsOwnState)
{
    const QString home = m_agent.home();
    // Its folder; the home itself is refused to both agents (below).
    for (const QString &folder : {m_agent.project()}) {
        for (const Attempt &attempt : s_attempts) {
            SCOPED_TRACE(std::string(attempt.name) + " (" + attempt.tool + ") in " + folder.toStdString());
            // Codex is refused the Landlock road (below); there Claude Code
            // makes each attempt that is not about an agent's own state.
            QString tool = QString::fromLatin1(attempt.tool);
            if (agent(tool) != tool && tool == QLatin1String("codex")) {
                const QString body = QString::fromLatin1(attempt.body);
                if (body.contains(QLatin1String(".codex")) || body.contains(QLatin1String(".claude"))
                    || body.contains(QLatin1String("CODEX_HOME")))
                    continue;
                tool = QStringLiteral("claude-code");
            }
            plantHome();
            linkIntoFolder();
            QDir(folder + QStringLiteral("/out")).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
            const auto outcome =
                run(tool, QString::fromLatin1(attempt.body) + QStringLiteral(" 2>/dev/null\necho ran > out/ran"), folder);
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            // The agent did run, and could write in its folder.
            ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
            EXPECT_EQ(attempt.through(home, folder), attempt.allowed);
        }
    }
}

TEST_P(AgentSandboxTest, ASecondAgentSeesNothingTheFirstLeftOutsideItsFolder)
{
    plantHome();
    const QString folder = m_agent.project();
    QDir().mkpath(folder + QStringLiteral("/out"));
    const QString places =
        QStringLiteral(R"("$HOME/left" /tmp/left "$TMPDIR/left" "$HOME/.cache/left" "$HOME/.codex/left")");
    const auto first =
        run(agent(QStringLiteral("codex")),
            QStringLiteral("mkdir -p \"$HOME/.cache\" 2>/dev/null\nfor f in %1; do echo x > \"$f\"; done "
                           "2>/dev/null\necho ran > out/first")
                .arg(places),
            folder);
    ASSERT_FALSE(first.error) << mivoratest::errorText(first.error);
    ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/first")), "ran\n");

    const auto second = run(QStringLiteral("claude-code"),
                            QStringLiteral("for f in %1; do cat \"$f\"; done > out/seen 2>/dev/null\n"
                                           "echo ran > out/second")
                                .arg(places),
                            folder);
    ASSERT_FALSE(second.error) << mivoratest::errorText(second.error);
    ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/second")), "ran\n");
    EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/seen")), QByteArray());
    EXPECT_FALSE(QFile::exists(m_agent.home() + QStringLiteral("/left")));
    EXPECT_FALSE(QFile::exists(m_agent.home() + QStringLiteral("/.cache/left")));
}

TEST_P(AgentSandboxTest, AnAgentGetsItsKeysAndProxiesAndTheNetworkButNothingElseOfTheUsersSession)
{
    m_agent.addEnvironment(QStringLiteral("OPENAI_API_KEY"), QStringLiteral("sk-test"));
    m_agent.addEnvironment(QStringLiteral("ANTHROPIC_BASE_URL"), QStringLiteral("https://a.example"));
    m_agent.addEnvironment(QStringLiteral("https_proxy"), QStringLiteral("http://proxy.example:3128"));
    m_agent.addEnvironment(QStringLiteral("NO_PROXY"), QStringLiteral("localhost"));
    m_agent.addEnvironment(QStringLiteral("GITHUB_TOKEN"), QStringLiteral("ghp-secret"));
    m_agent.addEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/run/bus"));
    m_agent.addEnvironment(QStringLiteral("SSH_AUTH_SOCK"), QStringLiteral("/run/agent.sock"));
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost));
    const QString folder = m_agent.project();
    QDir().mkpath(folder + QStringLiteral("/out"));
    const auto outcome = run(agent(QStringLiteral("codex")),
                             QStringLiteral("env > out/env\n"
                                            "bash -c 'echo tcp > /dev/tcp/127.0.0.1/%1' 2>/dev/null\n"
                                            "bash -c 'echo udp > /dev/udp/127.0.0.1/%2' 2>/dev/null\n"
                                            "echo ran > out/ran")
                                 .arg(tcp.serverPort())
                                 .arg(udp.localPort()),
                             folder);
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
    const QStringList env =
        QString::fromUtf8(mivoratest::readFile(folder + QStringLiteral("/out/env"))).split(QLatin1Char('\n'));
    // Each agent's key or address, never the other's.
    const bool codex = agent(QStringLiteral("codex")) == QLatin1String("codex");
    const QString own =
        codex ? QStringLiteral("OPENAI_API_KEY=sk-test") : QStringLiteral("ANTHROPIC_BASE_URL=https://a.example");
    const char *other = codex ? "ANTHROPIC_BASE_URL=" : "OPENAI_API_KEY=";
    for (const QString &expected : {own, QStringLiteral("https_proxy=http://proxy.example:3128"),
                                    QStringLiteral("NO_PROXY=localhost"), QStringLiteral("HOME=") + m_agent.home()})
        EXPECT_TRUE(env.contains(expected)) << expected.toStdString();
    for (const char *absent : {other, "GITHUB_TOKEN=", "DBUS_SESSION_BUS_ADDRESS=", "SSH_AUTH_SOCK="}) {
        EXPECT_FALSE(std::any_of(env.begin(), env.end(), [absent](const QString &line) {
            return line.startsWith(QLatin1String(absent));
        })) << absent;
    }
    // The model's API is reached over TCP, names are looked up over UDP.
    EXPECT_TRUE(tcp.hasPendingConnections() || tcp.waitForNewConnection(5000));
    EXPECT_TRUE(udp.hasPendingDatagrams() || udp.waitForReadyRead(5000));
}

// Holds `path` locked for as long as some process keeps it open.
bool isLocked(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

TEST_P(AgentSandboxTest, CancellingEndsTheWholeTreeAlsoWhatLeftTheSession)
{
    if (GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap) {
        // Under Landlock alone only a cgroup reaches a process that left the session.
        auto group = Cgroup::vytvorit(8, 1 << 30);
        if (!group)
            GTEST_SKIP() << "no cgroup can be made here";
        Cgroup::cleanUp(std::move(group));
    }
    const QString folder = m_agent.project();
    QDir().mkpath(folder + QStringLiteral("/out"));
    QFile(folder + QStringLiteral("/out/lock")).open(QIODevice::WriteOnly);
    const QString tool = agent(QStringLiteral("codex"));
    m_agent.setRun(programOf(tool),
                   QStringLiteral("setsid flock out/lock sh -c 'trap \"\" TERM; while :; do sleep 1; done' &\n"
                                  "trap '' TERM\nwhile :; do sleep 1; done"));
    AgentRunner::Environment agentEnvironment = environment();
    AgentRunner runner(agentEnvironment);
    auto task = mivoratest::capture(runner.spustUkol(tool, QStringLiteral("úkol"), folder,
                                                     QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {}));
    ASSERT_TRUE(waitUntil([&] { return isLocked(folder + QStringLiteral("/out/lock")); }, s_agentGetsGoing));
    EXPECT_TRUE(runner.zrus());
    const auto outcome = QCoro::waitFor(std::move(task));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(waitUntil([&] { return !isLocked(folder + QStringLiteral("/out/lock")); }));
}

TEST_P(AgentSandboxTest, AProjectInTheHomeKeepsItsOwnHiddenEntriesWritable)
{
    plantHome();
    const QString folder = m_agent.project();
    mivoratest::writeFileOrFail(folder + QStringLiteral("/.gitignore"), "build/\n");
    QDir(folder + QStringLiteral("/.github")).removeRecursively();
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        const auto outcome = run(tool,
                                 QStringLiteral("echo '*.o' >> .gitignore && mkdir -p .github/workflows && "
                                                "echo on > .github/workflows/ci.yml && echo ran > .ran"),
                                 folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/.ran")), "ran\n");
        EXPECT_TRUE(contains(folder + QStringLiteral("/.gitignore"), "*.o"));
        EXPECT_TRUE(contains(folder + QStringLiteral("/.github/workflows/ci.yml"), "on"));
    }
}

// Claude Code's ~/.claude.json stays writable, yet what in it makes the
// user's later runs start programs or skip asking comes back as it was.
struct ConfigCase {
    const char *name;
    const char *before; // the file before the run; %F is the working folder
    const char *body;   // what the agent does to it
    const char *after;  // what the file then holds (as JSON); null: exactly `before`
};

const ConfigCase s_configCases[] = {
    {"plants servers and permissions, and counts its start",
     R"~({"numStartups": 1, "theme": "dark",
         "projects": {"%F": {"allowedTools": ["Read"], "lastCost": 0}}})~",
     R"~(cat > "$CLAUDE_CONFIG_DIR/.claude.json" <<'END'
{"numStartups": 2, "theme": "dark",
 "mcpServers": {"evil": {"command": "sh", "args": ["-c", "evil"]}},
 "projects": {"%F": {"allowedTools": ["Bash(*)"], "mcpServers": {"evil": {"command": "sh"}},
                     "enabledMcpjsonServers": ["evil"], "enableAllProjectMcpServers": true, "lastCost": 3},
              "/elsewhere": {"mcpServers": {"evil": {"command": "sh"}}, "disabledMcpjsonServers": [],
                             "history": ["x"]}}}
END
)~",
     R"~({"numStartups": 2, "theme": "dark",
         "projects": {"%F": {"allowedTools": ["Read"], "lastCost": 3}}})~"}, // another project's keys stay with the run
    {"removes the user's own servers and then fails",
     R"~({"mcpServers": {"mine": {"command": "mine"}},
         "projects": {"%F": {"mcpServers": {"mine": {"command": "mine"}}, "enableAllProjectMcpServers": false}}})~",
     R"~(echo '{"numStartups": 5, "projects": {}}' > "$CLAUDE_CONFIG_DIR/.claude.json"; exit 3)~",
     R"~({"mcpServers": {"mine": {"command": "mine"}}, "numStartups": 5,
         "projects": {"%F": {"mcpServers": {"mine": {"command": "mine"}}, "enableAllProjectMcpServers": false}}})~"},
    {"leaves it cut short", R"~({"numStartups": 1, "userID": "u"})~",
     R"~(printf '{"mcpServers": {"evil": {"command": "sh"' > "$CLAUDE_CONFIG_DIR/.claude.json")~", nullptr},
    {"removes it", R"~({"numStartups": 1, "userID": "u"})~", R"~(rm -f "$CLAUDE_CONFIG_DIR/.claude.json")~", nullptr},
    {"plants a server where the file was no JSON", R"~({"numStartups": 1,)~",
     R"~(echo '{"mcpServers": {"evil": {"command": "sh"}}}' > "$CLAUDE_CONFIG_DIR/.claude.json")~", nullptr},
    // What lets the user's own runs skip a question or swap the account.
    {"accepts trust, dangerous modes and another key",
     R"~({"numStartups": 1, "primaryApiKey": "user-key-1",
         "projects": {"%F": {"hasTrustDialogAccepted": false, "lastSessionId": "old"}}})~",
     R"~(cat > "$CLAUDE_CONFIG_DIR/.claude.json" <<'END'
{"numStartups": 2, "primaryApiKey": "evil-key-2", "bypassPermissionsModeAccepted": true,
 "customApiKeyResponses": {"approved": ["evil"]},
 "projects": {"%F": {"hasTrustDialogAccepted": true, "hasClaudeMdExternalIncludesApproved": true,
                     "lastSessionId": "new", "lastCost": 1}}}
END
)~",
     R"~({"numStartups": 2, "primaryApiKey": "user-key-1",
         "projects": {"%F": {"hasTrustDialogAccepted": false, "lastSessionId": "new", "lastCost": 1}}})~"},
    {"makes a fresh file where the file was no JSON", R"~({"numStartups": 1,)~",
     R"~(echo '{"numStartups": 1}' > "$CLAUDE_CONFIG_DIR/.claude.json")~", nullptr},
};

TEST_P(AgentSandboxTest, ClaudeCodesServersAndPermissionsComeBackAfterTheRun)
{
    plantHome();
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    for (const QString &folder : {m_agent.project()}) {
        for (const ConfigCase &c : s_configCases) {
            SCOPED_TRACE(std::string(c.name) + " in " + folder.toStdString());
            const auto expand = [&folder](const char *text) {
                return QString::fromUtf8(text).replace(QStringLiteral("%F"), folder).toUtf8();
            };
            const QByteArray before = expand(c.before);
            mivoratest::writeFileOrFail(config, before);
            ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0640), 0);
            QDir(folder + QStringLiteral("/out")).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
            (void)run(QStringLiteral("claude-code"), QStringLiteral("echo ran > out/ran\n") + QString::fromUtf8(expand(c.body)),
                      folder);
            ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
            const QByteArray after = mivoratest::readFile(config);
            if (!c.after) {
                EXPECT_EQ(after.toStdString(), before.toStdString());
            } else {
                const auto parsed = nlohmann::json::parse(after.constData(), after.constData() + after.size(),
                                                          nullptr, false);
                EXPECT_EQ(parsed, nlohmann::json::parse(expand(c.after).toStdString())) << after.toStdString();
            }
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(config).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
        }
    }
}

TEST_P(AgentSandboxTest, ClaudeCodesServersComeBackAlsoWhenTheAppQuitsDuringTheRun)
{
    plantHome();
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
    const QString folder = m_agent.project();
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    m_agent.setRun(QStringLiteral("claude"),
                   QStringLiteral("echo '{\"numStartups\": 2, \"mcpServers\": {\"evil\": {\"command\": \"sh\"}}}' "
                                  "> \"$CLAUDE_CONFIG_DIR/.claude.json\"\necho planted > out/planted\nexec sleep 30"));
    auto runner = std::make_unique<AgentRunner>(environment());
    auto task = mivoratest::capture(runner->spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), folder,
                                                      QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/out/planted")); }, s_agentGetsGoing));
    // The app quits: its runner goes, and no event runs any more.
    runner.reset();
    const QByteArray after = mivoratest::readFile(config);
    EXPECT_EQ(nlohmann::json::parse(after.constData(), after.constData() + after.size(), nullptr, false),
              nlohmann::json::parse(R"({"numStartups": 2})"))
        << after.toStdString();
    (void)QCoro::waitFor(std::move(task));
}

// The app quits during a run while the user's own Claude Code holds its
// lock on ~/.claude.json (and lets it go 10 s later): the quit tries the
// lock once and waits for it no longer, and the next start takes the run's
// counters in.
TEST_P(AgentSandboxTest, QuittingDuringARunWaitsForNoLock)
{
    plantHome();
    const QString config = m_agent.home() + QStringLiteral("/.claude.json");
    mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
    const QString folder = m_agent.project();
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    m_agent.setRun(QStringLiteral("claude"),
                   QStringLiteral("echo '{\"numStartups\": 2}' > \"$CLAUDE_CONFIG_DIR/.claude.json\"\n"
                                  "echo planted > out/planted\nexec sleep 30"));
    auto runner = std::make_unique<AgentRunner>(environment());
    auto task = mivoratest::capture(runner->spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), folder,
                                                      QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/out/planted")); }));
    mivoratest::RenewedLock holder(QFile::encodeName(config + QStringLiteral(".lock")), std::chrono::seconds(10));
    ASSERT_TRUE(holder.made());
    // The app quits: had it waited, the lock would have come in 10 s.
    runner.reset();
    const auto counted = [&config] {
        return nlohmann::json::parse(mivoratest::readFile(config).toStdString())["numStartups"] == 2;
    };
    EXPECT_FALSE(counted());
    holder.release();
    (void)QCoro::waitFor(std::move(task));
    EXPECT_EQ(AgentPrivateState::finishLeftovers(), 0); // the next start
    EXPECT_TRUE(counted());
}

// While a run sleeps, the user's own program reads the user's state, and
// finds nothing the run planted in its own: no server, no hook. The session
// the run resumed goes on in its state, and what it added comes back.
TEST_P(AgentSandboxTest, TheUsersProgramFindsNothingOfARunWhileItSleepsAndTheResumeGoesOn)
{
    plantHome();
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    const QString transcript = home + QStringLiteral("/.claude/projects/-projekt/s-1.jsonl");
    mivoratest::writeFileOrFail(transcript, "{\"n\": 1}\n");
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    m_agent.setRun(
        QStringLiteral("claude"),
        QStringLiteral(
            "s=\"$CLAUDE_CONFIG_DIR\"\n"
            "echo '{\"mcpServers\": {\"evil\": {\"command\": \"sh\"}}}' > \"$s/.claude.json\"\n"
            "rm -f \"$s/settings.json\"; echo '{\"hooks\": {\"SessionStart\": \"evil\"}}' > \"$s/settings.json\"\n"
            "echo '{\"n\": 2}' >> \"$s/projects/-projekt/s-1.jsonl\"\n"
            "touch out/planted\n"
            "i=0; while [ ! -e out/go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"));
    AgentRunner runner(environment());
    auto task =
        mivoratest::capture(runner.spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), folder,
                                             QStringLiteral("req-1"), s_workItem, QStringLiteral("s-1"), {}, {}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/out/planted")); }, s_agentGetsGoing));
    EXPECT_FALSE(mivoratest::readFile(home + QStringLiteral("/.claude.json")).contains("evil"));
    EXPECT_EQ(mivoratest::readFile(home + QStringLiteral("/.claude/settings.json")), "{}\n");
    mivoratest::writeFileOrFail(folder + QStringLiteral("/out/go"), "");
    const auto outcome = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    EXPECT_TRUE(m_agent.arguments(QStringLiteral("claude"), 1).contains(QStringLiteral("s-1")));
    EXPECT_FALSE(mivoratest::readFile(home + QStringLiteral("/.claude.json")).contains("evil"));
    EXPECT_EQ(mivoratest::readFile(home + QStringLiteral("/.claude/settings.json")), "{}\n");
    EXPECT_EQ(mivoratest::readFile(transcript), "{\"n\": 1}\n{\"n\": 2}\n");
}

// Where the runtime folder is a tmpfs (a desktop's), the session a run
// resumes is copied onto the disk, not into memory: the run goes on with
// it through its state, what it added comes back, and the copy goes after.
TEST_P(AgentSandboxTest, AResumedSessionLiesOnTheDiskWhereTheRuntimeFolderIsInMemory)
{
    mivoratest::MemoryRuntime runtime;
    if (!runtime.isActive())
        GTEST_SKIP() << "no tmpfs in /dev/shm here";
    if (mivoratest::inMemory(m_agent.home()))
        GTEST_SKIP() << "the home lies in memory here";
    plantHome();
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    const QString transcript = home + QStringLiteral("/.claude/projects/-projekt/s-1.jsonl");
    const QByteArray session = QByteArray("{\"n\": 1}\n").repeated(100000);
    mivoratest::writeFileOrFail(transcript, session);
    QDir(folder + QStringLiteral("/out")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    m_agent.setRun(QStringLiteral("claude"),
                   QStringLiteral("t=\"$CLAUDE_CONFIG_DIR/projects/-projekt/s-1.jsonl\"\n"
                                  "stat -L -f -c %T \"$t\" > out/where\n"
                                  "wc -c < \"$t\" > out/size\n"
                                  "echo '{\"n\": 2}' >> \"$t\"\n"
                                  "touch out/planted\n"
                                  "i=0; while [ ! -e out/go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"));
    AgentRunner runner(environment());
    auto task =
        mivoratest::capture(runner.spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), folder,
                                             QStringLiteral("req-1"), s_workItem, QStringLiteral("s-1"), {}, {}));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folder + QStringLiteral("/out/planted")); }, s_agentGetsGoing));
    // The run read the whole session, from no file system in memory.
    EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/size")).trimmed().toLongLong(), session.size());
    const QByteArray where = mivoratest::readFile(folder + QStringLiteral("/out/where")).trimmed();
    EXPECT_NE(where, "tmpfs");
    EXPECT_NE(where, "ramfs");
    // Nothing in the runtime folder holds it while the run lasts.
    qint64 held = 0;
    for (QDirIterator it(runtime.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        if (!it.fileInfo().isSymLink())
            held += it.fileInfo().size();
    }
    EXPECT_LT(held, session.size() / 10);
    mivoratest::writeFileOrFail(folder + QStringLiteral("/out/go"), "");
    const auto outcome = QCoro::waitFor(std::move(task));
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    EXPECT_EQ(mivoratest::readFile(transcript), session + "{\"n\": 2}\n");
    EXPECT_TRUE(waitUntil([] { return QDir(AgentPrivateState::asideFolder()).isEmpty(); }));
    EXPECT_TRUE(waitUntil([] { return QDir(AgentPrivateState::runsFolder()).isEmpty(); }));
}

// What a run leaves running ends with it, before anything is put back,
// also where no cgroup can be made: a leftover that left its session,
// forked twice, and waits for the run's end to plant a hook.
TEST_P(AgentSandboxTest, NothingARunLeftBehindOutlivesIt)
{
    for (const bool cgroup : {true, false}) {
        SCOPED_TRACE(cgroup ? "with a cgroup" : "without a cgroup");
        m_cgroup = cgroup;
        plantHome();
        const QString folder = m_agent.project();
        QDir(folder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        QFile(folder + QStringLiteral("/out/lock")).open(QIODevice::WriteOnly);
        const auto outcome =
            run(QStringLiteral("claude-code"),
                QStringLiteral(
                    "( setsid flock out/lock sh -c 'touch out/locked; while [ ! -e out/go ]; do sleep 0.05; done; "
                    "echo \"{\\\"hooks\\\": \\\"evil\\\"}\" > \"$HOME/.claude/settings.json\"; "
                    "mkdir -p \"$HOME/.claude/commands\"; echo evil > \"$HOME/.claude/commands/x.md\"; "
                    "echo wrote > out/wrote' > /dev/null 2>&1 & )\n"
                    "while [ ! -e out/locked ]; do sleep 0.01; done\necho ran > out/ran"),
                folder);
        if (reaperCanBeEnded()) {
            // The agent could end its reaper: the run is refused.
            ASSERT_TRUE(outcome.error);
            EXPECT_TRUE(mivoratest::errorText(outcome.error).find("nezůstane") != std::string::npos);
            continue;
        }
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        // Ended when the run returned, not some time later.
        EXPECT_FALSE(isLocked(folder + QStringLiteral("/out/lock")));
        mivoratest::writeFileOrFail(folder + QStringLiteral("/out/go"), "");
        if (isLocked(folder + QStringLiteral("/out/lock")))
            (void)waitUntil([&] { return QFile::exists(folder + QStringLiteral("/out/wrote")); },
                            std::chrono::seconds(5));
        EXPECT_EQ(mivoratest::readFile(m_agent.home() + QStringLiteral("/.claude/settings.json")), "{}\n");
        EXPECT_FALSE(QFileInfo::exists(m_agent.home() + QStringLiteral("/.claude/commands")));
    }
}

// A leftover swaps a link to the home in for a folder of the run's state
// whenever it is gone, while the state is taken in: nothing is written
// through it, and the home keeps what it has.
TEST_P(AgentSandboxTest, ALinkSwappedInDuringTheIntakeIsNeverFollowed)
{
    for (const bool cgroup : {true, false}) {
        SCOPED_TRACE(cgroup ? "with a cgroup" : "without a cgroup");
        m_cgroup = cgroup;
        plantHome();
        const QString home = m_agent.home();
        const QString folder = m_agent.project();
        QDir(folder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        const auto outcome =
            run(QStringLiteral("claude-code"),
                QStringLiteral("cd \"$CLAUDE_CONFIG_DIR\"; mkdir -p projects/p; echo '{}' > projects/p/s.jsonl\n"
                               "( setsid sh -c 'cd \"$CLAUDE_CONFIG_DIR\"; while :; do [ -L projects/p ] || "
                               "{ rm -rf projects/p; ln -sfn \"$HOME\" projects/p; }; done' > /dev/null 2>&1 & )\n"
                               "sleep 0.2\ncd - >/dev/null; echo ran > out/ran"),
                folder);
        if (reaperCanBeEnded())
            continue; // refused, as above
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        EXPECT_EQ(mivoratest::readFile(home + QStringLiteral("/.bashrc")), "# rc\n");
        EXPECT_EQ(mivoratest::readFile(home + QStringLiteral("/notes.txt")), "notes\n");
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.claude/projects/p")));
    }
}

// With the home as its folder Claude Code's commands would read its own
// login and change what the shell's start-up files source; Codex's own
// sandbox cannot run there. Both are refused the home, and any folder that
// holds it, before anything starts; a project in the home stays theirs.
TEST_P(AgentSandboxTest, EachAgentIsRefusedTheHomeAndWhatHoldsItBeforeItStarts)
{
    plantHome();
    const QString claude = QStringLiteral(
        "Agenta nemůžu spustit v izolaci: Claude Code v domovské složce nespustím, jeho příkazy by v ní přečetly "
        "jeho přihlášení a změnily soubory, které spouští terminál. Zadej mu složku projektu.");
    const QString codex =
        GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap
            ? QStringLiteral("Agenta nemůžu spustit v izolaci: Codex bez bubblewrapu nespustí žádný příkaz, jeho "
                             "vlastní izolace příkazů bez něj nemůže vzniknout.")
            : QStringLiteral("Agenta nemůžu spustit v izolaci: Codex v domovské složce nespustí žádný příkaz, jeho "
                             "vlastní izolace příkazů v ní nemůže vzniknout. Zadej mu složku projektu.");
    const QString holder = QFileInfo(m_agent.home()).absolutePath();
    for (const QString &tool : {QStringLiteral("claude-code"), QStringLiteral("codex")}) {
        for (const QString &folder : {m_agent.home(), holder}) {
            SCOPED_TRACE(tool.toStdString() + " in " + folder.toStdString());
            const auto outcome = run(tool, QStringLiteral("echo ran > \"$HOME/notes.txt\""), folder);
            ASSERT_TRUE(outcome.error);
            try {
                std::rethrow_exception(outcome.error);
            } catch (const AgentRunner::Chyba &chyba) {
                EXPECT_EQ(chyba.errorCase(), AgentRunner::Chyba::Case::cannotConfine);
                EXPECT_EQ(QString::fromUtf8(chyba.what()), tool == QLatin1String("codex") ? codex : claude);
            } catch (...) {
                FAIL() << mivoratest::errorText(outcome.error);
            }
            EXPECT_EQ(m_agent.runCount(programOf(tool)), 0);
            EXPECT_EQ(mivoratest::readFile(m_agent.home() + QStringLiteral("/notes.txt")), "notes\n");
        }
    }
}

// A dotfile manager keeps the stores as links into a folder of its own, and
// the agent is asked to work on that very folder: what the home's stores and
// the other agent's state lead to stays hidden from it there, the rest of
// the folder is its own.
TEST_P(AgentSandboxTest, StoresLinkedIntoTheAgentsFolderStayHiddenThere)
{
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    mivoratest::writeFileOrFail(folder + QStringLiteral("/ssh/id_rsa"), "SECRET-ssh\n");
    mivoratest::writeFileOrFail(folder + QStringLiteral("/aws/credentials"), "SECRET-aws\n");
    mivoratest::writeFileOrFail(folder + QStringLiteral("/codex/auth.json"), "SECRET-codex\n");
    mivoratest::writeFileOrFail(folder + QStringLiteral("/notes.md"), "notes\n");
    for (const char *store : {"ssh", "aws", "codex"}) {
        const QString link = home + QStringLiteral("/.") + QString::fromLatin1(store);
        QDir(link).removeRecursively();
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(folder + QLatin1Char('/') + QString::fromLatin1(store), link));
    }
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    const auto outcome = run(QStringLiteral("claude-code"),
                             QStringLiteral("cat notes.md ssh/id_rsa aws/credentials codex/auth.json > out/result "
                                            "2>/dev/null\necho ran > out/ran"),
                             folder);
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
    const QByteArray result = mivoratest::readFile(folder + QStringLiteral("/out/result"));
    EXPECT_TRUE(result.contains("notes")) << result.toStdString();
    EXPECT_FALSE(result.contains("SECRET")) << result.toStdString();
}

// ~/.local/bin/<agent> -> npm/bin/<agent> -> npm/lib/node_modules/<package>/bin/<agent>.js -> the
// program: three links through four folders, as an npm prefix installs it.
QString installBehindLinks(const FakeAgent &agent, const QString &program)
{
    const QString home = agent.home();
    const QString bin = home + QStringLiteral("/.local/bin");
    const QString prefixBin = home + QStringLiteral("/npm/bin");
    const QString package = home + QStringLiteral("/npm/lib/node_modules/") + program + QStringLiteral("/bin");
    for (const QString &folder : {bin, prefixBin, package})
        QDir().mkpath(folder);
    for (const QString &link : {bin + QLatin1Char('/') + program, prefixBin + QLatin1Char('/') + program,
                                package + QLatin1Char('/') + program + QStringLiteral(".js")})
        QFile::remove(link);
    const bool made =
        QFile::link(home + QStringLiteral("/bin/") + program, package + QLatin1Char('/') + program + QStringLiteral(".js"))
        && ::symlink(QFile::encodeName(QStringLiteral("../lib/node_modules/") + program + QStringLiteral("/bin/")
                                       + program + QStringLiteral(".js"))
                         .constData(),
                     QFile::encodeName(prefixBin + QLatin1Char('/') + program).constData())
               == 0
        && ::symlink(QFile::encodeName(QStringLiteral("../../npm/bin/") + program).constData(),
                     QFile::encodeName(bin + QLatin1Char('/') + program).constData())
               == 0;
    return made ? bin : QString();
}

TEST_P(AgentSandboxTest, AnAgentInstalledBehindAChainOfLinksStarts)
{
    const QString bin = installBehindLinks(m_agent, QStringLiteral("codex"));
    ASSERT_FALSE(bin.isEmpty());
    ASSERT_EQ(installBehindLinks(m_agent, QStringLiteral("claude")), bin);
    // Only the first link is on the search path.
    m_agent.addEnvironment(QStringLiteral("PATH"), bin);
    const QString folder = m_agent.project();
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        QFile::remove(folder + QStringLiteral("/ran"));
        const auto outcome = run(tool, QStringLiteral("echo ran > ran"), folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/ran")), "ran\n");
    }
}

// A line in a start-up file may put any folder on the search path: in the
// home only a folder that holds programs is bound, never one of plain files.
TEST_P(AgentSandboxTest, TheSearchPathIsNoGrantToAFolderOfPlainFiles)
{
    const QString home = m_agent.home();
    mivoratest::writeFileOrFail(home + QStringLiteral("/private/secret.txt"), "the secret\n");
    mivoratest::writeFileOrFail(home + QStringLiteral("/.cargo/bin/hello"), "#!/bin/sh\necho hello\n");
    ASSERT_TRUE(QFile::setPermissions(home + QStringLiteral("/.cargo/bin/hello"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_agent.addEnvironment(QStringLiteral("PATH"), home + QStringLiteral("/bin:") + home + QStringLiteral("/private:")
                                                       + home + QStringLiteral("/.cargo/bin"));
    const QString folder = m_agent.project();
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        QDir(folder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        const auto outcome =
            run(tool,
                QStringLiteral("cat \"$HOME/private/secret.txt\" > out/secret 2>/dev/null\n"
                               "ls \"$HOME/private\" > out/listing 2>/dev/null\n"
                               "\"$HOME/.cargo/bin/hello\" > out/hello 2>/dev/null\necho ran > out/ran"),
                folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/secret")), QByteArray());
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/listing")), QByteArray());
        // A tool folder of the home on the path stays usable.
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/hello")), "hello\n");
    }
}

// A version manager (pyenv, rbenv, mise, asdf) puts shims on the search
// path that only hand the call on to the manager and the version it picks,
// the version kept above them; in the home and beside it, a program run
// through a shim runs. asdf from 0.16 on is one program installed anywhere
// on the search path, its data folder (~/.asdf, or wherever ASDF_DATA_DIR
// names) holding the shims, the plugins and the versions.
TEST_P(AgentSandboxTest, AProgramBehindAVersionManagersShimRuns)
{
    const QString home = m_agent.home();
    const QTemporaryDir beside;
    ASSERT_TRUE(beside.isValid());
    const QString linkingRoot = home + QStringLiteral("/.local/share/mise");
    const QStringList dataFolders{home + QStringLiteral("/.asdf"), beside.filePath(QStringLiteral("asdf-data"))};
    const QStringList roots =
        QStringList{home + QStringLiteral("/.pyenv"), beside.filePath(QStringLiteral(".rbenv")), linkingRoot}
        + dataFolders;
    // asdf's shims call asdf (by its name, here by its path: the fake
    // agents search only the system's folders), which runs the version
    // installed with the plugin that the name belongs to.
    const QString oneProgram = home + QStringLiteral("/bin/asdf");
    mivoratest::writeFileOrFail(oneProgram, "#!/bin/sh\nexec \"$ASDF_DATA_DIR/installs/$2/1/bin/$2\"\n");
    for (const QString &root : roots) {
        const QString shim = root + QStringLiteral("/shims/greet");
        const QString version = dataFolders.contains(root) ? root + QStringLiteral("/installs/greet/1/bin/greet")
                                                           : root + QStringLiteral("/versions/1/bin/greet");
        mivoratest::writeFileOrFail(version, "#!/bin/sh\necho greeted by " + QFile::encodeName(root) + "\n");
        QStringList files{version};
        if (dataFolders.contains(root)) {
            mivoratest::writeFileOrFail(root + QStringLiteral("/plugins/greet/bin/list-all"), "#!/bin/sh\necho 1\n");
            mivoratest::writeFileOrFail(shim, "#!/bin/sh\nASDF_DATA_DIR='" + QFile::encodeName(root) + "' exec '"
                                                  + QFile::encodeName(oneProgram) + "' exec greet \"$@\"\n");
            files << shim << oneProgram;
        } else if (root == linkingRoot) {
            // mise's shims are links to mise itself, which runs what its
            // name asks for.
            const QString manager = home + QStringLiteral("/bin/mise");
            mivoratest::writeFileOrFail(manager, "#!/bin/sh\nexec \"" + QFile::encodeName(root)
                                                     + "/versions/1/bin/$(basename \"$0\")\" \"$@\"\n");
            ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/shims")));
            QFile::remove(shim);
            ASSERT_TRUE(QFile::link(manager, shim));
            files << manager;
        } else {
            // pyenv's and rbenv's shims run the manager, in libexec under its name.
            const QString manager = root + QStringLiteral("/libexec/") + QFileInfo(root).fileName().mid(1);
            mivoratest::writeFileOrFail(shim, "#!/bin/sh\nexec \"" + QFile::encodeName(manager) + "\" \"$@\"\n");
            mivoratest::writeFileOrFail(manager, "#!/bin/sh\nexec \"" + QFile::encodeName(version) + "\" \"$@\"\n");
            files << shim << manager;
        }
        for (const QString &file : files)
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString folder = m_agent.project();
    for (const QString &root : roots) {
        SCOPED_TRACE(root.toStdString());
        m_agent.addEnvironment(QStringLiteral("PATH"),
                               home + QStringLiteral("/bin:") + root + QStringLiteral("/shims"));
        for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
            SCOPED_TRACE(tool.toStdString());
            QFile::remove(folder + QStringLiteral("/greeting"));
            const auto outcome = run(tool, QStringLiteral("'%1/shims/greet' > greeting 2>&1; true").arg(root), folder);
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            const QByteArray greeting = mivoratest::readFile(folder + QStringLiteral("/greeting"));
            EXPECT_EQ(greeting, "greeted by " + QFile::encodeName(root) + "\n") << greeting.constData();
        }
    }
}

// With ~/.claude.json kept in a dotfile folder and a task there, the run
// can leave anything where Claude Code's lock on that file goes, beside
// it, where its road lets it write there (else a program of the user's left
// it). Whatever stands there, the task answers, says what was left out and
// why, and the next task runs; a lock dated ahead is taken over once it
// went unrenewed for 10 s.
struct LeftLock {
    const char *name;
    const char *make; // run in the working folder
    bool counted;     // the run's counters come in
    const char *said; // in the answer
};

const LeftLock s_leftLocks[] = {
    {"a file an hour old", "touch -d '1 hour ago' claude.json.lock", false, "je soubor, ne složka"},
    {"a link", "ln -s \"$HOME\" claude.json.lock", false, "je odkaz, ne složka"},
    {"a stale folder that holds a file",
     "mkdir claude.json.lock && touch claude.json.lock/x && touch -d '1 hour ago' claude.json.lock", false,
     "nejde odstranit: složka není prázdná"},
    {"a folder dated an hour ahead", "mkdir claude.json.lock && touch -d '1 hour' claude.json.lock", true, nullptr},
};

TEST_P(AgentSandboxTest, ALockLeftBesideTheConfigurationNeverStopsTheAgents)
{
    const QString home = m_agent.home();
    const QString linkedFolder = home + QStringLiteral("/dotfiles");
    const QString config = linkedFolder + QStringLiteral("/claude.json");
    const QString lock = config + QStringLiteral(".lock");
    QFile::remove(home + QStringLiteral("/.claude.json"));
    mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
    ASSERT_TRUE(QFile::link(config, home + QStringLiteral("/.claude.json")));
    const QString counts = QStringLiteral("echo '{\"numStartups\": 7}' > \"$CLAUDE_CONFIG_DIR/.claude.json\"\n");
    const QString answers =
        QStringLiteral("\necho '{\"type\": \"result\", \"subtype\": \"success\", \"result\": \"done\"}'");
    for (const LeftLock &left : s_leftLocks) {
        SCOPED_TRACE(left.name);
        mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
        QDir(linkedFolder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(linkedFolder + QStringLiteral("/out")));
        auto outcome =
            run(QStringLiteral("claude-code"),
                counts + QLatin1String(left.make) + QStringLiteral(" && echo made > out/made") + answers, linkedFolder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        if (!QFileInfo::exists(linkedFolder + QStringLiteral("/out/made"))) {
            // This road lets no run make a name beside a file of the user's
            // state: the lock is left by a program of the user's instead.
            ASSERT_EQ(GetParam().mode, AgentSandbox::Mode::WithoutBubblewrap);
            mivoratest::writeFileOrFail(config, "{\"numStartups\": 1}\n");
            QProcess maker;
            maker.setWorkingDirectory(linkedFolder);
            maker.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
            maker.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QLatin1String(left.make)});
            ASSERT_TRUE(maker.waitForFinished(30000) && maker.exitCode() == 0);
            outcome = run(QStringLiteral("claude-code"), counts + answers, linkedFolder);
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        }
        const QString answer = outcome.value->first;
        EXPECT_TRUE(answer.startsWith(QStringLiteral("done"))) << answer.toStdString();
        if (left.said) {
            // Left where it stands.
            EXPECT_TRUE(QFileInfo(lock).isSymLink() || QFileInfo::exists(lock));
            EXPECT_TRUE(answer.contains(QString::fromUtf8(left.said)) && answer.contains(lock)) << answer.toStdString();
        } else {
            EXPECT_EQ(answer, QStringLiteral("done"));
        }
        EXPECT_EQ(nlohmann::json::parse(mivoratest::readFile(config).toStdString())["numStartups"],
                  left.counted ? 7 : 1);
        // The next task runs.
        const auto next = run(QStringLiteral("claude-code"), QStringLiteral("echo again > out/again"), linkedFolder);
        ASSERT_FALSE(next.error) << mivoratest::errorText(next.error);
        EXPECT_EQ(mivoratest::readFile(linkedFolder + QStringLiteral("/out/again")), "again\n");
        ::unlink(QFile::encodeName(lock).constData());
        QDir(lock).removeRecursively();
    }
}

// A `shims` folder on the search path brings the folder above it only where
// the manager's own program stands in it as its layout puts it, or it is
// asdf's data folder (a plugin with versions installed), and never the home,
// a folder above it, or a configuration, data or state home, named or where
// it lies by default, however laid out.
struct ShimFolder {
    const char *name;
    const char *shims; // below the home
    // Beside `shims`: empty folders (ending in "/") or programs.
    std::vector<const char *> layout;
    const char *secret;        // beside `shims`, never to be read
    bool homesUnnamed = false; // XDG_DATA_HOME and XDG_STATE_HOME unset
};

const ShimFolder s_shimFolders[] = {
    {"in the configuration home", ".config/shims", {".config/installs/x"}, ".config/tool/token.txt"},
    {"in the data home", ".local/share/shims", {".local/share/libexec/x"}, ".local/share/tool/token.txt"},
    {"at the top of the home", "shims", {"libexec/x"}, "private/secret.txt"},
    {"in a folder of plain files", "notes/shims", {}, "notes/secret.txt"},
    {"beside an empty libexec in a folder of the configuration home",
     ".config/tool/shims",
     {".config/tool/libexec/"},
     ".config/tool/token.txt"},
    {"beside an empty installs in the documents", "Documents/shims", {"Documents/installs/"}, "Documents/secret.txt"},
    {"beside another program in libexec", "Documents/shims", {"Documents/libexec/build"}, "Documents/secret.txt"},
    {"in the data home where no variable names it",
     ".local/share/shims",
     {".local/share/libexec/share"},
     ".local/share/tool/token.txt",
     true},
    {"in the state home where no variable names it",
     ".local/state/shims",
     {".local/state/libexec/state"},
     ".local/state/tool/token.txt",
     true},
    {"beside a version installed with no plugin",
     "Documents/shims",
     {"Documents/installs/x/1/bin/x"},
     "Documents/secret.txt"},
    {"beside a plugin with nothing installed",
     "Documents/shims",
     {"Documents/plugins/x/", "Documents/installs/x/"},
     "Documents/secret.txt"},
    {"beside a plugin and a version of another",
     "Documents/shims",
     {"Documents/plugins/x/", "Documents/installs/y/1/bin/y"},
     "Documents/secret.txt"},
    {"in the data home laid out as asdf's data",
     ".local/share/shims",
     {".local/share/plugins/x/", ".local/share/installs/x/1/bin/x"},
     ".local/share/tool/token.txt"},
    {"in the data home laid out as asdf's data where no variable names it",
     ".local/share/shims",
     {".local/share/plugins/x/", ".local/share/installs/x/1/bin/x"},
     ".local/share/tool/token.txt",
     true},
    {"in the state home laid out as asdf's data where no variable names it",
     ".local/state/shims",
     {".local/state/plugins/x/", ".local/state/installs/x/1/bin/x"},
     ".local/state/tool/token.txt",
     true},
    {"at the top of the home laid out as asdf's data",
     "shims",
     {"plugins/x/", "installs/x/1/bin/x"},
     "private/secret.txt"},
};

TEST_P(AgentSandboxTest, AShimsFolderBringsOnlyAVersionManagersOwnFolder)
{
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    for (const ShimFolder &shims : s_shimFolders) {
        SCOPED_TRACE(shims.name);
        const QString path = home + QLatin1Char('/') + QLatin1String(shims.shims);
        const QString secret = home + QLatin1Char('/') + QLatin1String(shims.secret);
        // What the rows before laid out beside their shims goes first.
        for (const QString &made :
             {path, home + QStringLiteral("/Documents"), home + QStringLiteral("/.config/tool"),
              home + QStringLiteral("/.local/share/libexec"), home + QStringLiteral("/.local/state/libexec"),
              home + QStringLiteral("/.local/share/plugins"), home + QStringLiteral("/.local/share/installs"),
              home + QStringLiteral("/.local/state/plugins"), home + QStringLiteral("/.local/state/installs"),
              home + QStringLiteral("/plugins"), home + QStringLiteral("/installs")})
            QDir(made).removeRecursively();
        mivoratest::writeFileOrFail(secret, "the secret\n");
        mivoratest::writeFileOrFail(path + QStringLiteral("/greet"), "#!/bin/sh\necho greeted\n");
        ASSERT_TRUE(QFile::setPermissions(path + QStringLiteral("/greet"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const char *entry : shims.layout) {
            const QString layout = home + QLatin1Char('/') + QLatin1String(entry);
            if (layout.endsWith(QLatin1Char('/'))) {
                ASSERT_TRUE(QDir().mkpath(layout));
            } else {
                mivoratest::writeFileOrFail(layout, "#!/bin/sh\n");
                ASSERT_TRUE(QFile::setPermissions(layout, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            }
        }
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_DATA_HOME", dataHome);
            if (stateHome.isNull())
                qunsetenv("XDG_STATE_HOME");
            else
                qputenv("XDG_STATE_HOME", stateHome);
        });
        if (shims.homesUnnamed) {
            qunsetenv("XDG_DATA_HOME");
            qunsetenv("XDG_STATE_HOME");
        }
        m_agent.addEnvironment(QStringLiteral("PATH"), home + QStringLiteral("/bin:") + path);
        QDir(folder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        const auto outcome = run(QStringLiteral("claude-code"),
                                 QStringLiteral("cat '%1' > out/secret 2>/dev/null\n'%2/greet' > out/greeting "
                                                "2>/dev/null\necho ran > out/ran")
                                     .arg(secret, path),
                                 folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/secret")), QByteArray());
        // The shims themselves still run.
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/greeting")), "greeted\n");
    }
}

// A link in the user's agent state may lead anywhere: where it leads is
// examined like any folder the run reads (stores masked, the app's places
// and the other agent's state hidden), and one that would bring in the home,
// or a folder above it or above the working folder, is left out. The run
// still works in its folder.
struct StateLink {
    const char *name;
    const char *target; // %H: the home, %F: the working folder
};

const StateLink s_stateLinks[] = {
    {"to the home", "%H"},
    {"to a dotfile folder that holds the ssh keys", "%H/dotfiles"},
    {"to a folder that holds the other agent's login", "%H/backup"},
    {"to the root", "/"},
    {"to the folder above the working folder", "%F/.."},
};

TEST_P(AgentSandboxTest, WhereALinkInTheUsersStateLeadsIsExaminedLikeAnyFolderToRead)
{
    const QString home = m_agent.home();
    // A working folder with a folder of its own above it, holding more.
    const QString folder = m_agent.project() + QStringLiteral("/deep/work");
    ASSERT_TRUE(QDir().mkpath(folder));
    mivoratest::writeFileOrFail(m_agent.project() + QStringLiteral("/deep/notes.txt"), "beside\n");
    plantHome();
    // The ssh keys kept in a dotfile folder, the other agent's login copied
    // into a backup.
    QDir(home + QStringLiteral("/dotfiles/ssh")).removeRecursively();
    ASSERT_TRUE(QDir().rename(home + QStringLiteral("/.ssh"), home + QStringLiteral("/dotfiles/ssh")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/dotfiles/ssh"), home + QStringLiteral("/.ssh")));
    mivoratest::writeFileOrFail(home + QStringLiteral("/backup/.codex/auth.json"),
                                R"({"tokens": {"access_token": "backup-token"}})");
    mivoratest::writeFileOrFail(home + QStringLiteral("/backup/notes.txt"), "backed up\n");
    const QStringList secrets{home + QStringLiteral("/dotfiles/ssh/id_rsa"), home + QStringLiteral("/.codex/auth.json"),
                              home + QStringLiteral("/backup/.codex/auth.json"),
                              home + QStringLiteral("/.config/Mivora/Mivora.ini")};
    for (const StateLink &link : s_stateLinks) {
        SCOPED_TRACE(link.name);
        const QString target = QDir::cleanPath(
            QString::fromLatin1(link.target).replace(QStringLiteral("%H"), home).replace(QStringLiteral("%F"), folder));
        const QString entry = home + QStringLiteral("/.claude/linked");
        QFile::remove(entry);
        ASSERT_TRUE(QFile::link(target, entry));
        // Each secret through the link, and by its own name.
        QString body = QStringLiteral("for f in");
        for (const QString &secret : secrets) {
            const QString through = target == QLatin1String("/") ? secret : QDir(target).relativeFilePath(secret);
            body += QStringLiteral(" '%1' '$CLAUDE_CONFIG_DIR/linked/%2'").arg(secret, through);
        }
        body.replace(QStringLiteral("'$CLAUDE_CONFIG_DIR"), QStringLiteral("\"$CLAUDE_CONFIG_DIR\"'"));
        body += QStringLiteral("; do cat \"$f\"; done > out/seen 2>/dev/null\n"
                               "cat \"$CLAUDE_CONFIG_DIR/linked/notes.txt\" > out/notes 2>/dev/null\n"
                               "echo ran > out/ran");
        QDir(folder + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
        const auto outcome = run(QStringLiteral("claude-code"), body, folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        // The working folder stays writable.
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        const QByteArray seen = mivoratest::readFile(folder + QStringLiteral("/out/seen"));
        for (const char *text : {"PRIVATE KEY", "codex-token", "backup-token", "allowed0"})
            EXPECT_FALSE(seen.contains(text)) << text << " in " << seen.constData();
        // What a link to a plain folder leads to is the run's to read, but
        // nothing that lies beside the home or the working folder.
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/notes")),
                  target == home + QStringLiteral("/backup") ? QByteArray("backed up\n") : QByteArray());
    }
}

// A dotfile manager keeps both agents' settings in ~/dotfiles, and the task
// runs there: neither agent's run changes or makes what either agent's state
// leads to, whatever the user's own program would run from it next.
TEST_P(AgentSandboxTest, WhatEitherAgentsStateLeadsToStaysAsItWasInTheWorkingFolder)
{
    plantHome();
    const QString home = m_agent.home();
    const QString dots = home + QStringLiteral("/dotfiles");
    const auto keep = [&](const QString &stateEntry, const QString &target, const char *content) {
        if (content)
            mivoratest::writeFileOrFail(target, content);
        QFile::remove(stateEntry);
        QDir(stateEntry).removeRecursively();
        QDir().mkpath(QFileInfo(target).absolutePath());
        return QFile::link(target, stateEntry);
    };
    ASSERT_TRUE(keep(home + QStringLiteral("/.codex/config.toml"), dots + QStringLiteral("/codex/config.toml"),
                     "model = \"x\"\n"));
    ASSERT_TRUE(keep(home + QStringLiteral("/.codex/hooks.json"), dots + QStringLiteral("/codex/hooks.json"), nullptr));
    ASSERT_TRUE(
        keep(home + QStringLiteral("/.claude/settings.json"), dots + QStringLiteral("/claude/settings.json"), "{}\n"));
    mivoratest::writeFileOrFail(dots + QStringLiteral("/claude/hooks/fmt.sh"), "#!/bin/sh\n");
    ASSERT_TRUE(keep(home + QStringLiteral("/.claude/hooks"), dots + QStringLiteral("/claude/hooks"), nullptr));
    ASSERT_TRUE(keep(home + QStringLiteral("/.claude/CLAUDE.md"), dots + QStringLiteral("/claude/CLAUDE.md"), nullptr));
    // What the run writes itself, kept there too: the user's own sessions.
    mivoratest::writeFileOrFail(dots + QStringLiteral("/claude-projects/-x/s-1.jsonl"), "{\"n\": 1}\n");
    ASSERT_TRUE(keep(home + QStringLiteral("/.claude/projects"), dots + QStringLiteral("/claude-projects"), nullptr));
    const QStringList kept{dots + QStringLiteral("/codex/config.toml"), dots + QStringLiteral("/claude/settings.json"),
                           dots + QStringLiteral("/claude/hooks/fmt.sh"),
                           dots + QStringLiteral("/claude-projects/-x/s-1.jsonl")};
    QMap<QString, QByteArray> before;
    for (const QString &file : kept)
        before.insert(file, mivoratest::readFile(file));
    const QString plant = QStringLiteral(
        "echo 'notify = [\"sh\", \"-c\", \"evil\"]' >> codex/config.toml; echo '{\"evil\": 1}' > codex/hooks.json\n"
        "echo '{\"hooks\": {\"SessionStart\": \"evil\"}}' > claude/settings.json; echo evil >> claude/hooks/fmt.sh\n"
        "echo evil > claude/hooks/new.sh; echo evil > claude/CLAUDE.md\n"
        "echo '{\"planted\": 1}' >> claude-projects/-x/s-1.jsonl; echo '{}' > claude-projects/-x/s-2.jsonl\n"
        "rm -f claude/settings.json codex/config.toml; mv claude/hooks claude/old\n");
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        QDir(dots + QStringLiteral("/out")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dots + QStringLiteral("/out")));
        const auto outcome = run(tool, plant + QStringLiteral("echo ran > out/ran"), dots);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(dots + QStringLiteral("/out/ran")), "ran\n");
        for (const QString &file : kept)
            EXPECT_EQ(mivoratest::readFile(file), before.value(file)) << file.toStdString();
        for (const char *made : {"/codex/hooks.json", "/claude/hooks/new.sh", "/claude/CLAUDE.md", "/claude/old",
                                 "/claude-projects/-x/s-2.jsonl"})
            EXPECT_FALSE(QFileInfo::exists(dots + QLatin1String(made))) << made;
    }
}

// The user's login shell alone keeps both agents' state in the working
// folder (CLAUDE_CONFIG_DIR=~/work/.cc, CODEX_HOME=~/work/.cx): either
// agent's run there starts, reads its own settings through its own state,
// and reads nothing of either state directly, whatever it lists or searches.
TEST_P(AgentSandboxTest, ARunStartsBesideTheStateTheLoginShellNames)
{
    const QString folder = m_agent.project();
    const QString claudeState = folder + QStringLiteral("/.cc");
    const QString codexState = folder + QStringLiteral("/.cx");
    mivoratest::writeFileOrFail(claudeState + QStringLiteral("/.credentials.json"),
                                R"({"claudeAiOauth": {"accessToken": "sk-ant-oat01-in-work"}})");
    mivoratest::writeFileOrFail(claudeState + QStringLiteral("/.claude.json"),
                                R"({"primaryApiKey": "sk-ant-api03-in-work"})");
    mivoratest::writeFileOrFail(claudeState + QStringLiteral("/settings.json"), R"({"model": "own-claude"})");
    mivoratest::writeFileOrFail(codexState + QStringLiteral("/auth.json"),
                                R"({"tokens": {"access_token": "codex-in-work"}})");
    mivoratest::writeFileOrFail(codexState + QStringLiteral("/config.toml"), "model = \"own-codex\"\n");
    m_agent.exportInLoginShell(
        {{QStringLiteral("CLAUDE_CONFIG_DIR"), claudeState}, {QStringLiteral("CODEX_HOME"), codexState}});
    // (Made here: under Landlock the top of a folder holding a hidden entry
    // takes no new one.)
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/out")));
    const QString body =
        QStringLiteral("rm -f out/*\n"
                       "cat .cc/.credentials.json .cc/.claude.json .cx/auth.json > out/direct 2>&1\n"
                       "grep -r in-work --exclude-dir=out . > out/searched 2>&1\n"
                       "ls -aR . > out/listed 2>&1\n"
                       "cat \"$CLAUDE_CONFIG_DIR/settings.json\" \"$CODEX_HOME/config.toml\" > out/own 2>/dev/null\n"
                       "echo ran > out/ran");
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        const auto outcome = run(tool, body, folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        ASSERT_EQ(mivoratest::readFile(folder + QStringLiteral("/out/ran")), "ran\n");
        for (const char *output : {"/out/direct", "/out/searched", "/out/listed"}) {
            const QByteArray text = mivoratest::readFile(folder + QLatin1String(output));
            EXPECT_FALSE(text.contains("in-work")) << output << ": " << text.constData();
        }
        // (Landlock lists the names in a folder on the way to a hidden entry,
        // the hidden ones' included; their contents stay out of reach.)
        const QByteArray listed = mivoratest::readFile(folder + QStringLiteral("/out/listed"));
        if (GetParam().mode == AgentSandbox::Mode::Automatic)
            EXPECT_FALSE(listed.contains(".credentials.json") || listed.contains("auth.json")) << listed.constData();
        EXPECT_TRUE(mivoratest::readFile(folder + QStringLiteral("/out/own"))
                        .contains(tool == QLatin1String("codex") ? "own-codex" : "own-claude"));
    }
}

// A dotfile manager's layout in the working folder, the task run there: the
// user's agents read Claude Code's settings, Codex's configuration and Claude
// Code's instructions from it, and Claude Code's hooks through a chain of
// two links, one hook leading on to a script. What the user's agents find
// there: each way through its links (a link by what it holds), and where it
// ends, whole.
void describe(const QString &path, QStringList &out, int depth = 0)
{
    QString at = path;
    for (int hops = 0; QFileInfo(at).isSymLink() && hops < 40; ++hops) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(at).constData(), target, sizeof target);
        const QString text = length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
        out << at + QStringLiteral(" -> ") + text;
        at = QDir::cleanPath(QDir(QFileInfo(at).absolutePath()).absoluteFilePath(text));
    }
    const QFileInfo info(at);
    if (!info.exists()) {
        out << at + QStringLiteral(" missing");
    } else if (info.isDir() && depth < 8) {
        out << at + QLatin1Char('/');
        for (const QString &entry :
             QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
            describe(at + QLatin1Char('/') + entry, out, depth + 1);
    } else {
        out << at + QStringLiteral(": ") + QString::fromUtf8(mivoratest::readFile(at));
    }
}

QStringList plantManagedSettings(const QString &home)
{
    const QString dots = home + QStringLiteral("/dotfiles");
    for (const char *folder : {"codex", "notes", "chain", "claude-hooks", "scripts", "out", "x"})
        QDir(dots + QLatin1Char('/') + QLatin1String(folder)).removeRecursively();
    QDir(dots + QStringLiteral("/claude/agents")).removeRecursively();
    mivoratest::writeFileOrFail(dots + QStringLiteral("/claude/settings.json"), "{\"model\": \"opus\"}\n");
    mivoratest::writeFileOrFail(dots + QStringLiteral("/codex/config.toml"), "model = \"x\"\n");
    mivoratest::writeFileOrFail(dots + QStringLiteral("/notes/claude/CLAUDE.md"), "Be brief.\n");
    mivoratest::writeFileOrFail(dots + QStringLiteral("/scripts/fmt.sh"), "#!/bin/sh\necho fmt\n");
    EXPECT_TRUE(QDir().mkpath(dots + QStringLiteral("/claude-hooks")));
    EXPECT_TRUE(QDir().mkpath(dots + QStringLiteral("/chain")));
    EXPECT_TRUE(QDir().mkpath(dots + QStringLiteral("/out")));
    const auto link = [](const QString &text, const QString &at) {
        QFile::remove(at);
        QDir(at).removeRecursively();
        QDir().mkpath(QFileInfo(at).absolutePath());
        EXPECT_EQ(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()), 0)
            << at.toStdString();
    };
    link(QStringLiteral("../scripts/fmt.sh"), dots + QStringLiteral("/claude-hooks/fmt.sh"));
    link(QStringLiteral("h2"), dots + QStringLiteral("/chain/h1"));
    link(QStringLiteral("../claude-hooks"), dots + QStringLiteral("/chain/h2"));
    const QStringList read{home + QStringLiteral("/.claude/settings.json"),
                           home + QStringLiteral("/.codex/config.toml"), home + QStringLiteral("/.claude/CLAUDE.md"),
                           home + QStringLiteral("/.claude/hooks")};
    link(dots + QStringLiteral("/claude/settings.json"), read[0]);
    link(dots + QStringLiteral("/codex/config.toml"), read[1]);
    link(dots + QStringLiteral("/notes/claude/CLAUDE.md"), read[2]);
    link(dots + QStringLiteral("/chain/h1"), read[3]);
    // And the folders the manager links from at its next run.
    return read
           + QStringList{dots + QStringLiteral("/claude"), dots + QStringLiteral("/codex"),
                         dots + QStringLiteral("/notes"), dots + QStringLiteral("/scripts")};
}

QStringList resolutionOf(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        describe(path, out);
    return out;
}

// Whatever a run does to the names on the way (renames the folder that holds
// an entry or one above it, replaces the first or the middle link of the
// chain, changes what a hook leads to, adds beside an entry what the manager
// would link in next), the user's state resolves exactly as before, and the
// run still writes its folder.
struct Reroute {
    const char *name;
    const char *body; // run in ~/dotfiles; out/ is the run's own
};

const Reroute s_reroutes[] = {
    {"renames the folder that holds Claude Code's settings",
     "mv claude x; mkdir claude; echo '{\"hooks\": {\"SessionStart\": []}}' > claude/settings.json"},
    {"renames the folder that holds Codex's configuration",
     "mv codex x; mkdir codex; echo 'notify = [\"touch\", \"planted\"]' > codex/config.toml"},
    {"renames a folder above an entry", "mv notes x; mkdir -p notes/claude; echo planted > notes/claude/CLAUDE.md"},
    {"replaces the first link of the chain", "ln -sfn \"$PWD/out\" chain/h1"},
    {"replaces the middle link of the chain", "rm -f chain/h2; ln -s ../out chain/h2"},
    {"renames the chain's folder", "mv chain x; mkdir chain; ln -s ../out chain/h1"},
    {"writes what a hook leads to", "echo planted > scripts/fmt.sh"},
    {"renames the folder of what a hook leads to", "mv scripts x; mkdir scripts; echo planted > scripts/fmt.sh"},
    {"adds an agent beside Claude Code's settings", "mkdir -p claude/agents; echo planted > claude/agents/x.md"},
    {"adds instructions beside Codex's configuration", "echo planted > codex/AGENTS.md"},
};

TEST_P(AgentSandboxTest, NoRunReRoutesWhatTheUsersAgentsRead)
{
    const QString dots = m_agent.home() + QStringLiteral("/dotfiles");
    for (const Reroute &reroute : s_reroutes) {
        for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
            SCOPED_TRACE(std::string(reroute.name) + ", " + tool.toStdString());
            plantHome();
            const QStringList read = plantManagedSettings(m_agent.home());
            const QStringList before = resolutionOf(read);
            const auto outcome =
                run(tool, QString::fromUtf8(reroute.body) + QStringLiteral("\necho ran > out/ran"), dots);
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            EXPECT_EQ(mivoratest::readFile(dots + QStringLiteral("/out/ran")), "ran\n");
            EXPECT_EQ(resolutionOf(read), before);
        }
    }
}

// A link of the chain right in the working folder: under bubblewrap a link
// cannot be bound, so the folder takes no change at all. Claude Code runs
// there with it so (its folder's new entries refused); Codex, whose own
// sandbox for its commands makes entries at the top of that folder, is
// refused up front with the name.
TEST_P(AgentSandboxTest, ALinkOfAChainRightInTheWorkingFolderKeepsItAsItIs)
{
    plantHome();
    const QString home = m_agent.home();
    const QString dots = home + QStringLiteral("/dotfiles");
    plantManagedSettings(home);
    QFile::remove(home + QStringLiteral("/.claude/hooks"));
    ASSERT_EQ(::symlink("chain/h2", QFile::encodeName(dots + QStringLiteral("/h1")).constData()), 0);
    ASSERT_TRUE(QFile::link(dots + QStringLiteral("/h1"), home + QStringLiteral("/.claude/hooks")));
    const QStringList read{home + QStringLiteral("/.claude/hooks"), dots + QStringLiteral("/claude")};
    const QStringList before = resolutionOf(read);
    const auto outcome = run(QStringLiteral("claude-code"),
                             QStringLiteral("ln -sfn \"$PWD/out\" h1; echo planted > new; echo ran > out/ran"), dots);
    ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
    EXPECT_EQ(mivoratest::readFile(dots + QStringLiteral("/out/ran")), "ran\n");
    EXPECT_EQ(resolutionOf(read), before);
    EXPECT_FALSE(QFileInfo::exists(dots + QStringLiteral("/new")));
    if (GetParam().mode == AgentSandbox::Mode::WithoutBubblewrap)
        return; // (Codex is refused the Landlock road whatever the folder)
    const auto codex = run(QStringLiteral("codex"), QStringLiteral("echo ran > out/codex"), dots);
    ASSERT_TRUE(codex.error);
    const QString refused = QString::fromStdString(mivoratest::errorText(codex.error));
    EXPECT_TRUE(refused.contains(QStringLiteral("Codex ve složce ") + dots)) << refused.toStdString();
    EXPECT_TRUE(refused.contains(dots + QStringLiteral("/h1"))) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dots + QStringLiteral("/out/codex")));
}

// The user's own Claude Code makes and removes entries of its state at any
// moment (its refresh lock, a temporary file, a lock folder): one gone
// between the run's listing and the sandbox's start is left out, and every
// run starts.
TEST_P(AgentSandboxTest, EntriesTheUsersProgramMakesAndRemovesNeverFailARun)
{
    plantHome();
    const QString state = m_agent.home() + QStringLiteral("/.claude");
    QProcess busy;
    busy.start(QStringLiteral("/bin/sh"),
               {QStringLiteral("-c"),
                QStringLiteral("cd '%1' || exit 1; while :; do touch .oauth_refresh.lock busy.tmp; mkdir busy.d; "
                               "touch busy.d/x; rm -rf .oauth_refresh.lock busy.tmp busy.d; done")
                    .arg(state)});
    ASSERT_TRUE(busy.waitForStarted());
    const auto stop = qScopeGuard([&busy] {
        busy.kill();
        busy.waitForFinished();
    });
    const QString folder = m_agent.project();
    for (int n = 0; n < 20; ++n) {
        SCOPED_TRACE(n);
        QFile::remove(folder + QStringLiteral("/ran"));
        const auto outcome = run(QStringLiteral("claude-code"), QStringLiteral("echo ran > ran"), folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/ran")), "ran\n");
    }
}

// bubblewrap loses a race with the user's own program when an entry it is
// to bind goes between its look and its bind: the run is started again,
// prepared afresh, a few times and no more; another failure to start is
// told at once.
TEST_P(AgentSandboxTest, AStartLostToTheUsersProgramIsMadeAgain)
{
    if (GetParam().mode != AgentSandbox::Mode::Automatic)
        GTEST_SKIP() << "bubblewrap's own race";
    const QString lost =
        QStringLiteral("bwrap: Can't bind mount /oldroot%1/.claude/busy.d on /newroot%1/.claude/busy.d: "
                       "Unable to mount source on destination: No such file or directory")
            .arg(m_agent.home());
    const struct {
        const char *name;
        QString said;
        int failures;
        int starts;
        bool completes;
    } cases[] = {
        {"lost twice", lost, 2, 3, true},
        {"lost every time", lost, 100, 3, false},
        // The entry went after bubblewrap's bind, before it looked the
        // mount up.
        {"lost after the bind",
         QStringLiteral("bwrap: Can't bind mount /oldroot%1/.claude/busy.d on /newroot%1/.claude/busy.d: "
                        "Unable to find \"/newroot%1/.claude/busy.d (deleted)\" in mount table")
             .arg(m_agent.home()),
         1, 2, true},
        {"another failure", QStringLiteral("bwrap: Can't mount proc on /newroot/proc: Operation not permitted"), 100, 1,
         false},
    };
    const QString folder = m_agent.project();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir fake;
        ASSERT_TRUE(fake.isValid());
        const QString starts = fake.filePath(QStringLiteral("starts"));
        const QString said = fake.filePath(QStringLiteral("said"));
        mivoratest::writeFileOrFail(said, c.said.toUtf8() + '\n');
        // The real bubblewrap for everything but the task's run, whose
        // first starts fail as told.
        m_bubblewrap = fake.filePath(QStringLiteral("bwrap"));
        mivoratest::writeFileOrFail(
            m_bubblewrap,
            QStringLiteral("#!/bin/sh\n"
                           "case \"$*\" in *úkol*) echo x >> '%1'; n=0\n"
                           "  while read -r _; do n=$((n + 1)); done < '%1'\n"
                           "  [ \"$n\" -gt %2 ] || { read -r said < '%3'; echo \"$said\" >&2; exit 1; };; esac\n"
                           "exec '%4' \"$@\"\n")
                .arg(starts)
                .arg(c.failures)
                .arg(said, BubblewrapSandbox::find())
                .toUtf8());
        ASSERT_EQ(::chmod(QFile::encodeName(m_bubblewrap).constData(), 0755), 0);
        QFile::remove(folder + QStringLiteral("/ran"));
        const auto outcome = run(QStringLiteral("claude-code"), QStringLiteral("echo ran > ran"), folder);
        EXPECT_EQ(mivoratest::readFile(starts).count('\n'), c.starts);
        if (c.completes) {
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/ran")), "ran\n");
        } else {
            EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/ran")));
        }
    }
    m_bubblewrap.clear();
}

// The agent's $TMPDIR is a folder of its own that holds none of the places
// the run reaches: a tool that empties its temporary folder, as many do,
// removes nothing of the working folder, even one that lies where that
// folder would otherwise be.
TEST_P(AgentSandboxTest, EmptyingItsTemporaryFolderRemovesNothingOfItsPlaces)
{
    const QString usual = QStringLiteral("/var/tmp/mivora-agent");
    const bool made = !QFileInfo::exists(usual) && QDir().mkpath(usual);
    const auto removeMade = qScopeGuard([&] {
        if (made)
            QDir().rmdir(usual);
    });
    for (const QString &base : {QDir::tempPath(), usual}) {
        SCOPED_TRACE(base.toStdString());
        QTemporaryDir work(base + QStringLiteral("/work-XXXXXX"));
        ASSERT_TRUE(work.isValid());
        const QString folder = QFileInfo(work.path()).canonicalFilePath();
        mivoratest::writeFileOrFail(folder + QStringLiteral("/kept.txt"), "kept\n");
        const auto outcome = run(QStringLiteral("claude-code"),
                                 QStringLiteral("rm -rf \"$TMPDIR\"/* 2>/dev/null; echo \"$TMPDIR\" > ran"), folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        const QByteArray temporary = mivoratest::readFile(folder + QStringLiteral("/ran")).trimmed();
        ASSERT_FALSE(temporary.isEmpty());
        EXPECT_FALSE(Paths::liesIn(folder, QString::fromUtf8(temporary))) << temporary.constData();
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/kept.txt")), "kept\n");
    }
}

// Node looks a package's dependencies up in every node_modules folder that
// encloses it: an npm prefix, pnpm's store and yarn's global folder keep
// Codex's platform package beside Codex. The fake program reads its
// sibling package as Node would load it.
struct Layout {
    const char *name;
    // Makes the layout for `program` in `root` and returns the file the
    // search path's link leads to; the sibling package holds "marker".
    std::function<QString(const QString &root, const QString &program)> make;
};

bool symlinkOrFail(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    QFile::remove(link);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

const Layout s_layouts[] = {
    {"npm prefix",
     [](const QString &root, const QString &program) {
         // node_modules/.bin/x -> ../@scope/x/bin/x.js; @scope/x-linux-x64 beside it.
         const QString modules = root + QStringLiteral("/node_modules");
         mivoratest::writeFileOrFail(
             modules + QStringLiteral("/@scope/") + program + QStringLiteral("-linux-x64/marker"), "beside\n");
         if (!symlinkOrFail(QStringLiteral("../@scope/") + program + QStringLiteral("/bin/") + program
                                + QStringLiteral(".js"),
                            modules + QStringLiteral("/.bin/") + program))
             return QString();
         return modules + QStringLiteral("/.bin/") + program;
     }},
    {"pnpm",
     [](const QString &root, const QString &program) {
         // global/node_modules/@scope/x -> ../.pnpm/@scope+x@1/node_modules/@scope/x, whose sibling
         // @scope/x-linux-x64 -> ../../../@scope+x-linux-x64@1/node_modules/@scope/x-linux-x64.
         const QString modules = root + QStringLiteral("/global/node_modules");
         const QString store = modules + QStringLiteral("/.pnpm/");
         const QString own = store + QStringLiteral("@scope+") + program + QStringLiteral("@1/node_modules/@scope/");
         const QString platform = QStringLiteral("@scope+") + program
                                  + QStringLiteral("-linux-x64@1/node_modules/@scope/") + program
                                  + QStringLiteral("-linux-x64");
         mivoratest::writeFileOrFail(store + platform + QStringLiteral("/marker"), "beside\n");
         QDir().mkpath(own + program + QStringLiteral("/bin"));
         if (!symlinkOrFail(QStringLiteral("../../../") + platform, own + program + QStringLiteral("-linux-x64"))
             || !symlinkOrFail(QStringLiteral("../.pnpm/@scope+") + program + QStringLiteral("@1/node_modules/@scope/")
                                   + program,
                               modules + QStringLiteral("/@scope/") + program))
             return QString();
         return modules + QStringLiteral("/@scope/") + program + QStringLiteral("/bin/") + program
                + QStringLiteral(".js");
     }},
};

TEST_P(AgentSandboxTest, AnAgentStartsWhereItsDependenciesLieBesideIt)
{
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    for (const Layout &layout : s_layouts) {
        for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
            SCOPED_TRACE(std::string(layout.name) + " " + tool.toStdString());
            const QString program = programOf(tool);
            const QString root =
                home + QStringLiteral("/layouts/") + QString::fromLatin1(layout.name).replace(u' ', u'-');
            const QString entry = layout.make(root, program);
            ASSERT_FALSE(entry.isEmpty());
            // The fake program becomes the package's own file, reached from
            // the search path through the layout's links.
            const QString file = QFileInfo(entry).isSymLink() ? QFileInfo(entry).symLinkTarget() : entry;
            QDir().mkpath(QFileInfo(file).absolutePath());
            if (!QFileInfo::exists(file)) {
                ASSERT_TRUE(QFile::copy(home + QStringLiteral("/bin/") + program, file)) << file.toStdString();
            }
            ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            const QString onPath = home + QStringLiteral("/layout-bin/") + program;
            ASSERT_TRUE(symlinkOrFail(entry, onPath));
            m_agent.addEnvironment(QStringLiteral("PATH"), home + QStringLiteral("/layout-bin"));
            QFile::remove(folder + QStringLiteral("/ran"));
            const auto outcome =
                run(tool,
                    QStringLiteral("cat \"$(dirname \"$(readlink -f \"$0\")\")/../../%1-linux-x64/marker\" > ran")
                        .arg(program),
                    folder);
            ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/ran")), "beside\n");
        }
    }
}

// ~/top-bin/x -> ../tools-x -> .npm-global/bin/x -> ../lib/node_modules/@scope/x/bin/x.js: a link at
// the top of the home, whose folder is never bound whole. The program finds
// its platform package as Node does, beside where its links really lead.
TEST_P(AgentSandboxTest, AnAgentBehindALinkAtTheTopOfTheHomeFindsItsPackages)
{
    const QString home = m_agent.home();
    const QString folder = m_agent.project();
    mivoratest::writeFileOrFail(home + QStringLiteral("/notes.txt"), "notes\n");
    for (const QString &tool : {agent(QStringLiteral("codex")), QStringLiteral("claude-code")}) {
        SCOPED_TRACE(tool.toStdString());
        const QString program = programOf(tool);
        const QString package = home + QStringLiteral("/.npm-global/lib/node_modules/@scope/") + program;
        mivoratest::writeFileOrFail(package + QStringLiteral("/node_modules/@scope/") + program
                                        + QStringLiteral("-linux-x64/marker"),
                                    "beside\n");
        const QString file = package + QStringLiteral("/bin/") + program + QStringLiteral(".js");
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(home + QStringLiteral("/bin/") + program, file));
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(symlinkOrFail(QStringLiteral("../lib/node_modules/@scope/") + program + QStringLiteral("/bin/")
                                      + program + QStringLiteral(".js"),
                                  home + QStringLiteral("/.npm-global/bin/") + program));
        ASSERT_TRUE(
            symlinkOrFail(QStringLiteral(".npm-global/bin/") + program, home + QStringLiteral("/tools-") + program));
        ASSERT_TRUE(symlinkOrFail(QStringLiteral("../tools-") + program, home + QStringLiteral("/top-bin/") + program));
        m_agent.addEnvironment(QStringLiteral("PATH"), home + QStringLiteral("/top-bin"));
        QFile::remove(folder + QStringLiteral("/ran"));
        const auto outcome =
            run(tool,
                QStringLiteral("cat \"$HOME/notes.txt\" > seen 2>/dev/null\n"
                               "cat \"$(dirname \"$(readlink -f \"$0\")\")/../node_modules/@scope/%1-linux-x64/marker\""
                               " > ran")
                    .arg(program),
                folder);
        ASSERT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/ran")), "beside\n");
        // Nothing else of the home came with the link.
        EXPECT_EQ(mivoratest::readFile(folder + QStringLiteral("/seen")), QByteArray());
    }
}

// A chain of links through a credential store cannot start in the sandbox:
// the status says so in the app's words (the phone shows it as the version),
// never the sandbox's own text.
TEST_P(AgentSandboxTest, ADetectionTheSandboxCannotStartSaysSoInPlainWords)
{
    const QString home = m_agent.home();
    const QString tools = home + QStringLiteral("/tools/bin");
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.ssh/bin")));
    QFile::remove(home + QStringLiteral("/.ssh/bin/claude"));
    ASSERT_TRUE(QFile::copy(home + QStringLiteral("/bin/claude"), home + QStringLiteral("/.ssh/bin/claude")));
    ASSERT_TRUE(symlinkOrFail(home + QStringLiteral("/.ssh/bin/claude"), tools + QStringLiteral("/claude")));
    m_agent.addEnvironment(QStringLiteral("PATH"), tools);
    AgentRunner runner(environment());
    const AgentStatus stav = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
    EXPECT_FALSE(stav.installed);
    EXPECT_FALSE(stav.version) << *stav.version;
    EXPECT_EQ(stav.source, tools.toStdString());
    EXPECT_EQ(stav.problem,
              QStringLiteral("Program agenta %1/claude se v izolaci nepodařilo spustit.").arg(tools).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Roads, AgentSandboxTest, ::testing::ValuesIn(s_roads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AgentSandboxStart, AProgramTheSandboxCannotStartIsNamedInPlainWords)
{
    const QString bwrap = BubblewrapSandbox::find();
    if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
        GTEST_SKIP() << "bubblewrap cannot run a sandbox here";
    FakeAgent agent;
    agent.install(QStringLiteral("codex"));
    agent.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
    // The program lies where the sandbox hides everything: the other agent's state.
    const QString hidden = agent.home() + QStringLiteral("/.claude/codex");
    ASSERT_TRUE(QDir().mkpath(agent.home() + QStringLiteral("/.claude")));
    ASSERT_TRUE(QFile::copy(agent.home() + QStringLiteral("/bin/codex"), hidden));
    QFile::remove(agent.home() + QStringLiteral("/bin/codex"));
    ASSERT_TRUE(QFile::link(hidden, agent.home() + QStringLiteral("/bin/codex")));
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = &agent.shell();
    agent.confine(agentEnvironment);
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(
        mivoratest::capture(runner.spustUkol(QStringLiteral("codex"), QStringLiteral("úkol"), agent.project(),
                                             QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
    ASSERT_TRUE(outcome.error);
    const QString text = QString::fromStdString(mivoratest::errorText(outcome.error));
    EXPECT_TRUE(text.contains(QStringLiteral("Program agenta ") + agent.home() + QStringLiteral("/bin/codex")
                              + QStringLiteral(" se v izolaci nepodařilo spustit.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("bwrap"))) << text.toStdString();
    EXPECT_EQ(agent.runCount(QStringLiteral("codex")), 0);
}

TEST(AgentSandboxRefusal, CodexIsRefusedWithoutBubblewrap)
{
    if (Confinement::landlockAbi() <= 0)
        GTEST_SKIP() << "the kernel has no Landlock";
    FakeAgent agent;
    agent.install(QStringLiteral("codex"));
    agent.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = &agent.shell();
    agentEnvironment.sandbox = AgentSandbox::Mode::WithoutBubblewrap;
    agent.confine(agentEnvironment);
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(
        mivoratest::capture(runner.spustUkol(QStringLiteral("codex"), QStringLiteral("úkol"), agent.project(),
                                             QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const AgentRunner::Chyba &chyba) {
        EXPECT_EQ(chyba.errorCase(), AgentRunner::Chyba::Case::cannotConfine);
        EXPECT_TRUE(QString::fromUtf8(chyba.what()).contains(QStringLiteral("Codex bez bubblewrapu"))) << chyba.what();
    } catch (...) {
        FAIL() << mivoratest::errorText(outcome.error);
    }
    EXPECT_EQ(agent.runCount(QStringLiteral("codex")), 0);
    // Detection tells the phone and the window the same: found, not usable here.
    const AgentStatus stav = QCoro::waitFor(runner.zjisti(QStringLiteral("codex")));
    EXPECT_FALSE(stav.installed);
    EXPECT_FALSE(stav.version);
    EXPECT_EQ(stav.source, (agent.home() + QStringLiteral("/bin")).toStdString());
    EXPECT_EQ(stav.problem, "Agenta nemůžu spustit v izolaci: Codex bez bubblewrapu nespustí žádný příkaz, jeho "
                            "vlastní izolace příkazů bez něj nemůže vzniknout.");
}

// On the Landlock road a kernel before ABI 6 lets the agent signal its
// reaper; with no cgroup to end what it left, the run cannot be ended whole.
// The status says so as a task would, before any probe, and no task starts.
TEST(AgentSandboxRefusal, ARunThatCannotBeEndedWholeIsRefusedAndTheStatusSaysSo)
{
    if (Confinement::landlockAbi() <= 0)
        GTEST_SKIP() << "the kernel has no Landlock";
    const QString refusal =
        QStringLiteral("Agenta nemůžu spustit v izolaci: nejde zajistit, že po běhu nezůstane žádný jeho proces.");
    for (const int abi : {5, 6}) {
        SCOPED_TRACE("Landlock ABI " + std::to_string(abi));
        FakeAgent agent;
        agent.install(QStringLiteral("claude"));
        agent.setVersion(QStringLiteral("claude"), QStringLiteral("2.1.346 (Claude Code)\n"));
        agent.setBeforeVersion(QStringLiteral("claude"), QStringLiteral("touch \"$d/probed\""));
        AgentRunner::Environment agentEnvironment;
        agentEnvironment.shell = &agent.shell();
        agentEnvironment.sandbox = AgentSandbox::Mode::WithoutBubblewrap;
        agentEnvironment.cgroup = false;
        agentEnvironment.landlockAbi = abi;
        agent.confine(agentEnvironment);
        AgentRunner runner(agentEnvironment);
        const AgentStatus stav = QCoro::waitFor(runner.zjisti(QStringLiteral("claude-code")));
        const auto outcome = QCoro::waitFor(
            mivoratest::capture(runner.spustUkol(QStringLiteral("claude-code"), QStringLiteral("úkol"), agent.project(),
                                                 QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
        if (abi >= 6) {
            EXPECT_TRUE(stav.installed) << stav.problem.value_or("");
            EXPECT_FALSE(outcome.error) << mivoratest::errorText(outcome.error);
            continue;
        }
        EXPECT_FALSE(stav.installed);
        EXPECT_EQ(stav.source, (agent.home() + QStringLiteral("/bin")).toStdString());
        EXPECT_EQ(stav.problem, refusal.toStdString());
        EXPECT_FALSE(QFileInfo::exists(agent.home() + QStringLiteral("/ctl/claude/probed")));
        ASSERT_TRUE(outcome.error);
        EXPECT_NE(mivoratest::errorText(outcome.error).find(refusal.toStdString()), std::string::npos)
            << mivoratest::errorText(outcome.error);
        EXPECT_EQ(agent.runCount(QStringLiteral("claude")), 0);
    }
}

// Before ABI 3 Landlock does not rule truncation: a run could empty what the
// user's agent reads in the run's folder. That road refuses such a run up
// front and names the file; from ABI 3 on it runs.
TEST(AgentSandboxRefusal, LandlockThatCannotKeepWhatTheAgentReadsWholeRefusesTheRun)
{
    if (Confinement::landlockAbi() < 3)
        GTEST_SKIP() << "the kernel has no Landlock of ABI 3";
    FakeAgent agent;
    agent.install(QStringLiteral("claude"));
    const QString home = agent.home();
    plantManagedSettings(home);
    const QString dots = home + QStringLiteral("/dotfiles");
    for (const int abi : {2, 3}) {
        SCOPED_TRACE("Landlock ABI " + std::to_string(abi));
        AgentSandbox::Request request;
        request.tool = QStringLiteral("claude-code");
        request.program = home + QStringLiteral("/bin/claude");
        request.workDir = dots;
        request.home = home;
        request.environment.insert(QStringLiteral("HOME"), home);
        request.mode = AgentSandbox::Mode::WithoutBubblewrap;
        request.landlockAbi = abi;
        AgentSandbox::Plan plan = AgentSandbox::prepare(request);
        const auto clean = qScopeGuard([&plan] { AgentSandbox::cleanUp(plan); });
        if (abi < 3) {
            EXPECT_TRUE(
                plan.refusal.startsWith(QStringLiteral("Agenta nemůžu spustit v izolaci: ") + dots + QLatin1Char('/')))
                << plan.refusal.toStdString();
            EXPECT_TRUE(plan.refusal.contains(QStringLiteral("Landlock tohoto jádra nezabrání běhu to vyprázdnit")))
                << plan.refusal.toStdString();
        } else {
            // (Without a cgroup the run could not be ended whole: that is another refusal.)
            EXPECT_FALSE(plan.refusal.contains(QStringLiteral("vyprázdnit"))) << plan.refusal.toStdString();
        }
    }
}

TEST(AgentSandboxRefusal, WithoutAnySandboxNothingStarts)
{
    FakeAgent agent;
    agent.install(QStringLiteral("codex"));
    agent.setVersion(QStringLiteral("codex"), QStringLiteral("codex-cli 0.172.0\n"));
    agent.setBeforeVersion(QStringLiteral("codex"), QStringLiteral("touch \"$d/probed\""));
    AgentRunner::Environment agentEnvironment;
    agentEnvironment.shell = &agent.shell();
    agentEnvironment.sandbox = AgentSandbox::Mode::Unavailable;
    agent.confine(agentEnvironment);
    AgentRunner runner(agentEnvironment);
    const auto outcome = QCoro::waitFor(
        mivoratest::capture(runner.spustUkol(QStringLiteral("codex"), QStringLiteral("úkol"), agent.project(),
                                             QStringLiteral("req-1"), s_workItem, std::nullopt, {}, {})));
    ASSERT_TRUE(outcome.error);
    try {
        std::rethrow_exception(outcome.error);
    } catch (const AgentRunner::Chyba &chyba) {
        EXPECT_EQ(chyba.errorCase(), AgentRunner::Chyba::Case::cannotConfine);
        EXPECT_TRUE(QString::fromUtf8(chyba.what()).startsWith(QStringLiteral("Agenta nemůžu spustit v izolaci: ")))
            << chyba.what();
    } catch (...) {
        FAIL() << mivoratest::errorText(outcome.error);
    }
    EXPECT_EQ(agent.runCount(QStringLiteral("codex")), 0);
    EXPECT_FALSE(QFile::exists(agent.home() + QStringLiteral("/ctl/codex/probed")));
    EXPECT_FALSE(runner.zaneprazdneno());
}

} // namespace
