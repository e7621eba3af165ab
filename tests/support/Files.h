#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing the files a test prepares or inspects.
namespace mivoratest {

/// The whole file; empty when it cannot be read.
[[nodiscard]] QByteArray readFile(const QString &path);

/// Writes `data` as the whole file, creating its folder; false when it cannot.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &data);

/// writeFile, failing the running test (naming the path) when it cannot.
void writeFileOrFail(const QString &path, const QByteArray &data);

} // namespace mivoratest
