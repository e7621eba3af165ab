#pragma once

// A runtime folder on a tmpfs, as a desktop's $XDG_RUNTIME_DIR is, for the
// length of a test: made in /dev/shm, readable by the user alone, and named
// by XDG_RUNTIME_DIR until the object goes (the earlier value put back).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace mivoratest {

// Whether `path` lies on a file system that keeps its files in memory.
inline bool inMemory(const QString &path)
{
    struct statfs info {};
    return ::statfs(QFile::encodeName(path).constData(), &info) == 0
           && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
}

class MemoryRuntime
{
public:
    MemoryRuntime()
    {
        if (!m_folder.isValid() || !inMemory(m_folder.path())
            || ::chmod(QFile::encodeName(m_folder.path()).constData(), 0700) != 0)
            return;
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
        m_active = true;
    }
    ~MemoryRuntime()
    {
        if (m_active)
            qputenv("XDG_RUNTIME_DIR", m_earlier);
    }
    MemoryRuntime(const MemoryRuntime &) = delete;
    MemoryRuntime &operator=(const MemoryRuntime &) = delete;

    /// False where no tmpfs could hold it (the test is then skipped).
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] QString path() const { return m_folder.path(); }

private:
    QByteArray m_earlier = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir m_folder{QStringLiteral("/dev/shm/mivora-runtime-XXXXXX")};
    bool m_active = false;
};

} // namespace mivoratest
