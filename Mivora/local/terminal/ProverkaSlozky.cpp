/*
 * Finds what a terminal command must not see inside a folder: entries whose path contains a
 * deny-list fragment, and Unix sockets, never following links. Each check builds a new per-path
 * tree of nodes from the one cached for that folder, reusing a node whose device, inode,
 * modification and change times still match and that was not changed too recently. Every public
 * call that touches the cache holds m_zamek, and at most 32 folders stay cached.
 */
#include "ProverkaSlozky.h"

#include "SouboryBridge.h"

#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcProverka, "mivora.proverkaslozky")

namespace {

// Folders kept in the cache; beyond that it starts over (the allowed
// folders and program folders are a handful).
constexpr int s_nejvyseStromu = 32;

// Nanoseconds count too, so a change within the same second still invalidates a node.
bool stejne(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The root takes no second slash: spojit("/", "etc") gives "/etc", spojit("/home", "a") gives
// "/home/a".
QString spojit(const QString &slozka, const QString &jmeno)
{
    return (slozka == QLatin1String("/") ? QString() : slozka) + QLatin1Char('/') + jmeno;
}

} // namespace

ProverkaSlozky &ProverkaSlozky::sdilena()
{
    static ProverkaSlozky s_proverka;
    return s_proverka;
}

// Only whole seconds are compared: with a two-second window, a time of 100.9 s counts as recent
// while the clock reads 100 or 101 s, not at 102 s.
bool ProverkaSlozky::nedavno(const timespec &cas) const
{
    timespec ted{};
    ::clock_gettime(CLOCK_REALTIME, &ted);
    return ted.tv_sec - cas.tv_sec < m_okno.count();
}

// A plain substring test on the whole path, so a fragment "/a/b" also matches "/x/a/bc".
bool ProverkaSlozky::jeZakazana(const QString &cesta)
{
    for (const QString &fragment : SouboryBridge::zakazaneCesty()) {
        if (cesta.contains(fragment))
            return true;
    }
    return false;
}

void ProverkaSlozky::vyprazdnit()
{
    QMutexLocker lock(&m_zamek);
    m_stromy.clear();
}

// A folder whose own path is denied is masked whole, neither walked nor cached.
ProverkaSlozky::Vysledek ProverkaSlozky::proverit(const QString &slozka, qint64 limit)
{
    QMutexLocker lock(&m_zamek);
    Vysledek vysledek;
    if (jeZakazana(slozka)) {
        vysledek.masky.append({slozka, true});
        return vysledek;
    }
    // value() yields an empty tree for a folder not seen before, so every node is then read.
    const Strom stary = m_stromy.value(slozka);
    Strom novy;
    vysledek.uplna = projit(slozka, stary, novy, vysledek, limit);
    if (!vysledek.uplna)
        qCWarning(lcProverka) << "entry budget spent while examining" << slozka;
    // The cache starts over only when a new folder would exceed the bound; replacing a known
    // folder keeps the rest.
    if (m_stromy.size() >= s_nejvyseStromu && !m_stromy.contains(slozka))
        m_stromy.clear();
    // Only whole directories were stored, so even a cut-short walk leaves
    // entries that the next check may reuse.
    m_stromy.insert(slozka, std::move(novy));
    return vysledek;
}

// Depth first; a false result means the budget ran out and stops every level above.
bool ProverkaSlozky::projit(const QString &slozka, const Strom &stary, Strom &novy, Vysledek &vysledek, qint64 limit)
{
    const QByteArray nazev = QFile::encodeName(slozka);
    struct stat info {};
    if (::lstat(nazev.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return true; // gone meanwhile: nothing there to hide

    Uzel uzel;
    const auto it = stary.constFind(slozka);
    if (it != stary.constEnd() && !it->cerstvy && it->zarizeni == info.st_dev && it->inode == info.st_ino
        && stejne(it->zmena, info.st_mtim) && stejne(it->stav, info.st_ctim)) {
        uzel = *it;
        // A cached count is still charged against the budget, so an unchanged oversized folder is
        // refused again.
        vysledek.polozek += uzel.polozek;
        if (vysledek.polozek > limit)
            return false;
    } else {
        uzel.zarizeni = info.st_dev;
        uzel.inode = info.st_ino;
        uzel.zmena = info.st_mtim;
        uzel.stav = info.st_ctim;
        uzel.cerstvy = nedavno(info.st_mtim) || nedavno(info.st_ctim);
        DIR *adresar = ::opendir(nazev.constData());
        // Returning before the insert leaves no node, so the directory is tried again next check.
        if (!adresar)
            return true; // unreadable for us, so the command cannot read it either
        ++vysledek.prectenoSlozek;
        while (const dirent *polozka = ::readdir(adresar)) {
            if (std::strcmp(polozka->d_name, ".") == 0 || std::strcmp(polozka->d_name, "..") == 0)
                continue;
            // Links and ordinary files count toward the budget as well.
            ++uzel.polozek;
            if (++vysledek.polozek > limit) {
                ::closedir(adresar);
                return false;
            }
            unsigned char typ = polozka->d_type;
            // On file systems that give no type, lstat decides; if it fails the entry stays
            // unknown and only a denied name masks it.
            if (typ == DT_UNKNOWN) {
                struct stat dalsi {};
                const QByteArray cesta = nazev + '/' + polozka->d_name;
                if (::lstat(cesta.constData(), &dalsi) == 0)
                    typ = S_ISDIR(dalsi.st_mode) ? DT_DIR : S_ISLNK(dalsi.st_mode) ? DT_LNK
                        : S_ISSOCK(dalsi.st_mode)                                    ? DT_SOCK
                                                                                     : DT_REG;
            }
            const QString jmeno = QFile::decodeName(polozka->d_name);
            const QString cesta = spojit(slozka, jmeno);
            // A link is never masked: it holds nothing itself, and whatever
            // it points to is hidden or not on its own.
            if (typ == DT_LNK)
                continue;
            // A denied entry is masked and never descended into.
            if (jeZakazana(cesta))
                uzel.masky.append({cesta, typ == DT_DIR});
            else if (typ == DT_DIR)
                uzel.podslozky.append(jmeno);
            else if (typ == DT_SOCK)
                uzel.masky.append({cesta, false});
        }
        ::closedir(adresar);
    }
    vysledek.masky += uzel.masky;
    // Copied before the node is moved into the new tree.
    const QStringList podslozky = uzel.podslozky;
    novy.insert(slozka, std::move(uzel));
    for (const QString &podslozka : podslozky) {
        if (!projit(spojit(slozka, podslozka), stary, novy, vysledek, limit))
            return false;
    }
    return true;
}
