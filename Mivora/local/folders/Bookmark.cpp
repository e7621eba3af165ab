/*
 * Turns a folder path into a compact JSON record and checks such a record against the disk later.
 * create resolves every link in the path, stats the target and refuses anything that is not a
 * directory, reporting the system's error text through the optional chyba. resolve accepts a
 * record only while its path is already free of links and lstat still finds a directory there. A
 * current-version record must also match that directory's device and inode, while an older one is
 * accepted by path alone and flagged stale so the caller can make it again.
 */
#include "Bookmark.h"

#include "Paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// lstat does not follow a final link, so a path whose last component is a symbolic link to a
// directory yields nullopt here.
std::optional<struct stat> adresarBezOdkazu(const QString &cesta)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(cesta).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info;
}

} // namespace

std::optional<QByteArray> Bookmark::create(const QString &slozka, QString *chyba)
{
    const QString cesta = Paths::resolveLinks(slozka);
    struct stat info {};
    if (::stat(QFile::encodeName(cesta).constData(), &info) != 0) {
        if (chyba)
            *chyba = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (chyba)
            *chyba = QString::fromLocal8Bit(std::strerror(ENOTDIR));
        return std::nullopt;
    }
    // Written by hand to keep the documented key order; the path is escaped
    // as a JSON string by QJsonDocument.
    const QByteArray pole = QJsonDocument(QJsonArray{cesta}).toJson(QJsonDocument::Compact);
    // For "/home/a" the compact array is ["/home/a"]; dropping the first and last byte leaves
    // "/home/a" with its quotes and any JSON escapes in place.
    const QByteArray textCesty = pole.mid(1, pole.size() - 2);
    // With device 2049 and inode 131 this gives {"v":1,"path":"/home/a","dev":2049,"ino":131}.
    return QByteArray("{\"v\":") + QByteArray::number(s_version) + ",\"path\":" + textCesty + ",\"dev\":"
        + QByteArray::number(static_cast<qint64>(info.st_dev)) + ",\"ino\":"
        + QByteArray::number(static_cast<qint64>(info.st_ino)) + "}";
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray &data)
{
    const QJsonDocument dokument = QJsonDocument::fromJson(data);
    if (!dokument.isObject())
        return std::nullopt;
    const QJsonObject objekt = dokument.object();
    const QJsonValue verze = objekt.value(QStringLiteral("v"));
    const QJsonValue cestaHodnota = objekt.value(QStringLiteral("path"));
    // A record from a newer version is refused rather than half-read.
    if (!verze.isDouble() || !cestaHodnota.isString() || verze.toInt() > s_version)
        return std::nullopt;
    const QString cesta = cestaHodnota.toString();
    // The path must still lead to the directory without passing a link.
    if (cesta.isEmpty() || Paths::resolveLinks(cesta) != cesta)
        return std::nullopt;
    const auto info = adresarBezOdkazu(cesta);
    if (!info)
        return std::nullopt;
    if (verze.toInt() < s_version)
        return Resolution{cesta, true};
    const QJsonValue dev = objekt.value(QStringLiteral("dev"));
    const QJsonValue ino = objekt.value(QStringLiteral("ino"));
    // Both numbers are compared as qint64, the same width create wrote them with.
    if (!dev.isDouble() || !ino.isDouble() || static_cast<qint64>(info->st_dev) != dev.toInteger()
        || static_cast<qint64>(info->st_ino) != ino.toInteger())
        return std::nullopt;
    return Resolution{cesta, false};
}
