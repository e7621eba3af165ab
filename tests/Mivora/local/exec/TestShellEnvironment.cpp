#include "ShellEnvironment.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A temp folder with fake programs; nothing of the machine's own programs is
// reachable: the fixed tool folders are replaced and PATH points here only.
class ShellEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString slozka(const QString &jmeno)
    {
        QDir(m_dir.path()).mkpath(jmeno);
        return m_dir.filePath(jmeno);
    }

    QString skript(const QString &slozka, const QString &jmeno, const QString &telo)
    {
        const QString cesta = slozka + QLatin1Char('/') + jmeno;
        QFile file(cesta);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + telo.toUtf8() + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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

    QTemporaryDir m_dir;
};

TEST_F(ShellEnvironmentTest, WithoutShellUsesOwnPathThenToolFoldersWithoutDuplicates)
{
    const QString bin = slozka("bin");
    ShellEnvironment shell(zdroje(" " + bin + " :/x/own::/x/tool\t", {}, {"/x/tool", "/x/other", bin}));
    EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), bin + ":/x/own:/x/tool:/x/other");
}

TEST_F(ShellEnvironmentTest, LoginShellContributesItsLastNonEmptyLine)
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
        ShellEnvironment shell(zdroje("/x/own", fakeShell, {}));
        EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), c.expected) << c.output.toStdString();
    }
}

TEST_F(ShellEnvironmentTest, PackageManagersAddTheirFoldersLastAndSeeOnlyPath)
{
    const QString bin = slozka("bin");
    const QString envFile = m_dir.filePath("npm-env");
    skript(bin, "npm", "export -p > '" + envFile + "'; echo; echo /opt/npmprefix");
    skript(bin, "pnpm", "echo '  /opt/pnpm  '");
    skript(bin, "yarn", "echo 'warning: no global bin'");
    skript(bin, "bun", "echo " + bin); // already an entry: adds nothing
    ShellEnvironment shell(zdroje(bin, {}, {"/x/tool"}));
    EXPECT_EQ(QCoro::waitFor(shell.loginPATH()), bin + ":/x/tool:/opt/npmprefix/bin:/opt/pnpm");

    QFile file(envFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString env = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(env.contains("PATH='" + bin + ":/x/tool'")) << env.toStdString();
    EXPECT_FALSE(env.contains("MIVORA_MARKER"));
    EXPECT_FALSE(env.contains("TERM="));
}

TEST_F(ShellEnvironmentTest, NamesTakePrecedenceOverFoldersAndResultIsCached)
{
    const QString first = slozka("first");
    const QString last = slozka("last");
    skript(first, "b", "true");
    skript(last, "a", "true");
    QFile::copy(first + "/b", m_dir.filePath("not-executable"));
    ShellEnvironment shell(zdroje(first + ":" + last, {}, {}));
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

TEST_F(ShellEnvironmentTest, ChildEnvironmentIsTerminalLikeWithoutColours)
{
    ShellEnvironment shell(zdroje("/x/own", {}, {"/x/tool"}));
    const QProcessEnvironment env = QCoro::waitFor(shell.childEnvironment());
    EXPECT_EQ(env.value("PATH"), "/x/own:/x/tool");
    EXPECT_EQ(env.value("TERM"), "dumb");
    EXPECT_EQ(env.value("NO_COLOR"), "1");
    EXPECT_EQ(env.value("FORCE_COLOR"), "0");
    EXPECT_EQ(env.value("CI"), "1");
    EXPECT_EQ(env.value("MIVORA_MARKER"), "kept");
}

TEST(ShellEnvironmentUnique, TrimsThenDropsEmptyAndRepeatedEntries)
{
    EXPECT_EQ(ShellEnvironment::unique({" /usr/bin", "/usr/bin\t", "", "  ", "/usr/bin/", "/bin"}),
              QStringList({"/usr/bin", "/usr/bin/", "/bin"}));
}

} // namespace
