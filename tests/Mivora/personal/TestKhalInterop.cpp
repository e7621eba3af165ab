// The store and khal share one vdir: each must read what the other wrote,
// at the same local times, including a series one occurrence of which the
// store changed and another of which it removed.
#include "CalendarStore.h"
#include "Vdir.h"
#include "PragueTime.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <ctime>
#include <gtest/gtest.h>

namespace {

// Set once when the program starts, before any test runs; each SetUp asserts it, because every
// expected time below is Prague local time, on both sides of the summer change.
const bool s_praha = mivoratest::usePragueZone();

using mivoratest::prague;

// Each test gets its own temporary folder holding one collection, a khal config that points at it,
// and a store; khal runs with its config and data homes inside that folder, so it never reads the
// config of the machine's user.
class KhalInteropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_praha);
        m_khal = QStandardPaths::findExecutable("khal");
        // Only a missing khal skips; a zone that could not be set has already failed the test
        // above.
        if (m_khal.isEmpty())
            GTEST_SKIP() << "khal is not installed";
        ASSERT_TRUE(m_dir.isValid());
        const QString root = m_dir.path() + "/kalendare";
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_EQ(Vdir::createCollection(root, "osobni", "Osobní"), std::nullopt);
        // createCollection answers no error on success, and the new collection is the only one
        // under the root.
        m_kolekce = Vdir::collections(root).at(0);
        QDir().mkpath(m_dir.path() + "/config/khal");
        QDir().mkpath(m_dir.path() + "/data");
        QFile config(m_dir.path() + "/config/khal/config");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The locale formats make khal print every time as "YYYY-MM-DD HH:MM", so the rows of
        // khalList compare as plain text, and both zones are Prague so khal and the store agree on
        // local times.
        config.write(QStringLiteral("[calendars]\n[[osobni]]\npath = %1\ntype = calendar\n\n"
                                    "[locale]\ntimeformat = %H:%M\ndateformat = %Y-%m-%d\n"
                                    "longdateformat = %Y-%m-%d\ndatetimeformat = %Y-%m-%d %H:%M\n"
                                    "longdatetimeformat = %Y-%m-%d %H:%M\n"
                                    "default_timezone = Europe/Prague\nlocal_timezone = Europe/Prague\n\n"
                                    "[default]\ndefault_calendar = osobni\n")
                         .arg(m_kolekce.cesta)
                         .toUtf8());
    }

    // Runs khal to the end with a 60 s limit. A timeout or a nonzero exit is a non-fatal failure
    // that carries khal's error output, and whatever khal printed is still returned.
    QString khal(const QStringList &argumenty)
    {
        QProcess proces;
        QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
        prostredi.insert("XDG_CONFIG_HOME", m_dir.path() + "/config");
        prostredi.insert("XDG_DATA_HOME", m_dir.path() + "/data");
        // TZ and LC_ALL fix khal's zone and locale whatever the machine is set to.
        prostredi.insert("TZ", "Europe/Prague");
        prostredi.insert("LC_ALL", "cs_CZ.UTF-8");
        proces.setProcessEnvironment(prostredi);
        proces.start(m_khal, argumenty);
        EXPECT_TRUE(proces.waitForFinished(60000));
        EXPECT_EQ(proces.exitCode(), 0) << proces.readAllStandardError().toStdString();
        return QString::fromUtf8(proces.readAllStandardOutput());
    }

    // khal's listing as "start end title" lines, day headers left out.
    QStringList khalList(const QString &od, const QString &do_)
    {
        // An empty day format turns each day header into an empty line, which SkipEmptyParts then
        // drops.
        const QString vystup = khal({"list", "--format", "{start} {end} {title}", "--day-format", "", od, do_});
        QStringList rows;
        for (const QString &r : vystup.split('\n', Qt::SkipEmptyParts))
            rows << r.trimmed();
        return rows;
    }

    QTemporaryDir m_dir;
    QString m_khal;
    Collection m_kolekce;
    CalendarStore m_sklad;
};

TEST_F(KhalInteropTest, ListsWhatKhalWrote)
{
    // The store is warm before each of khal's writes, which still shows at
    // the next listing.
    EXPECT_TRUE(m_sklad.udalosti({m_kolekce}, prague(2025, 3, 1), prague(2025, 8, 1)).empty());
    // khal writes the new event as a file in the collection's folder, behind the back of the warm
    // store.
    khal({"new", "2025-03-11", "09:00", "10:00", "Porada z khalu"});
    EXPECT_EQ(m_sklad.udalosti({m_kolekce}, prague(2025, 3, 1), prague(2025, 8, 1)).size(), 1u);
    khal({"new", "2025-07-01", "14:30", "15:00", "Letní"});
    const auto udalosti = m_sklad.udalosti({m_kolekce}, prague(2025, 3, 1), prague(2025, 8, 1));
    ASSERT_EQ(udalosti.size(), 2u);
    const auto mistni = [](const QDateTime &t) {
        return t.toTimeZone(QTimeZone("Europe/Prague")).toString("yyyy-MM-dd HH:mm");
    };
    // The store lists the March event first; the July one checks the summer offset, +02:00,
    // against March's +01:00.
    EXPECT_EQ(udalosti[0].nazev, "Porada z khalu");
    EXPECT_EQ(mistni(udalosti[0].zacatek), "2025-03-11 09:00");
    EXPECT_EQ(mistni(udalosti[0].end), "2025-03-11 10:00");
    EXPECT_EQ(udalosti[1].nazev, "Letní");
    EXPECT_EQ(mistni(udalosti[1].zacatek), "2025-07-01 14:30");
    EXPECT_EQ(mistni(udalosti[1].end), "2025-07-01 15:00");
}

TEST_F(KhalInteropTest, KhalListsWhatTheStoreWrote)
{
    (void)m_sklad.addEvent(m_kolekce, {"Zimní", prague(2025, 1, 15, 8, 15), prague(2025, 1, 15, 9), {}});
    (void)m_sklad.addEvent(m_kolekce, {"Letní", prague(2025, 7, 2, 18), prague(2025, 7, 2, 19, 30), QString("Park")});
    // The second event's location is not part of khal's format, so only times and titles are
    // compared.
    EXPECT_EQ(khalList("2025-01-01", "2025-12-31"),
              QStringList({"2025-01-15 08:15 2025-01-15 09:00 Zimní", "2025-07-02 18:00 2025-07-02 19:30 Letní"}));
}

TEST_F(KhalInteropTest, KhalSeesOneOccurrenceChangedAndAnotherRemoved)
{
    // QFile::copy keeps the fixture's permissions, so the copy is made owner read-write before the
    // store edits it.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MIVORA_FIXTURES_DIR "/personal/kalendare/prace/tydenni.ics"),
                            m_kolekce.cesta + "/tydenni.ics"));
    QFile::setPermissions(m_kolekce.cesta + "/tydenni.ics", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    CalendarStore::EventChange zmena;
    zmena.nazev = "Jen jednou";
    // The part of each id after # is an occurrence's start in UTC: 08:00Z on 11 March is 09:00 in
    // Prague under CET, and 07:00Z on 1 April is 09:00 under CEST; the first moves to 10:00–11:30
    // and the second is removed.
    zmena.zacatek = prague(2025, 3, 11, 10);
    zmena.end = prague(2025, 3, 11, 11, 30);
    (void)m_sklad.changeEvent({m_kolekce}, "porada-1#20250311T080000Z", zmena);
    (void)m_sklad.removeEvent({m_kolekce}, "porada-1#20250401T070000Z");
    // The 1 April occurrence is absent and 11 March shows the new title and times; the other rows
    // are what the fixture itself holds.
    EXPECT_EQ(khalList("2025-03-01", "2025-04-14"),
              QStringList({"2025-03-04 09:00 2025-03-04 10:00 Porada", "2025-03-11 10:00 2025-03-11 11:30 Jen jednou",
                           "2025-03-25 14:00 2025-03-25 15:00 Porada odpoledne",
                           "2025-04-08 09:00 2025-04-08 10:00 Porada"}));
}

} // namespace
