#include "FolderCheck.h"

#include "CredentialStoreIndex.h"
#include "Paths.h"
#include "SouboryBridge.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcProverka, "mivora.proverkaslozky")

namespace {

// Folders kept in the cache; beyond that it starts over (the allowed
// folders and program folders are a handful).
constexpr std::size_t s_nejvyseStromu = 32;

bool stejne(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The deny list split for matching names: a fragment "/a/b/c" denies an
// entry whose name starts with "c" in a directory whose path ends with "/a/b"
// (a fragment of one part, in every directory). A path contains the fragment
// exactly when one of its entries is denied so, as the walk never enters a
// denied entry and starts from a folder that is not denied itself.
struct DenyPattern {
    QByteArray folder; // "/a/b", or empty
    QByteArray name;   // "c"
};

const std::vector<DenyPattern> &denyPatterns()
{
    static const std::vector<DenyPattern> s_patterns = [] {
        std::vector<DenyPattern> patterns;
        for (const QString &fragment : SouboryBridge::zakazaneCesty()) {
            const QByteArray text = QFile::encodeName(fragment);
            const qsizetype slash = text.lastIndexOf('/');
            patterns.push_back({text.left(slash), text.mid(slash + 1)});
        }
        return patterns;
    }();
    return s_patterns;
}

// The agents' state, denied by name in the home alone.
const std::vector<QByteArray> &agentStateNames()
{
    static const std::vector<QByteArray> s_names = [] {
        std::vector<QByteArray> names;
        for (const QString &entry : SouboryBridge::agentState())
            names.push_back(QFile::encodeName(entry.mid(1)));
        return names;
    }();
    return s_names;
}

// The name prefixes denied in the directory at `folder`; `homes` are the
// home's names.
std::vector<QByteArrayView> deniedNamePrefixes(const QByteArray &folder, const QList<QByteArray> &homes)
{
    std::vector<QByteArrayView> prefixes;
    for (const DenyPattern &pattern : denyPatterns()) {
        if (pattern.folder.isEmpty() || folder.endsWith(pattern.folder))
            prefixes.push_back(pattern.name);
    }
    if (homes.contains(folder)) {
        for (const QByteArray &name : agentStateNames())
            prefixes.push_back(name);
    }
    return prefixes;
}

bool isDenied(const char *name, const std::vector<QByteArrayView> &prefixes)
{
    for (const QByteArrayView prefix : prefixes) {
        if (name[0] == prefix[0] && std::strncmp(name, prefix.data(), std::size_t(prefix.size())) == 0)
            return true;
    }
    return false;
}

// Appends "/name" to a path ("/" itself takes no second slash) and gives the
// length to cut it back to.
qsizetype appendName(QByteArray &path, QByteArrayView name)
{
    const qsizetype length = path.size();
    if (path != "/")
        path += '/';
    path.append(name);
    return length;
}

} // namespace

FolderCheck &FolderCheck::shared()
{
    static FolderCheck s_proverka;
    return s_proverka;
}

bool FolderCheck::nedavno(const timespec &cas) const
{
    timespec ted{};
    ::clock_gettime(CLOCK_REALTIME, &ted);
    return ted.tv_sec - cas.tv_sec < m_okno.count();
}

bool FolderCheck::isForbidden(const QString &cesta)
{
    return SouboryBridge::deniedFragment(cesta).has_value();
}

void FolderCheck::clear()
{
    QMutexLocker lock(&m_zamek);
    m_stromy.clear();
}

FolderCheck::Vysledek FolderCheck::check(const QString &slozka, qint64 limit, bool byName)
{
    QMutexLocker lock(&m_zamek);
    m_homes.clear();
    for (const QString &home : SouboryBridge::homeNames())
        m_homes.append(QFile::encodeName(home));
    Vysledek vysledek;
    if (byName && isForbidden(slozka)) {
        vysledek.masks.append({slozka, true});
        return vysledek;
    }
    auto strom = m_stromy.find(slozka);
    if (strom == m_stromy.end()) {
        if (m_stromy.size() >= s_nejvyseStromu)
            m_stromy.clear();
        strom = m_stromy.emplace(slozka, std::make_unique<Node>()).first;
    }
    m_notWalked = statePlacesIn(slozka);
    QByteArray cesta = QFile::encodeName(slozka);
    // Only whole directories are taken as read, so even a cut-short walk
    // leaves what the next check may reuse.
    vysledek.complete = projit(cesta, *strom->second, vysledek, limit);
    if (!vysledek.complete)
        qCWarning(lcProverka) << "entry budget spent while examining" << slozka;
    addPlaces(slozka, vysledek.masks);
    return vysledek;
}

QList<QByteArray> FolderCheck::statePlacesIn(const QString &slozka)
{
    QList<QByteArray> places;
    for (const QString &place : SouboryBridge::agentStatePlaces() + SouboryBridge::appCacheNames()) {
        if (place != slozka && Paths::liesIn(place, slozka))
            places.append(QFile::encodeName(place));
    }
    return places;
}

void FolderCheck::addPlaces(const QString &slozka, QList<Mask> &masks)
{
    const auto add = [&masks](const QString &path, bool folder) {
        const bool covered = std::any_of(masks.cbegin(), masks.cend(), [&path](const Mask &mask) {
            return mask.slozka && Paths::liesIn(path, mask.cesta);
        });
        if (covered)
            return;
        // What it covers needs no mask of its own (bubblewrap could not
        // even make one's mount point in a masked folder).
        if (folder)
            masks.removeIf([&path](const Mask &mask) { return Paths::liesIn(mask.cesta, path); });
        masks.append({path, folder});
    };
    // The walk matches names and never follows a link; where a store leads
    // through one (a dotfile manager's folder) it is found by its place.
    const QList<CredentialStoreIndex::Place> places = CredentialStoreIndex::shared().places(QDir::homePath());
    for (const CredentialStoreIndex::Place &place : places) {
        if (place.path != slozka && Paths::liesIn(place.path, slozka))
            add(place.path, place.folder);
    }
    // The agents' state where the user's variables keep it: their logins,
    // settings and session logs, wherever the user put them. Only what is
    // there is masked: a link holds nothing itself (where it leads is a
    // place of its own, under its resolved name), and a mask where nothing
    // is would have to be made.
    for (const QByteArray &place : statePlacesIn(slozka)) {
        struct stat info {};
        if (::lstat(place.constData(), &info) == 0 && !S_ISLNK(info.st_mode))
            add(QFile::decodeName(place), S_ISDIR(info.st_mode));
    }
}

bool FolderCheck::projit(QByteArray &cesta, Node &uzel, Vysledek &vysledek, qint64 limit)
{
    struct stat info {};
    if (::lstat(cesta.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        uzel = Node{}; // gone meanwhile: nothing there to hide
        return true;
    }
    const bool valid = uzel.wholeRead && !uzel.fresh && uzel.device == info.st_dev && uzel.inode == info.st_ino
        && stejne(uzel.changed, info.st_mtim) && stejne(uzel.stav, info.st_ctim);
    if (valid) {
        vysledek.entries += uzel.entries;
        if (vysledek.entries > limit)
            return false;
    } else {
        uzel.device = info.st_dev;
        uzel.inode = info.st_ino;
        uzel.changed = info.st_mtim;
        uzel.stav = info.st_ctim;
        uzel.fresh = nedavno(info.st_mtim) || nedavno(info.st_ctim);
        if (!readDirectory(cesta, uzel, vysledek, limit))
            return false;
    }
    vysledek.masks += uzel.masks;
    for (auto &[jmeno, podslozka] : uzel.subfolders) {
        const qsizetype delka = appendName(cesta, jmeno);
        // An agent's state is masked whole (addPlaces), whatever it holds:
        // its size is no reason to refuse the folder. Decided at each walk,
        // not kept in the cache, as such places become known later.
        if (!m_notWalked.isEmpty() && m_notWalked.contains(cesta)) {
            cesta.truncate(delka);
            continue;
        }
        const bool dal = projit(cesta, *podslozka, vysledek, limit);
        cesta.truncate(delka);
        if (!dal)
            return false;
    }
    return true;
}

bool FolderCheck::readDirectory(const QByteArray &cesta, Node &uzel, Vysledek &vysledek, qint64 limit)
{
    // Until read whole, the directory counts as never read: a walk cut short
    // by the budget leaves nothing half-known behind.
    uzel.wholeRead = false;
    DIR *adresar = ::opendir(cesta.constData());
    if (!adresar) {
        // Unreadable for us, so the command cannot read it either.
        uzel.entries = 0;
        uzel.masks.clear();
        uzel.subfolders.clear();
        uzel.wholeRead = true;
        return true;
    }
    ++vysledek.foldersRead;
    const std::vector<QByteArrayView> zakazana = deniedNamePrefixes(cesta, m_homes);
    // Subdirectories already known keep their own cache, under their names.
    std::vector<std::pair<QByteArray, std::unique_ptr<Node>>> stare = std::move(uzel.subfolders);
    std::sort(stare.begin(), stare.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<std::pair<QByteArray, std::unique_ptr<Node>>> subfolders;
    QList<Mask> masks;
    qint64 entries = 0;
    QByteArray plna = cesta;
    while (const dirent *polozka = ::readdir(adresar)) {
        const char *jmeno = polozka->d_name;
        if (jmeno[0] == '.' && (jmeno[1] == '\0' || (jmeno[1] == '.' && jmeno[2] == '\0')))
            continue;
        ++entries;
        if (++vysledek.entries > limit) {
            ::closedir(adresar);
            // The subdirectories keep their caches for the next read.
            for (auto &podslozka : stare) {
                if (podslozka.second)
                    subfolders.push_back(std::move(podslozka));
            }
            uzel.subfolders = std::move(subfolders);
            return false;
        }
        unsigned char typ = polozka->d_type;
        // A link is never masked: it holds nothing itself, and whatever it
        // points to is hidden or not on its own.
        if (typ == DT_LNK)
            continue;
        const bool zakazany = isDenied(jmeno, zakazana);
        if (!zakazany && typ != DT_DIR && typ != DT_SOCK && typ != DT_UNKNOWN)
            continue; // the common case: an ordinary file, nothing to keep
        const qsizetype delka = appendName(plna, jmeno);
        if (typ == DT_UNKNOWN) {
            struct stat dalsi {};
            if (::lstat(plna.constData(), &dalsi) == 0)
                typ = S_ISDIR(dalsi.st_mode) ? DT_DIR : S_ISLNK(dalsi.st_mode) ? DT_LNK
                    : S_ISSOCK(dalsi.st_mode)                                    ? DT_SOCK
                                                                                 : DT_REG;
        }
        if (typ != DT_LNK) {
            if (zakazany) {
                masks.append({QFile::decodeName(plna), typ == DT_DIR});
            } else if (typ == DT_DIR) {
                QByteArray nazev(jmeno);
                const auto it = std::lower_bound(stare.begin(), stare.end(), nazev,
                                                 [](const auto &a, const QByteArray &b) { return a.first < b; });
                std::unique_ptr<Node> podslozka = it != stare.end() && it->first == nazev && it->second
                    ? std::move(it->second)
                    : std::make_unique<Node>();
                subfolders.emplace_back(std::move(nazev), std::move(podslozka));
            } else if (typ == DT_SOCK) {
                masks.append({QFile::decodeName(plna), false});
            }
        }
        plna.truncate(delka);
    }
    ::closedir(adresar);
    uzel.entries = entries;
    uzel.masks = std::move(masks);
    uzel.subfolders = std::move(subfolders);
    uzel.wholeRead = true;
    return true;
}
