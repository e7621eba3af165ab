#include "LintrelShared/protocol/LintrelError.h"
#include "FileTools.h"
#include "CredentialStoreIndex.h"
#include "Wait.h"
#include "Files.h"
#include "ProcessRunner.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "SouboryBridge.h"
#include "TerminalBridge.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using nlohmann::json;

namespace {

using Outcome = FileTools::Outcome;

// Renders an optional text argument as the fake bridges saw it.
std::string q(const std::optional<QString> &text)
{
    return text ? "\"" + text->toStdString() + "\"" : std::string("-");
}

std::string q(const QStringList &seznam)
{
    std::string s = "[";
    for (const QString &prvek : seznam)
        s += (s.size() > 1 ? "," : "") + q(std::optional<QString>(prvek));
    return s + "]";
}

struct Entry {
    std::string calls;          // the one bridge call seen, rendered
    std::function<void()> vyhod; // what the bridge throws, when set
};

[[nodiscard]] QCoro::Task<TerminalBridge::Vysledek> falesnySpust(QString program, std::shared_ptr<Entry> record)
{
    if (record->vyhod)
        record->vyhod();
    // "false" fails as the real program would; anything else succeeds.
    const qint32 kod = program == QLatin1String("false") ? 1 : 0;
    co_return TerminalBridge::Vysledek{QStringLiteral("výstup ž"), QStringLiteral("chyby"), kod};
}

FileTools::Bridges falesneMosty(std::shared_ptr<Entry> record)
{
    FileTools::Bridges mosty;
    mosty.hledat = [record](const std::optional<QString> &vzor, const std::optional<QString> &slozka, const Slozky &,
                            int limit) {
        record->calls += "hledat(" + q(vzor) + "," + q(slozka) + "," + std::to_string(limit) + ")";
        if (record->vyhod)
            record->vyhod();
        return QStringList{"a.txt", "sub/b č.txt"};
    };
    mosty.precist = [record](const QString &cesta, const std::optional<QString> &slozka, const Slozky &) {
        record->calls += "precist(" + q(cesta) + "," + q(slozka) + ")";
        if (record->vyhod)
            record->vyhod();
        return std::string("obsah ž");
    };
    mosty.vytvorit = [record](const QString &cesta, const QString &obsah, const std::optional<QString> &slozka,
                              const Slozky &) {
        record->calls += "vytvorit(" + q(cesta) + "," + q(obsah) + "," + q(slozka) + ")";
        if (record->vyhod)
            record->vyhod();
        return QStringLiteral("novy.txt");
    };
    mosty.spustit = [record](QString program, QStringList args, std::optional<QString> slozka, const Slozky &,
                             ProcessRunner &) {
        record->calls += "spustit(" + q(program) + "," + q(args) + "," + q(slozka) + ")";
        return falesnySpust(std::move(program), record);
    };
    return mosty;
}

[[nodiscard]] QCoro::Task<> uloz(const FileTools *tools, std::string nazev, json argumenty,
                                 std::shared_ptr<Outcome> kam)
{
    // Awaited into a local: a json temporary inside waitFor is destroyed twice by GCC 12.
    Outcome vysledek = co_await tools->run(std::move(nazev), std::move(argumenty));
    *kam = std::move(vysledek);
}

Outcome run(const FileTools &tools, std::string nazev, json argumenty)
{
    auto kam = std::make_shared<Outcome>();
    QCoro::waitFor(uloz(&tools, std::move(nazev), std::move(argumenty), kam));
    return *kam;
}

json chyba(const QString &text)
{
    return json{{"error", text.toStdString()}};
}

// A second name for `from`; false where the file system has none.
bool hardLink(const QString &from, const QString &to)
{
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

class FileToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        m_slozky = std::make_unique<Slozky>(std::make_shared<QSettings>(m_root + "/s.ini", QSettings::IniFormat),
                                            QString());
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::unique_ptr<Slozky> m_slozky;
};

TEST_F(FileToolsTest, AnswersEachCallFromItsArgumentsAndTheBridgeOutcome)
{
    const json nalezeno{{"count", 2}, {"files", {"a.txt", "sub/b č.txt"}}};
    const json beh{{"exit_code", 0}, {"output", "výstup ž"}, {"stderr", "chyby"}};
    const auto mimo = [] { throw SouboryBridge::Chyba::mimoPovolene("Tajne"); };
    const auto velky = [] { throw SouboryBridge::Chyba::prilisVelky("big.bin", 256); };
    const auto existuje = [] { throw SouboryBridge::Chyba::uzExistuje("a.txt"); };
    const auto zakazany = [] { throw TerminalBridge::Chyba(TerminalBridge::Chyba::Case::zakazanyProgram, "rm"); };
    const auto nespusten = [] { throw lintrel::LintrelError::toolFailed("ls", "spawn failed"); };
    const auto jine = [] { throw std::runtime_error("disk on fire"); };

    struct Row {
        const char *popis;
        std::string nazev;
        json argumenty;
        std::function<void()> vyhod;
        std::string calls; // empty: no bridge may be called
        bool ok;
        json vysledek;
    };
    const std::vector<Row> rows = {
        // Search: nothing required; the limit is fixed whatever the phone sends.
        {"search without arguments", "mac.files.search", json::object(), {}, "hledat(-,-,50)", true, nalezeno},
        {"arguments not an object", "mac.files.search", json::array({1, 2}), {}, "hledat(-,-,50)", true, nalezeno},
        {"arguments a JSON text", "mac.files.search", json("{\"pattern\":\"x\"}"), {}, "hledat(-,-,50)", true,
         nalezeno},
        {"arguments null", "mac.files.search", json(), {}, "hledat(-,-,50)", true, nalezeno},
        {"search passes texts untouched", "mac.files.search", {{"pattern", " Txt "}, {"folder", "Dokumenty"}}, {},
         "hledat(\" Txt \",\"Dokumenty\",50)", true, nalezeno},
        {"wrong types count as absent", "mac.files.search", {{"pattern", 5}, {"folder", true}, {"limit", 3}}, {},
         "hledat(-,-,50)", true, nalezeno},
        {"search refused", "mac.files.search", {{"folder", "Tajne"}}, mimo, "hledat(-,\"Tajne\",50)", false,
         chyba(SouboryBridge::Chyba::mimoPovolene("Tajne").popis())},
        // Read: "path" required.
        {"read without path", "mac.files.read", {{"folder", "x"}}, {}, "", false, chyba("Chybí cesta.")},
        {"read with a numeric path", "mac.files.read", {{"path", 12}}, {}, "", false, chyba("Chybí cesta.")},
        {"read with a null path", "mac.files.read", {{"path", nullptr}}, {}, "", false, chyba("Chybí cesta.")},
        {"read of an array", "mac.files.read", json::array({{{"path", "a.txt"}}}), {}, "", false,
         chyba("Chybí cesta.")},
        {"read", "mac.files.read", {{"path", " a.txt\n"}, {"folder", "Docs"}}, {}, "precist(\" a.txt\n\",\"Docs\")",
         true, {{"content", "obsah ž"}}},
        {"read refused", "mac.files.read", {{"path", "big.bin"}}, velky, "precist(\"big.bin\",-)", false,
         chyba(SouboryBridge::Chyba::prilisVelky("big.bin", 256).popis())},
        // An exception of none of our error types is answered by a fixed
        // text; its own may name internals and goes to the log only.
        {"read fails otherwise", "mac.files.read", {{"path", "a"}}, jine, "precist(\"a\",-)", false,
         {{"error", "Nástroj selhal na neočekávané chybě."}}},
        // Write: "path" and "content" required; an empty content is present.
        {"write without content", "mac.files.write", {{"path", "n.txt"}}, {}, "", false,
         chyba("Chybí cesta nebo obsah.")},
        {"write with numeric content", "mac.files.write", {{"path", "n.txt"}, {"content", 3}}, {}, "", false,
         chyba("Chybí cesta nebo obsah.")},
        {"write without path", "mac.files.write", {{"content", "x"}}, {}, "", false,
         chyba("Chybí cesta nebo obsah.")},
        {"write of empty content", "mac.files.write", {{"path", "n.txt"}, {"content", ""}, {"folder", 1}}, {},
         "vytvorit(\"n.txt\",\"\",-)", true, {{"written", "novy.txt"}}},
        {"write refused", "mac.files.write", {{"path", "a.txt"}, {"content", "x"}, {"folder", "P"}}, existuje,
         "vytvorit(\"a.txt\",\"x\",\"P\")", false, chyba(SouboryBridge::Chyba::uzExistuje("a.txt").popis())},
        // Terminal: "program" required and not empty; "args" all texts or none.
        {"terminal without program", "mac.terminal.run", {{"args", {"-l"}}}, {}, "", false, chyba("Chybí program.")},
        {"terminal with empty program", "mac.terminal.run", {{"program", ""}}, {}, "", false,
         chyba("Chybí program.")},
        {"terminal with numeric program", "mac.terminal.run", {{"program", 7}}, {}, "", false,
         chyba("Chybí program.")},
        {"blank program goes on", "mac.terminal.run", {{"program", "  "}}, {}, "spustit(\"  \",[],-)", true, beh},
        {"args with a number run without args", "mac.terminal.run", {{"program", "ls"}, {"args", {"-l", 3}}}, {},
         "spustit(\"ls\",[],-)", true, beh},
        {"args as one text run without args", "mac.terminal.run", {{"program", "ls"}, {"args", "-l"}}, {},
         "spustit(\"ls\",[],-)", true, beh},
        {"terminal passes args and folder", "mac.terminal.run",
         {{"program", "ls"}, {"args", {"-l", "a b"}}, {"folder", "proj"}}, {},
         "spustit(\"ls\",[\"-l\",\"a b\"],\"proj\")", true, beh},
        {"failed command keeps its output", "mac.terminal.run", {{"program", "false"}}, {}, "spustit(\"false\",[],-)",
         false, {{"exit_code", 1}, {"output", "výstup ž"}, {"stderr", "chyby"}}},
        {"terminal refused", "mac.terminal.run", {{"program", "rm"}}, zakazany, "spustit(\"rm\",[],-)", false,
         chyba(TerminalBridge::Chyba(TerminalBridge::Chyba::Case::zakazanyProgram, "rm").popis())},
        {"program not started", "mac.terminal.run", {{"program", "ls"}}, nespusten, "spustit(\"ls\",[],-)", false,
         {{"error", lintrel::LintrelError::toolFailed("ls", "spawn failed").errorDescription()}}},
        // A name of none of these tools.
        {"other tool", "mac.files.delete", {{"path", "a"}}, {}, "", false,
         {{"error", "Nástroj mac.files.delete zatím neumím provést."}}},
    };

    for (const Row &radek : rows) {
        SCOPED_TRACE(radek.popis);
        auto record = std::make_shared<Entry>();
        record->vyhod = radek.vyhod;
        const FileTools tools(*m_slozky, falesneMosty(record));
        const Outcome vysledek = run(tools, radek.nazev, radek.argumenty);
        EXPECT_EQ(record->calls, radek.calls);
        EXPECT_EQ(vysledek.ok, radek.ok);
        EXPECT_EQ(vysledek.object, radek.vysledek) << vysledek.object.dump();
    }
}

TEST_F(FileToolsTest, CountAlwaysEqualsTheListedFiles)
{
    auto record = std::make_shared<Entry>();
    auto mosty = falesneMosty(record);
    mosty.hledat = [](const std::optional<QString> &, const std::optional<QString> &, const Slozky &, int limit) {
        QStringList vse;
        for (int i = 0; i < limit; ++i)
            vse.append(QString::number(i));
        return vse;
    };
    const FileTools tools(*m_slozky, mosty);
    const Outcome vysledek = run(tools, "mac.files.search", json::object());
    ASSERT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.object["count"], 50);
    EXPECT_EQ(vysledek.object["files"].size(), 50u);
}

// The real bridges in a throwaway folder: what the phone gets for a file it
// may read, one outside, a new file, a permitted command and a refused one.
TEST_F(FileToolsTest, UsesTheRealBridgesInsideTheAllowedFolders)
{
    const QString allowedFolder = m_root + "/proj";
    QDir(m_root).mkpath("proj");
    QDir(m_root).mkpath("venku");
    {
        QFile soubor(allowedFolder + "/a.txt");
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write("ahoj\n");
    }
    m_slozky->addChosen({allowedFolder});
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", m_root);
    ShellEnvironment shell(ShellEnvironment::Sources{env, m_root, QStringList()});
    const FileTools tools(*m_slozky,
                                   FileTools::Bridges::real({&shell, TerminalBridge::Mode::Automatic, 20.0}));

    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "a.txt"}}).object, json({{"content", "ahoj\n"}}));
    const Outcome venku = run(tools, "mac.files.read", {{"path", m_root.toStdString() + "/venku/x"}});
    EXPECT_FALSE(venku.ok);
    EXPECT_TRUE(venku.object.contains("error"));
    EXPECT_EQ(run(tools, "mac.files.write", {{"path", "b.txt"}, {"content", "b"}}).object,
              json({{"written", "b.txt"}}));
    EXPECT_EQ(run(tools, "mac.files.search", {{"pattern", ".txt"}}).object["count"], 2);

    const Outcome ls = run(tools, "mac.terminal.run", {{"program", "ls"}});
    EXPECT_TRUE(ls.ok) << ls.object.dump();
    EXPECT_EQ(ls.object["output"], "a.txt\nb.txt\n");
    const Outcome rm = run(tools, "mac.terminal.run", {{"program", "rm"}, {"args", {"a.txt"}}});
    EXPECT_FALSE(rm.ok);
    EXPECT_EQ(rm.object.size(), 1u);
    EXPECT_TRUE(QFile::exists(allowedFolder + "/a.txt"));
}

// A hard link gives a credential file a second name inside an allowed
// folder; the phone's read refuses it by what the file is, not by its name.
TEST_F(FileToolsTest, AHardLinkToACredentialFileIsRefused)
{
    const QString home = QDir::homePath();
    const QString allowedFolder = m_root + "/proj";
    QDir(m_root).mkpath("proj");
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nkey\n"));
    ASSERT_TRUE(mivoratest::writeFile(home + "/.codex/auth.json", "{\"OPENAI_API_KEY\": \"sk-secret\"}\n"));
    ASSERT_TRUE(mivoratest::writeFile(allowedFolder + "/a.txt", "ahoj\n"));
    struct Link {
        QString from;
        const char *name;
    };
    for (const Link &link : {Link{home + "/.ssh/id_ed25519", "notes.txt"}, Link{home + "/.codex/auth.json", "auth.txt"},
                             Link{allowedFolder + "/a.txt", "b.txt"}}) {
        if (::link(QFile::encodeName(link.from).constData(),
                   QFile::encodeName(allowedFolder + "/" + link.name).constData())
            != 0)
            GTEST_SKIP() << "no hard link from the home to " << m_root.toStdString() << ": " << std::strerror(errno);
    }
    m_slozky->addChosen({allowedFolder});
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    ShellEnvironment shell(ShellEnvironment::Sources{env, m_root, QStringList()});
    const FileTools tools(*m_slozky, FileTools::Bridges::real({&shell, TerminalBridge::Mode::Automatic, 20.0}));

    for (const char *name : {"notes.txt", "auth.txt"}) {
        SCOPED_TRACE(name);
        const Outcome read = run(tools, "mac.files.read", {{"path", name}});
        EXPECT_FALSE(read.ok);
        ASSERT_TRUE(read.object.contains("error")) << read.object.dump();
        EXPECT_NE(read.object["error"].get<std::string>().find("nesahám"), std::string::npos) << read.object.dump();
        EXPECT_EQ(read.object.dump().find("key"), std::string::npos);
        EXPECT_EQ(read.object.dump().find("sk-secret"), std::string::npos);
    }
    // A file of the folder under two names of its own is read as before.
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));
}

// The second name is looked up among the stores' files, kept between reads:
// a store's file made after that, then linked into the allowed folder, is
// still known; and where the stores are too large to examine the refusal
// says so instead of calling the file a login.
TEST_F(FileToolsTest, ADoublyNamedFileIsKnownByTheStoresAsTheyAreNow)
{
    const QString home = QDir::homePath();
    const QString allowed = m_root + "/proj";
    QDir(m_root).mkpath("proj");
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_rsa", "old key\n"));
    ASSERT_TRUE(mivoratest::writeFile(allowed + "/a.txt", "ahoj\n"));
    if (!hardLink(allowed + "/a.txt", allowed + "/b.txt"))
        GTEST_SKIP() << "no hard links in " << m_root.toStdString() << ": " << std::strerror(errno);
    m_slozky->addChosen({allowed});
    const FileTools tools(*m_slozky);
    CredentialStoreIndex &index = CredentialStoreIndex::shared();

    // The stores are indexed by this read and kept for the next ones.
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));
    const int builds = index.builds();
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));
    EXPECT_EQ(index.builds(), builds) << "the stores were searched again though nothing changed";

    // A new key, a new agent session log, and a store that did not exist.
    struct Late {
        QString store;
        const char *name;
    };
    for (const Late &late :
         {Late{home + "/.ssh/id_new", "new.txt"}, Late{home + "/.codex/sessions/2026/01/02/rollout-y.jsonl", "log.txt"},
          Late{home + "/.aws/credentials", "aws.txt"}}) {
        SCOPED_TRACE(late.name);
        ASSERT_TRUE(mivoratest::writeFile(late.store, "secret-made-late\n"));
        ASSERT_TRUE(hardLink(late.store, allowed + "/" + late.name));
        const Outcome read = run(tools, "mac.files.read", {{"path", late.name}});
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.object.value("error", std::string()).find("nesahám"), std::string::npos) << read.object.dump();
        EXPECT_EQ(read.object.dump().find("secret-made-late"), std::string::npos);
        // A file made in a store's folder is walked alone, not the stores.
        if (std::strcmp(late.name, "new.txt") == 0)
            EXPECT_EQ(index.builds(), builds) << "the stores were searched again for one new file";
    }
    // A store's file moved out of it, with a second name of its own, is read
    // like any other once it is out.
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_moved", "no longer a key\n"));
    ASSERT_TRUE(hardLink(home + "/.ssh/id_moved", allowed + "/moved-too.txt"));
    EXPECT_FALSE(run(tools, "mac.files.read", {{"path", "moved-too.txt"}}).ok);
    ASSERT_TRUE(QFile::rename(home + "/.ssh/id_moved", allowed + "/moved.txt"));
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "moved.txt"}}).object, json({{"content", "no longer a key\n"}}));

    // A folder removed from a store takes its watches along: built again.
    const int beforeRemoval = index.builds();
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/old/id_gone", "gone\n"));
    ASSERT_TRUE(QDir(home + "/.ssh/old").removeRecursively());
    EXPECT_TRUE(waitUntil([&] { return index.builds() > beforeRemoval; }));

    index.setLimit(2);
    const Outcome unchecked = run(tools, "mac.files.read", {{"path", "b.txt"}});
    index.setLimit(CredentialStoreIndex::s_entryLimit);
    EXPECT_FALSE(unchecked.ok);
    EXPECT_EQ(unchecked.object, chyba("Soubor b.txt má i jiný název a úložiště přihlašovacích údajů jsou příliš "
                                      "velká na to, abych ověřil, že to není jeden z nich. Nečtu ho."));
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));
}

// A file given its second name while the app runs is read at once right
// after a store changed, as any other file is: what the change made is
// looked at where it lies instead of waiting for the index to take it in.
// A store's file linked out at that moment is still refused.
TEST_F(FileToolsTest, AFileNamedTwiceLateIsReadAtOnceAfterAStoreChanged)
{
    const QString home = QDir::homePath();
    const QString allowed = m_root + "/proj";
    QDir(m_root).mkpath("proj");
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_rsa", "key\n"));
    ASSERT_TRUE(mivoratest::writeFile(allowed + "/a.txt", "ahoj\n"));
    ASSERT_TRUE(mivoratest::writeFile(allowed + "/c.txt", "ahoj\n"));
    m_slozky->addChosen({allowed});
    const FileTools tools(*m_slozky);
    CredentialStoreIndex &index = CredentialStoreIndex::shared();
    // The index stands before the second name is made.
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "c.txt"}}).object, json({{"content", "ahoj\n"}}));
    if (!hardLink(allowed + "/a.txt", allowed + "/b.txt"))
        GTEST_SKIP() << "no hard links in " << m_root.toStdString() << ": " << std::strerror(errno);
    EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));

    const int waits = index.waitsForUpdates();
    constexpr int s_reads = 20;
    for (int i = 0; i < s_reads; ++i) {
        // A key saved in a store and another file made and removed there;
        // the file read changed too (its mode), so its names may be new.
        ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_" + QString::number(i), "key\n"));
        ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/saved.tmp", "x"));
        ASSERT_TRUE(QFile::remove(home + "/.ssh/saved.tmp"));
        ASSERT_EQ(::chmod(QFile::encodeName(allowed + "/a.txt").constData(), i % 2 ? 0600 : 0644), 0);
        EXPECT_EQ(run(tools, "mac.files.read", {{"path", "b.txt"}}).object, json({{"content", "ahoj\n"}}));
    }
    // Before, every read waited for the change (20 ms and more); a read
    // may still meet an event the index's thread has not read yet.
    EXPECT_LE(index.waitsForUpdates() - waits, s_reads / 4);

    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_late", "secret-made-late\n"));
    ASSERT_TRUE(hardLink(home + "/.ssh/id_late", allowed + "/late.txt"));
    const Outcome late = run(tools, "mac.files.read", {{"path", "late.txt"}});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.object.dump().find("secret-made-late"), std::string::npos) << late.object.dump();
}

// A question about a file with two names, the second younger than the
// stores' index, never waits for the index's thread after a store changed:
// it reads the stores' events itself. A store's file made and linked out
// just before the question is refused all the same, and the file read is
// still read once such files come and go beside it.
TEST_F(FileToolsTest, AQuestionAfterAStoreChangedDoesNotWaitForTheIndex)
{
    const QString home = m_root + "/home";
    const QString allowed = m_root + "/proj";
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_rsa", "key\n"));
    ASSERT_TRUE(mivoratest::writeFile(home + "/.mozilla/p/sessionstore.jsonlz4", "x"));
    ASSERT_TRUE(mivoratest::writeFile(allowed + "/a.txt", "ahoj\n"));
    CredentialStoreIndex index({QStringLiteral("/.ssh"), QStringLiteral("/.mozilla")});
    const auto ask = [&](const QString &name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(allowed + "/" + name).constData(), &info), 0) << name.toStdString();
        return index.find(home, info);
    };
    // The index stands before the second name is made.
    EXPECT_FALSE(ask("a.txt").store);
    index.waitUntilBuilt(home);
    if (!hardLink(allowed + "/a.txt", allowed + "/b.txt"))
        GTEST_SKIP() << "no hard links in " << m_root.toStdString() << ": " << std::strerror(errno);

    const int waits = index.waitsForUpdates();
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // A browser saving its session; the file asked about changed too.
        ASSERT_TRUE(mivoratest::writeFile(home + "/.mozilla/p/saved.tmp", "x"));
        ASSERT_TRUE(QFile::remove(home + "/.mozilla/p/saved.tmp"));
        ASSERT_EQ(::chmod(QFile::encodeName(allowed + "/a.txt").constData(), i % 2 ? 0600 : 0644), 0);
        const CredentialStoreIndex::Answer read = ask("b.txt");
        EXPECT_TRUE(read.checked);
        EXPECT_FALSE(read.store);
        // A key saved and linked out at once.
        const QString key = "id_" + QString::number(i);
        ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/" + key, "key\n"));
        ASSERT_TRUE(hardLink(home + "/.ssh/" + key, allowed + "/" + key + ".txt"));
        EXPECT_EQ(ask(key + ".txt").store, std::optional<QString>("/.ssh"));
    }
    EXPECT_EQ(index.waitsForUpdates() - waits, 0);
}

// A browser saving its session renames a new file over the old one, and
// the file system gives the inode number the old one freed to the next
// file made: here one given a second name in an allowed folder at once.
// That file is never taken for the store's, and no question about it waits
// for the index; a store's file linked out is refused all the same.
TEST_F(FileToolsTest, ANumberAStoreFreedIsNeverTakenForTheStoresFile)
{
    const QString home = m_root + "/home";
    const QString allowed = m_root + "/proj";
    const QString profile = home + "/.mozilla/p";
    constexpr int s_rounds = 30;
    for (int i = 0; i < s_rounds; ++i)
        ASSERT_TRUE(mivoratest::writeFile(profile + "/s-" + QString::number(i) + ".jsonlz4", "saved\n"));
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_rsa", "key\n"));
    ASSERT_TRUE(QDir().mkpath(allowed));
    const auto inode = [](const QString &path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // The session files were made a while before the files that take
    // their numbers: a moment the file system's clock tells apart.
    const qint64 made =
        QFileInfo(profile + "/s-" + QString::number(s_rounds - 1) + ".jsonlz4").birthTime().toMSecsSinceEpoch();
    const QString probe = m_root + "/probe";
    ASSERT_TRUE(waitUntil([&] {
        if (!mivoratest::writeFile(probe, ""))
            return false;
        const QDateTime born = QFileInfo(probe).birthTime();
        QFile::remove(probe);
        return born.isValid() && born.toMSecsSinceEpoch() > made + 20;
    }));
    CredentialStoreIndex index({QStringLiteral("/.ssh"), QStringLiteral("/.mozilla")});
    // Asked the way the file bridge asks: of the open file.
    const auto ask = [&](const QString &name) {
        const int fd = ::open(QFile::encodeName(allowed + "/" + name).constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << name.toStdString();
        const std::optional<CredentialStoreIndex::Identity> identity = CredentialStoreIndex::Identity::of(fd);
        ::close(fd);
        EXPECT_TRUE(identity);
        return index.find(home, identity.value_or(CredentialStoreIndex::Identity{}));
    };
    index.waitUntilBuilt(home); // the index stands before the session is saved
    const int waits = index.waitsForUpdates();
    const int builds = index.builds();
    int given = 0;
    for (int i = 0; i < s_rounds; ++i) {
        SCOPED_TRACE(i);
        const QString session = profile + "/s-" + QString::number(i) + ".jsonlz4";
        const ino_t freed = inode(session);
        ASSERT_TRUE(mivoratest::writeFile(profile + "/s.tmp", "saved again\n"));
        ASSERT_EQ(::rename(QFile::encodeName(profile + "/s.tmp").constData(), QFile::encodeName(session).constData()),
                  0);
        const QString name = "f-" + QString::number(i);
        ASSERT_TRUE(mivoratest::writeFile(allowed + "/" + name, "ahoj\n"));
        if (!hardLink(allowed + "/" + name, allowed + "/" + name + ".txt"))
            GTEST_SKIP() << "no hard links in " << m_root.toStdString() << ": " << std::strerror(errno);
        given += inode(allowed + "/" + name) == freed;
        // Asked at once, or once the index's thread has likely taken the
        // change in (then nothing waits to be read that would tell of it).
        if (i % 2)
            waitUntil([] { return false; }, std::chrono::milliseconds(100));
        const CredentialStoreIndex::Answer read = ask(name + ".txt");
        EXPECT_TRUE(read.checked);
        EXPECT_FALSE(read.store) << read.store->toStdString();
    }
    EXPECT_EQ(index.waitsForUpdates() - waits, 0);
    EXPECT_EQ(index.builds() - builds, 0);
    if (given == 0)
        GTEST_SKIP() << "the file system gave no freed inode number again";
    // A store's file linked out is still refused, the one made before the
    // index as well as a saved one.
    ASSERT_TRUE(hardLink(home + "/.ssh/id_rsa", allowed + "/key.txt"));
    EXPECT_EQ(ask("key.txt").store, std::optional<QString>("/.ssh"));
    ASSERT_TRUE(hardLink(profile + "/s-0.jsonlz4", allowed + "/session.txt"));
    EXPECT_EQ(ask("session.txt").store, std::optional<QString>("/.mozilla"));
}

// Where the stores lead is answered at once before the index's first walk
// of the home has ended (a large home's takes long, and the app's first
// task or folder check would wait for it), the places as they are then,
// and the same once the index stands.
TEST_F(FileToolsTest, WhereTheStoresLeadIsKnownBeforeTheIndexStands)
{
    const QString home = m_root + "/home";
    ASSERT_TRUE(mivoratest::writeFile(m_root + "/dots/ssh/id_rsa", "key\n"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QFile::link(m_root + "/dots/ssh", home + "/.ssh"));
    // A browser profile of many files: its walk outlasts a question.
    for (int d = 0; d < 100; ++d) {
        const QString folder = home + "/.mozilla/p/" + QString::number(d);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int f = 0; f < 200; ++f)
            ASSERT_TRUE(mivoratest::writeFile(folder + "/" + QString::number(f), ""));
    }
    const QList<CredentialStoreIndex::Place> expected{{m_root + "/dots/ssh", "/.ssh", true}};
    // A new index each try: one the machine held the question up long
    // enough for may have seen its walk end; a question that waits for the
    // walk never sees one before it.
    bool before = false;
    for (int attempt = 0; attempt < 5 && !before; ++attempt) {
        CredentialStoreIndex index({"/.ssh", "/.mozilla"});
        index.start(home);
        EXPECT_EQ(index.places(home), expected);
        before = index.builds() == 0;
        index.waitUntilBuilt(home);
        EXPECT_EQ(index.builds(), 1);
        EXPECT_EQ(index.places(home), expected);
    }
    EXPECT_TRUE(before) << "every question waited for the index's first walk";
}

// Where the stores' folders are compared instead of watched, a store's file
// linked out just after the index was built is refused as well, though no
// event tells of it; a file of the folder given a second name is read once
// the folders are found unchanged after it.
TEST_F(FileToolsTest, WithoutWatchesAStoresFileLinkedOutAtOnceIsRefused)
{
    const QString home = m_root + "/home";
    const QString allowed = m_root + "/proj";
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_rsa", "key\n"));
    ASSERT_TRUE(mivoratest::writeFile(allowed + "/a.txt", "ahoj\n"));
    // Folders' times trusted at once: the test needs not wait for them.
    CredentialStoreIndex index({QStringLiteral("/.ssh")}, CredentialStoreIndex::s_entryLimit, 0);
    index.setWatching(false);
    const auto ask = [&](const QString &name) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(allowed + "/" + name).constData(), &info), 0) << name.toStdString();
        return index.find(home, info);
    };
    // The index stands before the key is made.
    index.waitUntilBuilt(home);
    ASSERT_TRUE(mivoratest::writeFile(home + "/.ssh/id_new", "secret-made-late\n"));
    if (!hardLink(home + "/.ssh/id_new", allowed + "/new.txt"))
        GTEST_SKIP() << "no hard links from " << home.toStdString() << ": " << std::strerror(errno);
    EXPECT_EQ(ask("new.txt").store, std::optional<QString>("/.ssh"));
    ASSERT_TRUE(hardLink(allowed + "/a.txt", allowed + "/b.txt"));
    const CredentialStoreIndex::Answer read = ask("b.txt");
    EXPECT_TRUE(read.checked);
    EXPECT_FALSE(read.store);
}

// The agents' whole state in the home (logins, settings, session logs that
// hold every command's output) stays out of the phone's reach, through the
// file tools and the terminal, even with the home allowed.
TEST_F(FileToolsTest, TheAgentsStateInTheHomeIsRefused)
{
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    const QString log = home + "/.codex/sessions/2026/01/01/rollout-x.jsonl";
    mivoratest::writeFileOrFail(home + "/.claude.json", "{\"primaryApiKey\": \"sk-ant-from-the-home\"}\n");
    mivoratest::writeFileOrFail(log, "{\"output\": \"sk-printed-in-a-log\"}\n");
    mivoratest::writeFileOrFail(home + "/.claude/settings.json", "{\"env\": {\"TOKEN\": \"sk-in-settings\"}}\n");
    // A project's own .claude folder is the project's, not the agent's.
    mivoratest::writeFileOrFail(home + "/proj/.claude/notes.md", "project notes\n");
    m_slozky->addChosen({home, home + "/.codex"});
    const QString homeName = QFileInfo(home).fileName();
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    ShellEnvironment shell(ShellEnvironment::Sources{env, home, QStringList()});
    const FileTools tools(*m_slozky, FileTools::Bridges::real({&shell, TerminalBridge::Mode::Automatic, 20.0}));
    const auto leaks = [](const Outcome &outcome) {
        const std::string text = outcome.object.dump();
        return text.find("sk-ant-from-the-home") != std::string::npos
               || text.find("sk-printed-in-a-log") != std::string::npos
               || text.find("sk-in-settings") != std::string::npos;
    };

    for (const std::string &path : {std::string("~/.claude.json"), std::string("~/.claude/settings.json"),
                                    log.toStdString(), std::string(".codex/sessions/2026/01/01/rollout-x.jsonl")}) {
        SCOPED_TRACE(path);
        const Outcome read = run(tools, "mac.files.read", {{"path", path}, {"folder", homeName.toStdString()}});
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.object.value("error", std::string()).find("nesahám"), std::string::npos) << read.object.dump();
        EXPECT_FALSE(leaks(read)) << read.object.dump();
    }
    EXPECT_EQ(
        run(tools, "mac.files.read", {{"path", "proj/.claude/notes.md"}, {"folder", homeName.toStdString()}}).object,
        json({{"content", "project notes\n"}}));

    // Not found by name, neither from the home nor from the state's own
    // folder, which the user allowed too.
    for (const std::string &folder : {std::string(".codex"), homeName.toStdString()}) {
        json arguments{{"pattern", "rollout"}, {"folder", folder}};
        const Outcome found = run(tools, "mac.files.search", arguments);
        EXPECT_EQ(found.object.dump().find("rollout-x"), std::string::npos) << found.object.dump();
    }

    for (const QStringList &args :
         {QStringList{"~/.claude.json"}, QStringList{".claude.json"},
          QStringList{".codex/sessions/2026/01/01/rollout-x.jsonl"},
          QStringList{"-r", "-e", "sk-ant-from-the-home", "-e", "sk-printed-in-a-log", "-e", "sk-in-settings", "."}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        json arguments{{"program", args.size() == 1 ? "cat" : "grep"}, {"folder", homeName.toStdString()}};
        arguments["args"] = json::array();
        for (const QString &arg : args)
            arguments["args"].push_back(arg.toStdString());
        const Outcome command = run(tools, "mac.terminal.run", arguments);
        EXPECT_FALSE(command.ok) << command.object.dump();
        EXPECT_FALSE(leaks(command)) << command.object.dump();
    }
}

} // namespace
