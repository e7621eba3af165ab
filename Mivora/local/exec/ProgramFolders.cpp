#include "ProgramFolders.h"

#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace ProgramFolders {

QStringList linkChain(const QString &program)
{
    QStringList chain{QDir::cleanPath(program)};
    QString current = chain.first();
    for (int step = 0; step < 40; ++step) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = QFileInfo(Paths::canonical(info.absolutePath()) + QLatin1Char('/') + info.fileName()).symLinkTarget();
        if (current.isEmpty())
            break;
        chain.append(current);
    }
    const QString resolved = QFileInfo(program).canonicalFilePath();
    if (!resolved.isEmpty())
        chain.append(resolved);
    chain.removeDuplicates();
    return chain;
}

QStringList of(const QString &program)
{
    static const QString s_modules = QStringLiteral("/node_modules");
    QStringList folders;
    for (const QString &path : linkChain(program)) {
        const QString folder = QFileInfo(path).absolutePath();
        for (const QString &name : {folder, Paths::canonical(folder)}) {
            folders << name;
            if (QFileInfo(name).fileName() == QLatin1String("bin"))
                folders << QFileInfo(name).absolutePath() + QStringLiteral("/lib");
        }
        for (qsizetype at = path.indexOf(s_modules + QLatin1Char('/')); at > 0;
             at = path.indexOf(s_modules + QLatin1Char('/'), at + 1))
            folders << path.left(at + s_modules.size());
    }
    folders.removeDuplicates();
    return folders;
}

namespace {

bool isFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

// Whether `root` is laid out as a version manager's own folder.
bool managerLayout(const QString &root)
{
    if (isFolder(root + QStringLiteral("/libexec")) || isFolder(root + QStringLiteral("/installs")))
        return true;
    QString name = QFileInfo(root).fileName();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    const QFileInfo program(root + QStringLiteral("/bin/") + name);
    return !name.isEmpty() && program.isFile() && program.isExecutable();
}

// The home's folders of configuration and data, which hold what other
// programs keep (tokens, settings): never a manager's folder.
QStringList userHomes(const QString &home)
{
    QStringList homes;
    for (const char *name : {".config", ".local", ".cache"})
        homes << home + QLatin1Char('/') + QString::fromLatin1(name);
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        const QString named = qEnvironmentVariable(variable);
        if (QDir::isAbsolutePath(named))
            homes << QDir::cleanPath(named);
    }
    return homes;
}

} // namespace

QString shimRoot(const QString &folder, const QString &home)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).fileName() != QLatin1String("shims"))
        return QString();
    const QString root = QFileInfo(clean).absolutePath();
    if (root == QLatin1String("/") || !managerLayout(root))
        return QString();
    const QString resolved = Paths::canonical(root);
    const QStringList homes = userHomes(home) + userHomes(Paths::canonical(home));
    for (const QString &name : {root, resolved}) {
        if (Paths::liesIn(home, name) || Paths::liesIn(Paths::canonical(home), name))
            return QString();
        for (const QString &place : homes) {
            if (Paths::liesIn(place, name) || Paths::liesIn(Paths::canonical(place), name))
                return QString();
        }
    }
    return root;
}

} // namespace ProgramFolders
