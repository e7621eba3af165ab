#pragma once

#include <QString>

// Path-string helpers shared by the allowed folders and the file bridge.
namespace Paths {

// Absolute and lexically clean: no ".", "..", repeated or trailing "/".
QString standardize(const QString &cesta);

// standardize(), then every symbolic link in the longest existing prefix
// resolved; a missing tail is appended as it stands.
QString resolveLinks(const QString &cesta);

// Whether `cesta` is `slozka` itself or lies below it (both already
// standardised and resolved). The root folder contains every absolute path.
bool liesIn(const QString &cesta, const QString &slozka);

} // namespace Paths
