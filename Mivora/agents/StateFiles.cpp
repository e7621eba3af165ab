#include "StateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LintrelShared/crypto/Sodium.h"

#include <QFile>
#include <QThread>

#include <sodium.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StateFiles {

int openFolder(int at, const char *name)
{
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QList<QByteArray> namesIn(int fd, QList<unsigned char> *types)
{
    QList<QByteArray> names;
    // A description of its own, read from the start whatever read `fd` before.
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.append(QByteArray(e->d_name));
        if (types)
            types->append(e->d_type);
    }
    ::closedir(dir);
    return names;
}

QList<QByteArray> sortedNamesIn(int fd)
{
    QList<QByteArray> names = namesIn(fd);
    std::sort(names.begin(), names.end());
    return names;
}

bool writeAll(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAll(int fd, const QByteArray &data)
{
    return writeAll(fd, data.constData(), data.size());
}

bool nestsDeeperThan(const QByteArray &bytes, int depth)
{
    int level = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++level > depth)
                return true;
        } else if (c == '}' || c == ']') {
            --level;
        }
    }
    return false;
}

std::optional<nlohmann::json> parseObject(const QByteArray &bytes, int depth)
{
    if (nestsDeeperThan(bytes, depth))
        return std::nullopt;
    nlohmann::json document =
        nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    return document;
}

namespace {

constexpr qint64 s_piece = 1 << 20;

// Reads up to `length` bytes at `offset`; the bytes read, -1 on an error.
qint64 readAt(int fd, char *into, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

bool appendRange(int in, qint64 offset, qint64 length, int out)
{
    QByteArray buffer(qsizetype(std::min(std::max<qint64>(length, 1), s_piece)), Qt::Uninitialized);
    while (length > 0) {
        const qint64 n = readAt(in, buffer.data(), std::min<qint64>(length, buffer.size()), offset);
        if (n <= 0 || !writeAll(out, buffer.constData(), n))
            return false;
        offset += n;
        length -= n;
    }
    return true;
}

bool copyWhole(int in, int out, qint64 size)
{
    if (size == 0)
        return true;
    // The same blocks, shared until either side changes (btrfs, XFS...).
    if (::ioctl(out, FICLONE, in) == 0)
        return true;
    qint64 done = 0;
    bool inKernel = true;
    while (inKernel && done < size) {
        loff_t from = done;
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            inKernel = false;
        else
            done += n;
    }
    // Across file systems: sendfile still copies inside the kernel.
    while (done < size) {
        off_t from = off_t(done);
        const ssize_t n = ::sendfile(out, in, &from, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done == size || appendRange(in, done, size - done, out);
}

bool sameRange(int a, qint64 offsetA, int b, qint64 offsetB, qint64 length)
{
    const qint64 piece = std::min(std::max<qint64>(length, 1), s_piece);
    QByteArray first(qsizetype(piece), Qt::Uninitialized);
    QByteArray second(qsizetype(piece), Qt::Uninitialized);
    while (length > 0) {
        const qint64 want = std::min(length, piece);
        if (readAt(a, first.data(), want, offsetA) != want || readAt(b, second.data(), want, offsetB) != want
            || std::memcmp(first.constData(), second.constData(), size_t(want)) != 0)
            return false;
        offsetA += want;
        offsetB += want;
        length -= want;
    }
    return true;
}

QByteArray hashBefore(int fd, qint64 end, qint64 length)
{
    lintrel::ensureSodium();
    length = std::min(length, end);
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (readAt(fd, bytes.data(), length, end - length) != length)
        return {};
    QByteArray hash(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(hash.data()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), quint64(bytes.size()));
    return hash;
}

namespace {

// Claude Code's rule: a lock whose folder was not renewed for 10 s is left
// by a holder that died.
constexpr auto s_stale = std::chrono::seconds(10);

bool stale(const QByteArray &path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return false;
    const auto changed = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return now - changed > s_stale;
}

} // namespace

ConfigLock::ConfigLock(const QString &file, int waitMs) : m_path(QFile::encodeName(file) + ".lock")
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (true) {
        if (::mkdir(m_path.constData(), 0700) == 0) {
            m_held = true;
            return;
        }
        if (errno != EEXIST)
            return; // no lock can be taken here (a read-only folder): none is needed either
        if (stale(m_path)) {
            ::rmdir(m_path.constData());
            continue;
        }
        if (std::chrono::steady_clock::now() >= until)
            return;
        QThread::msleep(50);
    }
}

ConfigLock::~ConfigLock()
{
    if (m_held)
        ::rmdir(m_path.constData());
}

} // namespace StateFiles
