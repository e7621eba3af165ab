#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

// A temporary file this old that no writer holds was left by a writer that
// died; a live one either holds its lock or has only just created it.
constexpr std::chrono::seconds s_staleAfter{10};

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int get() const { return m_fd; }
    /// Closes now; a failed close can mean data never reached the disk.
    [[nodiscard]] bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

Error failure(QFileDevice::FileError kind)
{
    return Error{kind, errno};
}

bool writeAll(int fd, QByteArrayView content)
{
    const char *data = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The file a write replaces: a symbolic link's target, as QSaveFile did.
QString finalPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        return info.canonicalFilePath();
    return info.absoluteFilePath();
}

// ".name." followed by six letters or digits: the only names a write gives
// its temporary files, and the only ones the clean-up removes.
QByteArray temporaryPrefix(const QString &fileName)
{
    return QFile::encodeName(QLatin1String(".") + fileName + QLatin1String("."));
}

constexpr qsizetype s_suffixLength = 6;

bool isTemporaryName(const QByteArray &name, const QByteArray &prefix)
{
    if (name.size() != prefix.size() + s_suffixLength || !name.startsWith(prefix))
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QByteArray randomSuffix()
{
    static constexpr char s_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(s_suffixLength, Qt::Uninitialized);
    for (char &c : suffix)
        c = s_letters[QRandomGenerator::system()->bounded(int(sizeof(s_letters) - 1))];
    return suffix;
}

// Writes, syncs and sets the mode of a freshly created file. The writer's
// lock tells the clean-up of another process that this file is in use.
std::optional<Error> fill(int fd, int folder, const QByteArray &targetName, QByteArrayView content, Mode mode)
{
    if (::flock(fd, LOCK_EX) != 0)
        return failure(QFileDevice::OpenError);
    mode_t bits = S_IRUSR | S_IWUSR;
    if (mode == Mode::KeepExisting) {
        struct stat old {};
        if (::fstatat(folder, targetName.constData(), &old, 0) == 0)
            bits = old.st_mode & 07777;
    }
    if (::fchmod(fd, bits) != 0)
        return failure(QFileDevice::PermissionsError);
    if (!writeAll(fd, content) || ::fsync(fd) != 0)
        return failure(QFileDevice::WriteError);
    return std::nullopt;
}

// The rename lasts only once the folder is on disk. A file system that
// cannot sync a folder at all (EINVAL) has nothing more to make durable.
std::optional<Error> syncFolder(int folder)
{
    if (::fsync(folder) != 0 && errno != EINVAL)
        return failure(QFileDevice::WriteError);
    return std::nullopt;
}

enum class Outcome { Done, Failed, Unsupported };

// The content goes into a file without a name, which a killed writer leaves
// nowhere; it gets a name only to be renamed over the target at once.
Outcome writeUnnamed(int folder, const QByteArray &targetName, const QByteArray &prefix, QByteArrayView content,
                     Mode mode, std::optional<Error> &error)
{
    Descriptor file(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (file.get() < 0)
        return Outcome::Unsupported;
    if ((error = fill(file.get(), folder, targetName, content, mode)))
        return Outcome::Failed;

    const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(file.get());
    QByteArray temporary;
    for (int attempt = 0;; ++attempt) {
        temporary = prefix + randomSuffix();
        if (::linkat(AT_FDCWD, procPath.constData(), folder, temporary.constData(), AT_SYMLINK_FOLLOW) == 0)
            break;
        // Without /proc, a process allowed to may name the file by its descriptor.
        if (errno == ENOENT && ::linkat(file.get(), "", folder, temporary.constData(), AT_EMPTY_PATH) == 0)
            break;
        if (errno == EEXIST && attempt < 100)
            continue;
        // Nothing is named yet; the content can still go the named way.
        if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP)
            return Outcome::Unsupported;
        error = failure(QFileDevice::RenameError);
        return Outcome::Failed;
    }
    if (!file.close()) {
        error = failure(QFileDevice::WriteError);
        ::unlinkat(folder, temporary.constData(), 0);
        return Outcome::Failed;
    }
    if (::renameat(folder, temporary.constData(), folder, targetName.constData()) != 0) {
        error = failure(QFileDevice::RenameError);
        ::unlinkat(folder, temporary.constData(), 0);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Where a file system has no unnamed files: a named temporary beside the
// target, removed on every failure and, when a killed writer left it, by
// `removeStaleTemporaries` at the next start.
std::optional<Error> writeNamed(int folder, const QByteArray &targetName, const QByteArray &prefix,
                                QByteArrayView content, Mode mode)
{
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = prefix + randomSuffix();
        fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                      S_IRUSR | S_IWUSR);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            return failure(QFileDevice::OpenError);
    }
    Descriptor file(fd);
    const auto discard = [&](Error error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return error;
    };
    if (auto error = fill(file.get(), folder, targetName, content, mode))
        return discard(*error);
    if (!file.close())
        return discard(failure(QFileDevice::WriteError));
    if (::renameat(folder, temporary.constData(), folder, targetName.constData()) != 0)
        return discard(failure(QFileDevice::RenameError));
    return std::nullopt;
}

} // namespace

QString Error::reason() const
{
    if (code != 0)
        return qt_error_string(code);
    return QStringLiteral("Unknown error");
}

std::optional<Error> write(const QString &path, QByteArrayView content, Mode mode)
{
    const QFileInfo info(finalPath(path));
    const QByteArray targetName = QFile::encodeName(info.fileName());
    const QByteArray prefix = temporaryPrefix(info.fileName());
    Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return failure(QFileDevice::OpenError);

    std::optional<Error> error;
    switch (writeUnnamed(folder.get(), targetName, prefix, content, mode, error)) {
    case Outcome::Failed:
        return error;
    case Outcome::Unsupported:
        if ((error = writeNamed(folder.get(), targetName, prefix, content, mode)))
            return error;
        break;
    case Outcome::Done:
        break;
    }
    // The new content is in place but may not survive a power cut.
    return syncFolder(folder.get());
}

int removeStaleTemporaries(const QString &path)
{
    const QFileInfo info(finalPath(path));
    const QByteArray prefix = temporaryPrefix(info.fileName());
    Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return 0;
    const auto staleBefore = std::chrono::system_clock::now() - s_staleAfter;
    int removed = 0;
    const QStringList candidates = QDir(info.absolutePath())
                                       .entryList({QString::fromLatin1(".") + info.fileName() + QLatin1String(".*")},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &candidate : candidates) {
        const QByteArray name = QFile::encodeName(candidate);
        if (!isTemporaryName(name, prefix))
            continue;
        Descriptor file(::openat(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {};
        if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)
            || status.st_uid != ::geteuid())
            continue;
        const auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(status.st_mtim.tv_sec)
                                                                    + std::chrono::nanoseconds(status.st_mtim.tv_nsec));
        if (modified > staleBefore || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file checked above, not one a writer put there since.
        struct stat now {};
        if (::fstatat(folder.get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != status.st_ino
            || now.st_dev != status.st_dev)
            continue;
        if (::unlinkat(folder.get(), name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace AtomicFile
