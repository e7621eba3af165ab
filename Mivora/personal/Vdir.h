#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include <sys/stat.h>

/// One collection of a vdir root: a calendar, a reminder list or an address
/// book, one sub-folder holding one item per file.
struct Collection {
    /// The folder's name under the root; stable across runs, so the
    /// settings keep it.
    QString id;
    /// The `displayname` file's first line, else the folder's name.
    QString nazev;
    /// The root's `displayname`, else the root folder's name.
    QString ucet;
    /// False when the folder cannot be written or holds a `.read-only` file.
    bool writable = false;
    /// The folder's absolute path.
    QString cesta;

    bool operator==(const Collection &) const = default;
};

/// The layout vdirsyncer, khal, khard and todoman share: a root folder whose
/// sub-folders are collections, each item one file. Paths are only ever
/// built from what scanning found or from generated names, never from text
/// that came from outside.
namespace Vdir {

/// The account name of a root.
[[nodiscard]] QString accountName(const QString &root);
/// The root's collections in path order; hidden folders are skipped. An
/// unreadable or missing root has none.
[[nodiscard]] std::vector<Collection> collections(const QString &root);
/// The item files of one collection with the extension (".ics", ".vcf"),
/// sorted by name; hidden and temporary files are skipped.
[[nodiscard]] QStringList files(const QString &slozka, const QString &suffix);
/// An item file as files() finds it, with what stat said of it then
/// (through a symbolic link), so a caller need not look it up again.
struct ItemFile {
    QString path;
    struct stat info;
    bool link = false;
};
/// The same files as files(), each with its ItemFile.
[[nodiscard]] std::vector<ItemFile> itemFiles(const QString &slozka, const QString &suffix);
/// A new item's path in the collection: a generated unique name with the
/// extension.
[[nodiscard]] QString newItemPath(const Collection &collections, const QString &suffix);
/// Writes a file through a temporary file and a rename, so a crash leaves
/// either the old or the new content. Returns the Czech error text on failure.
[[nodiscard]] std::optional<QString> zapis(const QString &cesta, const QByteArray &obsah);
/// Removes an item file. Returns the Czech error text on failure.
[[nodiscard]] std::optional<QString> smaz(const QString &cesta);
/// Whether a watch (inotify) on a folder of a file system of this type
/// (statfs's f_type) reports every change to the files in it. False for
/// network, cluster and FUSE file systems (NFS, SMB, sshfs, 9p…): another
/// machine, or whatever a FUSE daemon serves, changes files there without
/// this kernel seeing it.
[[nodiscard]] bool watchSeesEveryChange(qint64 fileSystemType);
/// The same for the file system the folder lies on; false when it cannot
/// be told.
[[nodiscard]] bool watchSeesEveryChange(const QString &slozka);
/// Makes a collection folder `id` titled `nazev` under the root (with its
/// `displayname` file). Returns the Czech error text on failure.
[[nodiscard]] std::optional<QString> createCollection(const QString &root, const QString &id, const QString &nazev);

} // namespace Vdir
