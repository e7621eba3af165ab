#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

/// The files of the home's credential stores by what they are (device and
/// inode), so a file reached under another name (a hard link into an
/// allowed folder) is known for what it is without searching the stores at
/// every read.
///
/// The index is built on the first question and kept. Every directory it
/// walked, and every folder on the way to a store, is watched with inotify
/// (the watch set before the directory is read, so nothing made meanwhile
/// is missed); an event that could change what the stores hold marks it
/// stale, and the next question builds it again. A file of a store linked
/// elsewhere keeps its inode, so the index still knows it. Where inotify
/// cannot watch everything, every directory's identity and times are
/// compared instead at each question (a change time no program can set
/// back), and a directory changed too recently to be trusted makes the next
/// question build it again.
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

    /// Which store under `home` holds the file `file` (its stat). Thread-safe.
    Answer find(const QString &home, const struct stat &file);

    /// How many times the index has been built (for tests and benchmarks).
    int builds() const;
    /// Forces the stat comparison instead of inotify (tests of that road).
    void setWatching(bool watching);
    /// Another budget of entries; the index is built again at the next question.
    void setLimit(qsizetype limit);

private:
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
        QList<QByteArray> names;
        QList<QByteArray> prefixes;
    };
    struct File {
        dev_t device;
        ino_t inode;
        int store;
        bool operator<(const File &o) const { return std::pair(device, inode) < std::pair(o.device, o.inode); }
    };

    bool stale();
    void build(const QString &home);
    bool walk(const QByteArray &path, bool followTop, int store, qsizetype &budget);
    void approach(const QByteArray &folder, const QByteArray &name, bool prefix);
    int watch(const QByteArray &path);
    void remember(const QByteArray &path, bool follow, const struct stat &info);
    bool recently(const timespec &time) const;

    const QStringList m_stores;
    qsizetype m_limit;
    const int m_trustSeconds;
    mutable QMutex m_lock;
    QString m_home; // the home the index was built for
    bool m_built = false;
    bool m_complete = true;
    bool m_watching = true;
    bool m_watched = false;   // every folder is under an inotify watch
    bool m_tooRecent = false; // a folder changed too recently for the stat road
    int m_watcher = -1;
    int m_builds = 0;
    std::vector<File> m_files;        // sorted
    std::vector<Folder> m_folders;    // for the stat road
    std::map<int, Watched> m_watches; // by watch descriptor
};
