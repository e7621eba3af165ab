#pragma once

#include <QString>
#include <QStringList>

// Path-string helpers shared by the allowed folders, the file bridge and the
// sandboxes.
namespace Paths {

// Absolute and lexically clean: no ".", "..", repeated or trailing "/".
QString standardize(const QString &cesta);

// standardize(), then every symbolic link in the longest existing prefix
// resolved; a missing tail is appended as it stands.
QString resolveLinks(const QString &cesta);

// Whether `cesta` is `slozka` itself or lies below it (both already
// standardised and resolved). The root folder contains every absolute path.
bool liesIn(const QString &cesta, const QString &slozka);

// Where `cesta` leads with every link resolved; `cesta` cleaned when it
// does not exist.
QString canonical(const QString &cesta);

// The system's own folders of programs, libraries and settings: every
// sandbox binds them read-only, and nothing in them is granted on its own.
const QStringList &systemFolders();

// Whether `cesta` lies in one of the system folders.
bool isSystem(const QString &cesta);

} // namespace Paths
