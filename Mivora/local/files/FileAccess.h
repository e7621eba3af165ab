#pragma once

#include <QByteArray>

#include <sys/types.h>

// File operations relative to an open descriptor of an allowed folder, so
// that what was checked is what is used: no symbolic link and no ".." can
// lead the operation out of the folder between the check and the use.
namespace FileAccess {

enum class Mode {
    Automatic, // openat2 with RESOLVE_BENEATH where the kernel has it
    Walk,     // component by component with O_NOFOLLOW
};

// A descriptor that closes itself.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd &&jiny) noexcept : m_fd(jiny.release()) {}
    Fd &operator=(Fd &&jiny) noexcept;
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd();
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();

private:
    int m_fd = -1;
};

// The folder itself (O_PATH). errno is set on failure.
Fd openFolder(const QByteArray &cesta);

// Opens `relativni` (no leading "/", no "." or "..") below `slozka`,
// refusing every symbolic link on the way and at the end (ELOOP) and any
// escape (EXDEV). errno is set on failure.
Fd openBelow(int slozka, const QByteArray &relativni, int flags, mode_t mode = 0,
              Mode resolution = Mode::Automatic);

// Creates the missing folders of `relativni` below `slozka`, without
// following links, and returns the innermost one. errno is ELOOP for a link
// on the way and ENOTDIR for anything else that is not a folder.
Fd createFolders(int slozka, const QByteArray &relativni);

} // namespace FileAccess
