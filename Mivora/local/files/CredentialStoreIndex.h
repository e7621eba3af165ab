#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

/// The home's credential stores by what they are: the files they hold by
/// device and inode, so a file reached under another name (a hard link
/// into an allowed folder) is known for what it is; and the places a store
/// leads to through links (a dotfile manager keeps ~/.ssh as a link into
/// ~/dotfiles), each hop followed, so those places are denied like the
/// store itself.
///
/// The index is kept current on a thread of its own: every directory it
/// walked, every folder on the way to a store and every link on the way is
/// watched with inotify (the watch set before the directory is read, so
/// nothing made meanwhile is missed), and an event that could change what
/// the stores hold or where they lead has the thread build it again while
/// questions are still answered from the last one. An entry made or moved
/// into a store's folder is only walked itself and added to a copy of the
/// last index (a browser saving its session costs no walk of its whole
/// profile); anything else (a folder removed or moved away, a link or a
/// folder on the way changed, lost events, many removals) builds it again.
/// A removed file stays in the index until then (too many removals rebuild
/// it): a file found there that changed since the last whole walk, while a
/// removal waits, is looked up again in a new one, as it may be a removed
/// store file's inode given to another file, or one moved out of a store.
/// Where the file system tells when each file was made, the index keeps
/// that too: a file made at another moment than the store's file of its
/// number is not that file, and is answered at once; one made before the
/// last whole walk with that file's birth is that file. A name moved over
/// another in a store counts as a removal, as the file it replaced went.
/// A file with two names that changed since that index began is answered
/// by the index and the entries made in the stores since: the question
/// reads the events waiting itself, as the thread would, and lists the
/// entries they made for the thread to take in, so a name made in a store
/// before the question is either in the index or in that list, and no
/// question waits for the thread to wake. Only an entry that is a folder,
/// too many entries, or a change that needs a whole walk make the question
/// wait for the update.
/// Where inotify cannot watch everything, the thread compares every
/// directory's identity and times instead, twice a second; a file with two
/// names that changed since the index began then waits until the thread
/// found every folder as the index left it after the change (a second or
/// two), as the events that would tell of it are missing.
///
/// Stores holding more entries than the budget cannot be examined: the
/// answer then says so, and the caller refuses without calling the file a
/// credential.
class CredentialStoreIndex
{
public:
    struct Answer {
        bool checked = true;          // false: the stores could not be examined whole
        std::optional<QString> store; // the deny-list entry whose files include it
    };

    /// When a file was made, where the file system does not tell.
    static constexpr qint64 s_unknownBirth = std::numeric_limits<qint64>::min();

    /// What tells a file apart: its device and inode number, when it last
    /// changed, and when it was made (nanoseconds since the epoch) where
    /// the file system tells. The number alone may be one a removed store
    /// file freed and the file system gave to a new file.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        qint64 birth = s_unknownBirth;

        static Identity of(const struct stat &info);
        /// The open file `fd`'s, its birth included; none when it cannot be read.
        static std::optional<Identity> of(int fd);
        /// From a statx answer asked for at least `s_fields`.
        static Identity of(const struct statx &info);
        static const unsigned s_fields;
    };

    /// Where a store leads under a name the deny list does not match.
    struct Place {
        QString path;  // resolved
        QString store; // the deny-list entry ("/.ssh")
        bool folder = false;
        bool operator==(const Place &) const = default;
    };

    static constexpr qsizetype s_entryLimit = 500000;

    /// `stores`: entries relative to the home ("/.ssh"), a partial last
    /// name covering its longer siblings; `trust`: how long ago a directory
    /// must have changed for its times to be trusted without inotify.
    explicit CredentialStoreIndex(QStringList stores, qsizetype limit = s_entryLimit, int trustSeconds = 2);
    ~CredentialStoreIndex();
    CredentialStoreIndex(const CredentialStoreIndex &) = delete;
    CredentialStoreIndex &operator=(const CredentialStoreIndex &) = delete;

    /// The one the file bridge asks, over SouboryBridge::homeStores().
    static CredentialStoreIndex &shared();

    /// Starts keeping the index of `home` current, without waiting for it.
    /// The first question starts it too, and waits for the first index.
    void start(const QString &home);

    /// Which store under `home` holds the file `file`. Thread-safe. A file
    /// whose birth is known is never taken for a store's file that went and
    /// left it its number.
    Answer find(const QString &home, const Identity &file);
    /// The same for a file known by its stat alone (its birth unknown).
    Answer find(const QString &home, const struct stat &file) { return find(home, Identity::of(file)); }

    /// Where the stores under `home` lead through links. Thread-safe; never
    /// waits for the index, nor starts it: where no index of `home` stands
    /// yet, or while it is built again, the places are found afresh
    /// (placesNow).
    QList<Place> places(const QString &home);

    /// Where `stores` under `home` lead through links as they are now,
    /// found afresh (a few system calls a store) and kept nowhere.
    static QList<Place> placesNow(const QStringList &stores, const QString &home);

    /// Starts keeping the index of `home` current and waits until it stands
    /// (for tests and benchmarks).
    void waitUntilBuilt(const QString &home);

    /// How many times the index has been built (for tests and benchmarks).
    int builds() const;
    /// How many questions waited for the index's thread (for tests and
    /// benchmarks).
    int waitsForUpdates() const;
    /// Forces the stat comparison instead of inotify (tests of that road).
    void setWatching(bool watching);
    /// Another budget of entries; the index is built again at once.
    void setLimit(qsizetype limit);

private:
    struct Snapshot;
    struct Folder {
        QByteArray path;
        bool follow = true; // stat, not lstat
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
    };
    // A watched folder: inside a store every event matters; on the way to
    // one only those naming an entry of `names` or starting with one of
    // `prefixes`.
    struct Watched {
        bool store = false;
        QByteArray path; // a store's folder: where it lies
        int storeIndex = -1;
        QList<QByteArray> names;
        QList<QByteArray> prefixes;
    };
    // What the events since the last index ask for.
    struct Change {
        bool changed = false;                          // something to take in
        bool full = false;                             // build the index again
        std::vector<std::pair<QByteArray, int>> added; // entries made in a store's folder, by store
        QSet<QByteArray> named;                        // their paths
        QSet<QByteArray> created;                      // those made new, not moved in
        timespec since{};                              // a little before the events were read
    };

    // Asking side.
    std::shared_ptr<const Snapshot> current(const QString &home, std::unique_lock<std::mutex> &lock);
    bool behind(const Snapshot &snapshot) const;
    struct Pending {
        bool known = false;       // false: the update must be waited for
        std::optional<int> store; // the store of the entry that is this file
    };
    Pending amongPending(const Snapshot &snapshot, const Identity &file) const;
    bool readEvents(std::unique_lock<std::mutex> &lock);
    void list(const std::pair<QByteArray, int> &entry);
    void forgetListed(const std::pair<QByteArray, int> &entry);
    void request(const QString &home, std::unique_lock<std::mutex> &lock);
    void rebuild(std::unique_lock<std::mutex> &lock);
    void wake();

    // The index's own thread.
    void run();
    std::shared_ptr<Snapshot> build(const QString &home, quint64 generation, qsizetype limit, bool watching);
    bool waitForChange(quint64 generation, std::unique_lock<std::mutex> &lock);
    bool changedByEvents(Change &change);
    std::shared_ptr<Snapshot> addTo(const Snapshot &last, const Change &change);
    bool stale();
    struct File;
    bool walk(std::vector<File> &files, const QByteArray &path, bool followTop, int store, qsizetype &budget);
    QByteArray follow(const QByteArray &path);
    void approach(const QByteArray &folder, const QByteArray &name, bool prefix);
    int watch(const QByteArray &path);
    void remember(const QByteArray &path, bool follow, const struct stat &info);
    bool recently(const timespec &time) const;

    const QStringList m_stores;
    const int m_trustSeconds;

    // Shared, under m_lock.
    mutable std::mutex m_lock;
    std::condition_variable m_updated;
    QString m_home;          // the home asked for
    quint64 m_requested = 0; // bumped by a new home, limit or road
    qsizetype m_limit;
    bool m_watching = true;
    int m_builds = 0;
    int m_waitsForUpdates = 0;
    std::shared_ptr<const Snapshot> m_snapshot;
    std::thread m_thread;
    bool m_started = false;
    std::atomic<bool> m_stopping = false;
    std::atomic<int> m_removed = 0;       // files removed from the stores since the last build
    // The events read (by the thread or a question) and not yet taken by
    // the thread; whether it is taking some in; the entries made in the
    // stores' folders that those hold and that were not removed since,
    // which questions look at, by store; whether a whole walk is ahead;
    // whether inotify watches every folder, so that the events tell every
    // change; whether the thread waits for events, so that one a question
    // read must wake it.
    Change m_change;
    bool m_taking = false;
    std::vector<std::pair<QByteArray, int>> m_pending;
    // Each listed entry is looked at where it is now by a question (a few:
    // a browser saving its session makes one or two names).
    static constexpr std::size_t s_mostPending = 64;
    bool m_pendingWalk = false;
    bool m_eventsWhole = false;
    bool m_threadWaits = false;
    quint64 m_reads = 0; // times events that change the stores were read
    // Without watches: a little before the thread last found every folder
    // as the index left it.
    timespec m_checked{};
    int m_wake[2] = {-1, -1};             // a pipe: a new request, or the end
    int m_watcher = -1;                   // inotify, for the object's whole life

    // The thread's own.
    bool m_watched = false;   // every folder is under an inotify watch
    bool m_tooRecent = false; // a folder changed too recently for the stat road
    qsizetype m_budget = 0;   // entries the last index may still grow by

    std::vector<Folder> m_folders;    // for the stat road
    std::map<int, Watched> m_watches; // by watch descriptor; changed under m_lock, read by questions
};
