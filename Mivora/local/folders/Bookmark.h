#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Our stand-in for a security-scoped bookmark: the compact UTF-8 JSON
// {"v":1,"path":<canonical path>,"dev":<st_dev>,"ino":<st_ino>}. It resolves
// only while the same directory (same device and inode, reached without any
// symbolic link) still sits at that path, so a folder replaced or swapped for
// a link does not silently regain its permission.
class Bookmark
{
public:
    static constexpr int s_version = 1;

    struct Resolution {
        QString cesta;
        bool stale = false; // made by an older version: make it again
    };

    // Fails with the system's description when the folder cannot be examined.
    static std::optional<QByteArray> create(const QString &slozka, QString *chyba = nullptr);
    static std::optional<Resolution> resolve(const QByteArray &data);
};
