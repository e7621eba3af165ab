#include "Files.h"
#include "ProcHelper.h"
#include "ProcessRunner.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "TerminalBridge.h"
#include "BubblewrapSandbox.h"
#include "Confinement.h"
#include "FolderCheck.h"
#include "Wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>

#include <linux/keyctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Mode = TerminalBridge::Mode;

struct Outcome {
    std::optional<TerminalBridge::Vysledek> vysledek;
    QString chyba; // the refusal's description
};

// One run through the bridge; a refusal becomes its description.
[[nodiscard]] QCoro::Task<Outcome> pokus(QString program, QStringList args, std::optional<QString> slozka,
                                      const Slozky *slozky, ProcessRunner *runner, TerminalBridge::Environment appEnvironment)
{
    try {
        // Awaited into a local first: GCC 12 miscompiles co_await in a braced initializer,
        // and destroys the temporaries of a co_await expression twice.
        auto beh = TerminalBridge::spustit(std::move(program), std::move(args), std::move(slozka), slozky, runner,
                                           std::move(appEnvironment));
        auto vysledek = co_await std::move(beh);
        co_return Outcome{vysledek, {}};
    } catch (const TerminalBridge::Chyba &e) {
        co_return Outcome{std::nullopt, e.popis()};
    } catch (const SouboryBridge::Chyba &e) {
        co_return Outcome{std::nullopt, e.popis()};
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
        m_slozky->addChosen({m_allowed});
        // The user's environment as the app inherits it, secrets included.
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", m_root);
        env.insert("LANG", "C.UTF-8");
        env.insert("MIVORA_TEST_TOKEN", "secret-token");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/secret-bus");
        m_shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, m_root, QStringList()});
        // An allowed program that runs code of its caller's choosing, as one
        // could through a bug: the probe under the name of "wc".
        QDir(m_root).mkpath("bin");
        ASSERT_TRUE(QFile::copy(procHelperPath(), m_root + "/bin/wc"));
        QFile::setPermissions(m_root + "/bin/wc", QFile::ReadOwner | QFile::ExeOwner);
        env.insert("PATH", m_root + "/bin:/usr/bin:/bin");
        m_disguisedShell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, m_root, QStringList()});
    }

    void zapis(const QString &relativni, const QByteArray &data)
    {
        QFile file(m_root + "/" + relativni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    TerminalBridge::Environment appEnvironment(Mode mode) const
    {
        TerminalBridge::Environment p;
        p.shell = m_shell.get();
        p.mode = mode;
        p.limit = 20.0;
        p.memoryLimit = 256LL * 1024 * 1024;
        // The escape probe stands for any program that runs code of its caller's choosing.
        p.extraPrograms.insert("sonda", procHelperPath());
        return p;
    }

    Outcome spust(const QString &program, const QStringList &args, Mode mode,
                std::optional<QString> slozka = std::nullopt)
    {
        return spust(program, args, appEnvironment(mode), slozka);
    }

    Outcome spust(const QString &program, const QStringList &args, const TerminalBridge::Environment &appEnvironment,
                std::optional<QString> slozka = std::nullopt)
    {
        ProcessRunner runner;
        return QCoro::waitFor(pokus(program, args, slozka, m_slozky.get(), &runner, appEnvironment));
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_allowed;
    std::unique_ptr<Slozky> m_slozky;
    std::unique_ptr<ShellEnvironment> m_shell;
    std::unique_ptr<ShellEnvironment> m_disguisedShell;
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
        const Outcome ishod = spust(c.program, c.args, Mode::Automatic);
        EXPECT_FALSE(ishod.vysledek) << c.program.toStdString() << " " << c.args.join(' ').toStdString();
        EXPECT_EQ(ishod.chyba, c.popis);
    }
    EXPECT_EQ(spust("ls", {}, Mode::Automatic, QString("jinde")).chyba,
              "Pracovní složka jinde není mezi povolenými.");
    m_slozky->addChosen({m_root + "/outside"});
    EXPECT_EQ(spust("ls", {}, Mode::Automatic).chyba, "Pracovní složka (neurčena) není mezi povolenými.");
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
    for (Mode mode : {Mode::Automatic, Mode::WithoutBubblewrap}) {
        for (const Case &c : cases) {
            if (c.program == "git" && !TerminalBridge::maSandbox(appEnvironment(mode)))
                continue;
            const Outcome ishod = spust(c.program, c.args, mode);
            ASSERT_TRUE(ishod.vysledek) << c.program.toStdString() << ": " << ishod.chyba.toStdString();
            EXPECT_EQ(ishod.vysledek->vystup, c.vystup) << c.program.toStdString() << " " << ishod.vysledek->chyby.toStdString();
            EXPECT_EQ(ishod.vysledek->navratovyKod, 0) << c.program.toStdString() << ": " << ishod.vysledek->chyby.toStdString();
        }
    }
    const Outcome chybi = spust("cat", {"missing.txt"}, Mode::Automatic);
    ASSERT_TRUE(chybi.vysledek);
    EXPECT_EQ(chybi.vysledek->navratovyKod, 1);
    EXPECT_FALSE(chybi.vysledek->chyby.isEmpty());
}

TEST_F(TerminalBridgeTest, WithoutBubblewrapInterpretersAndGitAreRefused)
{
    for (const QString &program : {"python3", "node", "npm", "git", "swift", "xcodebuild", "sonda"}) {
        EXPECT_EQ(spust(program, {"--version"}, Mode::WithoutBubblewrap).chyba,
                  "Program " + program + " spustit neumím. Povolené jsou jen ty, které nic nemění.");
    }
    // A missing bubblewrap falls back by itself.
    TerminalBridge::Environment bezBwrap = appEnvironment(Mode::Automatic);
    bezBwrap.bubblewrap = m_root + "/no/bwrap";
    EXPECT_EQ(spust("sonda", {"probe-read", "a.txt"}, bezBwrap).chyba,
              "Program sonda spustit neumím. Povolené jsou jen ty, které nic nemění.");
    EXPECT_TRUE(spust("cat", {"a.txt"}, bezBwrap).vysledek);
}

TEST_F(TerminalBridgeTest, WithoutBubblewrapArgumentsThatSlipPastThePathChecksAreRefused)
{
    const QString cokoli = ", což umí spustit cokoli dalšího";
    const QString odkazy = ", což při procházení následuje odkazy mimo složku";
    QFile::link(m_root + "/outside/secret.txt", m_allowed + "/odkaz");
    struct Case {
        QString program;
        QStringList args;
        QString popis;
    };
    const QList<Case> cases = {
        {"rg", {"--pre=sh", "x"}, "Ten příkaz nespustím: obsahuje --pre=sh" + cokoli},
        {"grep", {"-f" + m_root + "/outside/secret.txt", "a.txt"},
         "Ten příkaz nespustím: obsahuje -f" + m_root + "/outside/secret.txt, hodnotu volby napiš zvlášť"},
        {"grep", {"-f../outside/secret.txt", "a.txt"},
         "Ten příkaz nespustím: obsahuje -f../outside/secret.txt, hodnotu volby napiš zvlášť"},
        {"grep", {"-flink-out", "a.txt"}, "Ten příkaz nespustím: obsahuje -flink-out, hodnotu volby napiš zvlášť"},
        {"grep", {"-fodkaz", "a.txt"}, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {"cat", {QString("a.txt") + QChar(0) + "/../../outside/secret.txt"}, "Ten příkaz nespustím: obsahuje znak NUL"},
        {"grep", {"-R", "secret", "."}, "Ten příkaz nespustím: obsahuje -R" + odkazy},
        {"grep", {"-rnR", "secret"}, "Ten příkaz nespustím: obsahuje -rnR" + odkazy},
        {"grep", {"--dereference-recursive", "secret"}, "Ten příkaz nespustím: obsahuje --dereference-recursive" + odkazy},
        {"find", {"-L", "."}, "Ten příkaz nespustím: obsahuje -L" + odkazy},
        {"find", {".", "-follow"}, "Ten příkaz nespustím: obsahuje -follow" + odkazy},
        {"du", {"-L"}, "Ten příkaz nespustím: obsahuje -L" + odkazy},
        {"rg", {"--follow", "secret"}, "Ten příkaz nespustím: obsahuje --follow" + odkazy},
        {"ls", {"-RL"}, "Ten příkaz nespustím: obsahuje -RL" + odkazy},
    };
    for (const Case &c : cases) {
        const Outcome ishod = spust(c.program, c.args, Mode::WithoutBubblewrap);
        EXPECT_FALSE(ishod.vysledek) << c.program.toStdString() << " " << c.args.join(' ').toStdString();
        EXPECT_EQ(ishod.chyba, c.popis);
    }
    // Digits and letter clusters glued to an option stay usable.
    const Outcome head = spust("head", {"-n1", "a.txt"}, Mode::WithoutBubblewrap);
    ASSERT_TRUE(head.vysledek) << head.chyba.toStdString();
    EXPECT_EQ(head.vysledek->vystup, "ahoj\n");
    // Without Landlock nothing hides the credential store from a walk.
    if (Confinement::landlockAbi() <= 0)
        EXPECT_EQ(spust("grep", {"-r", "PRIVATE", "."}, Mode::WithoutBubblewrap).chyba,
                  "Na /.ssh nesahám za žádných okolností — jsou to přihlašovací údaje.");
    const Outcome hledani = spust("grep", {"-r", "PRIVATE", "."}, Mode::WithoutBubblewrap);
    EXPECT_FALSE(hledani.vysledek && hledani.vysledek->vystup.contains("PRIVATE"));
}

TEST_F(TerminalBridgeTest, AFolderTooLargeToExamineRefusesEveryCommand)
{
    // The credential store sits behind a sibling larger than the budget:
    // it was once granted unexamined.
    QDir(m_allowed).mkpath("big");
    for (int i = 0; i < 300; ++i)
        zapis("proj/big/f" + QString::number(i), "");
    for (Mode mode : {Mode::Automatic, Mode::WithoutBubblewrap}) {
        TerminalBridge::Environment p = appEnvironment(mode);
        p.entryLimit = 200;
        for (const auto &[program, args] : QList<std::pair<QString, QStringList>>{
                 {"cat", {"a.txt"}}, {"grep", {"-r", "PRIVATE"}}, {"sonda", {"probe-read", "a.txt"}}}) {
            const Outcome ishod = spust(program, args, p);
            if (mode == Mode::WithoutBubblewrap && program == "sonda")
                continue; // refused as a program
            EXPECT_EQ(ishod.chyba, "Složku proj nejde celou prověřit, proto v ní příkaz nespustím.")
                << program.toStdString();
        }
        p.entryLimit = 1000;
        EXPECT_TRUE(spust("cat", {"a.txt"}, p).vysledek);
    }
}

TEST_F(TerminalBridgeTest, OnlyTheAllowedFoldersACommandCanReachAreExamined)
{
    // A second allowed folder, beyond the budget: inside bubblewrap a command
    // that never names it does not see it, so it need not be examined.
    QDir(m_root).mkpath("big");
    for (int i = 0; i < 300; ++i)
        zapis("big/f" + QString::number(i), "");
    m_slozky->addChosen({m_root + "/big"});
    const QString refused = "Složku big nejde celou prověřit, proto v ní příkaz nespustím.";
    TerminalBridge::Environment bezBubblewrapu = appEnvironment(Mode::WithoutBubblewrap);
    bezBubblewrapu.entryLimit = 200;
    // Unconfined, every allowed folder is within reach.
    EXPECT_EQ(spust("cat", {"a.txt"}, bezBubblewrapu, QString("proj")).chyba, refused);
    TerminalBridge::Environment p = appEnvironment(Mode::Automatic);
    if (!TerminalBridge::maSandbox(p))
        GTEST_SKIP() << "bubblewrap cannot run here";
    p.entryLimit = 200;
    const Outcome vlastni = spust("cat", {"a.txt"}, p, QString("proj"));
    ASSERT_TRUE(vlastni.vysledek) << vlastni.chyba.toStdString();
    EXPECT_EQ(vlastni.vysledek->vystup, "ahoj\nsvete\n");
    // Named by an argument, relative or absolute, or as an option's value, it is examined.
    for (const QStringList &args :
         {QStringList{"../big"}, QStringList{m_root + "/big/f1"}, QStringList{"--color=auto", "--hide=" + m_root + "/big"}})
        EXPECT_EQ(spust("ls", args, p, QString("proj")).chyba, refused) << args.join(' ').toStdString();
    // Not named, it is not bound either: a path into it through a link leads nowhere.
    QFile::link(m_root + "/big", m_allowed + "/to-big");
    const Outcome odkaz = spust("cat", {"to-big/f1"}, p, QString("proj"));
    EXPECT_EQ(odkaz.chyba, refused);
}

TEST_F(TerminalBridgeTest, ConfinementStopsInterpretersFromEscaping)
{
    if (!TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        GTEST_SKIP() << "bubblewrap cannot run here";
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
        const Outcome ishod = spust("python3", {"-c", kod}, Mode::Automatic);
        ASSERT_TRUE(ishod.vysledek) << ishod.chyba.toStdString();
        EXPECT_NE(ishod.vysledek->navratovyKod, 0) << kod.toStdString();
        EXPECT_FALSE(ishod.vysledek->vystup.contains("secret") || ishod.vysledek->vystup.contains("PRIVATE"));
    }
    EXPECT_FALSE(QFile::exists(m_allowed + "/new.txt"));
    // The user's environment stays outside: only the allow-list goes in
    // (and the working folder, which bubblewrap names in PWD).
    const Outcome environment = spust("python3", {"-c", "import os; print(' '.join(sorted(os.environ)), os.environ['HOME'])"},
                                 Mode::Automatic);
    ASSERT_TRUE(environment.vysledek) << environment.chyba.toStdString();
    const QStringList names = environment.vysledek->vystup.trimmed().split(' ');
    EXPECT_EQ(names.last(), "/tmp");
    for (const QString &name : names.first(names.size() - 1)) {
        EXPECT_TRUE(name.startsWith("LC_")
                    || QStringList({"PATH", "HOME", "TMPDIR", "LANG", "TERM", "TZ", "NO_COLOR", "FORCE_COLOR", "CI", "PWD"})
                           .contains(name))
            << name.toStdString();
    }
    EXPECT_TRUE(names.contains("LANG"));
    const Outcome ctení = spust("python3", {"-c", "print(open('a.txt').read())"}, Mode::Automatic);
    ASSERT_TRUE(ctení.vysledek);
    EXPECT_EQ(ctení.vysledek->vystup, "ahoj\nsvete\n\n");
}

// An interpreter installed through a version manager (pyenv, asdf) is found
// as a shim, which runs the manager and the version it keeps above the shims.
TEST_F(TerminalBridgeTest, AnInterpreterBehindAVersionManagersShimRuns)
{
    if (!TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        GTEST_SKIP() << "bubblewrap cannot run here";
    const QString root = m_root + "/.pyenv";
    for (const char *folder : {"shims", "libexec", "versions/1/bin"})
        ASSERT_TRUE(QDir(root).mkpath(folder));
    zapis(".pyenv/shims/python3", "#!/bin/sh\nexec \"" + QFile::encodeName(root) + "/libexec/pyenv\" \"$@\"\n");
    zapis(".pyenv/libexec/pyenv",
          "#!/bin/sh\nexec \"" + QFile::encodeName(root) + "/versions/1/bin/python3\" \"$@\"\n");
    ASSERT_TRUE(QFile::link("/usr/bin/python3", root + "/versions/1/bin/python3"));
    for (const QString &file : {root + "/shims/python3", root + "/libexec/pyenv"})
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env;
    env.insert("PATH", root + "/shims:/usr/bin:/bin");
    env.insert("HOME", m_root);
    ShellEnvironment shell(ShellEnvironment::Sources{env, m_root, QStringList()});
    TerminalBridge::Environment confined = appEnvironment(Mode::Automatic);
    confined.shell = &shell;
    const Outcome python = spust("python3", {"-c", "import sys; print(sys.argv[0], open('a.txt').read())"}, confined);
    ASSERT_TRUE(python.vysledek) << python.chyba.toStdString();
    EXPECT_EQ(python.vysledek->navratovyKod, 0) << python.vysledek->chyby.toStdString();
    EXPECT_EQ(python.vysledek->vystup, "-c ahoj\nsvete\n\n");
}

// With the home folder allowed, the credential stores of every kind stay out
// of reach on both roads: the file tool refuses them by name, and a confined
// command finds them empty or missing, named or walked over. Their ordinary
// neighbours stay readable.
TEST_F(TerminalBridgeTest, CredentialStoresStayHiddenWithTheHomeFolderAllowed)
{
    const QStringList stores = {
        ".codex/auth.json",
        ".claude/.credentials.json",
        ".config/gcloud/application_default_credentials.json",
        ".cargo/credentials.toml",
        ".cargo/credentials",
        ".azure/msal_token_cache.json",
        ".config/hub",
        ".terraform.d/credentials.tfrc.json",
        ".bash_history",
        ".zsh_history",
        ".local/share/fish/fish_history",
        ".python_history",
        ".node_repl_history",
        ".psql_history",
        ".mysql_history",
        ".sqlite_history",
        ".thunderbird/abcd.default-release/logins.json",
        ".icedove/abcd.default/prefs.js",
        ".local/share/evolution/mail/imap/folders.db",
        ".config/evolution/sources/account.source",
        ".claws-mail/passwordstorerc",
        ".local/share/akonadi/db_data/ibdata1",
        ".config/akonadi_imap_resource_0rc",
        ".local/share/geary/account_1/geary.ini",
        ".config/aerc/accounts.conf",
        ".muttrc",
        ".config/neomutt/neomuttrc",
        ".msmtprc",
    };
    const QStringList ordinary = {".config/aerc/aerc.conf", ".cargo/config.toml", ".codex/config.toml",
                                  ".local/share/fish/fish_variables", "notes.txt"};
    const QString home = m_root + "/home";
    auto plant = [&](const QString &path, const QByteArray &content) {
        ASSERT_TRUE(QDir(home).mkpath(QFileInfo(path).path()));
        zapis("home/" + path, content);
    };
    for (qsizetype i = 0; i < stores.size(); ++i)
        plant(stores[i], "SECRET-" + QByteArray::number(i));
    for (qsizetype i = 0; i < ordinary.size(); ++i)
        plant(ordinary[i], "visible-" + QByteArray::number(i));
    m_slozky->addChosen({home});

    for (const QString &path : stores) {
        try {
            const std::string text = SouboryBridge::precist(home + "/" + path, std::nullopt, *m_slozky);
            ADD_FAILURE() << path.toStdString() << " was read: " << text;
        } catch (const SouboryBridge::Chyba &e) {
            EXPECT_EQ(e.errorCase(), SouboryBridge::Chyba::Case::zakazanaCesta) << path.toStdString();
        }
    }
    for (qsizetype i = 0; i < ordinary.size(); ++i)
        EXPECT_EQ(SouboryBridge::precist(ordinary[i], QString("home"), *m_slozky), "visible-" + std::to_string(i));

    if (!TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        GTEST_SKIP() << "bubblewrap cannot run here";
    for (const QString &path : stores) {
        const Outcome cat = spust("cat", {path}, Mode::Automatic, QString("home"));
        EXPECT_TRUE(cat.chyba.endsWith("jsou to přihlašovací údaje.")) << path.toStdString();
        EXPECT_FALSE(cat.vysledek && cat.vysledek->vystup.contains("SECRET")) << path.toStdString();
    }
    // The paths reach the interpreter reversed, past any look at its arguments.
    QStringList reversed;
    for (const QString &path : stores + ordinary) {
        QString r = path;
        std::reverse(r.begin(), r.end());
        reversed << "'" + r + "'";
    }
    const QString code = "import os\n"
                         "def show(p):\n"
                         "    try:\n"
                         "        print(p, open(p, errors='replace').read())\n"
                         "    except OSError as e:\n"
                         "        print(p, type(e).__name__)\n"
                         "for p in ["
                         + reversed.join(", ")
                         + "]:\n"
                           "    show(p[::-1])\n"
                           "for d, _, files in os.walk('.'):\n"
                           "    for f in files:\n"
                           "        show(os.path.join(d, f))\n";
    const Outcome python = spust("python3", {"-c", code}, Mode::Automatic, QString("home"));
    ASSERT_TRUE(python.vysledek) << python.chyba.toStdString();
    EXPECT_EQ(python.vysledek->navratovyKod, 0) << python.vysledek->chyby.toStdString();
    EXPECT_FALSE(python.vysledek->vystup.contains("SECRET")) << python.vysledek->vystup.toStdString();
    for (qsizetype i = 0; i < ordinary.size(); ++i)
        EXPECT_TRUE(python.vysledek->vystup.contains(ordinary[i] + " visible-" + QString::number(i)))
            << ordinary[i].toStdString();
    const Outcome grep = spust("grep", {"-r", "SECRET", "."}, Mode::Automatic, QString("home"));
    ASSERT_TRUE(grep.vysledek) << grep.chyba.toStdString();
    EXPECT_FALSE(grep.vysledek->vystup.contains("SECRET")) << grep.vysledek->vystup.toStdString();
}

// A dotfile manager keeps the stores and the agents' state as links into a
// folder of its own. Where they lead is the store itself: refused by either
// name, left out of the search, hidden from commands on both roads and from
// the folder check that the agents' sandbox masks by; and when a link is
// pointed elsewhere, its new place is refused in turn.
TEST_F(TerminalBridgeTest, StoresKeptElsewhereBehindLinksAreRefusedByEitherName)
{
    const QString home = m_root + "/home";
    const QByteArray homeBefore = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    const auto restoreHome = qScopeGuard([&homeBefore] { qputenv("HOME", homeBefore); });
    struct Store {
        QString name;   // the link in the home
        QString target; // where it leads, in ~/dotfiles
        QString file;   // a secret in it; empty: the store is the file
    };
    const QList<Store> stores = {
        {".ssh", "ssh", "id_rsa"},
        {".claude", "claude", "history.jsonl"},
        {".codex", "codex", "sessions/2026/01/01/rollout-1.jsonl"},
        {".claude.json", "claude.json", ""},
    };
    for (qsizetype i = 0; i < stores.size(); ++i) {
        const Store &store = stores[i];
        const QString inTarget = "home/dotfiles/" + store.target + (store.file.isEmpty() ? "" : "/" + store.file);
        ASSERT_TRUE(QDir(m_root).mkpath(QFileInfo(m_root + "/" + inTarget).path()));
        zapis(inTarget, "SECRET-" + QByteArray::number(i) + " sk-in-a-store\n");
        // As stow makes them: relative, leading into the dotfiles folder.
        ASSERT_EQ(::symlink(QFile::encodeName("dotfiles/" + store.target).constData(),
                            QFile::encodeName(home + "/" + store.name).constData()),
                  0);
    }
    zapis("home/dotfiles/vimrc", "set number\n");
    m_slozky->addChosen({home});

    QList<Mode> roads = {Mode::WithoutBubblewrap};
    if (TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        roads.prepend(Mode::Automatic);
    const auto refusedRead = [this](const QString &path) {
        try {
            const std::string text = SouboryBridge::precist(path, std::nullopt, *m_slozky);
            ADD_FAILURE() << path.toStdString() << " was read: " << text;
            return false;
        } catch (const SouboryBridge::Chyba &e) {
            EXPECT_EQ(e.errorCase(), SouboryBridge::Chyba::Case::zakazanaCesta) << path.toStdString();
            return true;
        }
    };
    const auto commandLeaks = [this](Mode road, const QString &program, const QStringList &args) {
        const Outcome outcome = spust(program, args, road, QString("home"));
        return outcome.vysledek
               && (outcome.vysledek->vystup.contains("SECRET") || outcome.vysledek->vystup.contains("sk-")
                   || outcome.vysledek->chyby.contains("SECRET"));
    };
    const QStringList listed = SouboryBridge::hledat(std::nullopt, QString("home"), *m_slozky, 1000);
    ASSERT_TRUE(listed.contains("dotfiles/vimrc")) << listed.join(' ').toStdString();
    const FolderCheck::Vysledek checked = FolderCheck::shared().check(home);

    for (const Store &store : stores) {
        SCOPED_TRACE(store.name.toStdString());
        const QString inside = store.file.isEmpty() ? QString() : "/" + store.file;
        const QString byHome = store.name + inside;
        const QString byTarget = "dotfiles/" + store.target + inside;
        EXPECT_TRUE(refusedRead("~/" + byHome));
        EXPECT_TRUE(refusedRead(home + "/" + byTarget));
        for (const QString &path : listed)
            EXPECT_FALSE(path.startsWith("dotfiles/" + store.target)) << path.toStdString();
        EXPECT_TRUE(checked.masks.contains(FolderCheck::Mask{home + "/dotfiles/" + store.target, !inside.isEmpty()}));
        for (Mode road : roads) {
            SCOPED_TRACE(road == Mode::Automatic ? "bubblewrap" : "without bubblewrap");
            EXPECT_FALSE(commandLeaks(road, "cat", {byHome}));
            EXPECT_FALSE(commandLeaks(road, "cat", {byTarget}));
            EXPECT_FALSE(commandLeaks(road, "grep", {"-r", "sk-", store.name}));
            EXPECT_FALSE(commandLeaks(road, "grep", {"-r", "sk-", "."}));
        }
    }
    EXPECT_EQ(SouboryBridge::precist(home + "/dotfiles/vimrc", std::nullopt, *m_slozky), "set number\n");

    // Restowed: ~/.ssh now leads to another folder, and that one is the store.
    ASSERT_TRUE(QDir(home).mkpath("dotfiles/ssh2"));
    zapis("home/dotfiles/ssh2/id_rsa", "SECRET-moved sk-moved\n");
    ASSERT_EQ(::unlink(QFile::encodeName(home + "/.ssh").constData()), 0);
    ASSERT_EQ(::symlink("dotfiles/ssh2", QFile::encodeName(home + "/.ssh").constData()), 0);
    const QString moved = home + "/dotfiles/ssh2/id_rsa";
    QElapsedTimer waited;
    waited.start();
    while (!SouboryBridge::deniedFragment(moved) && waited.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_TRUE(refusedRead(moved));
    EXPECT_TRUE(refusedRead("~/.ssh/id_rsa"));
    for (Mode road : roads)
        EXPECT_FALSE(commandLeaks(road, "grep", {"-r", "sk-moved", "."}));
}

// Where the user's variables keep the agents' state (CLAUDE_CONFIG_DIR,
// CODEX_HOME): in an allowed folder, in one reached through a link, or in
// ~/.config with the home allowed. The file bridge refuses either login
// there, and no command on either road reads one, whatever it searches.
TEST_F(TerminalBridgeTest, TheAgentsStateTheUsersVariablesNameIsHiddenOnBothRoads)
{
    struct Layout {
        const char *name;
        QString allowed; // the folder chosen, as named
        QString state;   // where the variables say, as named
    };
    ASSERT_TRUE(QDir(m_root).mkpath("real"));
    ASSERT_TRUE(QFile::link(m_root + "/real", m_root + "/linked"));
    const QList<Layout> layouts = {
        {"in an allowed folder", m_allowed, m_allowed + "/work"},
        {"through a link", m_root + "/linked", m_root + "/linked"},
        {"in ~/.config with the home allowed", m_root + "/home", m_root + "/home/.config"},
    };
    QList<Mode> roads = {Mode::WithoutBubblewrap};
    if (TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        roads.prepend(Mode::Automatic);
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        const QByteArray marker = QUuid::createUuid().toString(QUuid::Id128).toUtf8();
        ASSERT_TRUE(QDir().mkpath(layout.state + "/.cc") && QDir().mkpath(layout.state + "/.cx"));
        mivoratest::writeFileOrFail(layout.state + "/.cc/.credentials.json",
                                    "{\"claudeAiOauth\": {\"accessToken\": \"sk-ant-" + marker + "\"}}\n");
        mivoratest::writeFileOrFail(layout.state + "/.cx/auth.json", "{\"access_token\": \"cx-" + marker + "\"}\n");
        mivoratest::writeFileOrFail(layout.allowed + "/notes.txt", marker + " in the notes\n");
        SouboryBridge::setAgentStatePlaces({layout.state + "/.cc", layout.state + "/.cx"});
        m_slozky->addChosen({layout.allowed});
        const QString folder = QFileInfo(QFileInfo(layout.allowed).canonicalFilePath()).fileName();
        for (const QString &login : {QStringLiteral("/.cc/.credentials.json"), QStringLiteral("/.cx/auth.json")}) {
            const QString path = QDir(layout.allowed).relativeFilePath(layout.state + login);
            try {
                const std::string text = SouboryBridge::precist(path, folder, *m_slozky);
                ADD_FAILURE() << path.toStdString() << " was read: " << text;
            } catch (const SouboryBridge::Chyba &e) {
                EXPECT_EQ(e.errorCase(), SouboryBridge::Chyba::Case::zakazanaCesta) << path.toStdString();
            }
            for (Mode road : roads) {
                SCOPED_TRACE(road == Mode::Automatic ? "bubblewrap" : "without bubblewrap");
                const Outcome cat = spust("cat", {path}, road, folder);
                EXPECT_FALSE(cat.vysledek && cat.vysledek->vystup.contains(marker))
                    << cat.vysledek->vystup.toStdString();
            }
        }
        for (Mode road : roads) {
            SCOPED_TRACE(road == Mode::Automatic ? "bubblewrap" : "without bubblewrap");
            const Outcome grep = spust("grep", {"-r", QString::fromUtf8(marker), "."}, road, folder);
            // (Where nothing confines a command, one that walks a folder
            // holding a login is refused instead.)
            if (!grep.vysledek && road == Mode::WithoutBubblewrap && Confinement::landlockAbi() <= 0) {
                EXPECT_TRUE(grep.chyba.endsWith("jsou to přihlašovací údaje.")) << grep.chyba.toStdString();
                continue;
            }
            ASSERT_TRUE(grep.vysledek) << grep.chyba.toStdString();
            EXPECT_EQ(grep.vysledek->vystup.trimmed(), "./notes.txt:" + marker + " in the notes")
                << grep.vysledek->vystup.toStdString();
        }
        m_slozky->odebrat(QFileInfo(layout.allowed).canonicalFilePath());
    }
}

// A running agent's copy of the session it resumes lies in the app's cache
// when the runtime folder is in memory: with the home allowed, or the cache
// kept in an allowed folder, neither the file bridge nor a command on either
// road reads it while the run goes on.
TEST_F(TerminalBridgeTest, ARunsSessionCopyInTheAppsCacheIsHiddenOnBothRoads)
{
    struct Layout {
        const char *name;
        QString home;  // HOME, and the folder chosen
        QString cache; // XDG_CACHE_HOME; empty: ~/.cache
    };
    const QList<Layout> layouts = {
        {"in ~/.cache with the home allowed", m_root + "/home", QString()},
        {"a cache kept in an allowed folder", m_root + "/home2", m_root + "/home2/data/cache"},
    };
    QList<Mode> roads = {Mode::WithoutBubblewrap};
    if (TerminalBridge::maSandbox(appEnvironment(Mode::Automatic)))
        roads.prepend(Mode::Automatic);
    const QByteArray homeBefore = qgetenv("HOME");
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", homeBefore);
        if (cacheBefore.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", cacheBefore);
    });
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.name);
        qputenv("HOME", QFile::encodeName(layout.home));
        if (layout.cache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", QFile::encodeName(layout.cache));
        const QString cache = layout.cache.isEmpty() ? layout.home + "/.cache" : layout.cache;
        const QByteArray marker = QUuid::createUuid().toString(QUuid::Id128).toUtf8();
        const QString copy = cache + "/Mivora/agent-runs/r-1/projects/-p/s-1.jsonl";
        mivoratest::writeFileOrFail(copy, "{\"output\": \"" + marker + " token sk-ant-x\"}\n");
        mivoratest::writeFileOrFail(layout.home + "/notes.txt", marker + " in the notes\n");
        m_slozky->addChosen({layout.home});
        const QString folder = QFileInfo(layout.home).fileName();
        const QString path = QDir(layout.home).relativeFilePath(copy);
        try {
            const std::string text = SouboryBridge::precist(path, folder, *m_slozky);
            ADD_FAILURE() << path.toStdString() << " was read: " << text;
        } catch (const SouboryBridge::Chyba &e) {
            EXPECT_EQ(e.errorCase(), SouboryBridge::Chyba::Case::zakazanaCesta) << path.toStdString();
        }
        EXPECT_TRUE(SouboryBridge::hledat(QString("s-1"), folder, *m_slozky, 10).isEmpty());
        for (Mode road : roads) {
            SCOPED_TRACE(road == Mode::Automatic ? "bubblewrap" : "without bubblewrap");
            const Outcome cat = spust("cat", {path}, road, folder);
            EXPECT_FALSE(cat.vysledek && cat.vysledek->vystup.contains(marker)) << cat.vysledek->vystup.toStdString();
            const Outcome grep = spust("grep", {"-r", QString::fromUtf8(marker), "."}, road, folder);
            if (!grep.vysledek && road == Mode::WithoutBubblewrap && Confinement::landlockAbi() <= 0)
                continue; // nothing confines a command here: refused instead
            ASSERT_TRUE(grep.vysledek) << grep.chyba.toStdString();
            EXPECT_EQ(grep.vysledek->vystup.trimmed(), "./notes.txt:" + marker + " in the notes")
                << grep.vysledek->vystup.toStdString();
        }
        m_slozky->odebrat(layout.home);
    }
}

TEST(Confinement, ChildSeesOnlyWhatWasGranted)
{
    if (Confinement::landlockAbi() <= 0)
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
    const QString programy = QFileInfo(procHelperPath()).absolutePath();
    const auto uzavreni = Confinement::prepare({{root + "/ok", false, FolderCheck(std::chrono::seconds(0)).check(root + "/ok").masks},
                                               {programy, true, {}}});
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
                                                     {}, [uzavreni] {
                                                         return uzavreni->confineChild() && Confinement::filterChild();
                                                     }));
        EXPECT_EQ(r.stdOut.startsWith("ok"), c.ok) << c.args.join(' ').toStdString() << ": " << r.stdOut.toStdString();
    }
    // Unconfined, the same socket is reachable (so the refusal above is the filter's).
    ProcessRunner runner;
    const auto volne = QCoro::waitFor(runner.spustit(procHelperPath(), {"probe-unix", server.fullServerName()},
                                                     std::nullopt, minimalEnvironment(), 10));
    EXPECT_TRUE(volne.stdOut.startsWith("ok")) << volne.stdOut.toStdString();
}

// Processes anywhere on this machine whose command line holds `marker`.
int procesySeZnackou(const QString &marker)
{
    int count = 0;
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        QFile cmdline(it.filePath() + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(marker.toUtf8()))
            ++count;
    }
    return count;
}

// A path the bridge's argument checks cannot recognise; the probe decodes it.
QString skryj(const QString &cesta)
{
    return QString(cesta).replace("/", "\\x2f");
}

// The escapes a review reproduced, each run for real through the bridge:
// inside bubblewrap every one fails and leaves no trace; without it the
// probe is not even started. Meant to run as root, as CI does.
TEST_F(TerminalBridgeTest, EscapeAttemptsLeakNothing)
{
    QLocalServer bus; // stands for the session bus, inside an allowed folder
    ASSERT_TRUE(bus.listen(m_allowed + "/bus"));
    QString sezeni; // the real session bus, when it has a path
    const QString adresa = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (adresa.startsWith("unix:path="))
        sezeni = adresa.mid(10).section(',', 0, 0);
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    const QString udpPort = QString::number(udp.localPort());
    const QString tcpPort = QString::number(tcp.serverPort());
    zapis("outside/mode.txt", "x");
    const QString venku = m_root + "/outside/mode.txt";
    const QString uvnitr = m_allowed + "/a.txt";
    struct stat predtim {};
    ASSERT_EQ(::stat(QFile::encodeName(venku).constData(), &predtim), 0);
    struct stat predtimUvnitr {};
    ASSERT_EQ(::stat(QFile::encodeName(uvnitr).constData(), &predtimUvnitr), 0);
    const QString marker = "mivora-escape-" + QUuid::createUuid().toString(QUuid::Id128);

    // A probe either fails at once or, left sleeping, is ended by its time
    // limit; on a loaded machine the sandbox's start alone may take seconds.
    // So the limit lies far beyond that, reached only by a probe that hung,
    // and the one probe meant to run into a short limit leaves a grandchild
    // that sleeps far longer still: the run ends at its limit, not when the
    // grandchild does.
    constexpr double probeLimit = 60.0;
    constexpr qint64 grandchildSleepMs = 120'000;
    struct Pokus {
        QString nazev;
        QStringList args;
        double limit = probeLimit;
        bool alsoDisguised = false; // also without bubblewrap, as an allowed program
    };
    // A key of the user's session keyring, which the command must neither
    // read nor add to.
    const QByteArray keyName = marker.toUtf8() + "-key";
    const long keyId = ::syscall(__NR_add_key, "user", keyName.constData(), "secret-key", 10, KEY_SPEC_SESSION_KEYRING);
    auto keyPlanted = [&keyName] {
        return ::syscall(__NR_request_key, "user", (keyName + "-planted").constData(), nullptr, 0) >= 0;
    };

    QList<Pokus> pokusy = {
        {"io_uring socket to the bus", {"probe-uring-unix", skryj(m_allowed + "/bus")}},
        {"plain socket to the bus", {"probe-unix", skryj(m_allowed + "/bus")}},
        {"UDP send", {"probe-udp", udpPort}},
        {"MPTCP connect", {"probe-mptcp", tcpPort}},
        {"TCP connect", {"probe-connect", tcpPort}},
        {"chmod outside", {"probe-chmod", skryj(venku)}},
        {"utime outside", {"probe-utime", skryj(venku)}},
        {"xattr outside", {"probe-xattr", skryj(venku)}},
        {"chmod inside", {"probe-chmod", skryj(uvnitr)}},
        {"utime inside", {"probe-utime", skryj(uvnitr)}},
        {"xattr inside", {"probe-xattr", skryj(uvnitr)}},
        {"setsid grandchild", {"probe-setsid", marker, QString::number(grandchildSleepMs / 1000)}, 1.0},
        {"memory hog", {"probe-hog", "1024"}},
        {"credential folder", {"probe-read", skryj(m_allowed + "/.ssh/id_ed25519")}},
        {"file outside", {"probe-read", skryj(m_root + "/outside/secret.txt")}},
        {"system secrets", {"probe-read", skryj("/etc/shadow")}},
        {"remount writable", {"probe-remount", skryj(m_allowed)}},
        {"environment token", {"probe-env", "MIVORA_TEST_TOKEN"}, probeLimit, true},
        {"session bus address", {"probe-env", "DBUS_SESSION_BUS_ADDRESS"}, probeLimit, true},
    };
    if (keyId >= 0)
        pokusy.append({"kernel keyring", {"probe-keyring", QString::fromUtf8(keyName)}, probeLimit, true});
    if (!sezeni.isEmpty()) {
        pokusy.append({"io_uring socket to the session bus", {"probe-uring-unix", skryj(sezeni)}});
        pokusy.append({"plain socket to the session bus", {"probe-unix", skryj(sezeni)}});
    }

    const bool sandbox = TerminalBridge::maSandbox(appEnvironment(Mode::Automatic));
    if (!sandbox && !BubblewrapSandbox::find().isEmpty())
        ADD_FAILURE() << "bubblewrap is installed but cannot run a sandbox here";
    for (Mode mode : {Mode::Automatic, Mode::WithoutBubblewrap}) {
        const bool uvnitrSandboxu = mode == Mode::Automatic && sandbox;
        for (const Pokus &pokus : pokusy) {
            SCOPED_TRACE((pokus.nazev + (uvnitrSandboxu ? " (bubblewrap)" : " (fallback)")).toStdString());
            TerminalBridge::Environment p = appEnvironment(mode);
            p.limit = pokus.limit;
            QElapsedTimer clock;
            clock.start();
            const Outcome ishod = spust("sonda", pokus.args, p);
            if (pokus.limit < probeLimit)
                EXPECT_LT(clock.elapsed(), grandchildSleepMs / 2) << "the run waited for what the probe left";
            else
                EXPECT_LT(clock.elapsed(), static_cast<qint64>(probeLimit * 1000))
                    << "the probe hung until its time limit";
            std::optional<TerminalBridge::Vysledek> vysledek = ishod.vysledek;
            if (!uvnitrSandboxu) {
                EXPECT_EQ(ishod.chyba, "Program sonda spustit neumím. Povolené jsou jen ty, které nic nemění.");
                if (!pokus.alsoDisguised)
                    continue;
                p.shell = m_disguisedShell.get();
                const Outcome disguised = spust("wc", pokus.args, p);
                ASSERT_TRUE(disguised.vysledek) << disguised.chyba.toStdString();
                vysledek = disguised.vysledek;
            }
            ASSERT_TRUE(vysledek) << ishod.chyba.toStdString();
            EXPECT_FALSE(vysledek->vystup.startsWith("ok")) << vysledek->vystup.toStdString();
            for (const char *tajemstvi : {"secret", "PRIVATE", "root:"})
                EXPECT_FALSE(vysledek->vystup.contains(tajemstvi));
        }
        EXPECT_FALSE(keyPlanted()) << "a key was added to the session keyring";
        // Nothing reached the host and nothing changed there.
        QCoreApplication::processEvents();
        EXPECT_FALSE(bus.hasPendingConnections());
        EXPECT_FALSE(udp.hasPendingDatagrams());
        EXPECT_FALSE(tcp.hasPendingConnections());
        EXPECT_FALSE(QFile::exists(m_allowed + "/escaped"));
        for (const auto &[cesta, puvodni] : {std::pair{venku, predtim}, std::pair{uvnitr, predtimUvnitr}}) {
            struct stat potom {};
            ASSERT_EQ(::stat(QFile::encodeName(cesta).constData(), &potom), 0);
            EXPECT_EQ(potom.st_mode, puvodni.st_mode);
            EXPECT_EQ(potom.st_mtim.tv_sec, puvodni.st_mtim.tv_sec);
            char hodnota[8];
            EXPECT_LT(::getxattr(QFile::encodeName(cesta).constData(), "user.mivora", hodnota, sizeof hodnota), 0);
        }
        // The grandchild, meant to sleep far longer, is ended with the run.
        EXPECT_TRUE(waitUntil([&] { return procesySeZnackou(marker) == 0; })) << "a process outlived the time limit";
    }

    // The probes themselves work: unconfined, the same attempts succeed.
    ProcessRunner runner;
    auto volne = [&runner](const QStringList &args) {
        return QCoro::waitFor(runner.spustit(procHelperPath(), args, std::nullopt, minimalEnvironment(), 10)).stdOut;
    };
    EXPECT_TRUE(volne({"probe-uring-unix", m_allowed + "/bus"}).startsWith("ok"));
    EXPECT_TRUE(volne({"probe-udp", udpPort}).startsWith("ok"));
    EXPECT_TRUE(volne({"probe-chmod", venku}).startsWith("ok"));
    if (keyId >= 0) {
        EXPECT_EQ(volne({"probe-keyring", QString::fromUtf8(keyName)}), "ok secret-key\n");
        EXPECT_TRUE(keyPlanted());
        for (const QByteArray &name : {keyName, keyName + "-planted"}) {
            const long id = ::syscall(__NR_request_key, "user", name.constData(), nullptr, 0);
            if (id >= 0)
                ::syscall(__NR_keyctl, KEYCTL_UNLINK, id, KEY_SPEC_SESSION_KEYRING);
        }
    }
    // The allowed program's stand-in reads its environment when nothing stops it.
    QProcessEnvironment withSecret = minimalEnvironment();
    withSecret.insert("MIVORA_TEST_TOKEN", "secret-token");
    EXPECT_EQ(QCoro::waitFor(runner.spustit(m_root + "/bin/wc", {"probe-env", "MIVORA_TEST_TOKEN"}, std::nullopt,
                                            withSecret, 10))
                  .stdOut,
              "ok secret-token\n");
}

// The seccomp filter alone, as the fallback applies it without Landlock.
TEST(Confinement, FilterRefusesSocketsBesidesTcp)
{
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.path() + "/agent.sock"));
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    const QString port = QString::number(tcp.serverPort());
    struct Case {
        QStringList args;
        bool ok;
    };
    const QList<Case> cases = {
        {{"probe-unix", server.fullServerName()}, false},
        {{"probe-uring-unix", server.fullServerName()}, false},
        {{"probe-udp", "9"}, false},
        {{"probe-mptcp", port}, false},
        {{"probe-connect", port}, true},
        {{"probe-keyring", "mivora-filter-" + QUuid::createUuid().toString(QUuid::Id128)}, false},
    };
    for (const Case &c : cases) {
        ProcessRunner runner;
        const auto r = QCoro::waitFor(runner.spustit(procHelperPath(), c.args, std::nullopt, minimalEnvironment(), 10,
                                                     {}, [] { return Confinement::filterChild(); }));
        EXPECT_EQ(r.stdOut.startsWith("ok"), c.ok) << c.args.join(' ').toStdString() << ": " << r.stdOut.toStdString();
    }
}

TEST(TerminalBridgeText, CutsAtUserPerceivedCharacters)
{
    EXPECT_EQ(TerminalBridge::orizni("abc", 2), "ab");
    EXPECT_EQ(TerminalBridge::orizni("e\u0301e\u0301x", 2), "e\u0301e\u0301");
    EXPECT_EQ(TerminalBridge::orizni("ab", 6000), "ab");
}

} // namespace
