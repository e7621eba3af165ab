// Whole-file writes of every store: a write the disk refuses leaves the old
// file as it was and says why. Regression: on a full disk, QSaveFile's
// commit() reported success after its buffer failed to flush, and notes
// files were replaced by empty or 4096-byte ones.
#include "FileSizeLimit.h"

#include "ArchiveFile.h"
#include "AtomicFile.h"
#include "Vdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

enum class Temporary { None, Unnamed, Named };

// What the process has open in `folder` besides `target` and the folder: a
// writer's temporary file, with or without a name.
Temporary temporaryOf(pid_t pid, const QString &folder, const QString &target)
{
    const QByteArray descriptors = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *listing = ::opendir(descriptors.constData());
    if (!listing)
        return Temporary::None;
    Temporary found = Temporary::None;
    while (const dirent *entry = ::readdir(listing)) {
        char link[4096];
        const ssize_t size = ::readlinkat(::dirfd(listing), entry->d_name, link, sizeof link);
        if (size <= 0)
            continue;
        const QString name = QFile::decodeName(QByteArray(link, size));
        if (name.startsWith(folder + QLatin1Char('/')) && name != target) {
            found = name.endsWith(QLatin1String(" (deleted)")) ? Temporary::Unnamed : Temporary::Named;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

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
         ArchiveFile archive(path);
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

// Regression: a writer killed between creating its temporary file and the
// rename left the file beside the target for good (15 of 34 kills, six times
// the data in size).
TEST(AtomicFile, WriterKilledInTheMiddleOfAWriteLeavesNothingBehind)
{
    QTemporaryDir dir;
    const int unnamed = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed < 0)
        GTEST_SKIP() << "the test folder's file system has no unnamed files: " << std::strerror(errno);
    ::close(unnamed);
    const QString path = dir.filePath(QStringLiteral("store.json"));
    const QByteArray content(8 << 20, 'x');

    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (;;)
            (void)AtomicFile::write(path, content);
    }
    // Caught in the middle of a write, checked again once stopped there, and
    // killed. A temporary file that has a name throughout the write is caught
    // too; one named only for its rename hardly ever is.
    bool caught = false;
    int seenNamed = 0;
    QElapsedTimer waited;
    waited.start();
    while (!caught && waited.elapsed() < 20000) {
        if (temporaryOf(writer, dir.path(), path) == Temporary::None) {
            continue;
        }
        int status = 0;
        ::kill(writer, SIGSTOP);
        ::waitpid(writer, &status, WUNTRACED);
        const Temporary temporary = temporaryOf(writer, dir.path(), path);
        seenNamed += temporary == Temporary::Named;
        caught = temporary == Temporary::Unnamed || seenNamed >= 50;
        if (!caught)
            ::kill(writer, SIGCONT);
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    ASSERT_TRUE(caught) << "the writer was never seen writing";

    const QStringList left = entriesOf(dir.path());
    EXPECT_TRUE(left.isEmpty() || left == QStringList{QStringLiteral("store.json")}) << left.join(u' ').toStdString();
    if (!left.isEmpty())
        EXPECT_EQ(QFileInfo(path).size(), content.size()) << "an earlier write, whole";
}

// A temporary file a killed writer left is removed when its archive is opened
// again; nothing else is, and nothing a live writer still holds.
TEST(AtomicFile, StaleTemporariesOfOurOwnAreRemovedAtStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.json"));
    ASSERT_EQ(AtomicFile::write(path, "kept"), std::nullopt);

    struct Leftover {
        const char *name;
        bool old;
        bool removed;
    };
    const Leftover leftovers[] = {
        {".store.json.a1B2c3", true, true},   // left by a killed writer
        {".store.json.d4E5f6", false, false}, // a writer may have just made it
        {".store.json.tmp", true, false},     // not a name we give
        {".store.json.g7H8i9x", true, false}, // nor this
        {".other.json.j1K2l3", true, false},  // another file's
        {"store.json.m4N5o6", true, false},   // not hidden
    };
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {anHourAgo, anHourAgo};
    for (const Leftover &leftover : leftovers) {
        const QString leftoverPath = dir.filePath(QString::fromLatin1(leftover.name));
        QFile file(leftoverPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        file.close();
        if (leftover.old)
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(leftoverPath).constData(), times, 0), 0);
    }
    // Old, but its writer is alive and holds it.
    const QString held = dir.filePath(QStringLiteral(".store.json.p7Q8r9"));
    const int heldFd = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(heldFd, 0);
    ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(held).constData(), times, 0), 0);
    // A folder by one of our names is not ours to remove.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".store.json.s1T2u3")));
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(QStringLiteral(".store.json.s1T2u3"))).constData(),
                          times, 0),
              0);

    ArchiveFile archive(path);

    for (const Leftover &leftover : leftovers)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(leftover.name))), !leftover.removed)
            << leftover.name;
    EXPECT_TRUE(QFileInfo::exists(held)) << "held by a live writer";
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral(".store.json.s1T2u3"))).isDir());
    EXPECT_EQ(archive.read(), QByteArray("kept"));
    ::close(heldFd);
}

} // namespace
