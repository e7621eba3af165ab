#include "StateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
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

} // namespace StateFiles
