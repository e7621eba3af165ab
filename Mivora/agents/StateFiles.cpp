/*
 * Shared file helpers for an agent's state files, built on raw descriptors: folders are opened
 * relative to a parent without following links, reads and writes loop until done and retry EINTR,
 * and JSON goes through a bracket-depth scan before nlohmann parses it. Copying falls from a block
 * clone to copy_file_range, then sendfile, then a buffered loop, each picking up where the last
 * stopped. ConfigLock polls a mkdir-made folder every 50 ms until its Wait deadline or stop flag,
 * removing stale ones; its failures and system errors are described in Czech.
 */
#include "StateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "LintrelShared/crypto/Sodium.h"

#include <QFile>

#include <sodium.h>

#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace StateFiles {

int openFolder(int at, const char *name)
{
    // O_NOFOLLOW with O_DIRECTORY makes openat fail when `name` is a symlink, and O_CLOEXEC keeps
    // the descriptor out of child processes.
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QList<QByteArray> namesIn(int fd, QList<unsigned char> *types)
{
    QList<QByteArray> names;
    // A description of its own, read from the start whatever read `fd` before.
    const int copy = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    // fdopendir takes over `copy`, so closedir below closes it; only on failure is it closed by
    // hand. The caller's `fd` stays open and keeps its position.
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.append(QByteArray(e->d_name));
        // `types` grows in step with `names`, index for index; d_type may be DT_UNKNOWN on file
        // systems that do not fill it in.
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
        // A write of zero bytes counts as a failure, so the loop cannot spin without progress.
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
    // Brackets inside strings are skipped, and an escaped quote does not end one. With depth 1,
    // `{"a":[1]}` reaches level 2 at '[' and returns true. Only openers are checked, so stray
    // closers merely lower the level.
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
    // The scan runs first so that deeply nested text never reaches the recursive parser.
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
        // End of file stops early, so fewer bytes than asked come back; callers compare the count.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

bool appendRange(int in, qint64 offset, qint64 length, int out)
{
    // The buffer holds at least one byte and at most 1 MiB: a length of 0 skips the loop and
    // returns true, and 3 MiB takes three passes.
    QByteArray buffer(qsizetype(std::min(std::max<qint64>(length, 1), s_piece)), Qt::Uninitialized);
    while (length > 0) {
        const qint64 n = readAt(in, buffer.data(), std::min<qint64>(length, buffer.size()), offset);
        // A read that yields nothing, as when the file shrank, fails instead of looping.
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
        // The input offset goes through `from`, leaving `in`'s position alone, while the null
        // output offset writes at `out`'s position and advances it.
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero or an error ends the kernel copy, keeping `done` so sendfile resumes there.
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
    // Whatever sendfile left is copied through a buffer from `done`, continuing at `out`'s
    // position.
    return done == size || appendRange(in, done, size - done, out);
}

bool sameRange(int a, qint64 offsetA, int b, qint64 offsetB, qint64 length)
{
    const qint64 piece = std::min(std::max<qint64>(length, 1), s_piece);
    QByteArray first(qsizetype(piece), Qt::Uninitialized);
    QByteArray second(qsizetype(piece), Qt::Uninitialized);
    while (length > 0) {
        const qint64 want = std::min(length, piece);
        // A short read on either side, such as a file ending before offset plus length, counts as
        // unequal.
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
    // The window never starts before byte 0: with end 10 and length 64, bytes 0 to 9 are hashed.
    length = std::min(length, end);
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (readAt(fd, bytes.data(), length, end - length) != length)
        return {};
    QByteArray hash(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char *>(hash.data()),
                       reinterpret_cast<const unsigned char *>(bytes.constData()), quint64(bytes.size()));
    return hash;
}

Wait Wait::upTo(std::chrono::milliseconds time, const std::atomic_bool *stop)
{
    return {std::chrono::steady_clock::now() + time, stop};
}

Wait Wait::none()
{
    // The deadline is already reached, so the lock makes its first attempt, one immediate retry if
    // that is allowed, and then reports Busy.
    return {std::chrono::steady_clock::now(), nullptr};
}

// Related errno values share one message; anything else appends the C library's text, decoded with
// the local 8-bit codec.
QString systemErrorText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("chybí oprávnění");
    case EROFS:
        return QStringLiteral("disk je jen pro čtení");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("na disku není místo");
    case ENOTEMPTY:
    case EEXIST:
        return QStringLiteral("složka není prázdná");
    case EBUSY:
        return QStringLiteral("je na ní připojený jiný disk");
    case ENOENT:
        return QStringLiteral("složka chybí");
    case ENOTDIR:
        return QStringLiteral("v cestě je soubor místo složky");
    case ELOOP:
        return QStringLiteral("v cestě je příliš mnoho odkazů");
    case ENAMETOOLONG:
        return QStringLiteral("cesta je příliš dlouhá");
    default:
        return QStringLiteral("chyba systému %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

namespace {

// Claude Code's rule: a lock whose folder was not renewed for 10 s is left
// by a holder that died (its holder renews it every 5 s).
constexpr auto s_stale = std::chrono::seconds(10);
// How often a held lock is looked at again.
constexpr auto s_look = std::chrono::milliseconds(50);

bool sameTime(const timespec &a, const timespec &b)
{
    // Nanoseconds count too, so a renewal within the same second is noticed.
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

ConfigLock::ConfigLock(const QString &file, const Wait &wait) : m_path(QFile::encodeName(file) + ".lock")
{
    using Clock = std::chrono::steady_clock;
    // The lock folder as last seen, and since when by this process's clock:
    // one its holder stopped renewing is stale whatever date it carries (a
    // date ahead would otherwise hold every intake up for good).
    const Clock::time_point start = Clock::now();
    std::optional<struct stat> seen;
    Clock::time_point seenSince;
    // One immediate retry is allowed after a vanished or removed lock; the next failure goes
    // through the deadline check and sleep, so two racing processes cannot loop without end.
    bool removedJustNow = false; // a stale lock removed: made again at once, once
    while (true) {
        // mkdir is atomic, so among competing processes only one creates the folder and holds the
        // lock.
        if (::mkdir(m_path.constData(), 0700) == 0) {
            m_outcome = Outcome::Held;
            return;
        }
        if (errno != EEXIST) {
            m_outcome = Outcome::CannotMake;
            m_error = errno;
            return;
        }
        bool again = false; // gone or removed: made again at once
        struct stat info {};
        // lstat, not stat, so a link at the lock path is seen as a link and never followed.
        if (::lstat(m_path.constData(), &info) != 0) {
            if (errno != ENOENT) {
                m_outcome = Outcome::CannotMake;
                m_error = errno;
                return;
            }
            again = true;
        } else if (!S_ISDIR(info.st_mode)) {
            // No holder releases what is no lock folder, nor may it be removed
            // as one: rmdir never takes a file or a link.
            m_outcome = Outcome::NotALock;
            m_found = info.st_mode;
            return;
        } else {
            const Clock::time_point now = Clock::now();
            // The unchanged-since time restarts whenever the folder is replaced (device or inode)
            // or renewed (mtime or ctime).
            if (!seen || seen->st_dev != info.st_dev || seen->st_ino != info.st_ino
                || !sameTime(seen->st_mtim, info.st_mtim) || !sameTime(seen->st_ctim, info.st_ctim)) {
                seen = info;
                seenSince = now;
            }
            const auto dated =
                std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
            const bool old = std::chrono::system_clock::now().time_since_epoch() - dated > s_stale;
            // A folder dated 30 s ago is removed at once; one dated an hour ahead gives a negative
            // age and is removed only after going 10 s unchanged by the steady clock.
            if (old || now - seenSince >= s_stale) {
                // ENOENT means another process removed it first, which counts the same as removing
                // it here.
                if (::rmdir(m_path.constData()) != 0 && errno != ENOENT) {
                    m_outcome = Outcome::Stuck;
                    m_error = errno;
                    return;
                }
                seen.reset();
                again = true;
            }
        }
        if (again && !removedJustNow) {
            removedJustNow = true;
            continue;
        }
        removedJustNow = false;
        if (wait.stopped()) {
            m_outcome = Outcome::Stopped;
            return;
        }
        const Clock::time_point now = Clock::now();
        // The deadline is checked only after a mkdir attempt, so even an expired Wait tries once.
        if (now >= wait.until) {
            m_outcome = Outcome::Busy;
            // The wait is measured from the constructor's start and feeds the message of reason().
            m_waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            return;
        }
        // Each sleep lasts at most 50 ms and never runs past the deadline.
        std::this_thread::sleep_for(std::min<Clock::duration>(s_look, wait.until - now));
    }
}

ConfigLock::~ConfigLock()
{
    if (isHeld())
        ::rmdir(m_path.constData());
}

bool ConfigLock::mayComeLater() const
{
    // A busy or stopped wait, or a full disk or quota, may clear later; any other failure will
    // recur.
    return m_outcome == Outcome::Busy || m_outcome == Outcome::Stopped
           || (m_outcome == Outcome::CannotMake && (m_error == ENOSPC || m_error == EDQUOT));
}

QString ConfigLock::reason() const
{
    const QString lock = QFile::decodeName(m_path);
    switch (m_outcome) {
    case Outcome::Held:
        return QString();
    case Outcome::Busy:
        // Under a second the lock is reported as held right now; otherwise whole seconds are
        // given, so 15000 ms reads 15.
        return m_waitedMs < 1000
                   ? QStringLiteral("jiný program právě drží jeho zámek %1").arg(lock)
                   : QStringLiteral("jiný program drží jeho zámek %1 déle než %2 s").arg(lock).arg(m_waitedMs / 1000);
    case Outcome::NotALock: {
        const QString what = S_ISLNK(m_found)   ? QStringLiteral("odkaz")
                             : S_ISREG(m_found) ? QStringLiteral("soubor")
                                                : QStringLiteral("zvláštní soubor");
        return QStringLiteral("na místě jeho zámku %1 je %2, ne složka, jakou dělá Claude Code; smaž ho")
            .arg(lock, what);
    }
    case Outcome::Stuck:
        return QStringLiteral("jeho zámek %1 zůstal po programu, který skončil, a nejde odstranit: %2")
            .arg(lock, systemErrorText(m_error));
    case Outcome::CannotMake:
        return QStringLiteral("jeho zámek %1 nejde vytvořit: %2").arg(lock, systemErrorText(m_error));
    case Outcome::Stopped:
        return QStringLiteral("jiný program právě drží jeho zámek %1 a aplikace končí").arg(lock);
    }
    // Reached only for a value outside the enum.
    return QString();
}

} // namespace StateFiles
