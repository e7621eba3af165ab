#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <sys/types.h>
#include <ctime>

/// Finds what a terminal command must not see inside a folder it is given:
/// the credential stores of the deny list (SouboryBridge::zakazaneCesty),
/// the agents' state where it lies in the home (SouboryBridge::agentState)
/// and Unix sockets, which a read-only folder still lets one connect to.
///
/// The walk never follows symbolic links and never descends into a denied
/// entry. It is cached per folder: each directory walked keeps its identity
/// (device, inode) and its modification and change times, and a later check
/// only stats the directories; a directory whose stat differs is read again.
/// Creating, removing or renaming an entry changes its directory's times, and
/// the change time cannot be set back by a program, so the cache cannot miss
/// a new credential store. A directory changed within the last two seconds is
/// read again next time too, since timestamps are coarser than a fast writer.
/// The cost of a check on an unchanged folder is one lstat per directory.
/// Entries are matched by name: a name is denied when it starts with the last
/// part of a deny-list fragment whose earlier parts end the directory's path,
/// which is exactly when the full path would contain the fragment. The places
/// the home's stores lead to through links (CredentialStoreIndex) are masked
/// too, wherever they lie in the folder, and so is the agents' state where
/// the user's variables keep it (SouboryBridge::agentStatePlaces), under
/// either of its names; that state is never walked.
///
/// A folder holding more entries than the budget is reported as incomplete:
/// the caller refuses rather than grant what it could not examine.
class FolderCheck
{
public:
    struct Mask {
        QString cesta;
        bool slozka = false;
        bool operator==(const Mask &) const = default;
    };

    struct Vysledek {
        bool complete = true;   // false: the budget ran out, the folder must not be granted
        QList<Mask> masks;  // denied entries and sockets, in walk order (parents first)
        qint64 entries = 0;  // entries the folder holds (as far as counted)
        qint64 foldersRead = 0; // directories actually read in this check (not from the cache)
    };

    static constexpr qint64 s_entryLimit = 200000;

    /// `okno`: a directory changed less than this long ago is read again next time.
    explicit FolderCheck(std::chrono::seconds okno = std::chrono::seconds(2)) : m_okno(okno) {}

    static FolderCheck &shared();

    /// Examines `slozka` (a resolved path) within `limit` entries. Thread-safe.
    /// With `byName` false, only what lies inside: for a folder granted
    /// knowing that its own name is denied (an agent's own state, to that
    /// agent's run).
    Vysledek check(const QString &slozka, qint64 limit = s_entryLimit, bool byName = true);

    /// Whether a path contains a fragment of the credential deny list.
    static bool isForbidden(const QString &cesta);

    void clear();

private:
    // One directory walked: its identity and times when read, its entry
    // count, the masks among its own entries and its subdirectories (names
    // in the order read). Updated in place: an unchanged directory costs one
    // lstat and no allocation.
    struct Node {
        dev_t device = 0;
        ino_t inode = 0;
        timespec changed{};
        timespec stav{};
        bool wholeRead = false; // read whole at least once
        bool fresh = false;  // changed too recently to be trusted next time
        qint64 entries = 0;
        QList<Mask> masks;
        std::vector<std::pair<QByteArray, std::unique_ptr<Node>>> subfolders;
    };

    static void addPlaces(const QString &slozka, QList<Mask> &masks);
    /// The agents' state places inside `slozka`, as the walk meets them.
    static QList<QByteArray> statePlacesIn(const QString &slozka);
    bool projit(QByteArray &cesta, Node &uzel, Vysledek &vysledek, qint64 limit);
    bool readDirectory(const QByteArray &cesta, Node &uzel, Vysledek &vysledek, qint64 limit);

    bool nedavno(const timespec &cas) const;

    std::chrono::seconds m_okno;
    QMutex m_zamek;
    QList<QByteArray> m_homes; // the home's names, where the agents' state is denied
    QList<QByteArray> m_notWalked; // the agents' state places inside the folder checked
    std::map<QString, std::unique_ptr<Node>> m_stromy;
};
