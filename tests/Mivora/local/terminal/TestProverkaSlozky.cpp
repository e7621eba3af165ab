#include "ProverkaSlozky.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Maska = ProverkaSlozky::Maska;

class ProverkaSlozkyTest : public ::testing::Test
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

    void zapis(const QString &relativni)
    {
        QFile file(m_root + "/" + relativni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir m_dir;
    QString m_root;
    // No freshness window, so a second check may reuse what the first read.
    ProverkaSlozky m_proverka{std::chrono::seconds(0)};
};

TEST_F(ProverkaSlozkyTest, FindsCredentialStoresAndSocketsWithoutFollowingLinks)
{
    QLocalServer server;
    ASSERT_TRUE(server.listen(m_root + "/src/agent.sock"));
    const auto v = m_proverka.proverit(m_root + "/src");
    EXPECT_TRUE(v.uplna);
    EXPECT_EQ(v.masky, (QList<Maska>{Maska{m_root + "/src/agent.sock", false}}));

    auto cela = m_proverka.proverit(m_root);
    EXPECT_TRUE(cela.uplna);
    std::sort(cela.masky.begin(), cela.masky.end(), [](const Maska &a, const Maska &b) { return a.cesta < b.cesta; });
    // outside/.aws is found in its own right, never through src/link.
    const QList<Maska> ocekavane = {{m_root + "/.pgpass", false}, {m_root + "/.ssh", true},
                                    {m_root + "/outside/.aws", true}, {m_root + "/src/agent.sock", false}};
    EXPECT_EQ(cela.masky, ocekavane);
    EXPECT_EQ(m_proverka.proverit(m_root + "/.ssh").masky, (QList<Maska>{Maska{m_root + "/.ssh", true}}));
}

TEST_F(ProverkaSlozkyTest, CacheReadsOnlyChangedDirectoriesAndMissesNothing)
{
    const auto prvni = m_proverka.proverit(m_root + "/src");
    EXPECT_EQ(prvni.prectenoSlozek, 3); // src, deep and er; nothing behind the link
    EXPECT_TRUE(prvni.masky.isEmpty());
    const auto druha = m_proverka.proverit(m_root + "/src");
    EXPECT_EQ(druha.prectenoSlozek, 0);
    EXPECT_EQ(druha.polozek, prvni.polozek);

    // A credential store appears deep inside, and one is moved in from outside.
    QDir(m_root).mkpath("src/deep/er/.kube");
    ASSERT_TRUE(QDir(m_root).rename("outside/.aws", "src/deep/.aws"));
    const auto treti = m_proverka.proverit(m_root + "/src");
    EXPECT_EQ(treti.prectenoSlozek, 2); // deep and er changed, src did not
    EXPECT_EQ(treti.masky.size(), 2);
    EXPECT_TRUE(treti.masky.contains(Maska{m_root + "/src/deep/.aws", true}));
    EXPECT_TRUE(treti.masky.contains(Maska{m_root + "/src/deep/er/.kube", true}));
}

TEST_F(ProverkaSlozkyTest, RecentlyChangedDirectoriesAreReadAgain)
{
    ProverkaSlozky sOknem; // the real two-second window
    sOknem.proverit(m_root + "/src");
    EXPECT_GT(sOknem.proverit(m_root + "/src").prectenoSlozek, 0);
}

// Regression: past the budget the unexamined rest was granted whole.
TEST_F(ProverkaSlozkyTest, AFolderPastTheBudgetIsIncompleteAlsoFromTheCache)
{
    QDir(m_root).mkpath("src/big");
    for (int i = 0; i < 50; ++i)
        zapis("src/big/f" + QString::number(i));
    EXPECT_FALSE(m_proverka.proverit(m_root + "/src", 40).uplna);
    EXPECT_FALSE(m_proverka.proverit(m_root + "/src", 40).uplna);
    EXPECT_TRUE(m_proverka.proverit(m_root + "/src", 100).uplna);
    EXPECT_FALSE(m_proverka.proverit(m_root + "/src", 40).uplna);
}

} // namespace
