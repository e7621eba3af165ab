#include "CredentialStoreIndex.h"

#include "FolderWatch.h"
#include "SouboryBridge.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <chrono>
#include <dirent.h>
#include <poll.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

// Whether something waits to be read on `fd`, without waiting for it.
bool readable(int fd)
{
    if (fd < 0)
        return false;
    pollfd one{fd, POLLIN, 0};
    return ::poll(&one, 1, 0) > 0;
}

bool isDot(const char *name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

constexpr unsigned s_identityFields = STATX_TYPE | STATX_MODE | STATX_INO | STATX_MTIME | STATX_CTIME | STATX_BTIME;

qint64 birthOf(const struct statx &info)
{
    if (!(info.stx_mask & STATX_BTIME))
        return CredentialStoreIndex::s_unknownBirth;
    return qint64(info.stx_btime.tv_sec) * 1000000000 + qint64(info.stx_btime.tv_nsec);
}

// The fields of a stat the index keeps of a folder or a file.
struct stat statOf(const struct statx &info)
{
    struct stat made {};
    made.st_dev = makedev(info.stx_dev_major, info.stx_dev_minor);
    made.st_ino = info.stx_ino;
    made.st_mode = info.stx_mode;
    made.st_mtim = {info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec};
    made.st_ctim = {info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec};
    return made;
}

} // namespace

struct CredentialStoreIndex::File {
    dev_t device;
    ino_t inode;
    qint64 birth; // s_unknownBirth where the file system does not tell
    int store;
    bool operator<(const File &o) const { return std::pair(device, inode) < std::pair(o.device, o.inode); }
};

CredentialStoreIndex::Identity CredentialStoreIndex::Identity::of(const struct stat &info)
{
    return {info.st_dev, info.st_ino, info.st_ctim, s_unknownBirth};
}

const unsigned CredentialStoreIndex::Identity::s_fields = s_identityFields;

CredentialStoreIndex::Identity CredentialStoreIndex::Identity::of(const struct statx &info)
{
    const struct stat made = statOf(info);
    return Identity{made.st_dev, made.st_ino, made.st_ctim, birthOf(info)};
}

std::optional<CredentialStoreIndex::Identity> CredentialStoreIndex::Identity::of(int fd)
{
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH, s_identityFields, &info) != 0)
        return std::nullopt;
    return of(info);
}

struct CredentialStoreIndex::Snapshot {
    QString home;
    quint64 generation = 0;
    bool complete = true;
    timespec started{};      // a little before its walk began, or the events added to it were read
    timespec walked{};       // a little before the last whole walk began
    // Sorted; shared by an index and the one grown from it when the entries
    // made in the stores hold no file any more (a browser's temporary file).
    std::shared_ptr<const std::vector<File>> files = std::make_shared<const std::vector<File>>();
    QList<Place> places;
};

CredentialStoreIndex::CredentialStoreIndex(QStringList stores, qsizetype limit, int trustSeconds)
    : m_stores(std::move(stores))
    , m_trustSeconds(trustSeconds)
    , m_limit(limit)
{}

CredentialStoreIndex::~CredentialStoreIndex()
{
    if (m_started) {
        m_stopping = true;
        wake();
        m_thread.join();
    }
    for (const int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
    if (m_watcher >= 0)
        ::close(m_watcher);
}

CredentialStoreIndex &CredentialStoreIndex::shared()
{
    static CredentialStoreIndex s_index(SouboryBridge::homeStores());
    return s_index;
}

void CredentialStoreIndex::wake()
{
    const char one = 1;
    if (::write(m_wake[1], &one, 1) < 0 && errno != EAGAIN)
        qCWarning(lcStoreIndex) << "cannot wake the index's thread:" << std::strerror(errno);
}

void CredentialStoreIndex::request(const QString &home, std::unique_lock<std::mutex> &lock)
{
    Q_UNUSED(lock);
    if (m_started && home == m_home)
        return;
    m_home = home;
    ++m_requested;
    if (!m_started) {
        if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0)
            qCWarning(lcStoreIndex) << "no wake-up for the index's thread:" << std::strerror(errno);
        m_watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_thread = std::thread([this] { run(); });
        m_started = true;
        return;
    }
    wake();
}

void CredentialStoreIndex::rebuild(std::unique_lock<std::mutex> &lock)
{
    Q_UNUSED(lock);
    if (!m_started)
        return; // the first build takes it in
    ++m_requested;
    wake();
}

void CredentialStoreIndex::start(const QString &home)
{
    std::unique_lock lock(m_lock);
    request(home, lock);
}

std::shared_ptr<const CredentialStoreIndex::Snapshot> CredentialStoreIndex::current(const QString &home,
                                                                                    std::unique_lock<std::mutex> &lock)
{
    request(home, lock);
    m_updated.wait(lock, [this, &home] {
        return m_snapshot && m_snapshot->home == home && m_snapshot->generation >= m_requested;
    });
    return m_snapshot;
}

bool CredentialStoreIndex::behind(const Snapshot &snapshot) const
{
    // Events still queued, then events taken and not yet built in: the
    // thread marks the second before it reads the first, so one of the two
    // shows whatever changed before this call.
    if (readable(m_watcher))
        return true;
    return m_change.changed || m_taking || m_pendingWalk || m_snapshot.get() != &snapshot
           || snapshot.generation < m_requested;
}

CredentialStoreIndex::Answer CredentialStoreIndex::find(const QString &home, const Identity &file)
{
    std::unique_lock lock(m_lock);
    std::shared_ptr<const Snapshot> snapshot = current(home, lock);
    lock.unlock();
    const bool born = file.birth != s_unknownBirth;
    // The store's file of that number, unless it was made at another moment
    // than this one: then it went, and left its number to this file.
    const auto lookup = [&file, born](const Snapshot &index) -> const File * {
        const File key{file.device, file.inode, 0, 0};
        const auto it = std::lower_bound(index.files->begin(), index.files->end(), key);
        if (it == index.files->end() || it->device != file.device || it->inode != file.inode)
            return nullptr;
        if (born && it->birth != s_unknownBirth && it->birth != file.birth)
            return nullptr;
        return &*it;
    };
    const auto since = [&file](const timespec &moment) {
        return std::pair(file.changed.tv_sec, file.changed.tv_nsec) >= std::pair(moment.tv_sec, moment.tv_nsec);
    };
    if (const File *entry = lookup(*snapshot)) {
        const int store = entry->store;
        // A store file removed since the last walk may have left its inode
        // to this file, or this file may have been moved out of the store:
        // one changed since then is looked up in a new walk, unless it was
        // made before that walk began with the birth of the entry: it held
        // the number all along, so the walk met this very file.
        if (!since(snapshot->walked))
            return {true, m_stores.value(store)};
        if (born && entry->birth == file.birth
            && file.birth < qint64(snapshot->walked.tv_sec) * 1000000000 + snapshot->walked.tv_nsec)
            return {true, m_stores.value(store)};
        lock.lock();
        if (m_removed.load() == 0 && !behind(*snapshot))
            return {true, m_stores.value(store)};
        ++m_waitsForUpdates;
        rebuild(lock);
        snapshot = current(home, lock);
        lock.unlock();
        if (const File *again = lookup(*snapshot))
            return {true, m_stores.value(again->store)};
        return {snapshot->complete, std::nullopt};
    }
    // A file whose names have not changed since the index began is known
    // to it; one that changed (a name made, or its content) may have come
    // into a store after: it is looked for among the entries made there
    // since, and only what those cannot tell waits for the update.
    if (!since(snapshot->started))
        return {snapshot->complete, std::nullopt};
    lock.lock();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool waited = false;
    const Snapshot *looked = snapshot.get(); // the last index the file was looked up in
    while (!m_stopping) {
        snapshot = current(home, lock);
        if (snapshot.get() != looked) {
            looked = snapshot.get();
            if (const File *entry = lookup(*snapshot))
                return {true, m_stores.value(entry->store)};
            if (!since(snapshot->started))
                return {snapshot->complete, std::nullopt};
        }
        // The events waiting are read here rather than by the thread, which
        // would first have to wake: every change made before this question
        // is then in the index or listed.
        const bool read = m_eventsWhole && !m_pendingWalk && snapshot->generation >= m_requested;
        // The thread is woken only where it waits for events: otherwise it
        // looks for those read before it waits again.
        if (read && readEvents(lock) && m_threadWaits)
            wake();
        if (const Pending pending = amongPending(*snapshot, file); pending.known) {
            if (pending.store)
                return {true, m_stores.value(*pending.store)};
            return {snapshot->complete, std::nullopt};
        }
        if (std::chrono::steady_clock::now() > deadline)
            return {false, std::nullopt};
        if (!waited)
            ++m_waitsForUpdates;
        waited = true;
        // Woken at each update; the short wait covers a walk ending.
        m_updated.wait_for(lock, std::chrono::milliseconds(5));
    }
    return {false, std::nullopt};
}

CredentialStoreIndex::Pending CredentialStoreIndex::amongPending(const Snapshot &snapshot, const Identity &file) const
{
    // Under m_lock, the events waiting read (they hold every change made
    // before the question). A whole walk ahead may change every place of
    // this file; more entries than are looked at wait for the update too.
    if (m_pendingWalk || snapshot.generation < m_requested || m_pending.size() > s_mostPending)
        return {};
    // Without a watch on every folder the events cannot tell: the folders'
    // times, found as the index left them after the file changed, can.
    if (!m_eventsWhole) {
        if (std::pair(file.changed.tv_sec, file.changed.tv_nsec) < std::pair(m_checked.tv_sec, m_checked.tv_nsec))
            return {true, std::nullopt};
        return {};
    }
    for (const auto &[path, store] : m_pending) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0)
            continue; // gone: no name of anything now
        // A folder moved in may hold it anywhere below.
        if (S_ISDIR(info.st_mode))
            return {};
        if (S_ISREG(info.st_mode) && info.st_dev == file.device && info.st_ino == file.inode)
            return {true, store};
    }
    return {true, std::nullopt};
}

QList<CredentialStoreIndex::Place> CredentialStoreIndex::places(const QString &home)
{
    {
        std::lock_guard lock(m_lock);
        if (m_snapshot && m_snapshot->home == home && m_snapshot->generation >= m_requested)
            return m_snapshot->places;
    }
    // Until the index of `home` stands (its first walk of large stores takes
    // long, and the app's first task or folder check would wait for it),
    // or while it is built again: where the stores lead is found afresh, a
    // few system calls a store, as the index would find it now.
    return placesNow(m_stores, home);
}

void CredentialStoreIndex::waitUntilBuilt(const QString &home)
{
    std::unique_lock lock(m_lock);
    current(home, lock);
}

int CredentialStoreIndex::builds() const
{
    std::lock_guard lock(m_lock);
    return m_builds;
}

int CredentialStoreIndex::waitsForUpdates() const
{
    std::lock_guard lock(m_lock);
    return m_waitsForUpdates;
}

void CredentialStoreIndex::setWatching(bool watching)
{
    std::unique_lock lock(m_lock);
    m_watching = watching;
    rebuild(lock);
}

void CredentialStoreIndex::setLimit(qsizetype limit)
{
    std::unique_lock lock(m_lock);
    m_limit = limit;
    rebuild(lock);
}

void CredentialStoreIndex::run()
{
    std::unique_lock lock(m_lock);
    bool full = true;
    while (!m_stopping) {
        const quint64 generation = m_requested;
        if (full) {
            const QString home = m_home;
            const qsizetype limit = m_limit;
            const bool watching = m_watching;
            // The walk drops the events it finds waiting, and sees what
            // those read before made: questions wait for it, and read none
            // while it sets its watches.
            m_pendingWalk = true;
            m_eventsWhole = false;
            m_checked = {};
            m_change = {};
            lock.unlock();
            std::shared_ptr<Snapshot> snapshot = build(home, generation, limit, watching);
            lock.lock();
            if (m_stopping)
                break;
            ++m_builds;
            m_snapshot = std::move(snapshot);
            m_pending.clear();
            m_pendingWalk = false;
            m_taking = false;
            m_eventsWhole = m_watched;
            m_updated.notify_all();
            if (m_requested != generation)
                continue;
        }
        const std::shared_ptr<const Snapshot> last = m_snapshot;
        full = true;
        if (!waitForChange(generation, lock))
            continue; // a new request, or the end
        // What was read until now, by the thread or a question, is taken in
        // at once; what is read meanwhile waits for the next round.
        const Change change = std::exchange(m_change, Change());
        m_taking = true;
        // Many removals leave many stale files behind: built again.
        const bool removedMany = m_removed > std::max<qsizetype>(1000, qsizetype(last->files->size()) / 10);
        if (change.full || removedMany || !last->complete)
            continue;
        lock.unlock();
        // Only files removed: the last index answers as well as a new one.
        std::shared_ptr<Snapshot> grown = change.added.empty() ? nullptr : addTo(*last, change);
        lock.lock();
        if ((!grown && !change.added.empty()) || m_stopping || m_requested != generation)
            continue;
        if (grown)
            m_snapshot = std::move(grown);
        m_taking = false;
        // Still listed: what was read after the change was taken; a list
        // grown too long is made again from that.
        const auto readSince = [this](const std::pair<QByteArray, int> &entry) {
            return m_change.named.contains(entry.first);
        };
        if (m_pending.size() > s_mostPending) {
            m_pending.clear();
            for (const auto &entry : m_change.added)
                list(entry);
        } else {
            m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(),
                                           [&readSince](const auto &entry) { return !readSince(entry); }),
                            m_pending.end());
        }
        m_updated.notify_all();
        full = false;
    }
    m_updated.notify_all();
}

std::shared_ptr<CredentialStoreIndex::Snapshot> CredentialStoreIndex::addTo(const Snapshot &last, const Change &change)
{
    auto grown = std::make_shared<Snapshot>(last);
    grown->started = change.since;
    std::vector<File> found;
    for (const auto &[path, store] : change.added) {
        if (!walk(found, path, false, store, m_budget))
            return nullptr; // over the budget: the build says so
    }
    // Out of watches meanwhile: the stat road needs a whole walk.
    if (!m_watched)
        return nullptr;
    if (found.empty())
        return grown; // the files stay shared
    // The few new files sorted, then merged in: no sort of the whole.
    auto files = std::make_shared<std::vector<File>>();
    files->reserve(last.files->size() + found.size());
    std::sort(found.begin(), found.end());
    // What was just walked first, so that a number a store's file freed and
    // a new one of the stores took is kept with the new file's birth.
    std::merge(found.begin(), found.end(), last.files->begin(), last.files->end(), std::back_inserter(*files));
    // A file met twice (made, then moved over) is kept once.
    const auto sameFile = [](const File &a, const File &b) { return a.device == b.device && a.inode == b.inode; };
    files->erase(std::unique(files->begin(), files->end(), sameFile), files->end());
    grown->files = std::move(files);
    return grown;
}

bool CredentialStoreIndex::recently(const timespec &time) const
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - time.tv_sec < m_trustSeconds;
}

bool CredentialStoreIndex::waitForChange(quint64 generation, std::unique_lock<std::mutex> &lock)
{
    // Called and left under m_lock; the waits are outside it. The wake-ups
    // are emptied: a request or the end shows in the state.
    const auto woken = [this] {
        char requests[64];
        while (::read(m_wake[0], requests, sizeof requests) > 0) {
        }
    };
    while (!m_stopping && m_requested == generation) {
        // Read here, or by a question, which wakes the thread.
        if (m_change.changed) {
            // A burst (a browser saving its session) settles before the
            // walk; a name made and removed meanwhile is then not walked.
            // The thread looks every 20 ms rather than at each event, which
            // the questions mostly read first.
            for (int round = 0; m_watched && round < 10 && !m_stopping && m_requested == generation; ++round) {
                const quint64 seen = m_reads;
                lock.unlock();
                pollfd request{m_wake[0], POLLIN, 0};
                if (::poll(&request, 1, 20) > 0)
                    woken();
                lock.lock();
                readEvents(lock);
                if (m_reads == seen)
                    break;
            }
            break;
        }
        const bool watched = m_watched;
        m_threadWaits = true;
        lock.unlock();
        pollfd ready[2] = {{m_wake[0], POLLIN, 0}, {watched ? m_watcher : -1, POLLIN, 0}};
        ::poll(ready, 2, watched ? -1 : 500);
        // A new request, the end, or a question that read events.
        if (readable(m_wake[0]))
            woken();
        timespec moment{};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &moment);
        moment.tv_sec -= 1;
        const bool stale = !watched && !m_stopping && this->stale();
        lock.lock();
        m_threadWaits = false;
        if (stale) {
            m_pendingWalk = true;
            m_change.changed = m_change.full = true;
        } else if (!watched) {
            // Nothing changed in the stores before this moment.
            m_checked = moment;
            m_updated.notify_all();
        } else if (watched && !m_stopping && m_requested == generation) {
            readEvents(lock);
        }
    }
    return !m_stopping && m_requested == generation && m_change.changed;
}

bool CredentialStoreIndex::readEvents(std::unique_lock<std::mutex> &lock)
{
    // Under m_lock, by the thread or a question: an event leaves the queue
    // and is listed in one step, so a question sees each queued or listed.
    Q_UNUSED(lock);
    const bool before = m_change.changed;
    timespec moment{};
    // Every change before this moment is among the events read now.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &moment);
    moment.tv_sec -= 1;
    if (!changedByEvents(m_change))
        return false;
    if (!before)
        m_change.since = moment;
    m_change.changed = true;
    ++m_reads;
    m_pendingWalk = m_pendingWalk || m_change.full;
    return true;
}

void CredentialStoreIndex::list(const std::pair<QByteArray, int> &entry)
{
    // A name made again (a browser saving its session under the same
    // temporary name) is listed once; past the most, one more marks the
    // list too long.
    if (m_pending.size() > s_mostPending)
        return;
    if (std::find(m_pending.cbegin(), m_pending.cend(), entry) == m_pending.cend())
        m_pending.push_back(entry);
}

void CredentialStoreIndex::forgetListed(const std::pair<QByteArray, int> &entry)
{
    // A name removed is no file's name any more, so not looked at; a list
    // grown too long stays so, as names beyond it were left out of it.
    if (m_pending.size() <= s_mostPending)
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), entry), m_pending.end());
}

bool CredentialStoreIndex::changedByEvents(Change &change)
{
    bool changed = false;
    FolderWatch::drain(m_watcher, [this, &changed, &change](const inotify_event &event) {
        if (change.full)
            return;
        if (event.mask & IN_Q_OVERFLOW) {
            changed = change.full = true;
            return;
        }
        // Watches of an earlier index report their removal: not a change.
        const auto watched = m_watches.find(event.wd);
        if (watched == m_watches.end())
            return;
        const QByteArray name = event.len > 0 ? QByteArray(event.name) : QByteArray();
        if (event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            changed = change.full = true;
            return;
        }
        if (watched->second.store) {
            changed = true;
            const bool gone = (event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
            const QByteArray path = name.isEmpty() ? QByteArray() : watched->second.path + '/' + name;
            if (name.isEmpty() || (gone && (event.mask & IN_ISDIR) != 0)) {
                // A folder removed or moved away takes its watches along.
                change.full = true;
            } else if (gone) {
                // A file made since the index last grew was never in it (a
                // browser's temporary file): its removal leaves nothing
                // stale behind. One moved in may have been.
                if (!change.created.contains(path))
                    ++m_removed;
                forgetListed({path, watched->second.storeIndex});
            } else {
                // A name moved in may have replaced a file of the store, and
                // no event tells of that file's going: its inode is free
                // for another file as well.
                if (event.mask & IN_MOVED_TO)
                    ++m_removed;
                // A name made again is walked once, where it is then.
                if (!change.named.contains(path)) {
                    change.named.insert(path);
                    change.added.emplace_back(path, watched->second.storeIndex);
                }
                if (event.mask & IN_CREATE)
                    change.created.insert(path);
                list({path, watched->second.storeIndex});
            }
            return;
        }
        if (watched->second.names.contains(name)
            || std::any_of(watched->second.prefixes.cbegin(), watched->second.prefixes.cend(),
                           [&name](const QByteArray &prefix) { return name.startsWith(prefix); }))
            changed = change.full = true;
    });
    return changed;
}

bool CredentialStoreIndex::stale()
{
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
    std::lock_guard lock(m_lock);
    const int descriptor = watch(folder);
    if (descriptor < 0)
        return;
    Watched &watched = m_watches[descriptor];
    (prefix ? watched.prefixes : watched.names).append(name);
}

QByteArray CredentialStoreIndex::follow(const QByteArray &path)
{
    // Resolved one component at a time, so that every link on the way (the
    // store's own, one in a folder above it, one its target names) is
    // watched where it lies: changing any of them re-points the store.
    QList<QByteArray> rest = path.split('/');
    QByteArray done; // resolved so far; empty for the root
    int hops = 0;
    while (!rest.isEmpty()) {
        const QByteArray part = rest.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            done.truncate(std::max<qsizetype>(done.lastIndexOf('/'), 0));
            continue;
        }
        const QByteArray next = done + '/' + part;
        struct stat info {};
        if (::lstat(next.constData(), &info) != 0)
            return {};
        if (!S_ISLNK(info.st_mode)) {
            done = next;
            continue;
        }
        if (++hops > 40)
            return {};
        approach(done.isEmpty() ? QByteArray("/") : done, part, false);
        char target[PATH_MAX];
        const ssize_t length = ::readlink(next.constData(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            return {};
        if (target[0] == '/')
            done.clear();
        rest = QByteArray(target, length).split('/') + rest;
    }
    return done.isEmpty() ? QByteArray("/") : done;
}

bool CredentialStoreIndex::walk(std::vector<File> &files, const QByteArray &path, bool followTop, int store,
                                qsizetype &budget)
{
    if (m_stopping)
        return false;
    // statx costs what lstat does, and tells when the file was made.
    struct statx found {};
    if (::statx(AT_FDCWD, path.constData(), followTop ? 0 : AT_SYMLINK_NOFOLLOW, s_identityFields, &found) != 0)
        return true;
    const struct stat info = statOf(found);
    if (--budget < 0)
        return false;
    if (S_ISREG(info.st_mode)) {
        files.push_back({info.st_dev, info.st_ino, birthOf(found), store});
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return true;
    remember(path, followTop, info);
    // Watched before it is read: an entry made in between is an event. A
    // question may read the events meanwhile: the watch is known before
    // it can tell of any.
    {
        std::lock_guard lock(m_lock);
        const int descriptor = watch(path);
        if (descriptor >= 0) {
            Watched &watched = m_watches[descriptor];
            watched.store = true;
            watched.path = path;
            watched.storeIndex = store;
        }
    }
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
        if (!walk(files, path + '/' + name, false, store, budget))
            return false;
    }
    return true;
}

std::shared_ptr<CredentialStoreIndex::Snapshot> CredentialStoreIndex::build(const QString &home, quint64 generation,
                                                                            qsizetype limit, bool watching)
{
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->home = home;
    snapshot->generation = generation;
    // File times come from a coarser clock than this one: a change made
    // just after this moment may carry a time a little before it.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &snapshot->started);
    snapshot->started.tv_sec -= 1;
    snapshot->walked = snapshot->started;
    m_tooRecent = false;
    m_removed = 0;
    m_folders.clear();
    {
        std::lock_guard lock(m_lock);
        for (const auto &[descriptor, watched] : m_watches)
            ::inotify_rm_watch(m_watcher, descriptor);
        m_watches.clear();
        m_watched = watching && m_watcher >= 0;
        // What happened before this walk is in it.
        FolderWatch::drain(m_watcher, [](const inotify_event &) {});
    }
    std::vector<File> files;

    const QByteArray root = QFile::encodeName(home);
    qsizetype budget = limit;
    for (int store = 0; store < m_stores.size() && snapshot->complete; ++store) {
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
            // Where the store leads, when a link on the way makes that
            // another name than its own, is denied with it.
            const QByteArray resolved = follow(path);
            if (!resolved.isEmpty() && resolved != path) {
                const QString place = QFile::decodeName(resolved);
                struct stat info {};
                const bool placed = std::any_of(snapshot->places.cbegin(), snapshot->places.cend(),
                                                [&place](const Place &p) { return p.path == place; });
                if (!placed && !SouboryBridge::deniedByName(place) && ::stat(resolved.constData(), &info) == 0)
                    snapshot->places.append({place, m_stores.at(store), S_ISDIR(info.st_mode)});
            }
            if (!walk(files, path, true, store, budget)) {
                snapshot->complete = false;
                break;
            }
        }
    }
    std::sort(files.begin(), files.end());
    snapshot->files = std::make_shared<const std::vector<File>>(std::move(files));
    m_budget = budget;
    if (!snapshot->complete && !m_stopping)
        qCWarning(lcStoreIndex) << "the credential stores hold more than" << limit << "entries";
    return snapshot;
}

QList<CredentialStoreIndex::Place> CredentialStoreIndex::placesNow(const QStringList &stores, const QString &home)
{
    QList<Place> places;
    const QByteArray root = QFile::encodeName(home);
    std::map<QByteArray, QList<QByteArray>> listings; // each folder read once
    for (const QString &store : stores) {
        const QByteArray entry = root + QFile::encodeName(store);
        const qsizetype slash = entry.lastIndexOf('/');
        const QByteArray folder = entry.left(slash);
        const QByteArray start = entry.mid(slash + 1);
        auto listing = listings.find(folder);
        if (listing == listings.end()) {
            listing = listings.emplace(folder, QList<QByteArray>()).first;
            if (DIR *dir = ::opendir(folder.constData())) {
                while (const dirent *found = ::readdir(dir)) {
                    if (!isDot(found->d_name))
                        listing->second.append(QByteArray(found->d_name));
                }
                ::closedir(dir);
            }
        }
        for (const QByteArray &name : std::as_const(listing->second)) {
            if (!name.startsWith(start))
                continue;
            const QByteArray path = folder + '/' + name;
            const QString place = QFileInfo(QFile::decodeName(path)).canonicalFilePath();
            if (place.isEmpty() || QFile::encodeName(place) == path)
                continue;
            struct stat info {};
            const bool placed =
                std::any_of(places.cbegin(), places.cend(), [&place](const Place &p) { return p.path == place; });
            if (!placed && !SouboryBridge::deniedByName(place)
                && ::stat(QFile::encodeName(place).constData(), &info) == 0)
                places.append({place, store, S_ISDIR(info.st_mode)});
        }
    }
    return places;
}
