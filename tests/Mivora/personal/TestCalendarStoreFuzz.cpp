// A store that keeps its cache across listings against a fresh store, after
// each of a few hundred edits other programs make to a calendar folder:
// files replaced through a rename, written in place with a new time stamp
// or at the same size with the time stamp put back, added and removed, the
// folder or its whole root replaced (the old one kept or removed). Each
// cached listing must equal what a fresh store reads. The edits are random
// with a fixed seed, so a failure repeats.
#include "CalendarStore.h"
#include "Vdir.h"

#include "Files.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int s_steps = 120;
constexpr int s_mostFiles = 30;

// What each item file holds: its own event with a version in its title, of
// a fixed width, and padding, so an edit can keep the file's size or not.
struct Item {
    int version = 0;
    int padding = 0;
};

QByteArray content(const QString &name, const Item &item)
{
    const QByteArray uid = QFile::encodeName(QFileInfo(name).completeBaseName());
    const int day = 1 + int(qHash(uid) % 28);
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid
        + "\r\nDTSTART:202503" + QByteArray::number(day).rightJustified(2, '0') + "T100000Z\r\nSUMMARY:" + uid + " v"
        + QByteArray::number(item.version).rightJustified(4, '0') + "\r\nX-PAD:" + QByteArray(item.padding, 'p')
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

std::vector<std::string> listing(CalendarStore &store, const Collection &calendar)
{
    const QTimeZone utc = QTimeZone::utc();
    std::vector<std::string> rows;
    for (const CalendarStore::Udalost &u :
         store.udalosti({calendar}, QDateTime(QDate(2025, 3, 1), QTime(0, 0), utc),
                        QDateTime(QDate(2025, 4, 1), QTime(0, 0), utc)))
        rows.push_back((u.id + " " + u.nazev.value_or("-") + " " + u.zacatek.toString(Qt::ISODate)).toStdString());
    return rows;
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        // Not QFile::copy: it syncs each file to disk, which a test need not wait for.
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !mivoratest::writeFile(target, mivoratest::readFile(path)))
            return false;
    }
    return true;
}

bool move(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

qint64 changeTime(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
}

class CalendarStoreFuzz : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + "/kalendare";
        ASSERT_TRUE(QDir().mkpath(m_root));
        ASSERT_EQ(Vdir::createCollection(m_root, "cal", "Kalendář"), std::nullopt);
        for (int i = 0; i < 12; ++i)
            writeItem(QStringLiteral("f%1.ics").arg(i, 3, 10, QLatin1Char('0')), Item{0, int(m_random() % 40)});
        m_calendar = Vdir::collections(m_root).at(0);
        m_probe = m_dir.path() + "/probe";
    }

    QString folder() const { return m_root + "/cal"; }
    QString path(const QString &name) const { return folder() + "/" + name; }

    void writeItem(const QString &name, const Item &item, const QString &where = {})
    {
        m_items[name] = item;
        mivoratest::writeFileOrFail((where.isEmpty() ? folder() : where) + "/" + name, content(name, item));
    }

    QString anyItem()
    {
        auto it = m_items.begin();
        std::advance(it, m_random() % m_items.size());
        return it->first;
    }

    // A settled store, whose clock runs ahead of the files, tells a change
    // by the file's key alone, and an edit within the same tick of the file
    // times as the one before would keep the key. So each step's edits
    // land in a later tick than the last step's: the probe, written after
    // them, is written again until its change time moves on.
    ::testing::AssertionResult waitForNextFileTime()
    {
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(5000)) {
            if (!mivoratest::writeFile(m_probe, QByteArray::number(clock.nsecsElapsed())))
                return ::testing::AssertionFailure() << "cannot write the probe";
            if (const qint64 now = changeTime(m_probe); now > m_lastStep)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "file times did not move in 5 s";
    }

    void endStep()
    {
        mivoratest::writeFileOrFail(m_probe, "step");
        m_lastStep = changeTime(m_probe);
    }

    // Replaces the folder (or, with `whole`, the root) by a copy with one
    // item changed, keeping the old one aside or removing it.
    void replace(bool whole, bool keepOld)
    {
        const QString replaced = whole ? m_root : folder();
        const QString copy = m_dir.path() + "/novy";
        ASSERT_TRUE(copyTree(replaced, copy));
        const QString name = anyItem();
        writeItem(name, Item{++m_version, int(m_random() % 40)}, whole ? copy + "/cal" : copy);
        const QString kept = m_dir.path() + QStringLiteral("/stary-%1").arg(++m_kept);
        if (keepOld) {
            ASSERT_TRUE(move(replaced, kept));
            m_keptFolder = whole ? kept + "/cal" : kept;
        } else {
            ASSERT_TRUE(QDir(replaced).removeRecursively());
        }
        ASSERT_TRUE(move(copy, replaced));
    }

    // One random edit; returns its name.
    std::string edit()
    {
        const int kind = int(m_random() % 9);
        const QString name = anyItem();
        const Item item = m_items[name];
        switch (kind) {
        case 0:
            m_items[name] = Item{++m_version, int(m_random() % 40)};
            mivoratest::writeFileOrFail(path(".novy.tmp"), content(name, m_items[name]));
            EXPECT_TRUE(move(path(".novy.tmp"), path(name)));
            return "replaced through a rename";
        case 1:
            writeItem(name, Item{++m_version, int(m_random() % 40)});
            return "written in place";
        case 2: {
            struct stat before {};
            EXPECT_EQ(::stat(QFile::encodeName(path(name)).constData(), &before), 0);
            writeItem(name, Item{++m_version, item.padding});
            const timespec times[2] = {before.st_atim, before.st_mtim};
            EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(name)).constData(), times, 0), 0);
            return "written in place at the same size, time stamp put back";
        }
        case 3:
            if (m_items.size() >= std::size_t(s_mostFiles))
                return "nothing (no room for a new file)";
            writeItem(QStringLiteral("n%1.ics").arg(++m_version, 4, 10, QLatin1Char('0')),
                      Item{m_version, int(m_random() % 40)});
            return "a new file";
        case 4:
            if (m_items.size() <= 3)
                return "nothing (too few files to remove one)";
            EXPECT_TRUE(QFile::remove(path(name)));
            m_items.erase(name);
            return "a file removed";
        case 5:
            replace(false, true);
            return "folder replaced, the old one kept";
        case 6:
            replace(false, false);
            return "folder replaced";
        case 7:
            replace(true, true);
            return "root replaced, the old one kept";
        default:
            // Nothing the listing shows: the kept folder is not the calendar.
            if (m_keptFolder.isEmpty())
                return "nothing (no old folder kept)";
            mivoratest::writeFileOrFail(m_keptFolder + "/" + name, content(name, Item{++m_version, 0}));
            return "an edit in the old folder kept aside";
        }
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_probe;
    Collection m_calendar;
    std::map<QString, Item> m_items;
    std::mt19937 m_random{20251216};
    int m_version = 0;
    int m_kept = 0;
    QString m_keptFolder;
    qint64 m_lastStep = -1;
};

TEST_P(CalendarStoreFuzz, EveryCachedListingEqualsAFreshRead)
{
    QElapsedTimer clock;
    clock.start();
    CalendarStore cached;
    cached.setClockAhead(std::chrono::hours(1));
    cached.setWatchesTrusted(GetParam());
    std::string last = "nothing yet";
    std::map<std::string, int> edits;
    for (int step = 0; step < s_steps; ++step) {
        CalendarStore fresh;
        const std::vector<std::string> expected = listing(fresh, m_calendar);
        ASSERT_EQ(listing(cached, m_calendar), expected) << "step " << step << ", after: " << last;
        ASSERT_FALSE(expected.empty());
        ASSERT_TRUE(waitForNextFileTime());
        last = edit();
        ++edits[last];
        endStep();
        ASSERT_FALSE(HasFailure()) << "step " << step << ": " << last;
    }
    std::cout << s_steps << " steps in " << clock.elapsed() << " ms:";
    for (const auto &[name, count] : edits)
        std::cout << " " << name << " " << count << ";";
    std::cout << "\n";
}

INSTANTIATE_TEST_SUITE_P(Watches, CalendarStoreFuzz, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "Trusted" : "EveryFileLookedAt";
                         });

} // namespace
