// Whole-file writes of every store: a write the disk refuses leaves the old
// file as it was and says why. Regression: on a full disk, QSaveFile's
// commit() reported success after its buffer failed to flush, and notes
// files were replaced by empty or 4096-byte ones.
#include "FileSizeLimit.h"

#include "ArchiveFile.h"
#include "AtomicFile.h"
#include "Vdir.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

struct Writer {
    const char *name;
    // Writes the content; the error text, empty on success.
    std::function<QString(const QString &path, const QByteArray &content)> write;
};

const Writer s_writers[] = {
    {"archive of notes, summaries and task history",
     [](const QString &path, const QByteArray &content) {
         ArchivSoubor archive(path);
         return archive.zapis(content).value_or(QString());
     }},
    {"calendar, reminder or contact item",
     [](const QString &path, const QByteArray &content) { return Vdir::zapis(path, content).value_or(QString()); }},
    {"shared writer",
     [](const QString &path, const QByteArray &content) {
         const auto error = AtomicFile::write(path, content);
         return error ? error->reason() : QString();
     }},
};

class AtomicFileTest : public ::testing::TestWithParam<Writer>
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QTemporaryDir m_dir;
};

TEST_P(AtomicFileTest, RefusedWriteKeepsTheOldFileAndNamesTheReason)
{
    const QString path = m_dir.filePath(QStringLiteral("store.json"));
    const QByteArray old(300, 'o');
    ASSERT_EQ(GetParam().write(path, old), QString());

    // Smaller than the buffer QSaveFile kept, so its write() succeeded and
    // only the unchecked flush failed.
    const QByteArray larger(12000, 'n');
    QString error;
    {
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.isActive());
        error = GetParam().write(path, larger);
    }
    EXPECT_TRUE(error.contains(qt_error_string(EFBIG))) << error.toStdString();
    EXPECT_EQ(contentOf(path), old);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("store.json")})
        << "the temporary file is removed";

    ASSERT_EQ(GetParam().write(path, larger), QString()) << "writes again once the disk has room";
    EXPECT_EQ(contentOf(path), larger);
}

INSTANTIATE_TEST_SUITE_P(EveryStore, AtomicFileTest, ::testing::ValuesIn(s_writers),
                         [](const auto &info) { return std::to_string(info.index); });

TEST(AtomicFile, KeepExistingKeepsAReplacedFilesModeAndNewFilesAreTheOwnersOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("item.ics"));
    ASSERT_EQ(AtomicFile::write(path, "a", AtomicFile::Mode::KeepExisting), std::nullopt);
    EXPECT_EQ(QFile::permissions(path), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                            | QFileDevice::WriteUser);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadGroup));
    ASSERT_EQ(AtomicFile::write(path, "b", AtomicFile::Mode::KeepExisting), std::nullopt);
    EXPECT_TRUE(QFile::permissions(path).testFlag(QFileDevice::ReadGroup));
    ASSERT_EQ(AtomicFile::write(path, "c", AtomicFile::Mode::OwnerOnly), std::nullopt);
    EXPECT_FALSE(QFile::permissions(path).testFlag(QFileDevice::ReadGroup));
    EXPECT_EQ(contentOf(path), QByteArray("c"));
}

TEST(AtomicFile, WritingThroughASymbolicLinkReplacesItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target.json"));
    const QString link = dir.filePath(QStringLiteral("link.json"));
    ASSERT_EQ(AtomicFile::write(target, "old"), std::nullopt);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(AtomicFile::write(link, "new"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), QByteArray("new"));
}

} // namespace
