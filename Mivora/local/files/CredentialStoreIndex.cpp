#include "CredentialStoreIndex.h"

#include "SouboryBridge.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <sys/inotify.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStoreIndex, "mivora.storeindex")

namespace {

// What changes the files a folder holds, or the folder itself.
constexpr uint32_t s_events =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool same(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

} // namespace

CredentialStoreIndex::CredentialStoreIndex(QStringList stores, qsizetype limit, int trustSeconds)
    : m_stores(std::move(stores))
    , m_limit(limit)
    , m_trustSeconds(trustSeconds)
{}

CredentialStoreIndex::~CredentialStoreIndex()
{
    if (m_watcher >= 0)
        ::close(m_watcher);
}

CredentialStoreIndex &CredentialStoreIndex::shared()
{
    static CredentialStoreIndex s_index(SouboryBridge::homeStores());
    return s_index;
}

int CredentialStoreIndex::builds() const
{
    QMutexLocker lock(&m_lock);
    return m_builds;
}

void CredentialStoreIndex::setWatching(bool watching)
{
    QMutexLocker lock(&m_lock);
    m_watching = watching;
    m_built = false;
}

void CredentialStoreIndex::setLimit(qsizetype limit)
{
    QMutexLocker lock(&m_lock);
    m_limit = limit;
    m_built = false;
}

CredentialStoreIndex::Answer CredentialStoreIndex::find(const QString &home, const struct stat &file)
{
    QMutexLocker lock(&m_lock);
    if (!m_built || home != m_home || stale())
        build(home);
    const File key{file.st_dev, file.st_ino, 0};
    const auto it = std::lower_bound(m_files.begin(), m_files.end(), key);
    if (it != m_files.end() && it->device == file.st_dev && it->inode == file.st_ino)
        return {true, m_stores.value(it->store)};
    return {m_complete, std::nullopt};
}

bool CredentialStoreIndex::recently(const timespec &time) const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - time.tv_sec < m_trustSeconds;
}

bool CredentialStoreIndex::stale()
{
    if (!m_watched) {
        if (m_tooRecent)
            return true;
        for (const Folder &folder : m_folders) {
            struct stat info {};
            const int result =
                folder.follow ? ::stat(folder.path.constData(), &info) : ::lstat(folder.path.constData(), &info);
            if (result != 0 || info.st_dev != folder.device || info.st_ino != folder.inode
                || !same(info.st_mtim, folder.modified) || !same(info.st_ctim, folder.changed))
                return true;
        }
        return false;
    }
    // Every event waiting is read, whatever the answer: the queue is drained.
    bool changed = false;
    alignas(inotify_event) char buffer[16384];
    while (true) {
        const ssize_t length = ::read(m_watcher, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (changed)
                continue;
            if (event->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                changed = true;
                continue;
            }
            const auto watched = m_watches.find(event->wd);
            if (watched == m_watches.end())
                continue;
            if (watched->second.store) {
                changed = true;
                continue;
            }
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            changed = watched->second.names.contains(name)
                      || std::any_of(watched->second.prefixes.cbegin(), watched->second.prefixes.cend(),
                                     [&name](const QByteArray &prefix) { return name.startsWith(prefix); });
        }
    }
    return changed;
}

int CredentialStoreIndex::watch(const QByteArray &path)
{
    if (!m_watched)
        return -1;
    const int descriptor = ::inotify_add_watch(m_watcher, path.constData(), s_events);
    if (descriptor < 0) {
        // Out of watches, say: the folders' times are compared instead.
        qCDebug(lcStoreIndex) << "no watch, comparing times instead:" << std::strerror(errno);
        m_watched = false;
    }
    return descriptor;
}

void CredentialStoreIndex::remember(const QByteArray &path, bool follow, const struct stat &info)
{
    m_folders.push_back({path, follow, info.st_dev, info.st_ino, info.st_mtim, info.st_ctim});
    if (recently(info.st_mtim) || recently(info.st_ctim))
        m_tooRecent = true;
}

void CredentialStoreIndex::approach(const QByteArray &folder, const QByteArray &name, bool prefix)
{
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    remember(folder, true, info);
    const int descriptor = watch(folder);
    if (descriptor < 0)
        return;
    Watched &watched = m_watches[descriptor];
    (prefix ? watched.prefixes : watched.names).append(name);
}

bool CredentialStoreIndex::walk(const QByteArray &path, bool followTop, int store, qsizetype &budget)
{
    struct stat info {};
    if ((followTop ? ::stat(path.constData(), &info) : ::lstat(path.constData(), &info)) != 0)
        return true;
    if (--budget < 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        m_files.push_back({info.st_dev, info.st_ino, store});
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return true;
    remember(path, followTop, info);
    // Watched before it is read: an entry made in between is an event.
    const int descriptor = watch(path);
    if (descriptor >= 0)
        m_watches[descriptor].store = true;
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return true; // unreadable to us, so to the bridge as well
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isDot(entry->d_name))
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(names)) {
        if (!walk(path + '/' + name, false, store, budget))
            return false;
    }
    return true;
}

void CredentialStoreIndex::build(const QString &home)
{
    ++m_builds;
    m_home = home;
    m_built = true;
    m_complete = true;
    m_tooRecent = false;
    m_files.clear();
    m_folders.clear();
    m_watches.clear();
    if (m_watcher >= 0)
        ::close(m_watcher);
    m_watcher = m_watching ? ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    m_watched = m_watcher >= 0;

    const QByteArray root = QFile::encodeName(home);
    qsizetype budget = m_limit;
    for (int store = 0; store < m_stores.size() && m_complete; ++store) {
        // The folders on the way, each watched for the next step's name; the
        // last step names every entry starting with it (credentials and
        // credentials.toml).
        const QList<QByteArray> steps = QFile::encodeName(m_stores.at(store)).split('/');
        QByteArray folder = root;
        bool reached = true;
        for (qsizetype i = 0; i + 1 < steps.size() && reached; ++i) {
            if (steps.at(i).isEmpty())
                continue;
            approach(folder, steps.at(i), false);
            folder += '/' + steps.at(i);
            struct stat info {};
            reached = ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (!reached)
            continue;
        const QByteArray start = steps.constLast();
        approach(folder, start, true);
        DIR *dir = ::opendir(folder.constData());
        if (!dir)
            continue;
        QList<QByteArray> names;
        while (const dirent *entry = ::readdir(dir)) {
            if (!isDot(entry->d_name) && std::strncmp(entry->d_name, start.constData(), size_t(start.size())) == 0)
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
        for (const QByteArray &name : std::as_const(names)) {
            const QByteArray path = folder + '/' + name;
            // A link is followed to what it names; where it leads is
            // watched too, so a file put in its place is seen.
            struct stat link {};
            if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
                const QByteArray resolved = QFile::encodeName(QFileInfo(QFile::decodeName(path)).canonicalFilePath());
                if (!resolved.isEmpty()) {
                    const qsizetype slash = resolved.lastIndexOf('/');
                    approach(slash > 0 ? resolved.left(slash) : QByteArray("/"), resolved.mid(slash + 1), false);
                }
            }
            if (!walk(path, true, store, budget)) {
                m_complete = false;
                break;
            }
        }
    }
    std::sort(m_files.begin(), m_files.end());
    if (!m_complete)
        qCWarning(lcStoreIndex) << "the credential stores hold more than" << m_limit << "entries";
}
