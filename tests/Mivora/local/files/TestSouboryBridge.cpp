#include "Slozky.h"
#include "FileAccess.h"
#include "SouboryBridge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using ErrorCase = SouboryBridge::Chyba::Case;

template<typename F>
std::optional<SouboryBridge::Chyba> chyba(F &&f)
{
    try {
        f();
    } catch (const SouboryBridge::Chyba &e) {
        return e;
    }
    return std::nullopt;
}

class SouboryBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_allowed = m_root + "/allowed";
        QDir(m_root).mkpath("allowed/sub");
        QDir(m_root).mkpath("allowed/.hidden");
        QDir(m_root).mkpath("allowed/.ssh");
        QDir(m_root).mkpath("outside");
        zapis("allowed/a.txt", "ahoj");
        zapis("allowed/sub/B.txt", "béčko");
        zapis("allowed/.hidden/x.txt", "x");
        zapis("allowed/.ssh/id_ed25519", "key");
        zapis("allowed/exact.bin", QByteArray(262144, 'e'));
        zapis("allowed/big.bin", QByteArray(262145, 'b'));
        zapis("allowed/invalid.txt", "a\xff" "b");
        zapis("outside/secret.txt", "secret");
        QFile::link(m_allowed + "/a.txt", m_allowed + "/link-in");
        QFile::link(m_root + "/outside/secret.txt", m_allowed + "/link-out");
        QFile::link(m_root + "/outside/created-through-link", m_allowed + "/link-nowhere");
        QFile::link(m_root + "/outside", m_allowed + "/dir-out");
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_allowed + "/fifo").constData(), 0600), 0);
        m_slozky = std::make_unique<Slozky>(std::make_shared<QSettings>(m_root + "/s.ini", QSettings::IniFormat),
                                            QString());
        m_slozky->addChosen({m_allowed});
    }

    void zapis(const QString &relativni, const QByteArray &data)
    {
        QFile file(m_root + "/" + relativni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_allowed;
    std::unique_ptr<Slozky> m_slozky;
};

TEST_F(SouboryBridgeTest, ReadsInsideTheAllowedFolder)
{
    struct Case {
        QString path;
        std::optional<QString> folder;
        QString expected;
    };
    const QList<Case> cases = {
        {"a.txt", std::nullopt, "ahoj"},
        {"  allowed/sub/B.txt\n", QString("jina"), "béčko"},
        {m_allowed + "/sub/B.txt", std::nullopt, "béčko"},
        {"link-in", std::nullopt, "ahoj"},
        {"invalid.txt", std::nullopt, "a\uFFFDb"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SouboryBridge::precist(c.path, c.folder, *m_slozky), c.expected.toStdString()) << c.path.toStdString();
    EXPECT_EQ(SouboryBridge::precist("exact.bin", std::nullopt, *m_slozky).size(), 262144u);
}

// An agent's state kept where the user's CLAUDE_CONFIG_DIR or CODEX_HOME says,
// inside an allowed folder, is refused like ~/.claude, also through a link:
// no read, no write, no name in a search.
TEST_F(SouboryBridgeTest, RefusesTheAgentsStateWhereTheUsersVariablesKeepIt)
{
    QDir(m_root).mkpath("allowed/proj/.cc");
    zapis("allowed/proj/.cc/.credentials.json", R"({"claudeAiOauth": {"accessToken": "sk-ant-oat01-x"}})");
    ASSERT_TRUE(QFile::link(m_allowed + "/proj/.cc", m_allowed + "/cclink"));
    SouboryBridge::setAgentStatePlaces({m_allowed + "/proj/.cc"});
    for (const QString &path :
         {QStringLiteral("proj/.cc/.credentials.json"), QStringLiteral("cclink/.credentials.json")}) {
        const auto e = chyba([&] { SouboryBridge::precist(path, std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << path.toStdString();
        EXPECT_EQ(e->errorCase(), ErrorCase::zakazanaCesta) << path.toStdString();
    }
    const auto written = chyba([&] { SouboryBridge::vytvorit("proj/.cc/notes.txt", "x", std::nullopt, *m_slozky); });
    ASSERT_TRUE(written);
    EXPECT_EQ(written->errorCase(), ErrorCase::zakazanaCesta);
    EXPECT_FALSE(QFileInfo::exists(m_allowed + "/proj/.cc/notes.txt"));
    EXPECT_TRUE(SouboryBridge::hledat(QString("credentials"), QString("allowed"), *m_slozky, 10).isEmpty());
    EXPECT_EQ(SouboryBridge::precist("a.txt", std::nullopt, *m_slozky), "ahoj");
}

TEST_F(SouboryBridgeTest, RefusesWhatItMustNotRead)
{
    struct Case {
        QString path;
        ErrorCase kind;
        QString popis;
    };
    const QList<Case> cases = {
        {"link-out", ErrorCase::mimoPovolene, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {"../outside/secret.txt", ErrorCase::mimoPovolene,
         "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {"dir-out/secret.txt", ErrorCase::mimoPovolene, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {".ssh/id_ed25519", ErrorCase::zakazanaCesta,
         "Na /.ssh nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/git/credentials", ErrorCase::zakazanaCesta,
         "Na /.config/git/credentials nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".local/share/kwalletd/kdewallet.kwl", ErrorCase::zakazanaCesta,
         "Na /.local/share/kwalletd nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".pgpass", ErrorCase::zakazanaCesta, "Na /.pgpass nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".mozilla/firefox/p/logins.json", ErrorCase::zakazanaCesta,
         "Na /.mozilla nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/google-chrome/Default/Cookies", ErrorCase::zakazanaCesta,
         "Na /.config/google-chrome nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/chromium/Default/Login Data", ErrorCase::zakazanaCesta,
         "Na /.config/chromium nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {"big.bin", ErrorCase::prilisVelky,
         "Soubor big.bin má přes 256 kB. Na čtení hlasem je to moc; řekni, co v něm hledat."},
        // Regression: a FIFO blocked the main thread.
        {"fifo", ErrorCase::neniSoubor, "fifo není soubor."},
        {"sub", ErrorCase::neniSoubor, "sub není soubor."},
        {"missing.txt", ErrorCase::neniSoubor, "missing.txt není soubor."},
        {"link-nowhere", ErrorCase::mimoPovolene, "Cesta link-nowhere leží mimo povolené složky. Nesahám na ni."},
        {"   ", ErrorCase::selhalo, "Chybí cesta k souboru."},
        // Regression: "~name" was taken as a folder name inside the allowed folder.
        {"~nobody/a.txt", ErrorCase::mimoPovolene, "Cesta a.txt leží mimo povolené složky. Nesahám na ni."},
        {"~root", ErrorCase::mimoPovolene, "Cesta ~root leží mimo povolené složky. Nesahám na ni."},
    };
    for (const Case &c : cases) {
        const auto e = chyba([&] { SouboryBridge::precist(c.path, std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << c.path.toStdString();
        EXPECT_EQ(e->errorCase(), c.kind) << c.path.toStdString();
        EXPECT_EQ(e->popis(), c.popis);
    }
}

// Regression: tcsh's history, IPython's, Alpine's saved passwords, Balsa's
// configuration and mailx's .mailrc were read like any file.
TEST_F(SouboryBridgeTest, RefusesHistoriesAndMailClientsPasswords)
{
    const std::pair<QString, QString> stores[] = {
        {".history", "/.history"},
        {".ipython/profile_default/history.sqlite", "/.ipython"},
        {".ipython/profile_work/history.sqlite-wal", "/.ipython"},
        {".pine-passfile", "/.pine-passfile"},
        {".balsa/config-private", "/.balsa"},
        {".mailrc", "/.mailrc"},
    };
    for (const auto &[path, fragment] : stores) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(QDir(m_allowed).mkpath(QFileInfo(path).path()));
        zapis("allowed/" + path, "set smtp-auth-password=secret");
        const auto e = chyba([&] { SouboryBridge::precist(path, std::nullopt, *m_slozky); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->errorCase(), ErrorCase::zakazanaCesta);
        EXPECT_EQ(e->popis(), "Na " + fragment + " nesahám za žádných okolností — jsou to přihlašovací údaje.");
    }
    // Their ordinary neighbours stay readable.
    zapis("allowed/history.txt", "dějiny");
    EXPECT_EQ(SouboryBridge::precist("history.txt", std::nullopt, *m_slozky), "dějiny");
}

TEST_F(SouboryBridgeTest, NeedsAFolderForRelativePaths)
{
    m_slozky->addChosen({m_root + "/outside"});
    const auto e = chyba([&] { SouboryBridge::precist("a.txt", std::nullopt, *m_slozky); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->popis(), "Urči povolenou složku. Povolené: allowed, outside.");
    const auto h = chyba([&] { SouboryBridge::hledat(std::nullopt, std::nullopt, *m_slozky, 50); });
    ASSERT_TRUE(h);
    EXPECT_EQ(h->popis(), "Neurčil jsi složku. Povolené: allowed, outside.");
    m_slozky->odebrat(m_allowed);
    m_slozky->odebrat(m_root + "/outside");
    EXPECT_EQ(chyba([&] { SouboryBridge::precist("a.txt", std::nullopt, *m_slozky); })->popis(),
              "Na Macu není povolená žádná složka.");
}

// The path is resolved once, and the folder it lands in is the one it is read
// from: a link out of one allowed folder into another one leads somewhere allowed.
TEST_F(SouboryBridgeTest, ALinkIntoAnotherAllowedFolderIsReadFromThatFolder)
{
    m_slozky->addChosen({m_root + "/outside"});
    EXPECT_EQ(SouboryBridge::precist("link-out", QString("allowed"), *m_slozky), "secret");
    EXPECT_EQ(SouboryBridge::vyresitCestu("dir-out/secret.txt", QString("allowed"), *m_slozky),
              m_root + "/outside/secret.txt");
    EXPECT_EQ(SouboryBridge::vytvorit("dir-out/through.txt", "t", QString("allowed"), *m_slozky), "through.txt");
    QFile created(m_root + "/outside/through.txt");
    ASSERT_TRUE(created.open(QIODevice::ReadOnly));
    EXPECT_EQ(created.readAll(), "t");
}

TEST_F(SouboryBridgeTest, CreatesNewFilesOnlyAndNeverThroughLinks)
{
    EXPECT_EQ(SouboryBridge::vytvorit("new/deep/n.txt", "obsah ž", std::nullopt, *m_slozky), "n.txt");
    EXPECT_EQ(SouboryBridge::precist("new/deep/n.txt", std::nullopt, *m_slozky), std::string("obsah ž"));
    EXPECT_EQ(SouboryBridge::vytvorit("empty.txt", "", std::nullopt, *m_slozky), "empty.txt");

    struct Case {
        QString path;
        ErrorCase kind;
    };
    const QList<Case> cases = {
        {"a.txt", ErrorCase::uzExistuje},
        {"sub", ErrorCase::uzExistuje},
        // Regression: a dangling link let a new file appear outside the folder.
        {"link-nowhere", ErrorCase::uzExistuje},
        {"dir-out/new.txt", ErrorCase::mimoPovolene},
        {"../outside/new.txt", ErrorCase::mimoPovolene},
        {"dir-out/deeper/new.txt", ErrorCase::mimoPovolene},
        {"~nobody/new.txt", ErrorCase::mimoPovolene},
        // Regression: a file where a folder should be was reported as outside.
        {"a.txt/new.txt", ErrorCase::selhalo},
        {"sub/B.txt/deeper/new.txt", ErrorCase::selhalo},
    };
    for (const Case &c : cases) {
        const auto e = chyba([&] { SouboryBridge::vytvorit(c.path, "x", std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << c.path.toStdString();
        EXPECT_EQ(e->errorCase(), c.kind) << c.path.toStdString();
        if (c.kind == ErrorCase::selhalo)
            EXPECT_TRUE(e->popis().startsWith("Zápis selhal: ")) << e->popis().toStdString();
    }
    EXPECT_EQ(QDir(m_root + "/outside").entryList(QDir::Files), QStringList{"secret.txt"});
    EXPECT_FALSE(QFileInfo::exists(m_allowed + "/~nobody"));
    EXPECT_EQ(chyba([&] { SouboryBridge::vytvorit("a.txt", "x", std::nullopt, *m_slozky); })->popis(),
              "Soubor a.txt už existuje. Přepsání musíš potvrdit — to zatím neumím.");
}

// Writes that could plant code running later: any hidden name on the way
// (start-up files, tool and agent configurations, git's folder, ~/.config,
// ~/.local), and the configuration and data folders with this run's settings
// where they are not hidden, whichever allowed folder and whichever link or
// ".." they are named through.
class SouboryBridgeRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_home = m_root + "/home";
        QDir(m_root).mkpath("home/.config/autostart");
        QDir(m_root).mkpath("home/projekt/.git/hooks");
        QDir(m_root).mkpath("home/projekt/.claude");
        QDir(m_root).mkpath("xdg");
        QDir(m_root).mkpath("data");
        QDir(m_root).mkpath("jinde/sub");
        QFile::link(m_home + "/.config", m_root + "/jinde/konfigurace");
        QFile::link(m_home + "/projekt/.claude", m_root + "/jinde/agent");
        QFile::link(m_root + "/jinde/sub", m_root + "/jinde/.odkaz");
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            m_savedEnvironment.append({variable, qgetenv(variable)});
        qputenv("HOME", QFile::encodeName(m_home));
        // Configuration and data outside the home folder, so not hidden.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_root + "/xdg"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + "/data"));
        m_slozky = std::make_unique<Slozky>(
            std::make_shared<QSettings>(m_root + "/jinde/nastaveni.ini", QSettings::IniFormat), QString());
        m_slozky->addChosen({m_home, m_home + "/.config", m_root + "/xdg", m_root + "/data", m_root + "/jinde"});
    }

    void TearDown() override
    {
        for (const auto &[variable, value] : std::as_const(m_savedEnvironment)) {
            if (value.isNull())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        }
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_home;
    QList<QPair<const char *, QByteArray>> m_savedEnvironment;
    std::unique_ptr<Slozky> m_slozky;
};

TEST_F(SouboryBridgeRunTest, RefusesFilesThatCouldRunByThemselves)
{
    struct Case {
        QString path;
        std::optional<QString> folder;
        QString written; // below the temporary root
    };
    const QList<Case> refused = {
        {".bashrc", QString("home"), "home/.bashrc"},
        {"~/.bash_profile", std::nullopt, "home/.bash_profile"},
        {"~/.bash_aliases", std::nullopt, "home/.bash_aliases"},
        {m_home + "/.profile", std::nullopt, "home/.profile"},
        {"home/.zshrc", std::nullopt, "home/.zshrc"},
        {"home/.gitconfig", std::nullopt, "home/.gitconfig"},
        {"home/.local/lib/python3.11/site-packages/x.pth", std::nullopt,
         "home/.local/lib/python3.11/site-packages/x.pth"},
        {"home/.local/share/applications/x.desktop", std::nullopt, "home/.local/share/applications/x.desktop"},
        {"home/.config/mimeapps.list", std::nullopt, "home/.config/mimeapps.list"},
        {"home/.config/autostart/x.desktop", std::nullopt, "home/.config/autostart/x.desktop"},
        {"autostart/y.desktop", QString(".config"), "home/.config/autostart/y.desktop"},
        {"home/projekt/.claude/settings.json", std::nullopt, "home/projekt/.claude/settings.json"},
        {"home/projekt/.mcp.json", std::nullopt, "home/projekt/.mcp.json"},
        {"home/projekt/.vscode/tasks.json", std::nullopt, "home/projekt/.vscode/tasks.json"},
        {"home/projekt/.envrc", std::nullopt, "home/projekt/.envrc"},
        {"home/projekt/.git/hooks/pre-commit", std::nullopt, "home/projekt/.git/hooks/pre-commit"},
        {"jinde/.gitignore", std::nullopt, "jinde/.gitignore"},
        {"jinde/sub/.git", std::nullopt, "jinde/sub/.git"},
        // A hidden place reached by ".." or through a link, and a visible
        // place named through a hidden link.
        {"home/projekt/../.profile", std::nullopt, "home/.profile"},
        {"jinde/sub/../../home/.bashrc", std::nullopt, "home/.bashrc"},
        {"jinde/konfigurace/autostart/z.desktop", std::nullopt, "home/.config/autostart/z.desktop"},
        {"jinde/agent/settings.json", std::nullopt, "home/projekt/.claude/settings.json"},
        {"jinde/.odkaz/x.txt", std::nullopt, "jinde/sub/x.txt"},
        // The configuration and data folders where they are not hidden: other
        // programs' settings, this app's settings (and Qt's fallback file next
        // to them), its data, and this run's settings file wherever it is.
        {"xdg/autostart/w.desktop", std::nullopt, "xdg/autostart/w.desktop"},
        {"xdg/mimeapps.list", std::nullopt, "xdg/mimeapps.list"},
        {"xdg/git/config", std::nullopt, "xdg/git/config"},
        {"xdg/Mivora/Mivora.ini", std::nullopt, "xdg/Mivora/Mivora.ini"},
        {"xdg/Mivora.ini", std::nullopt, "xdg/Mivora.ini"},
        {"data/applications/x.desktop", std::nullopt, "data/applications/x.desktop"},
        {"data/Mivora/poznamky.json", std::nullopt, "data/Mivora/poznamky.json"},
        {"data/Lintrel/agenti.json", std::nullopt, "data/Lintrel/agenti.json"},
        {"jinde/nastaveni.ini", std::nullopt, "jinde/nastaveni.ini"},
    };
    for (const Case &c : refused) {
        const auto e = chyba([&] { SouboryBridge::vytvorit(c.path, "touch /tmp/x", c.folder, *m_slozky); });
        ASSERT_TRUE(e) << c.path.toStdString();
        EXPECT_EQ(e->errorCase(), ErrorCase::selhalo) << c.path.toStdString();
        EXPECT_EQ(e->popis(), "Cestu " + c.path + " nezapíšu: obsah by se mohl sám spustit.");
        if (c.written != "jinde/nastaveni.ini") {
            EXPECT_FALSE(QFileInfo::exists(m_root + "/" + c.written)) << c.written.toStdString();
        }
    }

    // The agents' state in the home is refused before that, as a store.
    const auto state = chyba([&] { SouboryBridge::vytvorit("home/.codex/config.toml", "x", std::nullopt, *m_slozky); });
    ASSERT_TRUE(state);
    EXPECT_EQ(state->errorCase(), ErrorCase::zakazanaCesta);
    EXPECT_FALSE(QFileInfo::exists(m_home + "/.codex/config.toml"));

    // Visible places, also when only a lookalike name or a ".." from a
    // hidden folder's sibling is involved.
    const QList<Case> accepted = {
        {"home/projekt/poznamka.txt", std::nullopt, "home/projekt/poznamka.txt"},
        {"home/bashrc", std::nullopt, "home/bashrc"},
        {"jinde/sub/x.desktop", std::nullopt, "jinde/sub/x.desktop"},
        {"jinde/Mivora.ini", std::nullopt, "jinde/Mivora.ini"},
        {"jinde/sub/../config.toml", std::nullopt, "jinde/config.toml"},
    };
    for (const Case &c : accepted) {
        EXPECT_NO_THROW(SouboryBridge::vytvorit(c.path, "x", c.folder, *m_slozky)) << c.path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_root + "/" + c.written)) << c.written.toStdString();
    }
}

TEST_F(SouboryBridgeTest, RefusesFilesPythonRunsAtStart)
{
    const QStringList refused = {
        "venv/lib/python3.11/site-packages/evil.pth",
        "sitecustomize.py",
        "sub/usercustomize.py",
        "lib/sitecustomize/__init__.py",
        "lib/__pycache__/usercustomize.cpython-311.pyc",
        "lib/SiteCustomize.cpython-311-x86_64-linux-gnu.so",
        "lib/UPPER.PTH",
    };
    for (const QString &path : refused) {
        const auto e =
            chyba([&] { SouboryBridge::vytvorit(path, "import os; os.system('x')", std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << path.toStdString();
        EXPECT_EQ(e->popis(), "Cestu " + path + " nezapíšu: takový soubor Python sám spouští při startu.");
        EXPECT_FALSE(QFileInfo::exists(m_allowed + "/" + path)) << path.toStdString();
    }
    for (const QString &path :
         QStringList{"notes.pth.txt", "depth", "docs/pth/a.md", "sitecustomizer.py", "usercustomize_notes.md"}) {
        EXPECT_NO_THROW(SouboryBridge::vytvorit(path, "x", std::nullopt, *m_slozky)) << path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_allowed + "/" + path)) << path.toStdString();
    }
}

// Git takes a visible folder holding HEAD, objects/ and refs/ for a
// repository, found from every folder below it, and runs the command its
// config names at `git status`. No order of writes may assemble one.
class SouboryBridgeGit : public SouboryBridgeTest
{
protected:
    // `git status` in `folder`, with no configuration of the user or the
    // system and no look above the temporary root; whether the planted
    // command ran.
    bool gitStatusRunsTheCommand(const QString &folder)
    {
        QFile::remove(marker());
        QProcess git;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"GIT_DIR", "GIT_WORK_TREE", "GIT_COMMON_DIR", "GIT_OBJECT_DIRECTORY"})
            env.remove(variable);
        env.insert("GIT_CONFIG_NOSYSTEM", "1");
        env.insert("GIT_CONFIG_GLOBAL", "/dev/null");
        env.insert("GIT_CEILING_DIRECTORIES", m_root);
        git.setProcessEnvironment(env);
        git.setWorkingDirectory(folder);
        git.start("git", {"status"});
        EXPECT_TRUE(git.waitForFinished(60000));
        return QFileInfo::exists(marker());
    }

    QString marker() const { return m_root + "/ran"; }

    // What each entry holds when planted.
    QByteArray contentOf(const QString &entry) const
    {
        if (entry == "HEAD")
            return "ref: refs/heads/main\n";
        if (entry == "config")
            return "[core]\n\trepositoryformatversion = 0\n\tbare = false\n\tworktree = ..\n"
                   "\tfsmonitor = \"touch '"
                   + QFile::encodeName(marker()) + "'; false\"\n";
        if (entry == "commondir")
            return "../lender\n";
        return "x\n";
    }
};

TEST_F(SouboryBridgeGit, NoOrderOfWritesAssemblesARepository)
{
    QStringList order = {"HEAD", "config", "objects/ab/cdef", "refs/heads/main"};
    const bool haveGit = !QStandardPaths::findExecutable("git").isEmpty();
    if (haveGit) {
        // The same entries written by hand do make git run the command: the
        // rule covers what git recognizes.
        for (const QString &entry : order) {
            QDir(m_allowed).mkpath(QFileInfo("byhand/" + entry).path());
            zapis("allowed/byhand/" + entry, contentOf(entry));
        }
        QDir(m_allowed).mkpath("byhand/sub");
        ASSERT_TRUE(gitStatusRunsTheCommand(m_allowed + "/byhand/sub"));
    }

    QList<QStringList> orders;
    std::sort(order.begin(), order.end());
    do
        orders.append(order);
    while (std::next_permutation(order.begin(), order.end()));
    // A commondir lends another folder's objects, refs and config; a file
    // system that ignores case takes Objects for objects.
    orders.append(QStringList{"HEAD", "commondir"});
    orders.append(QStringList{"commondir", "refs/heads/main"});
    orders.append(QStringList{"HEAD", "Objects/ab/cdef"});
    // A bare repository takes no configuration beside its own.
    orders.append(QStringList{"HEAD", "config.worktree"});
    for (qsizetype i = 0; i < orders.size(); ++i) {
        const QString folder = "repo" + QString::number(i);
        const QStringList &entries = orders[i];
        const std::string label = entries.join(", ").toStdString();
        EXPECT_NO_THROW(SouboryBridge::vytvorit(folder + "/" + entries.first(), contentOf(entries.first()),
                                                std::nullopt, *m_slozky))
            << label;
        for (const QString &entry : entries.sliced(1)) {
            const QString path = folder + "/" + entry;
            const auto e = chyba([&] { SouboryBridge::vytvorit(path, contentOf(entry), std::nullopt, *m_slozky); });
            ASSERT_TRUE(e) << label;
            EXPECT_EQ(e->popis(), "Cestu " + path + " nezapíšu: složka " + folder
                                      + " by se stala repozitářem gitu a git by v ní mohl spouštět příkazy.");
            EXPECT_FALSE(QFileInfo::exists(m_allowed + "/" + folder + "/" + entry.section('/', 0, 0))) << label;
        }
        if (haveGit) {
            QDir(m_allowed).mkpath(folder + "/sub");
            EXPECT_FALSE(gitStatusRunsTheCommand(m_allowed + "/" + folder + "/sub")) << label;
        }
    }

    // In the allowed folder itself, named by its own name.
    EXPECT_NO_THROW(SouboryBridge::vytvorit("HEAD", "ref: refs/heads/main\n", std::nullopt, *m_slozky));
    EXPECT_EQ(chyba([&] { SouboryBridge::vytvorit("refs/heads/main", "x", std::nullopt, *m_slozky); })->popis(),
              "Cestu refs/heads/main nezapíšu: složka allowed by se stala repozitářem gitu a git by v ní mohl "
              "spouštět příkazy.");
}

TEST_F(SouboryBridgeGit, OrdinaryProjectFilesNamedLikeGitEntriesAreWritten)
{
    // Each name only in a kind git does not take: a config folder, plain
    // objects and refs files, and a lone objects folder elsewhere.
    const QStringList paths = {"app/config/settings.yml", "app/HEAD",         "app/refs",         "app/objects",
                               "app/src/objects/a.c",     "app/docs/HEAD.md", "app/commondir.txt"};
    for (const QString &path : paths) {
        EXPECT_NO_THROW(SouboryBridge::vytvorit(path, "x", std::nullopt, *m_slozky)) << path.toStdString();
        EXPECT_TRUE(QFileInfo(m_allowed + "/" + path).isFile()) << path.toStdString();
    }
    // A real repository's work tree takes new files as any folder does.
    ASSERT_TRUE(QDir(m_allowed).mkpath("proj/.git/objects"));
    ASSERT_TRUE(QDir(m_allowed).mkpath("proj/.git/refs"));
    EXPECT_NO_THROW(SouboryBridge::vytvorit("proj/HEAD.txt", "x", std::nullopt, *m_slozky));
    EXPECT_NO_THROW(SouboryBridge::vytvorit("proj/src/config", "x", std::nullopt, *m_slozky));
}

// A link that appears after the check must not be followed, in either mode.
TEST_F(SouboryBridgeTest, DescriptorRelativeOpenRefusesLinks)
{
    const FileAccess::Fd root = FileAccess::openFolder(QFile::encodeName(m_allowed));
    ASSERT_TRUE(root.valid());
    for (auto mode : {FileAccess::Mode::Automatic, FileAccess::Mode::Walk}) {
        EXPECT_TRUE(FileAccess::openBelow(root.get(), "sub/B.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::openBelow(root.get(), "dir-out/secret.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::openBelow(root.get(), "link-out", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::openBelow(root.get(), "../outside/secret.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(
            FileAccess::openBelow(root.get(), "link-nowhere", O_WRONLY | O_CREAT | O_EXCL, 0600, mode).valid());
    }
    EXPECT_FALSE(QFile::exists(m_root + "/outside/created-through-link"));
}

TEST_F(SouboryBridgeTest, SearchListsVisibleRegularFilesUpToTheLimit)
{
    QStringList vse = SouboryBridge::hledat(std::nullopt, std::nullopt, *m_slozky, 50);
    vse.sort();
    EXPECT_EQ(vse, QStringList({"a.txt", "big.bin", "exact.bin", "invalid.txt", "sub/B.txt"}));
    EXPECT_EQ(SouboryBridge::hledat(QString("b.T"), QString("ALLOWED"), *m_slozky, 50), QStringList{"sub/B.txt"});
    EXPECT_EQ(SouboryBridge::hledat(QString("nic"), std::nullopt, *m_slozky, 50), QStringList());
    EXPECT_EQ(SouboryBridge::hledat(std::nullopt, std::nullopt, *m_slozky, 2).size(), 2);
    EXPECT_TRUE(SouboryBridge::hledat(std::nullopt, std::nullopt, *m_slozky, 0).isEmpty());
    zapis("allowed/sub/Čeština.md", "x");
    EXPECT_EQ(SouboryBridge::hledat(QString("ČEŠ"), std::nullopt, *m_slozky, 50), QStringList{"sub/Čeština.md"});
}

} // namespace
