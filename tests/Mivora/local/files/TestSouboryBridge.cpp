#include "Slozky.h"
#include "FileAccess.h"
#include "SouboryBridge.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Kind = SouboryBridge::Chyba::Kind;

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
        m_slozky->pridatVybrane({m_allowed});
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

TEST_F(SouboryBridgeTest, RefusesWhatItMustNotRead)
{
    struct Case {
        QString path;
        Kind kind;
        QString popis;
    };
    const QList<Case> cases = {
        {"link-out", Kind::mimoPovolene, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {"../outside/secret.txt", Kind::mimoPovolene, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {"dir-out/secret.txt", Kind::mimoPovolene, "Cesta secret.txt leží mimo povolené složky. Nesahám na ni."},
        {".ssh/id_ed25519", Kind::zakazanaCesta,
         "Na /.ssh nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/git/credentials", Kind::zakazanaCesta,
         "Na /.config/git/credentials nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".local/share/kwalletd/kdewallet.kwl", Kind::zakazanaCesta,
         "Na /.local/share/kwalletd nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".pgpass", Kind::zakazanaCesta, "Na /.pgpass nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".mozilla/firefox/p/logins.json", Kind::zakazanaCesta,
         "Na /.mozilla nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/google-chrome/Default/Cookies", Kind::zakazanaCesta,
         "Na /.config/google-chrome nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {".config/chromium/Default/Login Data", Kind::zakazanaCesta,
         "Na /.config/chromium nesahám za žádných okolností — jsou to přihlašovací údaje."},
        {"big.bin", Kind::prilisVelky, "Soubor big.bin má přes 256 kB. Na čtení hlasem je to moc; řekni, co v něm hledat."},
        // Regression: a FIFO blocked the main thread.
        {"fifo", Kind::neniSoubor, "fifo není soubor."},
        {"sub", Kind::neniSoubor, "sub není soubor."},
        {"missing.txt", Kind::neniSoubor, "missing.txt není soubor."},
        {"link-nowhere", Kind::mimoPovolene, "Cesta link-nowhere leží mimo povolené složky. Nesahám na ni."},
        {"   ", Kind::selhalo, "Chybí cesta k souboru."},
        // Regression: "~name" was taken as a folder name inside the allowed folder.
        {"~nobody/a.txt", Kind::mimoPovolene, "Cesta a.txt leží mimo povolené složky. Nesahám na ni."},
        {"~root", Kind::mimoPovolene, "Cesta ~root leží mimo povolené složky. Nesahám na ni."},
    };
    for (const Case &c : cases) {
        const auto e = chyba([&] { SouboryBridge::precist(c.path, std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << c.path.toStdString();
        EXPECT_EQ(e->kind(), c.kind) << c.path.toStdString();
        EXPECT_EQ(e->popis(), c.popis);
    }
}

TEST_F(SouboryBridgeTest, NeedsAFolderForRelativePaths)
{
    m_slozky->pridatVybrane({m_root + "/outside"});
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
    m_slozky->pridatVybrane({m_root + "/outside"});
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
        Kind kind;
    };
    const QList<Case> cases = {
        {"a.txt", Kind::uzExistuje},
        {"sub", Kind::uzExistuje},
        // Regression: a dangling link let a new file appear outside the folder.
        {"link-nowhere", Kind::uzExistuje},
        {"dir-out/new.txt", Kind::mimoPovolene},
        {"../outside/new.txt", Kind::mimoPovolene},
        {"dir-out/deeper/new.txt", Kind::mimoPovolene},
        {"~nobody/new.txt", Kind::mimoPovolene},
        // Regression: a file where a folder should be was reported as outside.
        {"a.txt/new.txt", Kind::selhalo},
        {"sub/B.txt/deeper/new.txt", Kind::selhalo},
    };
    for (const Case &c : cases) {
        const auto e = chyba([&] { SouboryBridge::vytvorit(c.path, "x", std::nullopt, *m_slozky); });
        ASSERT_TRUE(e) << c.path.toStdString();
        EXPECT_EQ(e->kind(), c.kind) << c.path.toStdString();
        if (c.kind == Kind::selhalo)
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
class SouboryBridgeSpousteni : public ::testing::Test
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
        m_slozky->pridatVybrane({m_home, m_home + "/.config", m_root + "/xdg", m_root + "/data", m_root + "/jinde"});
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

TEST_F(SouboryBridgeSpousteni, RefusesFilesThatCouldRunByThemselves)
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
        {"home/.codex/config.toml", std::nullopt, "home/.codex/config.toml"},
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
        EXPECT_EQ(e->kind(), Kind::selhalo) << c.path.toStdString();
        EXPECT_EQ(e->popis(), "Cestu " + c.path + " nezapíšu: obsah by se mohl sám spustit.");
        if (c.written != "jinde/nastaveni.ini") {
            EXPECT_FALSE(QFileInfo::exists(m_root + "/" + c.written)) << c.written.toStdString();
        }
    }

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

// A link that appears after the check must not be followed, in either mode.
TEST_F(SouboryBridgeTest, DescriptorRelativeOpenRefusesLinks)
{
    const FileAccess::Fd root = FileAccess::otevritSlozku(QFile::encodeName(m_allowed));
    ASSERT_TRUE(root.valid());
    for (auto mode : {FileAccess::Mode::Automatic, FileAccess::Mode::Walk}) {
        EXPECT_TRUE(FileAccess::otevritPod(root.get(), "sub/B.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::otevritPod(root.get(), "dir-out/secret.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::otevritPod(root.get(), "link-out", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(FileAccess::otevritPod(root.get(), "../outside/secret.txt", O_RDONLY, 0, mode).valid());
        EXPECT_FALSE(
            FileAccess::otevritPod(root.get(), "link-nowhere", O_WRONLY | O_CREAT | O_EXCL, 0600, mode).valid());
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
