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

QString shimRoot(const QString &folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).fileName() != QLatin1String("shims"))
        return QString();
    const QString root = QFileInfo(clean).absolutePath();
    return root == QLatin1String("/") ? QString() : root;
}

} // namespace ProgramFolders
