#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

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

} // namespace

QString Error::reason() const
{
    if (code != 0)
        return qt_error_string(code);
    return QStringLiteral("Unknown error");
}

std::optional<Error> write(const QString &path, QByteArrayView content, Mode mode)
{
    const QString target = finalPath(path);
    const QFileInfo info(target);
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray temporary = QFile::encodeName(info.absolutePath() + QLatin1String("/.") + info.fileName()
                                             + QLatin1String(".XXXXXX"));

    // mkstemp creates the file 0600 whatever the umask: the content is
    // never readable by others, not even for a moment.
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return failure(QFileDevice::OpenError);
    const auto discard = [&](QFileDevice::FileError kind) {
        const Error error = failure(kind);
        ::unlink(temporary.constData());
        return error;
    };

    if (mode == Mode::KeepExisting) {
        struct stat old {};
        if (::stat(targetName.constData(), &old) == 0 && ::fchmod(file.get(), old.st_mode & 07777) != 0)
            return discard(QFileDevice::PermissionsError);
    }
    if (!writeAll(file.get(), content) || ::fsync(file.get()) != 0 || !file.close())
        return discard(QFileDevice::WriteError);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return discard(QFileDevice::RenameError);

    // The rename itself lasts only once the folder is on disk; the new
    // content is complete either way, so a failure here changes nothing.
    Descriptor folder(::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return std::nullopt;
}

} // namespace AtomicFile
