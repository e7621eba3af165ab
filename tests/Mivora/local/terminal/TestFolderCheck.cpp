#include "FolderCheck.h"

#include "SouboryBridge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

using Mask = FolderCheck::Mask;

class FolderCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = QFileInfo(m_dir.path()).canonicalFilePath();
        for (const char *slozka : {"src/deep/er", ".ssh", "outside/.aws"})
            QDir(m_root).mkpath(slozka);
        for (const char *soubor : {"a.txt", "src/deep/er/x.c", ".ssh/id", ".pgpass", "outside/.aws/credentials"})
            zapis(soubor);
        QFile::link(m_root + "/outside", m_root + "/src/link");
    }

    // File times come from a coarse clock: waits until a new change would
    // get a later time than anything under `relativni` has now, so the
    // cache sees the change (as it would two seconds later for real).
    void waitForNewFileTime(const QString &relativni)
    {
        const auto time = [](const QString &cesta) {
            struct stat info {};
            ::lstat(QFile::encodeName(cesta).constData(), &info);
            return std::pair(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
        };
        const QString probe = m_root + "/.probe";
        const auto before = time(m_root + "/" + relativni);
        for (;;) {
            QFile::remove(probe);
            zapis(".probe");
            if (time(probe) > before)
                break;
        }
        QFile::remove(probe);
    }

    void zapis(const QString &relativni)
    {
        QFile file(m_root + "/" + relativni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QString m_root;
    // No freshness window, so a second check may reuse what the first read.
    FolderCheck m_proverka{std::chrono::seconds(0)};
};

TEST_F(FolderCheckTest, FindsCredentialStoresAndSocketsWithoutFollowingLinks)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(m_root + "/src/agent.sock"));
    const auto v = m_proverka.check(m_root + "/src");
    EXPECT_TRUE(v.complete);
    EXPECT_EQ(v.masks, (QList<Mask>{Mask{m_root + "/src/agent.sock", false}}));

    auto cela = m_proverka.check(m_root);
    EXPECT_TRUE(cela.complete);
    std::sort(cela.masks.begin(), cela.masks.end(), [](const Mask &a, const Mask &b) { return a.cesta < b.cesta; });
    // outside/.aws is found in its own right, never through src/link.
    const QList<Mask> ocekavane = {{m_root + "/.pgpass", false}, {m_root + "/.ssh", true},
                                    {m_root + "/outside/.aws", true}, {m_root + "/src/agent.sock", false}};
    EXPECT_EQ(cela.masks, ocekavane);
    EXPECT_EQ(m_proverka.check(m_root + "/.ssh").masks, (QList<Mask>{Mask{m_root + "/.ssh", true}}));
}

TEST_F(FolderCheckTest, CacheReadsOnlyChangedDirectoriesAndMissesNothing)
{
    const auto first = m_proverka.check(m_root + "/src");
    EXPECT_EQ(first.foldersRead, 3); // src, deep and er; nothing behind the link
    EXPECT_TRUE(first.masks.isEmpty());
    const auto druha = m_proverka.check(m_root + "/src");
    EXPECT_EQ(druha.foldersRead, 0);
    EXPECT_EQ(druha.entries, first.entries);

    // A credential store appears deep inside, and one is moved in from outside.
    waitForNewFileTime("src/deep/er");
    waitForNewFileTime("src/deep");
    QDir(m_root).mkpath("src/deep/er/.kube");
    ASSERT_TRUE(QDir(m_root).rename("outside/.aws", "src/deep/.aws"));
    const auto treti = m_proverka.check(m_root + "/src");
    EXPECT_EQ(treti.foldersRead, 2); // deep and er changed, src did not
    EXPECT_EQ(treti.masks.size(), 2);
    EXPECT_TRUE(treti.masks.contains(Mask{m_root + "/src/deep/.aws", true}));
    EXPECT_TRUE(treti.masks.contains(Mask{m_root + "/src/deep/er/.kube", true}));
}

TEST_F(FolderCheckTest, RecentlyChangedDirectoriesAreReadAgain)
{
    FolderCheck sOknem; // the real two-second window
    sOknem.check(m_root + "/src");
    EXPECT_GT(sOknem.check(m_root + "/src").foldersRead, 0);
}

// Regression: past the budget the unexamined rest was granted whole.
TEST_F(FolderCheckTest, AFolderPastTheBudgetIsIncompleteAlsoFromTheCache)
{
    QDir(m_root).mkpath("src/big");
    for (int i = 0; i < 50; ++i)
        zapis("src/big/f" + QString::number(i));
    EXPECT_FALSE(m_proverka.check(m_root + "/src", 40).complete);
    EXPECT_FALSE(m_proverka.check(m_root + "/src", 40).complete);
    EXPECT_TRUE(m_proverka.check(m_root + "/src", 100).complete);
    EXPECT_FALSE(m_proverka.check(m_root + "/src", 40).complete);
}

// Entries are matched by name; the masks must be exactly the entries whose
// full path holds a deny-list fragment (as a prefix of a name too), outside
// denied folders, in every directory the fragment's earlier parts can end.
TEST_F(FolderCheckTest, NameMatchingFindsWhatFullPathsWould)
{
    const QStringList slozky = {"t/.config/gh",        "t/.config/ghost",  "t/.config/x/gh",   "t/x.config/gh",
                                "t/.configx/gh",       "t/Library/Keychains2", "t/Library/x",  "t/.local/share/keyrings",
                                "t/.local/sharex/keyrings", "t/.docker",   "t/a/.sshd",        "t/a/b/c/.kube",
                                "t/.config/git",       "t/deep/.config/Mivora/x"};
    const QStringList soubory = {"t/.docker/config.json.bak", "t/.docker/other", "t/a/x.ssh", "t/a/.netrc2",
                                 "t/.config/git/credentials", "t/.config/git/config", "t/ssh", "t/.pgpass",
                                 "t/a/b/.pypirc"};
    // Fragments of several parts beside their ordinary siblings.
    const QStringList moreFolders = {"t/.codex/sessions",    "t/.claude/projects", "t/.local/share/fish/x",
                                     "t/.local/share/fishy", "t/.config/aerc",     "t/.config/evolution/sources",
                                     "t/.cargo/registry",    "t/x/.terraform.d"};
    const QStringList moreFiles = {"t/.codex/auth.json",
                                   "t/.codex/config.toml",
                                   "t/.claude/.credentials.json",
                                   "t/.claude/settings.json",
                                   "t/.local/share/fish/fish_history",
                                   "t/.local/share/fish/fish_variables",
                                   "t/.local/share/fishy/fish_history",
                                   "t/.config/aerc/accounts.conf",
                                   "t/.config/aerc/aerc.conf",
                                   "t/.cargo/credentials.toml",
                                   "t/.cargo/config.toml",
                                   "t/x/.terraform.d/credentials.tfrc.json",
                                   "t/x/.terraform.d/plugins",
                                   "t/.config/akonadi_imap_resource_0rc",
                                   "t/.muttrc",
                                   "t/.zsh_history"};
    for (const QString &slozka : slozky + moreFolders)
        ASSERT_TRUE(QDir(m_root).mkpath(slozka));
    for (const QString &soubor : soubory + moreFiles)
        zapis(soubor);

    auto vysledek = m_proverka.check(m_root + "/t");
    ASSERT_TRUE(vysledek.complete);
    QStringList nalezene;
    for (const Mask &mask : vysledek.masks)
        nalezene << mask.cesta;
    nalezene.sort();

    // What the full-path rule gives: every entry whose path is denied and
    // whose parent is not.
    QStringList ocekavane;
    const QString root = m_root + "/t";
    std::function<void(const QString &)> projdi = [&](const QString &slozka) {
        for (const QFileInfo &info : QDir(slozka).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (info.isSymLink())
                continue;
            if (FolderCheck::isForbidden(info.filePath()))
                ocekavane << info.filePath();
            else if (info.isDir())
                projdi(info.filePath());
        }
    };
    projdi(root);
    ocekavane.sort();
    EXPECT_EQ(nalezene, ocekavane);
    EXPECT_TRUE(nalezene.contains(root + "/.config/ghost"));
    EXPECT_FALSE(nalezene.contains(root + "/.config/x/gh"));
    // A fragment of several parts hides its own entry, not its siblings.
    EXPECT_TRUE(nalezene.contains(root + "/.codex/auth.json"));
    EXPECT_FALSE(nalezene.contains(root + "/.codex/config.toml"));
    EXPECT_TRUE(nalezene.contains(root + "/.local/share/fish/fish_history"));
    EXPECT_FALSE(nalezene.contains(root + "/.local/share/fishy/fish_history"));
}

// The cache is updated where the folder changed: a removed folder, a folder
// replaced by a file and a file replaced by a credential store.
TEST_F(FolderCheckTest, CacheFollowsRemovalsAndReplacements)
{
    QDir(m_root).mkpath("src/gone/.ssh");
    QDir(m_root).mkpath("src/deep/er/.aws");
    zapis("src/deep/.kube");
    auto count = [this] { return m_proverka.check(m_root + "/src").masks.size(); };
    EXPECT_EQ(count(), 3);
    waitForNewFileTime("src");
    ASSERT_TRUE(QDir(m_root + "/src/gone").removeRecursively());
    EXPECT_EQ(count(), 2);
    waitForNewFileTime("src/deep");
    ASSERT_TRUE(QDir(m_root + "/src/deep/er").removeRecursively());
    zapis("src/deep/er");
    EXPECT_EQ(count(), 1);
    waitForNewFileTime("src/deep");
    ASSERT_TRUE(QFile::remove(m_root + "/src/deep/.kube"));
    QDir(m_root).mkpath("src/deep/.kube/config");
    const auto v = m_proverka.check(m_root + "/src");
    EXPECT_EQ(v.masks, (QList<Mask>{Mask{m_root + "/src/deep/.kube", true}}));
    EXPECT_EQ(m_proverka.check(m_root + "/src").foldersRead, 0);
}

} // namespace

// Where the user's variables keep an agent's state (CLAUDE_CONFIG_DIR,
// CODEX_HOME) it is masked whole wherever it lies in a folder, by the name
// the variable gives and by where that leads, and never walked: however
// much it holds, the folder is examined within a budget that counts none
// of it. A link holds nothing to mask (its place is masked where it lies),
// and a place where nothing is yet needs no mask.
TEST_F(FolderCheckTest, TheAgentsStateTheUsersVariablesNameIsMaskedWholeAndNotWalked)
{
    for (const char *folder : {"work/.cc/projects", "work/src", "elsewhere/.cx"})
        QDir(m_root).mkpath(folder);
    for (int i = 0; i < 40; ++i)
        zapis(QStringLiteral("work/.cc/projects/s%1.jsonl").arg(i));
    for (const char *file : {"work/.cc/.credentials.json", "work/src/a.c", "elsewhere/.cx/auth.json"})
        zapis(file);
    ASSERT_TRUE(QFile::link(m_root + "/elsewhere/.cx", m_root + "/work/.cx"));
    SouboryBridge::setAgentStatePlaces({m_root + "/work/.cc", m_root + "/work/.cx", m_root + "/work/.later"});

    const FolderCheck::Vysledek work = m_proverka.check(m_root + "/work", 10);
    EXPECT_TRUE(work.complete);
    EXPECT_EQ(work.masks, (QList<Mask>{{m_root + "/work/.cc", true}}));
    const FolderCheck::Vysledek elsewhere = m_proverka.check(m_root + "/elsewhere", 10);
    EXPECT_EQ(elsewhere.masks, (QList<Mask>{{m_root + "/elsewhere/.cx", true}}));
    // The folder itself, and what lies in it, are the state.
    EXPECT_EQ(m_proverka.check(m_root + "/work/.cc/projects").masks,
              (QList<Mask>{{m_root + "/work/.cc/projects", true}}));

    QDir(m_root).mkpath("work/.later");
    zapis("work/.later/auth.json");
    EXPECT_TRUE(m_proverka.check(m_root + "/work", 10).masks.contains(Mask{m_root + "/work/.later", true}));
}

// In the home, the agents' whole state is hidden with the credential stores;
// a project's own .claude or .codex folder is the project's.
TEST(FolderCheckHome, HidesTheAgentsStateInTheHomeOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = QFileInfo(dir.path()).canonicalFilePath();
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home));
    for (const char *folder : {".codex/sessions/2026", ".claude/projects", "proj/.claude", "proj/.codex"})
        ASSERT_TRUE(QDir(home).mkpath(folder));
    for (const char *file : {".claude.json", ".claude.json.backup", ".codex/sessions/2026/rollout-x.jsonl",
                             "proj/.claude/settings.json", "proj/.claude.json"}) {
        QFile f(home + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    FolderCheck check(std::chrono::seconds(0));
    QStringList masks;
    for (const Mask &mask : check.check(home).masks)
        masks << mask.cesta;
    const bool stateForbidden = FolderCheck::isForbidden(home + "/.codex/sessions/2026");
    const bool projectForbidden = FolderCheck::isForbidden(home + "/proj/.claude/settings.json");
    qputenv("HOME", savedHome);
    masks.sort();
    EXPECT_EQ(masks, (QStringList{home + "/.claude", home + "/.claude.json", home + "/.claude.json.backup",
                                  home + "/.codex"}));
    EXPECT_TRUE(stateForbidden);
    EXPECT_FALSE(projectForbidden);
}
