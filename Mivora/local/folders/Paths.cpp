/*
 * String helpers for absolute paths. standardize makes a path absolute against the process's
 * current directory and cleans it lexically. resolveLinks then resolves links in the longest
 * prefix QFileInfo can canonicalise and reattaches the rest. liesIn tests containment by whole
 * components, and isSystem applies it to a fixed list of system folders.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Paths {

QString standardize(const QString &cesta)
{
    return QDir::cleanPath(QDir::isAbsolutePath(cesta) ? cesta : QDir::current().absoluteFilePath(cesta));
}

QString resolveLinks(const QString &cesta)
{
    QString prefix = standardize(cesta);
    QString rest;
    // For /home/u/link/new/file where "new" does not exist: the full path and /home/u/link/new
    // fail, rest becomes "new/file", and /home/u/link canonicalises to, say, /data/x, giving
    // /data/x/new/file.
    while (true) {
        const QString resolved = QFileInfo(prefix).canonicalFilePath();
        if (!resolved.isEmpty())
            return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + QLatin1Char('/') + rest);
        // If not even the root canonicalises, the lexically standardised path is returned
        // unresolved.
        if (prefix == QLatin1String("/"))
            return standardize(cesta);
        const qsizetype slash = prefix.lastIndexOf(QLatin1Char('/'));
        const QString name = prefix.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        // A slash at index 0 means the prefix was one component below the root, such as "/home",
        // so the next try is "/" itself.
        prefix = slash <= 0 ? QStringLiteral("/") : prefix.left(slash);
    }
}

bool liesIn(const QString &cesta, const QString &slozka)
{
    if (slozka == QLatin1String("/"))
        return cesta.startsWith(QLatin1Char('/'));
    // Appending "/" keeps /home/ab from counting as inside /home/a.
    return cesta == slozka || cesta.startsWith(slozka + QLatin1Char('/'));
}

QString canonical(const QString &cesta)
{
    const QString resolved = QFileInfo(cesta).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(cesta) : resolved;
}

const QStringList &systemFolders()
{
    static const QStringList s_folders{QStringLiteral("/usr"),    QStringLiteral("/bin"),   QStringLiteral("/sbin"),
                                       QStringLiteral("/lib"),    QStringLiteral("/lib32"), QStringLiteral("/lib64"),
                                       QStringLiteral("/libx32"), QStringLiteral("/etc")};
    return s_folders;
}

bool isSystem(const QString &cesta)
{
    const QStringList &folders = systemFolders();
    return std::any_of(folders.begin(), folders.end(), [&cesta](const QString &f) { return liesIn(cesta, f); });
}

} // namespace Paths
