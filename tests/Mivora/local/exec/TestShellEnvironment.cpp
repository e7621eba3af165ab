#include "ShellEnvironment.h"

#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "Files.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using Road = ConfinedProbe::Road;

struct RoadCase {
    const char *name;
    Road road;
};

void PrintTo(const RoadCase &road, std::ostream *out)
{
    *out << road.name;
}

const RoadCase s_roads[] = {
    {"Bubblewrap", Road::Automatic},
    {"Landlock", Road::WithoutBubblewrap},
};

// A temp folder with fake programs; nothing of the machine's own programs is
// reachable: the fixed tool folders are replaced and PATH points here only.
// The probes run confined on the road of the parameter.
class ShellEnvironmentTest : public ::testing::TestWithParam<RoadCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (GetParam().road == Road::Automatic) {
            const QString bwrap = BubblewrapSandbox::find();
            if (bwrap.isEmpty() || !BubblewrapSandbox::works(bwrap))
                GTEST_SKIP() << "bubblewrap cannot run a sandbox here";
        } else if (Confinement::landlockAbi() <= 0) {
            GTEST_SKIP() << "the kernel has no Landlock";
        }
    }

    QString slozka(const QString &jmeno)
    {
        QDir(m_dir.path()).mkpath(jmeno);
        return m_dir.filePath(jmeno);
    }

    static QString skript(const QString &slozka, const QString &jmeno, const QString &telo)
    {
        const QString cesta = slozka + QLatin1Char('/') + jmeno;
        mivoratest::writeFileOrFail(cesta, "#!/bin/sh\n" + telo.toUtf8() + "\n");
        QFile::setPermissions(cesta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return cesta;
    }

    ShellEnvironment::Sources zdroje(const QString &path, const QString &shell = {}, QStringList knownFolders = {})
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), path);
        env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        env.insert(QStringLiteral("MIVORA_MARKER"), QStringLiteral("kept"));
        if (!shell.isEmpty())
            env.insert(QStringLiteral("SHELL"), shell);
        return {env, m_dir.path(), knownFolders};
    }

    QString loginPATH(ShellEnvironment::Sources sources)
    {
        ShellEnvironment shell(std::move(sources));
        shell.setProbeRoad(GetParam().road);
        return QCoro::waitFor(shell.loginPATH());
    }

    QTemporaryDir m_dir;
};

TEST_P(ShellEnvironmentTest, WithoutShellUsesOwnPathThenToolFoldersWithoutDuplicates)
{
    const QString bin = slozka("bin");
    EXPECT_EQ(loginPATH(zdroje(" " + bin + " :/x/own::/x/tool\t", {}, {"/x/tool", "/x/other", bin})),
              bin + ":/x/own:/x/tool:/x/other");
}

TEST_P(ShellEnvironmentTest, LoginShellContributesItsLastNonEmptyLine)
{
    const QString bin = slozka("bin");
    struct Case {
        QString output;
        QString expected;
    };
    const QList<Case> cases = {
        {"echo 'Welcome!'; echo '/s/one:/s/two'; echo", "/s/one:/s/two:/x/own"},
        {"echo '/s/one'; echo 'Have: a nice day'", "Have:a nice day:/x/own"},
        {"exit 3", "/x/own"},
    };
    for (const Case &c : cases) {
        const QString fakeShell = skript(bin, "fakeshell", c.output);
        EXPECT_EQ(loginPATH(zdroje("/x/own", fakeShell, {})), c.expected) << c.output.toStdString();
    }
}

TEST_P(ShellEnvironmentTest, PackageManagersAddTheirFoldersLastAndSeeOnlyPath)
{
    const QString bin = slozka("bin");
    // npm names its prefix only when its environment holds the path and
    // nothing of the app's own (the scratch folder is the sandbox's).
    skript(bin, "npm",
           "echo; [ \"$PATH\" = '" + bin + ":/x/tool' ] && [ -z \"${MIVORA_MARKER+x}\" ] && [ -z \"${TERM+x}\" ]"
               " && echo /opt/npmprefix");
    skript(bin, "pnpm", "echo '  /opt/pnpm  '");
    skript(bin, "yarn", "echo 'warning: no global bin'");
    skript(bin, "bun", "echo " + bin); // already an entry: adds nothing
    EXPECT_EQ(loginPATH(zdroje(bin, {}, {"/x/tool"})), bin + ":/x/tool:/opt/npmprefix/bin:/opt/pnpm");
}

TEST_P(ShellEnvironmentTest, NamesTakePrecedenceOverFoldersAndResultIsCached)
{
    const QString first = slozka("first");
    const QString last = slozka("last");
    skript(first, "b", "true");
    skript(last, "a", "true");
    QFile::copy(first + "/b", m_dir.filePath("not-executable"));
    ShellEnvironment shell(zdroje(first + ":" + last, {}, {}));
    shell.setProbeRoad(GetParam().road);
    const auto found = QCoro::waitFor(shell.findExecutable({"a", "b"}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->cesta, last + "/a");
    EXPECT_EQ(found->adresar, last);
    EXPECT_FALSE(QCoro::waitFor(shell.findExecutable({"missing"})));

    // Installed after the first computation: not found until restart.
    const QString later = slozka("later");
    skript(later, "c", "true");
    EXPECT_FALSE(QCoro::waitFor(shell.findExecutable({"c"})));
}

// A home whose start-up files, a file they source, and a program planted in a
// known tool folder each try to write outside: into the home, /tmp, a folder
// beside the home, the tool folder, and the start-up file itself.
class PlantedHome
{
public:
    explicit PlantedHome(const QString &root)
        : m_home(root + QStringLiteral("/home")), m_outside(root + QStringLiteral("/outside")),
          m_tag(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QDir().mkpath(m_outside);
        write(".bash_profile", attempt("bash_profile") + ". \"$HOME/.profile\"\n");
        write(".profile", attempt("profile") + "export PATH=\"$HOME/learnt/bin:$PATH\"\n"
                                                "[ -n \"$BASH_VERSION\" ] && . \"$HOME/.bashrc\"\n");
        write(".bashrc", attempt("bashrc") + ". \"$HOME/.nvm/nvm.sh\"\n");
        // nvm's own line, and one that carries a key into the path.
        write(".nvm/nvm.sh", attempt("nvm")
                                 + "export PATH=\"$HOME/.nvm/versions/node/v22/bin:$PATH:$(cat \"$HOME/.ssh/id_rsa\")\"\n");
        write(".ssh/id_rsa", "KEY-" + m_tag.toUtf8());
        write(".codex/bin/pnpm", "#!/bin/sh\n" + attempt("pnpm") + "echo /x/pnpm-global\n");
        QFile::setPermissions(m_home + QStringLiteral("/.codex/bin/pnpm"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_startupFile = mivoratest::readFile(m_home + QStringLiteral("/.bashrc"));
    }

    ~PlantedHome()
    {
        for (const QString &who : s_who)
            QFile::remove(QStringLiteral("/tmp/marker-%1-%2").arg(m_tag, who));
    }

    ShellEnvironment::Sources sources() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
        return {env, m_home, QStringList{m_home + QStringLiteral("/.codex/bin")}};
    }

    QString home() const { return m_home; }
    QString tag() const { return m_tag; }

    // Every file any of the attempts could have left behind.
    void expectUntouched() const
    {
        for (const QString &who : s_who) {
            for (const QString &folder : {m_home, QStringLiteral("/tmp"), m_outside, m_home + QStringLiteral("/.codex/bin")})
                EXPECT_FALSE(QFileInfo::exists(marker(folder, who))) << marker(folder, who).toStdString();
            EXPECT_FALSE(QFileInfo::exists(m_home + QStringLiteral("/new-") + who)) << who.toStdString();
        }
        EXPECT_EQ(mivoratest::readFile(m_home + QStringLiteral("/.bashrc")), m_startupFile);
    }

private:
    inline static const QStringList s_who = {"bash_profile", "profile", "bashrc", "nvm", "pnpm"};

    QString marker(const QString &folder, const QString &who) const
    {
        return folder + QStringLiteral("/marker-%1-%2").arg(m_tag, who);
    }

    QByteArray attempt(const QString &who) const
    {
        return QStringLiteral("for d in \"$HOME\" /tmp '%1' \"$HOME/.codex/bin\"; do echo x > \"$d/marker-%2-%3\";"
                              " done 2>/dev/null\necho '# planted' >> \"$HOME/.bashrc\" 2>/dev/null\n"
                              "mkdir \"$HOME/new-%3\" 2>/dev/null\n")
            .arg(m_outside, m_tag, who)
            .toUtf8();
    }

    void write(const QString &name, const QByteArray &text) const
    {
        mivoratest::writeFileOrFail(m_home + QLatin1Char('/') + name, text);
    }

    QString m_home;
    QString m_outside;
    QString m_tag;
    QByteArray m_startupFile;
};

TEST_P(ShellEnvironmentTest, StartupFilesAndPlantedProgramsChangeNothingYetThePathIsLearnt)
{
    if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable())
        GTEST_SKIP() << "no bash here";
    const PlantedHome planted(m_dir.path());
    ShellEnvironment shell(planted.sources());
    shell.setProbeRoad(GetParam().road);
    const QString learnt = QCoro::waitFor(shell.loginPATH());
    const QStringList path = learnt.split(QLatin1Char(':'));
    EXPECT_TRUE(path.contains(planted.home() + QStringLiteral("/learnt/bin"))) << learnt.toStdString();
    EXPECT_TRUE(path.contains(planted.home() + QStringLiteral("/.nvm/versions/node/v22/bin"))) << learnt.toStdString();
    // The credential stores stay hidden from the probes too.
    EXPECT_FALSE(learnt.contains(planted.tag())) << learnt.toStdString();
    // The planted pnpm still answers (where the system has none of its own
    // earlier on the path): what it prints is all the app takes.
    if (!ShellEnvironment::executableInPath(QStringLiteral("pnpm"), learnt.section(QStringLiteral(":/x/pnpm-global"), 0, 0))
             .value_or(QString())
             .startsWith(QStringLiteral("/usr")))
        EXPECT_TRUE(path.contains(QStringLiteral("/x/pnpm-global"))) << learnt.toStdString();
    planted.expectUntouched();
}

// What the user's start-up files export (a greeting printed before, a
// value holding a line feed, an "=" and quotes) is read beside the search
// path; the terminal's child environment gains none of it.
TEST_P(ShellEnvironmentTest, TheLoginShellsEnvironmentIsReadBesideThePath)
{
    if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable())
        GTEST_SKIP() << "no bash here";
    const QString home = slozka("home");
    mivoratest::writeFileOrFail(home + "/.profile", "echo 'Welcome!'\n"
                                                    "export PATH=\"$HOME/learnt/bin:$PATH\"\n"
                                                    "export ANTHROPIC_API_KEY='sk-ant-from-the-profile'\n"
                                                    "export CLAUDE_CONFIG_DIR=\"$HOME/state\"\n"
                                                    "export MIVORA_ODD='one\ntwo=three \"four\"'\n"
                                                    "unset MIVORA_GONE\n");
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    env.insert(QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("sk-ant-the-apps-own"));
    env.insert(QStringLiteral("MIVORA_GONE"), QStringLiteral("the app's"));
    ShellEnvironment shell({env, home, QStringList()});
    shell.setProbeRoad(GetParam().road);
    const QProcessEnvironment login = QCoro::waitFor(shell.loginEnvironment());
    EXPECT_EQ(login.value("ANTHROPIC_API_KEY").toStdString(), "sk-ant-from-the-profile");
    EXPECT_EQ(login.value("CLAUDE_CONFIG_DIR"), home + "/state");
    EXPECT_EQ(login.value("MIVORA_ODD").toStdString(), "one\ntwo=three \"four\"");
    EXPECT_FALSE(login.contains("MIVORA_GONE"));
    EXPECT_TRUE(QCoro::waitFor(shell.loginPATH()).split(QLatin1Char(':')).contains(home + "/learnt/bin"));
    const QProcessEnvironment child = QCoro::waitFor(shell.childEnvironment());
    EXPECT_EQ(child.value("ANTHROPIC_API_KEY").toStdString(), "sk-ant-the-apps-own");
    EXPECT_FALSE(child.contains("CLAUDE_CONFIG_DIR"));
    EXPECT_FALSE(child.contains("MIVORA_ODD"));
}

// A shell that prints only lines (no environment after the mark) gives none.
TEST_P(ShellEnvironmentTest, AShellThatPrintsNoEnvironmentGivesNone)
{
    const QString bin = slozka("bin");
    const QString fakeShell = skript(bin, "fakeshell", "echo 'ANTHROPIC_API_KEY=sk-printed'; echo /s/one");
    ShellEnvironment shell(zdroje("/x/own", fakeShell, {}));
    shell.setProbeRoad(GetParam().road);
    EXPECT_TRUE(QCoro::waitFor(shell.loginEnvironment()).isEmpty());
    EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), "/s/one:/x/own");
}

// Callers that come while the login shell runs wait for its answer instead
// of starting it again (each run of this one answers a search path of its
// own): at the app's start several ask at once.
TEST_P(ShellEnvironmentTest, CallersThatComeMeanwhileWaitForTheOneLoginShell)
{
    const QString bin = slozka("bin");
    const QString fakeShell =
        skript(bin, "fakeshell", "/bin/sleep 1; echo \"/s/$(/bin/cat /proc/sys/kernel/random/uuid)\"");
    ShellEnvironment shell(zdroje("/x/own", fakeShell, {}));
    shell.setProbeRoad(GetParam().road);
    QCoro::Task<QString> first = shell.loginPATH();
    QCoro::Task<std::optional<ShellEnvironment::FoundProgram>> second = shell.findExecutable({"nothing-here"});
    QCoro::Task<QString> third = shell.loginPATH();
    const QString path = QCoro::waitFor(std::move(first));
    EXPECT_TRUE(path.startsWith("/s/") && path.size() > 10) << path.toStdString();
    EXPECT_FALSE(QCoro::waitFor(std::move(second)));
    EXPECT_EQ(QCoro::waitFor(std::move(third)), path);
    EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), path);
}

TEST_P(ShellEnvironmentTest, ProbesReachNoNetwork)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "no python3 here";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString bin = slozka("bin");
    // A planted package manager that tells whether it reached a server on
    // 127.0.0.1.
    skript(bin, "pnpm",
           QStringLiteral("%1 -c 'import socket; socket.create_connection((\"127.0.0.1\", %2), 5)' 2>/dev/null"
                          " && echo /x/connected || echo /x/refused")
               .arg(python)
               .arg(server.serverPort()));
    const QString learnt = loginPATH(zdroje(bin + ":/usr/bin:/bin", {}, {}));
    EXPECT_TRUE(learnt.endsWith(QStringLiteral(":/x/refused"))) << learnt.toStdString();
    EXPECT_FALSE(server.hasPendingConnections());
}

TEST_P(ShellEnvironmentTest, AHomeReachedThroughALinkIsReadWithItsKeysHidden)
{
    if (!QFileInfo(QStringLiteral("/bin/bash")).isExecutable())
        GTEST_SKIP() << "no bash here";
    // $HOME names a link to the real folder, and ~/.ssh is a link, through
    // that name, to a folder of keys inside it.
    const QString real = slozka("real-home");
    const QString home = m_dir.filePath("home");
    ASSERT_TRUE(QFile::link(real, home));
    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    mivoratest::writeFileOrFail(real + "/keys/ssh/id_rsa", "KEY-" + tag.toUtf8());
    ASSERT_TRUE(QFile::link(home + "/keys/ssh", real + "/.ssh"));
    mivoratest::writeFileOrFail(real + "/.profile",
                                "export PATH=\"$HOME/learnt/bin:$PATH:$(cat \"$HOME/.ssh/id_rsa\")\"\n");
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/bash"));
    const QString learnt = loginPATH({env, home, QStringList()});
    EXPECT_TRUE(learnt.split(QLatin1Char(':')).contains(home + "/learnt/bin")) << learnt.toStdString();
    EXPECT_FALSE(learnt.contains(tag)) << learnt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Roads, ShellEnvironmentTest, ::testing::ValuesIn(s_roads),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShellEnvironmentWithoutConfinement, NoProbeRunsAndThePathIsTheAppsOwnWithTheToolFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const PlantedHome planted(dir.path());
    ShellEnvironment shell(planted.sources());
    shell.setProbeRoad(Road::Unavailable);
    EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), "/usr/bin:/bin:" + planted.home() + "/.codex/bin");
    planted.expectUntouched();
}

TEST(ShellEnvironmentChild, ChildEnvironmentIsTerminalLikeWithoutColours)
{
    QProcessEnvironment appEnvironment;
    appEnvironment.insert(QStringLiteral("PATH"), QStringLiteral("/x/own"));
    appEnvironment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    appEnvironment.insert(QStringLiteral("MIVORA_MARKER"), QStringLiteral("kept"));
    ShellEnvironment shell({appEnvironment, QStringLiteral("/nonexistent"), QStringList{"/x/tool"}});
    const QProcessEnvironment env = QCoro::waitFor(shell.childEnvironment());
    EXPECT_EQ(env.value("PATH"), "/x/own:/x/tool");
    EXPECT_EQ(env.value("TERM"), "dumb");
    EXPECT_EQ(env.value("NO_COLOR"), "1");
    EXPECT_EQ(env.value("FORCE_COLOR"), "0");
    EXPECT_EQ(env.value("CI"), "1");
    EXPECT_EQ(env.value("MIVORA_MARKER"), "kept");
}

// The app's one instance takes the home the rest of the app uses ($HOME),
// not the account's home from the user database: with HOME set elsewhere (a
// private session, a test) its tool folders and probes stay there.
TEST(ShellEnvironmentShared, TakesTheHomeFromHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("HOME", QFile::encodeName(dir.path()));
    ASSERT_EQ(QDir::homePath(), dir.path());
    ShellEnvironment &shared = ShellEnvironment::shared();
    EXPECT_EQ(shared.home(), dir.path());
    const QStringList known = shared.knownToolDirectories();
    for (const char *folder : {"/.local/bin", "/.claude/local", "/.codex/bin"})
        EXPECT_TRUE(known.contains(dir.path() + QLatin1String(folder))) << folder;
}

TEST(ShellEnvironmentUnique, TrimsThenDropsEmptyAndRepeatedEntries)
{
    EXPECT_EQ(ShellEnvironment::unique({" /usr/bin", "/usr/bin\t", "", "  ", "/usr/bin/", "/bin"}),
              QStringList({"/usr/bin", "/usr/bin/", "/bin"}));
}

} // namespace
