#include "ProgramFolders.h"

#include "Paths.h"

#include <QDir>
#include <QDirIterator>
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

// The first entries of a shims folder looked at for a link to the manager.
constexpr int s_shimsLooked = 64;

bool runs(const QFileInfo &file)
{
    return file.isFile() && file.isExecutable();
}

// The first plugins of asdf's data folder looked at for one with versions installed.
constexpr int s_pluginsLooked = 64;

// Whether `root` is asdf's data folder as asdf 0.16 and later keep it, its
// program (one binary) installed elsewhere: beside the shims, a plugin's
// folder and the versions installed with that plugin, under
// installs/<the plugin's name>.
bool hasInstalledPlugins(const QString &root)
{
    if (!QFileInfo(root + QStringLiteral("/shims")).isDir())
        return false;
    QDirIterator plugins(root + QStringLiteral("/plugins"), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (int looked = 0; looked < s_pluginsLooked && plugins.hasNext(); ++looked) {
        const QString installs = root + QStringLiteral("/installs/") + QFileInfo(plugins.next()).fileName();
        if (isFolder(installs)
            && !QDir(installs).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            return true;
    }
    return false;
}

// Whether `root` is a version manager's own folder: its program stands
// where the manager's layout puts it, named as the folder is (without its
// dot): libexec/<name> (pyenv, rbenv, nodenv, goenv), bin/<name> (asdf
// before 0.16), inside the folder however it is reached; or its shims are
// links to it (mise's are links to mise itself); or it is asdf's data
// folder. An empty libexec/ or installs/ says nothing: any folder may hold
// one.
bool managerLayout(const QString &root)
{
    QString name = QFileInfo(root).fileName();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    if (name.isEmpty())
        return false;
    const QString resolvedRoot = Paths::canonical(root);
    for (const char *folder : {"libexec", "bin"}) {
        const QString program = root + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name;
        if (runs(QFileInfo(program)) && Paths::liesIn(Paths::canonical(program), resolvedRoot))
            return true;
    }
    QDirIterator shims(root + QStringLiteral("/shims"), QDir::AllEntries | QDir::System | QDir::Hidden);
    for (int looked = 0; looked < s_shimsLooked && shims.hasNext(); ++looked) {
        const QFileInfo shim(shims.next());
        if (!shim.isSymLink())
            continue;
        const QFileInfo program(shim.canonicalFilePath());
        if (program.fileName() == name && runs(program))
            return true;
    }
    return hasInstalledPlugins(root);
}

// The home's folders of configuration, data, state and cache, which hold
// what other programs keep (tokens, settings): never a manager's folder,
// where their variables name them and where they lie when none does.
QStringList userHomes(const QString &home)
{
    QStringList homes;
    for (const char *name : {".config", ".local", ".local/share", ".local/state", ".cache"})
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
