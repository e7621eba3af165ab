// The calendar store over a vdir: listing repeating events in local time,
// changing one occurrence without touching the series, keeping what it does
// not understand, its bounds, its cache and the to-dos.
#include "CalendarStore.h"
#include "Vdir.h"
#include "PragueTime.h"
#include "ProcessorTime.h"
#include "HostileCalendars.h"
#include "Files.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <iostream>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

namespace {

const bool s_praha = mivoratest::usePragueZone();

using mivoratest::prague;
QString jakoMistni(const QDateTime &cas) { return cas.toTimeZone(QTimeZone("Europe/Prague")).toString("yyyy-MM-dd HH:mm"); }

// The item file holding this UID: new items get generated names.
QString souborSUid(const QString &slozka, const QString &uid)
{
    for (const QString &cesta : Vdir::files(slozka, ".ics")) {
        if (mivoratest::readFile(cesta).contains("UID:" + uid.toUtf8() + "\r\n"))
            return cesta;
    }
    return {};
}

QByteArray kalendar(const QByteArray &telo)
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + telo + "END:VCALENDAR\r\n";
    return text.replace("\n", "\r\n").replace("\r\r\n", "\r\n");
}

// Waits until a change made now gets a later change time than the file at
// `path` has. File times move in ticks of the kernel's coarse clock; a
// store whose clock runs ahead of the files tells a change by the file's
// key alone, which a change within the same tick would leave as it was.
// `probe` is written to read the file system's clock.
::testing::AssertionResult waitForChangeTimeAfter(const QString &path, const QString &probe)
{
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return ::testing::AssertionFailure() << "no file " << path.toStdString();
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(5000)) {
        struct stat now {};
        if (!mivoratest::writeFile(probe, QByteArray::number(clock.nsecsElapsed()))
            || ::stat(QFile::encodeName(probe).constData(), &now) != 0)
            return ::testing::AssertionFailure() << "cannot write " << probe.toStdString();
        if (now.st_ctim.tv_sec > target.st_ctim.tv_sec
            || (now.st_ctim.tv_sec == target.st_ctim.tv_sec && now.st_ctim.tv_nsec > target.st_ctim.tv_nsec))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "file times did not move in 5 s";
}

// Writes the content over the start of the file, as an editor or a script
// writing in place.
void writeInPlace(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_EQ(f.write(content), content.size());
}

// Writes the content over the file in place and puts its time stamps back,
// as `touch -r` after an edit, or a sync tool keeping the server's time.
void rewriteKeepingTimes(const QString &path, const QByteArray &content)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_NO_FATAL_FAILURE(writeInPlace(path, content));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class CalendarStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_praha);
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.path() + "/kalendare";
        const QString zdroj = QStringLiteral(MIVORA_FIXTURES_DIR "/personal/kalendare");
        QDirIterator it(zdroj, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString soubor = it.next();
            const QString cil = m_root + soubor.mid(zdroj.size());
            QDir().mkpath(QFileInfo(cil).path());
            ASSERT_TRUE(QFile::copy(soubor, cil)) << soubor.toStdString();
            QFile::setPermissions(cil, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        for (const Collection &k : Vdir::collections(m_root))
            m_kolekce[k.id] = k;
        ASSERT_EQ(m_kolekce.size(), 3u);
    }

    std::vector<Collection> jen(const QString &id) const { return {m_kolekce.at(id)}; }
    // Every file counts as long settled, as a calendar's nobody has touched
    // for a while: the store's clock runs an hour ahead (a file's change
    // time cannot be set back).
    void settle() { m_sklad.setClockAhead(std::chrono::hours(1)); }
    ::testing::AssertionResult waitPastChangeTime(const QString &path) const
    {
        return waitForChangeTimeAfter(path, m_dir.path() + "/probe");
    }
    QString cesta(const QString &relativni) const { return m_root + "/" + relativni; }

    std::vector<CalendarStore::Udalost> brezen(const QString &id = "prace")
    {
        return m_sklad.udalosti(jen(id), prague(2025, 3, 1), prague(2025, 4, 8));
    }
    QStringList titles()
    {
        QStringList result;
        for (const auto &u : brezen())
            result << u.nazev.value_or("");
        return result;
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::map<QString, Collection> m_kolekce;
    CalendarStore m_sklad;
};

TEST_F(CalendarStoreTest, CollectionsAreFolderOrderedTitledAndMarkedReadOnly)
{
    const auto collections = Vdir::collections(m_root);
    ASSERT_EQ(collections.size(), 3u);
    EXPECT_EQ(collections[0].id, "prace");
    EXPECT_EQ(collections[0].nazev, "Práce");
    EXPECT_EQ(collections[0].ucet, "Osobní");
    EXPECT_TRUE(collections[0].writable);
    EXPECT_EQ(collections[1].id, "sdilene");
    EXPECT_EQ(collections[1].nazev, "sdilene");
    EXPECT_FALSE(collections[1].writable);
    EXPECT_EQ(collections[2].nazev, "Úkoly");

    // Hidden, temporary and other files are not items.
    for (const char *nazev : {".skryty.ics", "rozepsany.ics~", "poznamka.txt"})
        mivoratest::writeFileOrFail(cesta(QString("prace/") + nazev), "x");
    QDir().mkdir(cesta(".skryta"));
    EXPECT_EQ(Vdir::collections(m_root).size(), 3u);
    QStringList nazvy;
    for (const QString &s : Vdir::files(cesta("prace"), ".ics"))
        nazvy << QFileInfo(s).fileName();
    EXPECT_EQ(nazvy, QStringList({"bez-nazvu.ics", "celodenni.ics", "rozbity.ics", "tydenni.ics"}));
}

TEST_F(CalendarStoreTest, NewCollectionsAndItemsAreTheOwnersOnly)
{
    ASSERT_EQ(Vdir::createCollection(m_root, "nova", "Nový kalendář"), std::nullopt);
    EXPECT_EQ(QFileInfo(cesta("nova")).permissions() & 0x0077, 0);
    const auto collections = Vdir::collections(m_root);
    ASSERT_EQ(collections.size(), 4u);
    EXPECT_EQ(collections[0].nazev, "Nový kalendář");
    EXPECT_NE(Vdir::createCollection(m_root, "../ven", "x"), std::nullopt);

    const QString isNew = Vdir::newItemPath(collections[0], ".ics");
    EXPECT_TRUE(isNew.startsWith(cesta("nova/")) && isNew.endsWith(".ics"));
    ASSERT_EQ(Vdir::zapis(isNew, "obsah"), std::nullopt);
    EXPECT_EQ(mivoratest::readFile(isNew), "obsah");
    EXPECT_EQ(QFileInfo(isNew).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                                 | QFileDevice::WriteUser);
    EXPECT_NE(Vdir::zapis(cesta("chybi/x.ics"), "obsah"), std::nullopt);
}

TEST_F(CalendarStoreTest, ListsOccurrencesInLocalTimeAcrossDaylightSaving)
{
    struct ExpectedEvent {
        const char *id;
        const char *zacatek;
        const char *end;
        std::optional<QString> nazev;
    };
    const std::vector<ExpectedEvent> ocekavane = {
        {"porada-1#20250304T080000Z", "2025-03-04 09:00", "2025-03-04 10:00", "Porada"},
        {"bez-nazvu-1", "2025-03-05 13:00", "2025-03-05 14:00", std::nullopt},
        {"porada-1#20250311T080000Z", "2025-03-11 09:00", "2025-03-11 10:00", "Porada"},
        {"dovolena-1", "2025-03-12 00:00", "2025-03-13 00:00", "Dovolená"},
        // 18 March is an exception date; 25 March is moved to the afternoon.
        {"porada-1#20250325T080000Z", "2025-03-25 14:00", "2025-03-25 15:00", "Porada odpoledne"},
        // Summer time from 30 March: still 9:00 on the wall.
        {"porada-1#20250401T070000Z", "2025-04-01 09:00", "2025-04-01 10:00", "Porada"},
    };
    const auto udalosti = brezen();
    ASSERT_EQ(udalosti.size(), ocekavane.size());
    for (std::size_t i = 0; i < udalosti.size(); ++i) {
        SCOPED_TRACE(ocekavane[i].id);
        EXPECT_EQ(udalosti[i].id, ocekavane[i].id);
        EXPECT_EQ(jakoMistni(udalosti[i].zacatek), ocekavane[i].zacatek);
        EXPECT_EQ(jakoMistni(udalosti[i].end), ocekavane[i].end);
        EXPECT_EQ(udalosti[i].nazev, ocekavane[i].nazev);
        EXPECT_EQ(udalosti[i].collectionID, "prace");
    }
    EXPECT_TRUE(udalosti[3].allDay);
    EXPECT_EQ(udalosti[1].location, "Brno");
    EXPECT_EQ(udalosti[0].location, "Zasedačka");

    // Overlap, not containment: a range inside the all-day event finds it.
    const auto poledne = m_sklad.udalosti(jen("prace"), prague(2025, 3, 12, 12), prague(2025, 3, 12, 13));
    ASSERT_EQ(poledne.size(), 1u);
    EXPECT_EQ(poledne[0].id, "dovolena-1");
    // To-dos and events share folders; each listing takes its own kind.
    const auto mezi = m_sklad.udalosti(jen("ukoly"), prague(2025, 3, 1), prague(2025, 4, 1));
    ASSERT_EQ(mezi.size(), 1u);
    EXPECT_EQ(mezi[0].id, "udalost-mezi-ukoly");
}

TEST_F(CalendarStoreTest, FindsOnlyOccurrencesTheSeriesHas)
{
    const auto collections = Vdir::collections(m_root);
    EXPECT_EQ(m_sklad.findEvent(collections, "porada-1#20250311T080000Z")->nazev, "Porada");
    EXPECT_EQ(m_sklad.findEvent(collections, "porada-1#20250325T080000Z")->nazev, "Porada odpoledne");
    EXPECT_EQ(m_sklad.findEvent(collections, "svatek-1")->collectionID, "sdilene");
    for (const char *id : {"porada-1#20250318T080000Z", "porada-1#20250312T080000Z", "porada-1#20250506T070000Z",
                           "porada-1", "porada-1#nesmysl", "neni", "../prace/tydenni.ics"})
        EXPECT_EQ(m_sklad.findEvent(collections, id), std::nullopt) << id;
}

TEST_F(CalendarStoreTest, ChangingOneOccurrenceLeavesTheSeriesAndUnknownPartsAlone)
{
    CalendarStore::EventChange zmena;
    zmena.nazev = "Jen jednou";
    zmena.zacatek = prague(2025, 3, 11, 10);
    zmena.end = prague(2025, 3, 11, 11, 30);
    EXPECT_EQ(m_sklad.changeEvent(jen("prace"), "porada-1#20250311T080000Z", zmena), "Jen jednou");

    const auto udalosti = brezen();
    std::map<QString, QString> podleId;
    for (const auto &u : udalosti)
        podleId[u.id] = jakoMistni(u.zacatek) + " " + u.nazev.value_or("-");
    EXPECT_EQ(podleId["porada-1#20250311T080000Z"], "2025-03-11 10:00 Jen jednou");
    EXPECT_EQ(podleId["porada-1#20250304T080000Z"], "2025-03-04 09:00 Porada");
    EXPECT_EQ(podleId["porada-1#20250401T070000Z"], "2025-04-01 09:00 Porada");
    EXPECT_EQ(podleId["porada-1#20250325T080000Z"], "2025-03-25 14:00 Porada odpoledne");

    const QByteArray soubor = mivoratest::readFile(cesta("prace/tydenni.ics"));
    for (const char *zustava : {"X-WR-CALNAME:Zachovat", "X-ZACHOVAT:ano", "BEGIN:VLOCATION", "NAME:Zasedačka",
                                "PROXIMITY:ARRIVE", "TZID:Europe/Prague", "RRULE:FREQ=WEEKLY",
                                "RECURRENCE-ID;TZID=Europe/Prague:20250311T090000",
                                "DTSTART;TZID=Europe/Prague:20250311T100000",
                                "DTEND;TZID=Europe/Prague:20250311T113000"})
        EXPECT_TRUE(soubor.contains(zustava)) << zustava << "\n" << soubor.toStdString();
    EXPECT_FALSE(soubor.contains("X-LIC-ERROR"));

    // A second change edits the same override instead of adding another.
    CalendarStore::EventChange location;
    location.location = "";
    EXPECT_EQ(m_sklad.changeEvent(jen("prace"), "porada-1#20250311T080000Z", location), "Jen jednou");
    EXPECT_EQ(mivoratest::readFile(cesta("prace/tydenni.ics")).count("RECURRENCE-ID"), 2);
    for (const auto &u : brezen()) {
        if (u.id == "porada-1#20250311T080000Z") {
            EXPECT_EQ(u.location, "");
        } else if (u.id.startsWith("porada-1#2025030")) {
            EXPECT_EQ(u.location, "Zasedačka");
        }
    }
}

TEST_F(CalendarStoreTest, RemovingOneOccurrenceLeavesTheRest)
{
    EXPECT_EQ(m_sklad.removeEvent(jen("prace"), "porada-1#20250401T070000Z"), "Porada");
    EXPECT_EQ(m_sklad.removeEvent(jen("prace"), "porada-1#20250325T080000Z"), "Porada odpoledne");
    QStringList ids;
    for (const auto &u : brezen())
        ids << u.id;
    EXPECT_EQ(ids, QStringList({"porada-1#20250304T080000Z", "bez-nazvu-1", "porada-1#20250311T080000Z",
                                "dovolena-1"}));
    const QByteArray soubor = mivoratest::readFile(cesta("prace/tydenni.ics"));
    EXPECT_TRUE(soubor.contains("EXDATE;TZID=Europe/Prague:20250401T090000"));
    EXPECT_FALSE(soubor.contains("RECURRENCE-ID"));
    EXPECT_TRUE(soubor.contains("BEGIN:VLOCATION"));
    EXPECT_EQ(m_sklad.findEvent(jen("prace"), "porada-1#20250401T070000Z"), std::nullopt);

    // The last event of a file takes the file with it.
    EXPECT_EQ(m_sklad.removeEvent(jen("prace"), "bez-nazvu-1"), "");
    EXPECT_FALSE(QFileInfo::exists(cesta("prace/bez-nazvu.ics")));
}

TEST_F(CalendarStoreTest, SingleEventChangeKeepsFieldsNotGiven)
{
    CalendarStore::EventChange zmena;
    zmena.nazev = "Oběd";
    zmena.end = prague(2025, 3, 5, 15);
    EXPECT_EQ(m_sklad.changeEvent(jen("prace"), "bez-nazvu-1", zmena), "Oběd");
    const auto nalez = m_sklad.udalosti(jen("prace"), prague(2025, 3, 5), prague(2025, 3, 6));
    ASSERT_EQ(nalez.size(), 1u);
    EXPECT_EQ(jakoMistni(nalez[0].zacatek), "2025-03-05 13:00");
    EXPECT_EQ(jakoMistni(nalez[0].end), "2025-03-05 15:00");
    EXPECT_EQ(nalez[0].location, "Brno");
    EXPECT_TRUE(mivoratest::readFile(cesta("prace/bez-nazvu.ics")).contains("DTEND:20250305T140000Z"));
}

TEST_F(CalendarStoreTest, EndBeforeStartWritesNothing)
{
    const QByteArray pred = mivoratest::readFile(cesta("prace/tydenni.ics"));
    CalendarStore::EventChange zmena;
    zmena.end = prague(2025, 3, 11, 8);
    try {
        (void)m_sklad.changeEvent(jen("prace"), "porada-1#20250311T080000Z", zmena);
        FAIL() << "no error";
    } catch (const CalendarStore::Error &e) {
        EXPECT_EQ(e.errorCase(), CalendarStore::Error::Case::endBeforeStart);
    }
    EXPECT_EQ(mivoratest::readFile(cesta("prace/tydenni.ics")), pred);

    const auto count = QDir(cesta("prace")).entryList(QDir::Files).size();
    EXPECT_THROW(
        (void)m_sklad.addEvent(m_kolekce.at("prace"), {"X", prague(2025, 3, 2, 10), prague(2025, 3, 2, 9), {}}),
        CalendarStore::Error);
    EXPECT_EQ(QDir(cesta("prace")).entryList(QDir::Files).size(), count);
}

TEST_F(CalendarStoreTest, CreatesEventsAndRefusesReadOnlyCollections)
{
    const QString id = m_sklad.addEvent(m_kolekce.at("prace"),
                                             {"Kino", prague(2025, 3, 7, 20), prague(2025, 3, 7, 22), QString("Lucerna")});
    const auto nalez = m_sklad.udalosti(jen("prace"), prague(2025, 3, 7), prague(2025, 3, 8));
    ASSERT_EQ(nalez.size(), 1u);
    EXPECT_EQ(nalez[0].id, id);
    EXPECT_EQ(nalez[0].nazev, "Kino");
    EXPECT_EQ(nalez[0].location, "Lucerna");
    EXPECT_EQ(jakoMistni(nalez[0].zacatek), "2025-03-07 20:00");
    const QByteArray soubor = mivoratest::readFile(souborSUid(cesta("prace"), id));
    for (const char *cast : {"PRODID:-//Mivora//Mivora//CS", "DTSTART:20250307T190000Z", "DTEND:20250307T210000Z"})
        EXPECT_TRUE(soubor.contains(cast)) << cast;

    try {
        (void)m_sklad.addEvent(m_kolekce.at("sdilene"), {"X", prague(2025, 3, 2, 9), prague(2025, 3, 2, 10), {}});
        FAIL() << "no error";
    } catch (const CalendarStore::Error &e) {
        EXPECT_EQ(e.errorCase(), CalendarStore::Error::Case::file);
        EXPECT_TRUE(e.text().contains("„sdilene“")) << e.text().toStdString();
    }
}

TEST_F(CalendarStoreTest, BoundsRangeAndOccurrences)
{
    EXPECT_THROW((void)m_sklad.udalosti(jen("prace"), prague(2020, 1, 1), prague(2025, 1, 1)), CalendarStore::Error);

    // An endless minutely rule from long ago; and a counted one whose
    // count cannot be skipped, so its walk must be cut short.
    mivoratest::writeFileOrFail(cesta("prace/minutova.ics"), kalendar("BEGIN:VEVENT\nUID:m\nDTSTART:19900101T000000Z\n"
                                                      "RRULE:FREQ=MINUTELY\nSUMMARY:M\nEND:VEVENT\n"));
    EXPECT_EQ(m_sklad.udalosti(jen("prace"), prague(2025, 3, 6), prague(2025, 3, 6, 1)).size(), 60u);
    const auto velky = [&](const QDateTime &od, const QDateTime &do_) {
        try {
            (void)m_sklad.udalosti(jen("prace"), od, do_);
        } catch (const CalendarStore::Error &e) {
            return e.errorCase();
        }
        return CalendarStore::Error::Case::file;
    };
    EXPECT_EQ(velky(prague(2025, 3, 1), prague(2025, 3, 9)), CalendarStore::Error::Case::tooManyOccurrences);
    QFile::remove(cesta("prace/minutova.ics"));
    // A counted rule whose walk would run past the file's budget: that file
    // is skipped and named, the others are listed.
    mivoratest::writeFileOrFail(cesta("prace/pocitana.ics"), kalendar("BEGIN:VEVENT\nUID:p\nDTSTART:19900101T000000Z\n"
                                                      "RRULE:FREQ=MINUTELY;COUNT=100000000\nEND:VEVENT\n"));
    EXPECT_EQ(m_sklad.udalosti(jen("prace"), prague(2025, 3, 1), prague(2025, 3, 2)).size(), 0u);
    EXPECT_EQ(m_sklad.skipped(),
              std::vector<QString>{"Kalendářní soubor „pocitana.ics“ v kalendáři „Práce“ je příliš složitý, "
                                   "přeskočil jsem ho."});
}

// Files that once hung the app (a zone changing every second grew memory
// without end), or stalled it for 17–23 s (a 9 MiB line, 600,000 dates):
// each is skipped whole within its budget, and named; the rest is listed.
TEST_F(CalendarStoreTest, FilesOverTheirBudgetAreSkippedAndNamed)
{
    struct TableCase {
        const char *nazev;
        QByteArray obsah;
    };
    const std::vector<TableCase> pripady{
        {"zone changing every second", mivoratest::secondlyZone()},
        {"yearly zone rule changing daily since year 1", mivoratest::dailyYearlyZone()},
        {"9 MiB line", mivoratest::hugeLine()},
        {"100,000 extra dates", mivoratest::manyDates(100000)},
        {"counted rule walking millions of steps", mivoratest::longWalk()},
        {"secondly rule waiting for January", mivoratest::secondsUntilJanuary()},
        {"file over 10 MiB", mivoratest::calendarFile(QByteArray(11 * 1024 * 1024, '\n'))},
    };
    const auto ocekavane = brezen().size();
    ASSERT_GT(ocekavane, 0u);
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        mivoratest::writeFileOrFail(cesta("prace/zly.ics"), p.obsah);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(brezen().size(), ocekavane);
        EXPECT_EQ(m_sklad.skipped(), std::vector<QString>{"Kalendářní soubor „zly.ics“ v kalendáři „Práce“ je "
                                                          "příliš složitý, přeskočil jsem ho."});
        // Read once: listing again costs nothing more and says the same.
        EXPECT_EQ(brezen().size(), ocekavane);
        EXPECT_EQ(m_sklad.skipped().size(), 1u);
        std::cout << p.nazev << ": two listings in " << clock.elapsed() << " ms\n";
        // Nothing in it can be found for a change either.
        EXPECT_FALSE(m_sklad.findEvent(jen("prace"), "hostile-zone").has_value());
        QFile::remove(cesta("prace/zly.ics"));
    }
    (void)brezen();
    EXPECT_TRUE(m_sklad.skipped().empty());

    // Within the budget: a few thousand dates and a real zone of the file's own.
    mivoratest::writeFileOrFail(cesta("prace/data.ics"), mivoratest::manyDates(3000));
    EXPECT_EQ(m_sklad.udalosti(jen("prace"), prague(2025, 1, 1), prague(2025, 2, 1)).size(), 700u);
    EXPECT_TRUE(m_sklad.skipped().empty());
}

// A rule that can never match made libical wait inside one step for up to
// minutes, and the file was never marked: every listing paid again. Such
// rules are refused before anything is expanded, the file named; ordinary
// rules that are merely rare keep their events.
TEST_F(CalendarStoreTest, RulesThatCanNeverMatchAreRefusedBeforeExpanding)
{
    struct Case {
        const char *rule;
        bool refused;
    };
    const std::vector<Case> cases{
        {"FREQ=SECONDLY;BYSECOND=60", true},
        {"FREQ=MINUTELY;BYSECOND=0,60", true},
        {"FREQ=DAILY;BYMONTHDAY=30;BYMONTH=2", true},
        {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4,6,9,11", true},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", true},
        {"FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,"
         "28,29,30,31;BYSETPOS=6",
         true},
        {"FREQ=YEARLY;BYMONTH=2;BYDAY=5MO;BYMONTHDAY=1", true},
        {"FREQ=YEARLY;BYWEEKNO=1;BYMONTH=6", true},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", false},
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", false},
        {"FREQ=MONTHLY;BYDAY=5MO;BYMONTH=2", false},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", false},
        {"FREQ=YEARLY;BYYEARDAY=366", false},
        {"FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH", false},
        {"FREQ=MINUTELY;INTERVAL=30;BYHOUR=9,10", false},
    };
    const std::size_t others = brezen().size();
    for (const Case &p : cases) {
        SCOPED_TRACE(p.rule);
        mivoratest::writeFileOrFail(cesta("prace/nikdy.ics"), mivoratest::impossibleRule(p.rule));
        // In processor time, which a loaded machine hardly changes, unlike
        // the wall time of the same work.
        const auto before = mivoratest::processProcessorTime();
        const auto first = brezen();
        const auto second = brezen();
        EXPECT_LT(mivoratest::processProcessorTime() - before, std::chrono::seconds(2));
        const auto found = [](const std::vector<CalendarStore::Udalost> &events) {
            return std::any_of(events.begin(), events.end(),
                               [](const CalendarStore::Udalost &u) { return u.id.startsWith("hostile-never"); });
        };
        if (p.refused) {
            EXPECT_EQ(first.size(), others);
            EXPECT_EQ(m_sklad.skipped(), std::vector<QString>{"Kalendářní soubor „nikdy.ics“ v kalendáři „Práce“ je "
                                                              "příliš složitý, přeskočil jsem ho."});
        } else {
            EXPECT_TRUE(found(first));
            EXPECT_TRUE(m_sklad.skipped().empty());
        }
        EXPECT_EQ(second.size(), first.size());
        QFile::remove(cesta("prace/nikdy.ics"));
    }
}

// A listing that runs out of time answers with what it has read and names
// the files it did not reach, a few one by one and the rest counted; they
// are not held against the files, so the next listing reads them.
TEST_F(CalendarStoreTest, ListingPastItsBudgetAnswersWithWhatItHas)
{
    for (int i = 0; i < 12; ++i)
        mivoratest::writeFileOrFail(cesta(QStringLiteral("prace/dalsi-%1.ics").arg(i, 2, 10, QLatin1Char('0'))),
                                    kalendar("BEGIN:VEVENT\nUID:dalsi-" + QByteArray::number(i)
                                             + "\nDTSTART:20250320T100000Z\nSUMMARY:D\nEND:VEVENT\n"));
    m_sklad.setListingBudget(std::chrono::milliseconds(0));
    EXPECT_TRUE(brezen().empty());
    const std::vector<QString> &skipped = m_sklad.skipped();
    ASSERT_EQ(skipped.size(), 11u);
    EXPECT_EQ(skipped.front(), "Kalendářní soubor „bez-nazvu.ics“ v kalendáři „Práce“ jsem nestihl přečíst, zkus to "
                               "prosím znovu.");
    EXPECT_EQ(skipped.back(), "Další kalendářní soubory v kalendáři „Práce“ (6) jsem nestihl přečíst, zkus to prosím "
                              "znovu.");

    m_sklad.setListingBudget(std::chrono::seconds(20));
    EXPECT_EQ(brezen().size(), 6u + 12u);
    EXPECT_TRUE(m_sklad.skipped().empty());
}

// A warm listing of an unchanged folder looks at no file on disk, and walks
// only the files whose events can reach the range.
TEST_F(CalendarStoreTest, WarmListingLooksOnlyAtChangesAndFilesThatReachTheRange)
{
    // Series in 2024, ten of them counted, ten endless (yearly in June).
    for (int i = 0; i < 20; ++i)
        mivoratest::writeFileOrFail(cesta(QStringLiteral("prace/loni-%1.ics").arg(i, 2, 10, QLatin1Char('0'))),
                                    kalendar("BEGIN:VEVENT\nUID:loni-" + QByteArray::number(i)
                                             + (i < 10 ? "\nDTSTART:20240320T100000Z\nRRULE:FREQ=DAILY;COUNT=3\n"
                                                       : "\nDTSTART:20240620T100000Z\nRRULE:FREQ=YEARLY\n")
                                             + "SUMMARY:L\nEND:VEVENT\n"));
    settle();
    const std::size_t fileCount = 24;
    (void)brezen();
    EXPECT_EQ(m_sklad.lastWork().parsed, fileCount);

    // Files are walked when their events can reach the range: in March 2025
    // the two single events, the weekly series (it ends in April) and the
    // endless series; in 2030 only the endless ones. Counted series end
    // where their last occurrence does, and the file that cannot be parsed
    // has nothing to walk.
    EXPECT_EQ(brezen().size(), 6u);
    EXPECT_EQ(m_sklad.lastWork().examined, 0u);
    EXPECT_EQ(m_sklad.lastWork().parsed, 0u);
    EXPECT_EQ(m_sklad.lastWork().walked, 3u + 10u);
    (void)m_sklad.udalosti(jen("prace"), prague(2030, 3, 1), prague(2030, 4, 1));
    EXPECT_EQ(m_sklad.lastWork().walked, 10u);

    // One file changed: every file's state is looked up, only it is read.
    const QString soubor = cesta("prace/celodenni.ics");
    mivoratest::writeFileOrFail(soubor, mivoratest::readFile(soubor).replace("Dovolená", "Prázdniny"));
    const auto events = brezen();
    EXPECT_EQ(m_sklad.lastWork().examined, fileCount);
    EXPECT_EQ(m_sklad.lastWork().parsed, 1u);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                            [](const CalendarStore::Udalost &u) { return u.nazev == "Prázdniny"; }));
}

// What other programs do to a folder shows at the next listing, however
// they write: khal and sync tools replace a file, editors and scripts may
// write in place within the same instant and at the same size, and sync
// tools may put the time stamp back. So it does for a file written just
// before (a second write may fall within the same tick of the file times)
// and for one settled long ago (its cached reading is kept until then).
TEST_F(CalendarStoreTest, ChangesByOtherProgramsShowAtTheNextListing)
{
    const QString soubor = cesta("prace/celodenni.ics");
    const QByteArray original = mivoratest::readFile(soubor);
    // The same size: "á" and "ö" take two bytes each.
    const QByteArray changed = QByteArray(original).replace("Dovolená", "Dovolenö");
    ASSERT_EQ(changed.size(), original.size());
    struct Case {
        const char *name;
        std::function<void()> change;
        const char *shown;
        bool oldStays;
    };
    const std::vector<Case> cases{
        {"replaced through a rename",
         [&] {
             mivoratest::writeFileOrFail(cesta("prace/.novy.tmp"), changed);
             ASSERT_EQ(std::rename(QFile::encodeName(cesta("prace/.novy.tmp")).constData(),
                                   QFile::encodeName(soubor).constData()),
                       0);
         },
         "Dovolenö", false},
        {"rewritten in place at the same size", [&] { writeInPlace(soubor, changed); }, "Dovolenö", false},
        {"rewritten in place keeping its time stamp", [&] { rewriteKeepingTimes(soubor, changed); }, "Dovolenö",
         false},
        {"a new file",
         [&] {
             mivoratest::writeFileOrFail(cesta("prace/dalsi.ics"),
                                         kalendar("BEGIN:VEVENT\nUID:dalsi\nDTSTART:20250320T100000Z\n"
                                                  "SUMMARY:Další\nEND:VEVENT\n"));
         },
         "Další", true},
        {"a file removed", [&] { ASSERT_TRUE(QFile::remove(soubor)); }, nullptr, false},
    };
    for (const bool settled : {false, true}) {
        SCOPED_TRACE(settled ? "settled" : "just written");
        m_sklad.setClockAhead(settled ? std::chrono::hours(1) : std::chrono::hours(0));
        for (const Case &p : cases) {
            SCOPED_TRACE(p.name);
            mivoratest::writeFileOrFail(soubor, original);
            QFile::remove(cesta("prace/dalsi.ics"));
            // Warm: listed twice before the change.
            ASSERT_TRUE(titles().contains("Dovolená"));
            ASSERT_TRUE(titles().contains("Dovolená"));
            // A settled file's change lands in a later tick of the file times.
            if (settled) {
                ASSERT_TRUE(waitPastChangeTime(soubor));
            }
            ASSERT_NO_FATAL_FAILURE(p.change());
            const QStringList after = titles();
            if (p.shown) {
                EXPECT_TRUE(after.contains(p.shown)) << after.join(", ").toStdString();
            }
            EXPECT_EQ(after.contains("Dovolená"), p.oldStays) << after.join(", ").toStdString();
        }
    }
}

// A file's VTIMEZONE often covers only the years around its start. For a
// zone the system knows, the system's rules count: a weekly 18:00 event
// stays at 18:00 after the autumn change. A zone the system does not know
// is still read from the file.
TEST_F(CalendarStoreTest, KnownZonesComeFromTheSystemOthersFromTheFile)
{
    mivoratest::writeFileOrFail(cesta("prace/zkracena.ics"),
                kalendar("BEGIN:VTIMEZONE\nTZID:Europe/Prague\n"
                         "BEGIN:DAYLIGHT\nDTSTART:20250330T020000\nTZOFFSETFROM:+0100\nTZOFFSETTO:+0200\n"
                         "TZNAME:CEST\nEND:DAYLIGHT\nEND:VTIMEZONE\n"
                         "BEGIN:VEVENT\nUID:trenink\nDTSTAMP:20250101T000000Z\n"
                         "DTSTART;TZID=Europe/Prague:20250905T180000\nDTEND;TZID=Europe/Prague:20250905T190000\n"
                         "RRULE:FREQ=WEEKLY\nSUMMARY:Trénink\nEND:VEVENT\n"));
    mivoratest::writeFileOrFail(cesta("prace/vlastni.ics"),
                kalendar("BEGIN:VTIMEZONE\nTZID:Vlastni/Pet\n"
                         "BEGIN:STANDARD\nDTSTART:19700101T000000\nTZOFFSETFROM:+0500\nTZOFFSETTO:+0500\n"
                         "END:STANDARD\nEND:VTIMEZONE\n"
                         "BEGIN:VEVENT\nUID:vlastni\nDTSTAMP:20250101T000000Z\n"
                         "DTSTART;TZID=Vlastni/Pet:20251107T120000\nSUMMARY:Jinde\nEND:VEVENT\n"));
    std::vector<std::string> nalezene;
    for (const auto &u : m_sklad.udalosti(jen("prace"), prague(2025, 10, 20), prague(2025, 11, 8))) {
        if (u.nazev == "Trénink" || u.nazev == "Jinde")
            nalezene.push_back((*u.nazev + " " + jakoMistni(u.zacatek) + "–" + jakoMistni(u.end).mid(11))
                                   .toStdString());
    }
    EXPECT_EQ(nalezene, (std::vector<std::string>{"Trénink 2025-10-24 18:00–19:00", "Trénink 2025-10-31 18:00–19:00",
                                                  "Jinde 2025-11-07 08:00–08:00", "Trénink 2025-11-07 18:00–19:00"}));
    EXPECT_TRUE(m_sklad.skipped().empty());
}

// A file's cached reading stands while its key (size, inode, modification
// and change time) stays; a writer cannot put the change time back.
TEST_F(CalendarStoreTest, CacheKeepsUnchangedFilesAndRereadsChangedOnes)
{
    settle();
    (void)brezen();
    EXPECT_EQ(m_sklad.memoryUse(), 4u);
    // A new file: the folder is scanned, only the new file is read.
    mivoratest::writeFileOrFail(cesta("prace/dalsi.ics"), kalendar("BEGIN:VEVENT\nUID:dalsi\n"
                                                                    "DTSTART:20250320T100000Z\nEND:VEVENT\n"));
    (void)brezen();
    EXPECT_EQ(m_sklad.lastWork().examined, 5u);
    EXPECT_EQ(m_sklad.lastWork().parsed, 1u);

    const QString soubor = cesta("prace/celodenni.ics");
    const auto nazev = [&] {
        for (const auto &u : brezen())
            if (u.id == "dovolena-1")
                return u.nazev.value_or("");
        return QString();
    };
    // The same size and modification time, a later change time.
    ASSERT_TRUE(waitPastChangeTime(soubor));
    rewriteKeepingTimes(soubor, mivoratest::readFile(soubor).replace("Dovolená", "Dovolenö"));
    EXPECT_EQ(nazev(), "Dovolenö");
    EXPECT_EQ(m_sklad.lastWork().parsed, 1u);

    // Only the modification time moved on: read again.
    struct stat puvodni {};
    ASSERT_EQ(::stat(QFile::encodeName(soubor).constData(), &puvodni), 0);
    const timespec pozdeji[2] = {puvodni.st_atim, {puvodni.st_mtim.tv_sec + 5, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(soubor).constData(), pozdeji, 0), 0);
    EXPECT_EQ(nazev(), "Dovolenö");
    EXPECT_EQ(m_sklad.lastWork().parsed, 1u);

    QFile::remove(soubor);
    (void)brezen();
    EXPECT_EQ(m_sklad.memoryUse(), 4u);
}

// A file changed less than two seconds before a listing is read again at
// the next one: a second write within the same tick of the file times
// would keep its key. That time is its last change, whatever its
// modification time says: here a sync tool's write put it an hour back.
TEST_F(CalendarStoreTest, FileChangedJustNowIsReadAgainWhateverItsTimeStamp)
{
    ASSERT_EQ(Vdir::createCollection(m_root, "jeden", "Jeden"), std::nullopt);
    const QString soubor = cesta("jeden/a.ics");
    mivoratest::writeFileOrFail(soubor, kalendar("BEGIN:VEVENT\nUID:a\nDTSTART:20250320T100000Z\nEND:VEVENT\n"));
    const timespec hourAgo[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(soubor).constData(), hourAgo, 0), 0);
    const Collection oneCollection{"jeden", "Jeden", "", true, cesta("jeden")};
    (void)m_sklad.udalosti({oneCollection}, prague(2025, 3, 1), prague(2025, 4, 1));
    ASSERT_EQ(m_sklad.lastWork().parsed, 1u);
    (void)m_sklad.udalosti({oneCollection}, prague(2025, 3, 1), prague(2025, 4, 1));
    EXPECT_EQ(m_sklad.lastWork().parsed, 1u);
}

// A calendar folder another program replaces (`mv cal cal.old; mv cal.new
// cal`, as sync tools do), or whose whole root it replaces, is watched
// anew: an edit in place in the new folder shows at the next listing.
TEST_F(CalendarStoreTest, ReplacedFoldersAreWatchedAnew)
{
    struct Case {
        const char *name;
        QString replaced;
        bool oldKept;
    };
    const std::vector<Case> cases{
        {"folder replaced, the old one kept", cesta("prace"), true},
        {"folder replaced", cesta("prace"), false},
        {"root replaced, the old one kept", m_root, true},
    };
    const QString soubor = cesta("prace/celodenni.ics");
    settle();
    int kept = 0;
    for (const Case &p : cases) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(titles().contains("Dovolená"));
        // The new folder: a copy of the old one, as a sync tool fills it.
        const QString copy = m_dir.path() + "/novy";
        QDirIterator it(p.replaced, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            mivoratest::writeFileOrFail(copy + path.mid(p.replaced.size()), mivoratest::readFile(path));
        }
        const QString old = m_dir.path() + QStringLiteral("/stary-%1").arg(++kept);
        if (p.oldKept) {
            ASSERT_EQ(std::rename(QFile::encodeName(p.replaced).constData(), QFile::encodeName(old).constData()), 0);
        } else {
            ASSERT_TRUE(QDir(p.replaced).removeRecursively());
        }
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(p.replaced).constData()), 0);
        // Listed twice: read from the new folder, then warm.
        ASSERT_TRUE(titles().contains("Dovolená"));
        ASSERT_TRUE(titles().contains("Dovolená"));

        ASSERT_TRUE(waitPastChangeTime(soubor));
        const QByteArray original = mivoratest::readFile(soubor);
        ASSERT_NO_FATAL_FAILURE(writeInPlace(soubor, QByteArray(original).replace("Dovolená", "Dovolenö")));
        EXPECT_TRUE(titles().contains("Dovolenö")) << titles().join(", ").toStdString();
        mivoratest::writeFileOrFail(soubor, original);
    }
}

// On a network file system (NFS, SMB, sshfs) another machine changes files
// without this kernel's watch seeing it: there every listing looks at each
// file. Shown here with a file changed through a hard link in another
// folder, which the calendar folder's watch does not report either.
TEST_F(CalendarStoreTest, WithoutATrustedWatchEveryListingLooksAtEachFile)
{
    settle();
    m_sklad.setWatchesTrusted(false);
    const QString soubor = cesta("prace/celodenni.ics");
    const QString elsewhere = m_dir.path() + "/jinde.ics";
    ASSERT_EQ(::link(QFile::encodeName(soubor).constData(), QFile::encodeName(elsewhere).constData()), 0);
    ASSERT_TRUE(titles().contains("Dovolená"));
    ASSERT_TRUE(titles().contains("Dovolená"));
    EXPECT_EQ(m_sklad.lastWork().examined, 4u);
    EXPECT_EQ(m_sklad.lastWork().parsed, 0u);

    ASSERT_TRUE(waitPastChangeTime(soubor));
    ASSERT_NO_FATAL_FAILURE(writeInPlace(elsewhere, mivoratest::readFile(soubor).replace("Dovolená", "Dovolenö")));
    EXPECT_TRUE(titles().contains("Dovolenö")) << titles().join(", ").toStdString();
}

// Whether a folder's watch may stand for its files, by the type of its file
// system as statfs names it.
TEST(VdirWatch, NetworkAndFuseFileSystemsAreNotTrusted)
{
    struct Case {
        const char *name;
        qint64 type;
        bool seesEveryChange;
    };
    const std::vector<Case> cases{
        {"ext4", 0xEF53, true},
        {"btrfs", 0x9123683E, true},
        {"xfs", 0x58465342, true},
        {"tmpfs", 0x01021994, true},
        {"overlayfs", 0x794C7630, true},
        {"NFS", 0x6969, false},
        {"SMB", 0x517B, false},
        {"CIFS", 0xFF534D42, false},
        {"CIFS, as a 32-bit system's negative f_type", qint64(qint32(0xFF534D42)), false},
        {"SMB2", 0xFE534D42, false},
        {"FUSE (sshfs, rclone, GVfs)", 0x65735546, false},
        {"9p", 0x01021997, false},
        {"Ceph", 0x00C36400, false},
        {"AFS", 0x6B414653, false},
        {"Coda", 0x73757245, false},
        {"GFS2", 0x01161970, false},
        {"VirtualBox shared folder", 0x786F4256, false},
    };
    for (const Case &p : cases)
        EXPECT_EQ(Vdir::watchSeesEveryChange(p.type), p.seesEveryChange) << p.name;
    // A folder whose file system cannot be told is not trusted.
    EXPECT_FALSE(Vdir::watchSeesEveryChange(QStringLiteral("/nonexistent/mivora")));
}

TEST_F(CalendarStoreTest, UnreadableFolderIsAnError)
{
    Collection chybi = m_kolekce.at("prace");
    chybi.cesta = cesta("neni");
    chybi.nazev = "Ztracený";
    try {
        (void)m_sklad.udalosti({chybi}, prague(2025, 3, 1), prague(2025, 3, 2));
        FAIL() << "no error";
    } catch (const CalendarStore::Error &e) {
        EXPECT_EQ(e.errorCase(), CalendarStore::Error::Case::file);
        EXPECT_TRUE(e.text().startsWith("Kalendář „Ztracený“")) << e.text().toStdString();
    }
}

TEST_F(CalendarStoreTest, ListsToDosWithTheirDueTimes)
{
    struct ExpectedTask {
        const char *id;
        const char *nazev;
        std::optional<QString> due;
    };
    const std::vector<ExpectedTask> otevrene = {
        {"najem", "Zaplatit nájem", "2025-03-10 18:00"},
        {"mleko", "Koupit mléko", std::nullopt},
        {"kos", "Vynést koš", "2025-03-24 09:00"},
        {"dane", "Podat přiznání", "2025-03-20 00:00"},
    };
    const auto tasks = m_sklad.tasks(jen("ukoly"), false);
    ASSERT_EQ(tasks.size(), otevrene.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].id, otevrene[i].id);
        EXPECT_EQ(tasks[i].nazev, otevrene[i].nazev);
        EXPECT_FALSE(tasks[i].hotovo);
        EXPECT_EQ(tasks[i].due ? std::optional<QString>(jakoMistni(*tasks[i].due)) : std::nullopt,
                  otevrene[i].due);
    }
    const auto vsechny = m_sklad.tasks(jen("ukoly"), true);
    ASSERT_EQ(vsechny.size(), 5u);
    EXPECT_EQ(vsechny[2].id, "hotovy");
    EXPECT_TRUE(vsechny[2].hotovo);
    EXPECT_EQ(m_sklad.findTask(Vdir::collections(m_root), "neni"), std::nullopt);
    EXPECT_EQ(m_sklad.findTask(Vdir::collections(m_root), "mleko")->collectionID, "ukoly");
}

// A to-do listing that runs out of time answers with the files it has read
// and names the others, a few one by one and the rest counted; the next
// listing reads them. A file over its budget is named too.
TEST_F(CalendarStoreTest, ToDoListingPastItsBudgetAnswersWithWhatItHas)
{
    // A settled list, so the first listing's reading of it holds.
    settle();
    ASSERT_EQ(m_sklad.tasks(jen("ukoly"), false).size(), 4u);
    EXPECT_TRUE(m_sklad.skipped().empty());

    for (int i = 0; i < 12; ++i)
        mivoratest::writeFileOrFail(
            cesta(QStringLiteral("ukoly/n-%1.ics").arg(i, 2, 10, QLatin1Char('0'))),
            kalendar("BEGIN:VTODO\nUID:novy-" + QByteArray::number(i) + "\nSUMMARY:N\nEND:VTODO\n"));
    m_sklad.setListingBudget(std::chrono::milliseconds(0));
    EXPECT_EQ(m_sklad.tasks(jen("ukoly"), false).size(), 4u);
    const std::vector<QString> &skipped = m_sklad.skipped();
    ASSERT_EQ(skipped.size(), 11u);
    EXPECT_EQ(skipped.front(), "Soubor připomínek „n-00.ics“ v seznamu „Úkoly“ jsem nestihl přečíst, zkus to prosím "
                               "znovu.");
    EXPECT_EQ(skipped.back(), "Další soubory připomínek v seznamu „Úkoly“ (2) jsem nestihl přečíst, zkus to prosím "
                              "znovu.");

    m_sklad.setListingBudget(std::chrono::seconds(20));
    mivoratest::writeFileOrFail(cesta("ukoly/zly.ics"), mivoratest::manyDates(100000));
    EXPECT_EQ(m_sklad.tasks(jen("ukoly"), false).size(), 4u + 12u);
    EXPECT_EQ(m_sklad.skipped(), std::vector<QString>{"Soubor připomínek „zly.ics“ v seznamu „Úkoly“ je příliš "
                                                      "složitý, přeskočil jsem ho."});
}

TEST_F(CalendarStoreTest, CreatesToDosWithTimeAndPlaceAlarms)
{
    CalendarStore::NewTask due{"Zavolat mámě", prague(2025, 3, 9, 10, 30).addSecs(45), std::nullopt};
    const QString id = m_sklad.addTask(m_kolekce.at("ukoly"), due);
    const auto nalez = m_sklad.findTask(jen("ukoly"), id);
    ASSERT_TRUE(nalez && nalez->due);
    EXPECT_EQ(*nalez->due, prague(2025, 3, 9, 10, 30));
    EXPECT_FALSE(nalez->hotovo);
    const QByteArray text = mivoratest::readFile(souborSUid(cesta("ukoly"), id));
    for (const char *cast : {"DUE:20250309T093000Z", "STATUS:NEEDS-ACTION", "BEGIN:VALARM", "ACTION:DISPLAY",
                             "DESCRIPTION:Zavolat mámě", "TRIGGER;VALUE=DATE-TIME:20250309T093000Z"})
        EXPECT_TRUE(text.contains(cast)) << cast << "\n" << text.toStdString();

    CalendarStore::NewTask place{"Koupit chleba", std::nullopt,
                                    CalendarStore::AlarmPlace{"Pekárna, Vodičkova", 50.0791, 14.4244, 200, false}};
    const QString id2 = m_sklad.addTask(m_kolekce.at("ukoly"), place);
    QByteArray text2 = mivoratest::readFile(souborSUid(cesta("ukoly"), id2));
    text2.replace("\r\n ", "");
    for (const char *cast : {"LOCATION:Pekárna\\, Vodičkova", "GEO:50.079100;14.424400", "PROXIMITY:DEPART",
                             "X-APPLE-STRUCTURED-LOCATION;VALUE=URI;X-APPLE-RADIUS=200;X-TITLE=\"Pekárna, Vodičkova\":"
                             "geo:50.079100,14.424400"})
        EXPECT_TRUE(text2.contains(cast)) << cast << "\n" << text2.toStdString();
    EXPECT_FALSE(m_sklad.findTask(jen("ukoly"), id2)->due.has_value());
}

TEST_F(CalendarStoreTest, CompletingARepeatingToDoMovesItOn)
{
    const auto collections = jen("ukoly");
    // COUNT=3: two completions move it a week on each, the third ends it.
    for (const char *dalsi : {"2025-03-31 09:00", "2025-04-07 09:00"}) {
        const auto pred = m_sklad.completeTask(collections, "kos");
        EXPECT_FALSE(pred.hotovo);
        const auto po = m_sklad.findTask(collections, "kos");
        ASSERT_TRUE(po && po->due);
        EXPECT_FALSE(po->hotovo);
        EXPECT_EQ(jakoMistni(*po->due), dalsi);
    }
    const QByteArray text = mivoratest::readFile(cesta("ukoly/d-opakovany.ics"));
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Prague:20250407T080000"));
    EXPECT_TRUE(text.contains("COUNT=1"));
    // The alarm at the due moment stays at it: 9:00 local, in summer time 7:00 UTC.
    EXPECT_TRUE(text.contains("TRIGGER;VALUE=DATE-TIME:20250407T070000Z")) << text.toStdString();
    (void)m_sklad.completeTask(collections, "kos");
    EXPECT_TRUE(m_sklad.findTask(collections, "kos")->hotovo);
}

TEST_F(CalendarStoreTest, CompletingASingleToDo)
{
    const auto collections = jen("ukoly");
    const auto pred = m_sklad.completeTask(collections, "najem");
    EXPECT_FALSE(pred.hotovo);
    EXPECT_EQ(pred.nazev, "Zaplatit nájem");
    EXPECT_TRUE(m_sklad.findTask(collections, "najem")->hotovo);
    const QByteArray text = mivoratest::readFile(cesta("ukoly/a-termin.ics"));
    for (const char *cast : {"STATUS:COMPLETED", "PERCENT-COMPLETE:100", "COMPLETED:"})
        EXPECT_TRUE(text.contains(cast)) << cast;
    EXPECT_EQ(text.count("STATUS:"), 1);
    EXPECT_TRUE(m_sklad.completeTask(collections, "hotovy").hotovo);
    EXPECT_THROW((void)m_sklad.completeTask(collections, "neni"), PersonalError);
}

} // namespace
