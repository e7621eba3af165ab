// The archive file of a store: what the phone sent stays the user's own,
// in files and folders nobody else on the machine can read.
#include "ArchiveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

mode_t mod(const QString &cesta)
{
    struct stat info {};
    if (::stat(QFile::encodeName(cesta).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

class ArchiveFileTest : public ::testing::Test
{
protected:
    // A permissive umask must not widen what the archive creates.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_puvodniMaska = ::umask(0);
    }
    void TearDown() override { ::umask(m_puvodniMaska); }

    QTemporaryDir m_dir;
    mode_t m_puvodniMaska = 0;
};

TEST_F(ArchiveFileTest, NewArchiveAndTheFoldersItCreatesAreTheOwnersOnly)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    QFile::setPermissions(m_dir.filePath(QStringLiteral("data")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                              | QFileDevice::ExeOther);
    ArchiveFile archiv(m_dir.filePath(QStringLiteral("data/Mivora/vnorena/notes.json")));
    ASSERT_EQ(archiv.zapis("[1]"), std::nullopt);

    EXPECT_EQ(mod(archiv.cesta()), 0600u);
    EXPECT_EQ(mod(m_dir.filePath(QStringLiteral("data/Mivora"))), 0700u);
    EXPECT_EQ(mod(m_dir.filePath(QStringLiteral("data/Mivora/vnorena"))), 0700u);
    EXPECT_EQ(mod(m_dir.filePath(QStringLiteral("data"))), 0755u) << "a folder that existed is left alone";
    EXPECT_EQ(archiv.read(), QByteArray("[1]"));
}

TEST_F(ArchiveFileTest, RewritingAnOlderWideArchiveNarrowsIt)
{
    const QString cesta = m_dir.filePath(QStringLiteral("notes.json"));
    {
        QFile stary(cesta);
        ASSERT_TRUE(stary.open(QIODevice::WriteOnly));
        stary.write("[0]");
    }
    ASSERT_TRUE(QFile::setPermissions(cesta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                 | QFileDevice::ReadOther));
    ArchiveFile archiv(cesta);
    ASSERT_EQ(archiv.zapis("[2]"), std::nullopt);
    EXPECT_EQ(mod(cesta), 0600u);
    EXPECT_EQ(archiv.read(), QByteArray("[2]"));
    // Nothing but the archive remains: the write went through a temporary
    // file renamed over it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("notes.json")});
}

} // namespace
