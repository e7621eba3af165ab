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
    QString zbytek;
    while (true) {
        const QString kanonicka = QFileInfo(prefix).canonicalFilePath();
        if (!kanonicka.isEmpty())
            return zbytek.isEmpty() ? kanonicka : QDir::cleanPath(kanonicka + QLatin1Char('/') + zbytek);
        if (prefix == QLatin1String("/"))
            return standardize(cesta);
        const qsizetype lomitko = prefix.lastIndexOf(QLatin1Char('/'));
        const QString jmeno = prefix.mid(lomitko + 1);
        zbytek = zbytek.isEmpty() ? jmeno : jmeno + QLatin1Char('/') + zbytek;
        prefix = lomitko <= 0 ? QStringLiteral("/") : prefix.left(lomitko);
    }
}

bool liesIn(const QString &cesta, const QString &slozka)
{
    if (slozka == QLatin1String("/"))
        return cesta.startsWith(QLatin1Char('/'));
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
