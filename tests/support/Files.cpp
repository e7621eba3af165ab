/*
 * Helpers for test files: readFile turns any open failure into an empty array, writeFile creates
 * the parent folder and counts a short write as failure, and writeFileOrFail reports failure to
 * the running test.
 */
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace mivoratest {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    // mkpath's result is ignored; a folder it cannot create shows up as the open below failing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

void writeFileOrFail(const QString &path, const QByteArray &data)
{
    // EXPECT rather than ASSERT, so the test keeps running after reporting.
    EXPECT_TRUE(writeFile(path, data)) << "cannot write " << path.toStdString();
}

} // namespace mivoratest
