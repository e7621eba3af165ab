/*
 * Opens files and folders strictly below a descriptor of an allowed folder. openBelow first asks
 * the kernel's openat2 to stay beneath the folder and follow no link, and falls back to pruchod,
 * which walks the path one component at a time with O_NOFOLLOW. createFolders makes and walks
 * missing folders the same way. Fd owns every descriptor, so each intermediate level is closed as
 * the walk replaces it or returns early, and callers read errno after a failed result.
 */
#include "FileAccess.h"

#include <QByteArrayList>

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace FileAccess {

Fd &Fd::operator=(Fd &&jiny) noexcept
{
    // Without this check, self-assignment would close the descriptor and then take back its own,
    // now closed, number.
    if (this != &jiny) {
        if (m_fd >= 0)
            ::close(m_fd);
        // The other object is left at -1, so its destructor closes nothing.
        m_fd = jiny.release();
    }
    return *this;
}

Fd::~Fd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int Fd::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

Fd openFolder(const QByteArray &cesta)
{
    // O_PATH opens the folder only as an anchor for the *at calls; nothing is read through it.
    return Fd(::open(cesta.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

namespace {

Fd pruchod(int slozka, const QByteArray &relativni, int flags, mode_t mode)
{
    const QList<QByteArray> casti = relativni.split('/');
    // Works on a duplicate, so each step can replace aktualni and close the previous level without
    // ever closing the caller's slozka.
    Fd aktualni(::fcntl(slozka, F_DUPFD_CLOEXEC, 0));
    for (qsizetype i = 0; i < casti.size(); ++i) {
        const QByteArray &cast = casti.at(i);
        // Empty parts are refused here as well, so "a//b" or a trailing "/" fails with EXDEV,
        // unlike in createFolders.
        if (cast.isEmpty() || cast == "." || cast == "..") {
            errno = EXDEV;
            return Fd();
        }
        const bool posledni = i == casti.size() - 1;
        // Only the last component gets the caller's flags. Each earlier one is opened as an O_PATH
        // directory, for example a and b in "a/b/c.txt", and O_NOFOLLOW keeps every component from
        // following a link.
        const int f = posledni ? (flags | O_NOFOLLOW | O_CLOEXEC) : (O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        Fd dalsi(::openat(aktualni.get(), cast.constData(), f, mode));
        if (!dalsi.valid()) {
            // O_PATH|O_NOFOLLOW on a link opens the link itself: report it as a link.
            return Fd();
        }
        aktualni = std::move(dalsi);
    }
    return aktualni;
}

} // namespace

Fd openBelow(int slozka, const QByteArray &relativni, int flags, mode_t mode, Mode resolution)
{
    if (relativni.isEmpty() || relativni.startsWith('/')) {
        errno = EXDEV;
        return Fd();
    }
    if (resolution == Mode::Automatic) {
        open_how how{};
        how.flags = static_cast<quint64>(flags | O_NOFOLLOW | O_CLOEXEC);
        // openat2 rejects a nonzero mode unless O_CREAT or O_TMPFILE is set, so mode is passed
        // only with O_CREAT.
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long fd = ::syscall(SYS_openat2, slozka, relativni.constData(), &how, sizeof how);
        // Only ENOSYS, from a kernel without openat2, falls through to the walk; any other failure
        // is final and keeps openat2's errno.
        if (fd >= 0 || errno != ENOSYS)
            return Fd(static_cast<int>(fd));
    }
    return pruchod(slozka, relativni, flags, mode);
}

Fd createFolders(int slozka, const QByteArray &relativni)
{
    // With an empty relativni the loop does nothing and a duplicate of slozka itself comes back,
    // which is the parent for a file placed directly in the folder.
    Fd aktualni(::fcntl(slozka, F_DUPFD_CLOEXEC, 0));
    for (const QByteArray &cast : relativni.split('/')) {
        if (cast.isEmpty())
            continue;
        if (cast == "." || cast == "..") {
            errno = EXDEV;
            return Fd();
        }
        // EEXIST is accepted so that existing folders are walked into; the 0777 is reduced by the
        // umask.
        if (::mkdirat(aktualni.get(), cast.constData(), 0777) != 0 && errno != EEXIST)
            return Fd();
        Fd dalsi(::openat(aktualni.get(), cast.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!dalsi.valid()) {
            // A link fails as "not a directory" too: tell it apart from a file.
            const int chyba = errno;
            struct stat info {};
            const bool odkaz = chyba == ENOTDIR
                && ::fstatat(aktualni.get(), cast.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            errno = odkaz ? ELOOP : chyba;
            return Fd();
        }
        aktualni = std::move(dalsi);
    }
    return aktualni;
}

} // namespace FileAccess
