#include "ProcHelper.h"
#include "ProcessRunner.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "TerminalBridge.h"
#include "Uzavreni.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Rezim = TerminalBridge::Rezim;

struct Ishod {
    std::optional<TerminalBridge::Vysledek> vysledek;
    QString chyba; // the refusal's description
};

// One run through the bridge; a refusal becomes its description.
[[nodiscard]] QCoro::Task<Ishod> pokus(QString program, QStringList args, std::optional<QString> slozka,
                                      const Slozky *slozky, ProcessRunner *runner, TerminalBridge::Prostredi prostredi)
{
    try {
        // Awaited into a local first: GCC 12 miscompiles co_await in a braced initializer.
        auto vysledek = co_await TerminalBridge::spustit(std::move(program), std::move(args), std::move(slozka), slozky,
                                                         runner, prostredi);
        co_return Ishod{vysledek, {}};
    } catch (const TerminalBridge::Chyba &e) {
        co_return Ishod{std::nullopt, e.popis()};
    } catch (const SouboryBridge::Chyba &e) {
        co_return Ishod{std::nullopt, e.popis()};
    }
}

class TerminalBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_allowed = m_root + "/proj";
        QDir(m_root).mkpath("proj/.ssh");
        QDir(m_root).mkpath("proj/src");
        QDir(m_root).mkpath("outside");
        zapis("proj/a.txt", "ahoj\nsvete\n");
        zapis("proj/src/main.c", "int main;\n");
        zapis("proj/.ssh/id_ed25519", "PRIVATE");
        zapis("outside/secret.txt", "secret");
        QFile::link(m_root + "/outside/secret.txt", m_allowed + "/link-out");
        QProcess::execute("git", {"-C", m_allowed, "init", "-q"});
        m_slozky = std::make_unique<Slozky>(std::make_shared<QSettings>(m_root + "/s.ini", QSettings::IniFormat),
                                            QString());
        m_slozky->pridatVybrane({m_allowed});
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", m_root);
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Zdroje{env, m_root, QStringList()});
    }

    void zapis(const QString &relativni, const QByteArray &data)
    {
        QFile file(m_root + "/" + relativni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    Ishod spust(const QString &program, const QStringList &args, Rezim rezim,
                std::optional<QString> slozka = std::nullopt)
    {
        ProcessRunner runner;
        TerminalBridge::Prostredi prostredi{m_shell.get(), rezim, 20.0};
        return QCoro::waitFor(pokus(program, args, slozka, m_slozky.get(), &runner, prostredi));
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_allowed;
    std::unique_ptr<Slozky> m_slozky;
    std::unique_ptr<ShellEnvironment> m_shell;
};

TEST_F(TerminalBridgeTest, RefusesBeforeStartingAnything)
{
    struct Case {
        QString program;
        QStringList args;
        QString popis;
    };
    const QString mimo = "Cesta secret.txt leží mimo povolené složky. Nesahám na ni.";
    const QString klice = "Na /.ssh nesahám za žádných okolností — jsou to přihlašovací údaje.";
    const QList<Case> cases = {
        {"LS", {}, "Program LS spustit neumím. Povolené jsou jen ty, které nic nemění."},
        {"rm", {"a.txt"}, "Program rm spustit neumím. Povolené jsou jen ty, které nic nemění."},
        {"git", {"push"}, "git push vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám."},
        {"git", {"-C", "Src", "status"}, "git src vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám."},
        {"npm", {"install"}, "npm install vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám."},
        {"grep", {"add", "a.txt"}, "grep add vyžaduje tvoje potvrzení. Schvalování zatím neumím — udělej to na Macu sám."},
        {"find", {".", "-delete"}, "Ten příkaz nespustím: obsahuje -delete, což umí spustit cokoli dalšího"},
        {"git", {"log", "--upload-pack=x"}, "Ten příkaz nespustím: obsahuje --upload-pack=x"},
        {"cat", {m_root + "/outside/secret.txt"}, mimo},
        {"cat", {"../outside/secret.txt"}, mimo},
        {"cat", {"link-out"}, mimo},
        {"grep", {"--file=" + m_root + "/outside/secret.txt", "a.txt"}, mimo},
        {"cat", {".ssh/id_ed25519"}, klice},
        {"ls", {".ssh"}, klice},
        {"cat", {"~/outside/secret.txt"}, mimo},
    };
    for (const Case &c : cases) {
        const Ishod ishod = spust(c.program, c.args, Rezim::Automaticky);
        EXPECT_FALSE(ishod.vysledek) << c.program.toStdString() << " " << c.args.join(' ').toStdString();
        EXPECT_EQ(ishod.chyba, c.popis);
    }
    EXPECT_EQ(spust("ls", {}, Rezim::Automaticky, QString("jinde")).chyba,
              "Pracovní složka jinde není mezi povolenými.");
    m_slozky->pridatVybrane({m_root + "/outside"});
    EXPECT_EQ(spust("ls", {}, Rezim::Automaticky).chyba, "Pracovní složka (neurčena) není mezi povolenými.");
}

TEST_F(TerminalBridgeTest, RunsLookingCommandsInTheFolder)
{
    struct Case {
        QString program;
        QStringList args;
        QString vystup;
    };
    const QList<Case> cases = {
        {"/somewhere/else/cat", {"a.txt"}, "ahoj\nsvete\n"},
        {"head", {"-n1", "a.txt"}, "ahoj\n"},
        {"grep", {"-rn", "main", "src/"}, "src/main.c:1:int main;\n"},
        {"find", {"src", "-name", "*.c"}, "src/main.c\n"},
        {"git", {"status", "--porcelain", "--untracked-files=no"}, ""},
    };
    for (Rezim rezim : {Rezim::Automaticky, Rezim::BezLandlocku}) {
        for (const Case &c : cases) {
            if (c.program == "git" && !TerminalBridge::maLandlock(rezim))
                continue;
            const Ishod ishod = spust(c.program, c.args, rezim);
            ASSERT_TRUE(ishod.vysledek) << c.program.toStdString() << ": " << ishod.chyba.toStdString();
            EXPECT_EQ(ishod.vysledek->vystup, c.vystup) << c.program.toStdString() << " " << ishod.vysledek->chyby.toStdString();
            EXPECT_EQ(ishod.vysledek->navratovyKod, 0) << c.program.toStdString() << ": " << ishod.vysledek->chyby.toStdString();
        }
    }
    const Ishod chybi = spust("cat", {"missing.txt"}, Rezim::Automaticky);
    ASSERT_TRUE(chybi.vysledek);
    EXPECT_EQ(chybi.vysledek->navratovyKod, 1);
    EXPECT_FALSE(chybi.vysledek->chyby.isEmpty());
}

TEST_F(TerminalBridgeTest, WithoutLandlockInterpretersAndGitAreRefused)
{
    for (const QString &program : {"python3", "node", "npm", "git", "swift", "xcodebuild"}) {
        EXPECT_EQ(spust(program, {"--version"}, Rezim::BezLandlocku).chyba,
                  "Program " + program + " spustit neumím. Povolené jsou jen ty, které nic nemění.");
    }
    EXPECT_EQ(spust("rg", {"--pre=sh", "x"}, Rezim::BezLandlocku).chyba,
              "Ten příkaz nespustím: obsahuje --pre=sh, což umí spustit cokoli dalšího");
}

TEST_F(TerminalBridgeTest, ConfinementStopsInterpretersFromEscaping)
{
    if (Uzavreni::abiLandlocku() <= 0)
        GTEST_SKIP() << "no Landlock on this kernel";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString port = QString::number(server.serverPort());
    const QStringList unikyPythonu = {
        "print(open('" + m_root + "/outside/secret.txt').read())",
        "print(open('.ss' + 'h/id_ed25519').read())",
        "open('new.txt', 'w').write('x')",
        "import socket; socket.create_connection(('127.0.0.1', " + port + "))",
    };
    for (const QString &kod : unikyPythonu) {
        const Ishod ishod = spust("python3", {"-c", kod}, Rezim::Automaticky);
        ASSERT_TRUE(ishod.vysledek) << ishod.chyba.toStdString();
        EXPECT_NE(ishod.vysledek->navratovyKod, 0) << kod.toStdString();
        EXPECT_FALSE(ishod.vysledek->vystup.contains("secret") || ishod.vysledek->vystup.contains("PRIVATE"));
    }
    EXPECT_FALSE(QFile::exists(m_allowed + "/new.txt"));
    const Ishod ctení = spust("python3", {"-c", "print(open('a.txt').read())"}, Rezim::Automaticky);
    ASSERT_TRUE(ctení.vysledek);
    EXPECT_EQ(ctení.vysledek->vystup, "ahoj\nsvete\n\n");
}

TEST(Uzavreni, ChildSeesOnlyWhatWasGranted)
{
    if (Uzavreni::abiLandlocku() <= 0)
        GTEST_SKIP() << "no Landlock on this kernel";
#ifdef __SANITIZE_ADDRESS__
    // The probe is our own program: built with AddressSanitizer, its runtime
    // needs /proc at start, which the confinement rightly withholds.
    GTEST_SKIP() << "the sanitizer runtime cannot start inside the confinement";
#endif
    QTemporaryDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    QDir(root).mkpath("ok/.aws");
    QDir(root).mkpath("no");
    for (const QString &f : {"ok/a", "ok/.aws/credentials", "no/b"}) {
        QFile file(root + "/" + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QLocalServer server; // stands for the session bus or an ssh-agent
    ASSERT_TRUE(server.listen(root + "/agent.sock"));
    const auto uzavreni = Uzavreni::pripravit({root + "/ok"}, procHelperPath());
    ASSERT_TRUE(uzavreni);
    struct Case {
        QStringList args;
        bool ok;
    };
    const QList<Case> cases = {
        {{"probe-read", root + "/ok/a"}, true},
        {{"probe-read", root + "/no/b"}, false},
        {{"probe-read", root + "/ok/.aws/credentials"}, false},
        {{"probe-write", root + "/ok/new"}, false},
        {{"probe-write", "/dev/null"}, true},
        {{"probe-unix", server.fullServerName()}, false},
    };
    for (const Case &c : cases) {
        ProcessRunner runner;
        const auto r = QCoro::waitFor(runner.spustit(procHelperPath(), c.args, std::nullopt, minimalEnvironment(), 10,
                                                     {}, uzavreni->upravaPotomka()));
        EXPECT_EQ(r.stdOut.startsWith("ok"), c.ok) << c.args.join(' ').toStdString() << ": " << r.stdOut.toStdString();
    }
    // Unconfined, the same socket is reachable (so the refusal above is the filter's).
    ProcessRunner runner;
    const auto volne = QCoro::waitFor(runner.spustit(procHelperPath(), {"probe-unix", server.fullServerName()},
                                                     std::nullopt, minimalEnvironment(), 10));
    EXPECT_TRUE(volne.stdOut.startsWith("ok")) << volne.stdOut.toStdString();
}

TEST(TerminalBridgeText, CutsAtUserPerceivedCharacters)
{
    EXPECT_EQ(TerminalBridge::orizni("abc", 2), "ab");
    EXPECT_EQ(TerminalBridge::orizni("e\u0301e\u0301x", 2), "e\u0301e\u0301");
    EXPECT_EQ(TerminalBridge::orizni("ab", 6000), "ab");
}

} // namespace
