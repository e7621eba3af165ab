#pragma once

// The calendar tests read and write times as a user in Prague sees them,
// whatever the machine's zone. Each test file sets the zone from a static
// initialiser, before main, so Qt and libical both see it from the start.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <ctime>

namespace mivoratest {

inline bool usePragueZone()
{
    qputenv("TZ", "Europe/Prague");
    ::tzset();
    return true;
}

inline QDateTime prague(int r, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(r, m, d), QTime(h, min), QTimeZone("Europe/Prague"));
}


} // namespace mivoratest
