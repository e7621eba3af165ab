/*
 * Reads and writes folders in the vdir layout. The private scanner `polozky` lists a folder with
 * readdir and stat. `collections()` calls it for sub-folders and names each one from its
 * `displayname` file. `itemFiles()` and `files()` call it for item files and add the folder path
 * to each name. `zapis`, `smaz` and `createCollection` change files and turn a Qt file error into
 * a Czech reason through `duvod`. `watchSeesEveryChange` uses statfs's type to decide whether an
 * inotify watch can be relied on.
 */
#include "Vdir.h"

#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>

#include <dirent.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first line of a `displayname` file; the file is tiny by convention,
// so only its beginning is read.
QString prvniRadek(const QString &cesta)
{
    QFile soubor(cesta);
    if (!soubor.open(QIODevice::ReadOnly))
        return {};
    // At most 4096 bytes are read, so a longer first line is cut at that length.
    const QByteArray zacatek = soubor.read(4096);
    const qsizetype end = zacatek.indexOf('\n');
    // With no newline, everything read counts as the line. Trimming turns a file of only
    // whitespace into an empty name, and callers then fall back to the folder's name.
    return QString::fromUtf8(end < 0 ? zacatek : zacatek.left(end)).trimmed();
}

// Names other programs leave while writing: vdirsyncer's and editors'
// temporary and backup files.
bool jeDocasny(const QString &nazev)
{
    // Only ".tmp" is matched without regard to case: "a.TMP" is skipped, but "a.SWP" is kept.
    return nazev.endsWith(QLatin1Char('~')) || nazev.endsWith(QLatin1String(".tmp"), Qt::CaseInsensitive)
        || nazev.endsWith(QLatin1String(".swp")) || nazev.startsWith(QLatin1Char('#'));
}

// Sub-entries of a folder that are of the wanted kind, sorted by name, with
// what stat says of each (through a symbolic link). readdir and one stat
// each (two for a link): a collection may hold tens of thousands of items.
std::vector<Vdir::ItemFile> polozky(const QString &slozka, bool slozky, const QString &suffix)
{
    std::vector<Vdir::ItemFile> vysledek;
    // A missing or unreadable folder gives an empty list, so `collections()` reports no
    // collections and `files()` reports no files.
    DIR *adresar = ::opendir(QFile::encodeName(slozka).constData());
    if (!adresar)
        return vysledek;
    // The prefix is built once as bytes, so each stat uses the raw `d_name` bytes rather than a
    // name decoded and encoded again.
    const QByteArray predpona = QFile::encodeName(slozka) + '/';
    while (const dirent *record = ::readdir(adresar)) {
        const QString nazev = QFile::decodeName(record->d_name);
        // The leading-dot test also drops "." and "..".
        if (nazev.startsWith(QLatin1Char('.')) || jeDocasny(nazev))
            continue;
        // The suffix is checked only for files, and without regard to case: "a.ICS" matches
        // ".ics". Folders are called with an empty suffix.
        if (!slozky && !nazev.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        Vdir::ItemFile entry{nazev, {}, false};
        const QByteArray path = predpona + record->d_name;
        // lstat comes first to learn whether the entry is a link; stat then follows the link. An
        // entry removed since readdir is dropped, and so is a link whose target is missing.
        if (::lstat(path.constData(), &entry.info) != 0)
            continue;
        entry.link = S_ISLNK(entry.info.st_mode);
        if (entry.link && ::stat(path.constData(), &entry.info) != 0)
            continue;
        // Only directories (when scanning folders) or regular files (otherwise) are kept, which
        // drops devices, sockets and pipes.
        if (slozky ? S_ISDIR(entry.info.st_mode) : S_ISREG(entry.info.st_mode))
            vysledek.push_back(std::move(entry));
    }
    ::closedir(adresar);
    // readdir's order is not defined, so the entries are sorted by their bare names (QString
    // order) to give stable results.
    std::sort(vysledek.begin(), vysledek.end(),
              [](const Vdir::ItemFile &a, const Vdir::ItemFile &b) { return a.path < b.path; });
    return vysledek;
}

// Checking the folder comes first because a missing or read-only folder explains a failure better
// than the error kind does; only then is the kind mapped.
QString duvod(QFileDevice::FileError chyba, const QString &slozka)
{
    if (!QFileInfo(slozka).isDir())
        return QStringLiteral("složka neexistuje");
    if (::access(QFile::encodeName(slozka).constData(), W_OK) != 0)
        return QStringLiteral("do složky nelze zapisovat");
    switch (chyba) {
    case QFileDevice::PermissionsError:
        return QStringLiteral("chybí oprávnění");
    case QFileDevice::ResizeError:
    case QFileDevice::WriteError:
        return QStringLiteral("zápis selhal, možná je plný disk");
    case QFileDevice::RenameError:
        return QStringLiteral("soubor nelze nahradit");
    default:
        return QStringLiteral("soubor nelze otevřít");
    }
}

// A collection id becomes a folder name, so it must be one plain name.
bool jeProstyNazev(const QString &nazev)
{
    // "../x" and ".hidden" fail the leading-dot test and "a/b" fails the slash test, so the id can
    // only name a direct child of the root.
    return !nazev.isEmpty() && !nazev.startsWith(QLatin1Char('.')) && !nazev.contains(QLatin1Char('/'))
        && !nazev.contains(QChar(0)) && nazev.size() <= 200;
}

} // namespace

namespace Vdir {

QString accountName(const QString &root)
{
    // cleanPath drops a trailing slash, so for "/x/cal/" fileName() gives "cal" rather than an
    // empty name.
    const QString cesta = QDir::cleanPath(root);
    const QString nazev = prvniRadek(cesta + QStringLiteral("/displayname"));
    return nazev.isEmpty() ? QFileInfo(cesta).fileName() : nazev;
}

std::vector<Collection> collections(const QString &root)
{
    const QString cesta = QDir::cleanPath(root);
    std::vector<Collection> vysledek;
    const std::vector<ItemFile> slozky = polozky(cesta, true, {});
    // An empty or unreadable root returns before its `displayname` is read.
    if (slozky.empty())
        return vysledek;
    const QString ucet = accountName(cesta);
    for (const ItemFile &slozka : slozky) {
        const QString &id = slozka.path;
        Collection k;
        k.id = id;
        k.cesta = cesta + QLatin1Char('/') + id;
        const QString nazev = prvniRadek(k.cesta + QStringLiteral("/displayname"));
        k.nazev = nazev.isEmpty() ? id : nazev;
        k.ucet = ucet;
        // A collection is writable only when the process may both write and enter the folder and
        // no `.read-only` marker exists. Both checks happen once, at scan time.
        k.writable = ::access(QFile::encodeName(k.cesta).constData(), W_OK | X_OK) == 0
            && !QFileInfo::exists(k.cesta + QStringLiteral("/.read-only"));
        vysledek.push_back(std::move(k));
    }
    return vysledek;
}

std::vector<ItemFile> itemFiles(const QString &slozka, const QString &suffix)
{
    const QString cesta = QDir::cleanPath(slozka);
    std::vector<ItemFile> vysledek = polozky(cesta, false, suffix);
    for (ItemFile &soubor : vysledek)
        soubor.path.prepend(cesta + QLatin1Char('/'));
    return vysledek;
}

QStringList files(const QString &slozka, const QString &suffix)
{
    QStringList vysledek;
    for (ItemFile &soubor : itemFiles(slozka, suffix))
        vysledek.append(std::move(soubor.path));
    return vysledek;
}

QString newItemPath(const Collection &collections, const QString &suffix)
{
    // The loop keeps generating UUID names until one names no existing file; a repeat is
    // practically never expected.
    for (;;) {
        const QString cesta =
            collections.cesta + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
        if (!QFileInfo::exists(cesta))
            return cesta;
    }
}

std::optional<QString> zapis(const QString &cesta, const QByteArray &obsah)
{
    const QString slozka = QFileInfo(cesta).absolutePath();
    // Items hold private appointments: a new file is the owner's alone, an
    // existing one keeps its permissions.
    const auto chyba = AtomicFile::write(cesta, obsah, AtomicFile::Mode::KeepExisting);
    // An empty result from AtomicFile::write means the write succeeded.
    if (!chyba)
        return std::nullopt;
    // A write error carries its own reason; any other kind is explained from the folder. Example:
    // "Soubor „a.ics“ nelze uložit, chybí oprávnění."
    const QString proc = chyba->kind == QFileDevice::WriteError
        ? QStringLiteral("zápis selhal: %1").arg(chyba->reason())
        : duvod(chyba->kind, slozka);
    return QStringLiteral("Soubor „%1“ nelze uložit, %2.").arg(QFileInfo(cesta).fileName(), proc);
}

std::optional<QString> smaz(const QString &cesta)
{
    QFile soubor(cesta);
    // A file that is already gone counts as removed, so deleting twice gives no error.
    if (!soubor.exists())
        return std::nullopt;
    if (!soubor.remove())
        return QStringLiteral("Soubor „%1“ nelze smazat, %2.")
            .arg(QFileInfo(cesta).fileName(), duvod(soubor.error(), QFileInfo(cesta).absolutePath()));
    return std::nullopt;
}

bool watchSeesEveryChange(qint64 fileSystemType)
{
    // f_type is narrowed to 32 bits so it compares against the header's 32-bit magic constants.
    switch (quint32(fileSystemType)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case CIFS_SUPER_MAGIC:
    case SMB2_SUPER_MAGIC:
    case FUSE_SUPER_MAGIC: // sshfs, rclone, GVfs, virtiofs, GlusterFS…
    case V9FS_MAGIC:
    case CODA_SUPER_MAGIC:
    case AFS_SUPER_MAGIC:
    case AFS_FS_MAGIC:
    case CEPH_SUPER_MAGIC:
    case OCFS2_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    // Types linux/magic.h does not name: GFS2, Lustre, VirtualBox's shared
    // folders.
    case 0x01161970:
    case 0x0BD00BD0:
    case 0x786F4256:
        return false;
    // Every type not listed, including local types the code does not know, is trusted.
    default:
        return true;
    }
}

bool watchSeesEveryChange(const QString &slozka)
{
    struct statfs info {};
    // A failing statfs, for example on a missing folder, gives false, the cautious answer.
    if (::statfs(QFile::encodeName(slozka).constData(), &info) != 0)
        return false;
    return watchSeesEveryChange(qint64(info.f_type));
}

std::optional<QString> createCollection(const QString &root, const QString &id, const QString &nazev)
{
    if (!jeProstyNazev(id))
        return QStringLiteral("Název složky „%1“ není platný.").arg(id);
    const QString cesta = QDir::cleanPath(root) + QLatin1Char('/') + id;
    // An existing folder is reused and only its `displayname` is rewritten, so calling this again
    // retitles the collection.
    if (!QFileInfo(cesta).isDir()) {
        // Only the last level is created, with access for the owner alone, so the root must
        // already exist. A failure is explained against the root, with OpenError standing for the
        // generic text.
        if (!QDir().mkdir(cesta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QStringLiteral("Složku „%1“ nelze založit, %2.")
                .arg(id, duvod(QFileDevice::OpenError, QDir::cleanPath(root)));
    }
    // The title is stored trimmed and followed by a newline, which `prvniRadek` stops at. An empty
    // title writes just "\n", and the folder's name is then shown instead.
    return zapis(cesta + QStringLiteral("/displayname"), nazev.trimmed().toUtf8() + '\n');
}

} // namespace Vdir
