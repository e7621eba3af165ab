// The calendar service: access granted only in the window, the offered
// calendars and their order, the user's selection and calendar for new
// events, the date parser, and the five tools through their group.
#include "MacCalendarService.h"
#include "MacIntegrationSettings.h"
#include "NastrojeKalendare.h"

#include "HostileCalendars.h"
#include "MainThreadWatch.h"
#include "PragueTime.h"
#include "ProcessMemory.h"
#include "RunTask.h"
#include "Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>

using nlohmann::json;

namespace {

// Set once when the program starts; each test that reads times asserts it, since every expected
// local time is Prague's.
const bool s_zona = mivoratest::usePragueZone();

// Builds a calendar file with one event and CRLF line ends; the start and end texts go in as
// given, here UTC times ending in Z.
QByteArray udalost(const char *uid, const char *zacatek, const char *end, const char *nazev)
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:VEVENT\r\nUID:") + uid
        + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + zacatek + "\r\nDTEND:" + end + "\r\nSUMMARY:" + nazev
        + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The root's own displayname names the account, and its three subfolders are the calendars: work
// with one event at 08:00Z, holidays made read-only by its .read-only marker with one event at
// 10:00Z, and home with none. The settings live in an ini file held by a shared pointer, so
// novaSluzba can build a second service over the same stored values, as a restart would.
struct Environment : ::testing::Test {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<QSettings> settings;
    std::unique_ptr<MacCalendarService> kalendar;
    // Counts the service's change notifications; tests compare it after each setting to see which
    // calls notify.
    int zmeny = 0;
    // URLs the service asks to open are only recorded here, so a test can check them without
    // opening anything.
    std::vector<QUrl> isOpen;

    void SetUp() override
    {
        ASSERT_TRUE(s_zona);
        root = dir.filePath(QStringLiteral("kalendare"));
        mivoratest::writeFileOrFail(root + QStringLiteral("/displayname"), "Domácí účet\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/work/displayname"), "Práce\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/home/displayname"), "Domov\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/holidays/displayname"), "Svátky\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/holidays/.read-only"), "");
        mivoratest::writeFileOrFail(root + QStringLiteral("/work/a.ics"),
              udalost("porada", "20250314T080000Z", "20250314T090000Z", "Porada"));
        mivoratest::writeFileOrFail(root + QStringLiteral("/holidays/b.ics"),
              udalost("svatek", "20250314T100000Z", "20250314T110000Z", "Svátek"));
        settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("n.ini")), QSettings::IniFormat);
        novaSluzba();
    }

    void novaSluzba()
    {
        // Replacing the pointer destroys the previous service; both callbacks capture the fixture,
        // which outlives every service it builds.
        kalendar = std::make_unique<MacCalendarService>(settings, [this](const QUrl &u) { isOpen.push_back(u); });
        kalendar->setOnChange([this] { ++zmeny; });
    }

    // grantAccess returns an error only when it fails, so an empty result means root is now
    // granted.
    void grant() { ASSERT_FALSE(kalendar->grantAccess(root).has_value()); }

    // Returns an empty id when no offered calendar has that display name.
    QString idPodleNazvu(const QString &nazev) const
    {
        for (const auto &o : kalendar->options()) {
            if (o.name == nazev)
                return o.id;
        }
        return {};
    }
};

// Returns the text of the exception the action throws, or "(no error)", so a call that does not
// throw shows up as a mismatch of texts.
std::string chyba(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// Date-only text is local midnight, or with konecDne the next local midnight: 2025-03-14 gives 13
// March 23:00Z under CET (+1), and the end of 2025-03-30, the day clocks go forward, gives 22:00Z
// because the midnight after it is in CEST (+2). A full timestamp needs Z or an offset and ignores
// konecDne; its fraction is kept, so 09:30:00.5-02:00 is 11:30:00.500Z. No offset, a space
// separator, an impossible date, another form, empty text or hour 25 give no date.
TEST(ParseDate, Forms)
{
    ASSERT_TRUE(s_zona);
    struct Case {
        const char *text;
        bool konecDne;
        const char *utc; // nullptr: no date
    };
    const Case pripady[] = {
        {"2025-03-14", false, "2025-03-13T23:00:00.000Z"},
        {"2025-03-14", true, "2025-03-14T23:00:00.000Z"},
        {"2025-07-01", false, "2025-06-30T22:00:00.000Z"},
        {"2025-03-30", true, "2025-03-30T22:00:00.000Z"}, // the day clocks go forward
        {"2025-03-14T08:00:00.250Z", false, "2025-03-14T08:00:00.250Z"},
        {"2025-03-14T08:00:00Z", true, "2025-03-14T08:00:00.000Z"},
        {"2025-03-14T09:30:00+01:00", false, "2025-03-14T08:30:00.000Z"},
        {"2025-03-14T09:30:00.5-02:00", false, "2025-03-14T11:30:00.500Z"},
        {"2025-03-14T08:00:00", false, nullptr},
        {"2025-03-14 08:00:00Z", false, nullptr},
        {"2025-02-30", false, nullptr},
        {"14.3.2025", false, nullptr},
        {"", false, nullptr},
        {"2025-03-14T25:00:00Z", false, nullptr},
    };
    for (const Case &p : pripady) {
        const std::optional<QDateTime> d = MacCalendarService::parseDate(QString::fromUtf8(p.text), p.konecDne);
        if (!p.utc) {
            EXPECT_FALSE(d.has_value()) << p.text;
            continue;
        }
        ASSERT_TRUE(d.has_value()) << p.text;
        // Compared in UTC with milliseconds, so both the applied offset and the kept fraction
        // count.
        EXPECT_EQ(d->toUTC().toString(Qt::ISODateWithMs).toStdString(), p.utc) << p.text;
    }
}

// 08:00Z in January is 09:00+01:00 and in July 10:00+02:00; the 900 ms are dropped from the text,
// not rounded up to the next second.
TEST(ParseDate, LocalTextCarriesTheOffsetOfTheDay)
{
    ASSERT_TRUE(s_zona);
    EXPECT_EQ(MacCalendarService::localText(QDateTime(QDate(2025, 1, 15), QTime(8, 0), Qt::UTC)).toStdString(),
              "2025-01-15T09:00:00+01:00");
    EXPECT_EQ(MacCalendarService::localText(QDateTime(QDate(2025, 7, 15), QTime(8, 0, 59, 900), Qt::UTC)).toStdString(),
              "2025-07-15T10:00:59+02:00");
}

// Sorting needs a strict weak ordering; the loops check irreflexivity, transitivity, and
// transitivity of incomparability over all 216 ordered triples of six options whose texts differ
// only by case or by an accented first letter.
TEST(CalendarOrder, IsAStrictWeakOrderingEvenForAccountsDifferingInCase)
{
    using O = MacCalendarService::CalendarOption;
    const std::vector<O> options{{"1", "z", "Work", true},  {"2", "a", "work", true}, {"3", "a", "Work", true},
                                  {"4", "B", "domov", true}, {"5", "a", "Domov", true}, {"6", "č", "Work", true}};
    for (const O &a : options) {
        EXPECT_FALSE(MacCalendarService::sortsBefore(a, a));
        for (const O &b : options) {
            for (const O &c : options) {
                const bool ab = MacCalendarService::sortsBefore(a, b);
                const bool bc = MacCalendarService::sortsBefore(b, c);
                if (ab && bc)
                    EXPECT_TRUE(MacCalendarService::sortsBefore(a, c)) << a.id.toStdString() << c.id.toStdString();
                // Incomparability is transitive too.
                const bool abEq = !ab && !MacCalendarService::sortsBefore(b, a);
                const bool bcEq = !bc && !MacCalendarService::sortsBefore(c, b);
                if (abEq && bcEq)
                    EXPECT_FALSE(MacCalendarService::sortsBefore(a, c) || MacCalendarService::sortsBefore(c, a));
            }
        }
    }
}

// Writing calendar.root into the settings alone grants nothing: requestAccess answers false, the
// status stays 0, and reading throws the text that sends the user to the window. After grant the
// status is 3 and requestAccess answers true.
TEST_F(Environment, NothingIsReadableUntilTheWindowGrantsAccess)
{
    EXPECT_EQ(kalendar->authorizationStatus(), 0);
    EXPECT_EQ(kalendar->statusText().toStdString(), "Kalendář čeká na povolení");
    settings->setValue(QStringLiteral("calendar.root"), root);
    EXPECT_FALSE(mivoratest::run(kalendar->requestAccess()));
    EXPECT_EQ(kalendar->authorizationStatus(), 0);
    EXPECT_EQ(chyba([this] { mivoratest::run(kalendar->calendars()); }),
              "Mivora nemá přístup ke kalendářům na tomto počítači. Povol ho v okně Mivora: Integrace → Kalendář → "
              "Povolit.");
    kalendar->refreshAuthorization();
    EXPECT_TRUE(kalendar->options().empty());
    EXPECT_EQ(kalendar->enabledCalendarCount(), 0);

    grant();
    EXPECT_EQ(kalendar->authorizationStatus(), 3);
    EXPECT_EQ(kalendar->statusText().toStdString(), "Kalendář je připojený");
    // Three calendars, the subfolders work, home and holidays; the root itself is the account, and
    // with no selection saved every calendar counts as enabled.
    EXPECT_EQ(kalendar->enabledCalendarCount(), 3);
    EXPECT_TRUE(mivoratest::run(kalendar->requestAccess()));

    // A granted root that disappears counts as denied; the grant stays.
    ASSERT_TRUE(QDir(root).removeRecursively());
    kalendar->refreshAuthorization();
    EXPECT_EQ(kalendar->authorizationStatus(), 2);
    EXPECT_EQ(kalendar->statusText().toStdString(), "Přístup ke kalendáři byl zamítnut");
    // With the root gone the status reads as denied, and the privacy-settings action opens the
    // granted root folder through the URL callback.
    kalendar->openPrivacySettings();
    ASSERT_EQ(isOpen.size(), 1U);
    EXPECT_EQ(isOpen[0], QUrl::fromLocalFile(root));
}

TEST_F(Environment, GrantingTheDefaultFolderMakesAFirstCalendar)
{
    // An empty path grants the service's default root, which is given one writable calendar and is
    // left unreadable to group and others.
    ASSERT_FALSE(kalendar->grantAccess(QString()).has_value());
    EXPECT_EQ(kalendar->root(), kalendar->defaultRoot());
    EXPECT_EQ(kalendar->authorizationStatus(), 3);
    ASSERT_EQ(kalendar->options().size(), 1U);
    EXPECT_TRUE(kalendar->options()[0].writable);
    EXPECT_EQ(QFile(kalendar->defaultRoot()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    QDir(kalendar->defaultRoot()).removeRecursively();
}

// All three calendars share the root's account, so they sort by name, and the read-only one is
// marked.
TEST_F(Environment, OptionsAreSortedByAccountThenNameAndTheSelectionIsMadeExplicit)
{
    grant();
    std::vector<std::string> jmena;
    for (const auto &o : kalendar->options())
        jmena.push_back(o.name.toStdString() + " / " + o.account.toStdString() + (o.writable ? "" : " (ro)"));
    EXPECT_EQ(jmena, (std::vector<std::string>{"Domov / Domácí účet", "Práce / Domácí účet",
                                               "Svátky / Domácí účet (ro)"}));

    // Disabling one calendar turns "all enabled" into an explicit list of the remaining ids, here
    // the folder names, stored beside a selectionConfigured flag that the ini file keeps as the
    // text "true"; this sends exactly one notification.
    kalendar->setCalendar(false, idPodleNazvu(QStringLiteral("Domov")));
    EXPECT_EQ(zmeny, 1);
    EXPECT_TRUE(kalendar->selectionConfigured());
    EXPECT_EQ(kalendar->enabledCalendarCount(), 2);
    EXPECT_EQ(settings->value(QStringLiteral("calendar.selectedIDs")).toStringList(),
              (QStringList{QStringLiteral("holidays"), QStringLiteral("work")}));
    EXPECT_EQ(settings->value(QStringLiteral("calendar.selectionConfigured")).toString(), QStringLiteral("true"));

    // The selection survives a restart.
    novaSluzba();
    kalendar->refreshAuthorization();
    EXPECT_EQ(kalendar->enabledCalendarCount(), 2);
    EXPECT_FALSE(kalendar->enabledCalendarIDs().contains(QStringLiteral("home")));
}

TEST_F(Environment, WriteCalendarRules)
{
    grant();
    const QString prace = idPodleNazvu(QStringLiteral("Práce"));
    const QString svatky = idPodleNazvu(QStringLiteral("Svátky"));
    const QString home = idPodleNazvu(QStringLiteral("Domov"));

    kalendar->setWriteCalendar(svatky); // read-only: ignored
    EXPECT_FALSE(kalendar->writeCalendarID().has_value());
    // An ignored choice changes nothing, so no notification is sent and no key is written.
    EXPECT_EQ(zmeny, 0);

    kalendar->setWriteCalendar(prace);
    EXPECT_EQ(kalendar->writeCalendarID(), prace);
    EXPECT_EQ(settings->value(QStringLiteral("calendar.writeID")).toString(), prace);
    EXPECT_EQ(zmeny, 1);

    kalendar->setCalendar(false, home);
    kalendar->setWriteCalendar(home); // outside the configured selection: ignored
    EXPECT_EQ(kalendar->writeCalendarID(), prace);
    // The second notification comes from disabling home; the ignored choice of home adds none.
    EXPECT_EQ(zmeny, 2);

    kalendar->setCalendar(false, prace); // disabling it clears it, and the key goes
    EXPECT_FALSE(kalendar->writeCalendarID().has_value());
    // Clearing the write calendar removes its key from the settings rather than leaving it empty.
    EXPECT_FALSE(settings->contains(QStringLiteral("calendar.writeID")));

    kalendar->setCalendar(true, prace);
    kalendar->setWriteCalendar(prace);
    // A calendar removed outside the app leaves the selection at the next
    // reload, while the stored settings keep it until the next save.
    ASSERT_TRUE(QDir(root + QStringLiteral("/work")).removeRecursively());
    kalendar->reload();
    EXPECT_FALSE(kalendar->writeCalendarID().has_value());
    EXPECT_FALSE(kalendar->selectedIDs().contains(prace));
    // The service forgets the removed calendar at reload, but the stored write id still names it
    // until the next save.
    EXPECT_EQ(settings->value(QStringLiteral("calendar.writeID")).toString(), prace);
}

TEST(CalendarStatus, Texts)
{
    // Only 0, 2 and 3 arise from folders; the other values keep their texts.
    const std::pair<int, const char *> pripady[] = {
        {0, "Kalendář čeká na povolení"},
        {2, "Přístup ke kalendáři byl zamítnut"},
        {3, "Kalendář je připojený"},
    };
    QTemporaryDir dir;
    for (const auto &[stav, text] : pripady) {
        // Each status gets its own ini file and root, so no value carries over: accessGranted
        // false gives 0, true with a missing root gives 2, and true with an existing root gives 3.
        // The service is built without a URL callback here.
        auto settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("s%1.ini").arg(stav)),
                                                    QSettings::IniFormat);
        const QString root = dir.filePath(QStringLiteral("r%1").arg(stav));
        if (stav == 3)
            QDir().mkpath(root);
        settings->setValue(QStringLiteral("calendar.root"), root);
        settings->setValue(QStringLiteral("calendar.accessGranted"), stav != 0);
        MacCalendarService kalendar(settings);
        EXPECT_EQ(kalendar.authorizationStatus(), stav);
        EXPECT_EQ(kalendar.statusText().toStdString(), text);
    }
}

namespace {

// The switches and the tool group read the same settings and service as the base fixture; volej
// runs one tool by name and waits for its outcome.
struct CalendarTools : Environment {
    std::unique_ptr<MacIntegrationSettings> switches;
    std::unique_ptr<NastrojeKalendare> skupina;

    void SetUp() override
    {
        Environment::SetUp();
        switches = std::make_unique<MacIntegrationSettings>(*settings);
        skupina = std::make_unique<NastrojeKalendare>(*switches, *kalendar);
    }

    ToolGroup::Outcome volej(const char *nazev, json argumenty)
    {
        return mivoratest::run(skupina->run(nazev, std::move(argumenty), "r"));
    }
};

} // namespace

// Five tools are offered only with access granted, the calendar switch on and at least one
// calendar enabled; taking away each condition in turn empties the offer.
TEST_F(CalendarTools, OfferedOnlyWithAccessAndAnEnabledCalendar)
{
    EXPECT_TRUE(skupina->offer().empty());
    grant();
    EXPECT_EQ(skupina->offer().size(), 5U);
    switches->setCalendar(false);
    EXPECT_TRUE(skupina->offer().empty());
    switches->setCalendar(true);
    // The loop walks its own copy of the options while setCalendar changes the selection.
    for (const auto &o : std::vector(kalendar->options()))
        kalendar->setCalendar(false, o.id);
    EXPECT_TRUE(skupina->offer().empty());
}

TEST_F(CalendarTools, ArgumentRefusals)
{
    grant();
    struct Case {
        const char *nastroj;
        json argumenty;
        const char *chyba;
    };
    // Each case is refused: a period without a valid "to", an event whose end equals its start or
    // whose start is not a string, an id that is not a string, and no id at all.
    const Case pripady[] = {
        {"mac.calendar.list", json{{"from", "2025-03-14"}}, "Chybí platné období kalendáře."},
        {"mac.calendar.list", json{{"from", "2025-03-14"}, {"to", "zítra"}}, "Chybí platné období kalendáře."},
        {"mac.calendar.create", json{{"title", "x"}, {"start", "2025-03-14T08:00:00Z"}, {"end", "2025-03-14T08:00:00Z"}},
         "Chybí název nebo platný čas události."},
        {"mac.calendar.create", json{{"title", "x"}, {"start", 5}, {"end", "2025-03-14T08:00:00Z"}},
         "Chybí název nebo platný čas události."},
        {"mac.calendar.update", json{{"id", 7}}, "Chybí identifikátor události."},
        {"mac.calendar.delete", json::object(), "Chybí identifikátor události."},
    };
    for (const Case &p : pripady) {
        const ToolGroup::Outcome v = volej(p.nastroj, p.argumenty);
        EXPECT_FALSE(v.ok) << p.nastroj;
        EXPECT_EQ(v.object.value("error", ""), p.chyba) << p.nastroj << " " << p.argumenty.dump();
    }
}

TEST_F(CalendarTools, CreateListUpdateDelete)
{
    grant();
    // A name without accents or capitals finds the writable calendar.
    ToolGroup::Outcome v = volej("mac.calendar.create", json{{"title", "Oběd"},
                                                             {"start", "2025-03-14T12:00:00+01:00"},
                                                             {"end", "2025-03-14T13:00:00+01:00"},
                                                             {"calendar", "prace"},
                                                             {"location", "Kantýna"}});
    ASSERT_TRUE(v.ok) << v.object.dump();
    // "prace", without accent or capital, matched the writable calendar "Práce", which the answer
    // names.
    EXPECT_EQ(v.object["calendar"], "Práce");
    const std::string id = v.object["id"];

    // A bare "to" covers the whole day.
    v = volej("mac.calendar.list", json{{"from", "2025-03-14"}, {"to", "2025-03-14"}});
    ASSERT_TRUE(v.ok) << v.object.dump();
    const json &udalosti = v.object["events"];
    // The day holds three events ordered by start: Porada at 09:00 local, Svátek from the
    // read-only calendar at 11:00, and the new one at 12:00 with its location and zone.
    ASSERT_EQ(udalosti.size(), 3U) << udalosti.dump();
    EXPECT_EQ(udalosti[0]["title"], "Porada");
    EXPECT_EQ(udalosti[0]["local_start"], "2025-03-14T09:00:00+01:00");
    EXPECT_EQ(udalosti[1]["title"], "Svátek");
    EXPECT_EQ(udalosti[1]["calendar"], "Svátky");
    EXPECT_EQ(udalosti[2]["id"], id);
    EXPECT_EQ(udalosti[2]["location"], "Kantýna");
    EXPECT_EQ(udalosti[2]["time_zone"], "Europe/Prague");
    EXPECT_EQ(udalosti[2]["all_day"], false);

    // An unparsable start is left out, the rest changes.
    v = volej("mac.calendar.update", json{{"id", id}, {"title", "Pozdní oběd"}, {"start", "brzy"}, {"location", ""}});
    ASSERT_TRUE(v.ok) << v.object.dump();
    // The answer holds only the flag and the new title; the empty location clears the old one, as
    // the listing below shows.
    EXPECT_EQ(v.object, (json{{"updated", true}, {"title", "Pozdní oběd"}}));
    // 11:00Z to 12:00Z covers only the new event, still at 12:00+01:00 because its unparsable
    // start was left out.
    v = volej("mac.calendar.list", json{{"from", "2025-03-14T11:00:00Z"}, {"to", "2025-03-14T12:00:00Z"}});
    ASSERT_EQ(v.object["events"].size(), 1U);
    EXPECT_EQ(v.object["events"][0]["local_start"], "2025-03-14T12:00:00+01:00");
    EXPECT_EQ(v.object["events"][0]["location"], "");

    // An end before the start is refused and nothing changes.
    v = volej("mac.calendar.update", json{{"id", id}, {"end", "2025-03-14T10:00:00Z"}});
    // The requested end, 10:00Z, lies before the event's 11:00Z start.
    EXPECT_FALSE(v.ok);

    // "svatek" is the holiday event's UID, and its calendar is read-only; an id that matches no
    // event gets a different error.
    v = volej("mac.calendar.delete", json{{"id", "svatek"}});
    EXPECT_EQ(v.object.value("error", ""), "Vybraný kalendář je pouze pro čtení.");
    v = volej("mac.calendar.delete", json{{"id", "nic-takoveho"}});
    EXPECT_EQ(v.object.value("error", ""), "Událost už v kalendáři nemohu najít.");

    // A disabled calendar's events cannot be deleted; once it is enabled again the delete succeeds
    // and names the event's title.
    kalendar->setCalendar(false, idPodleNazvu(QStringLiteral("Práce")));
    v = volej("mac.calendar.delete", json{{"id", id}});
    EXPECT_EQ(v.object.value("error", ""), "Tento kalendář není v Mivora povolený.");
    kalendar->setCalendar(true, idPodleNazvu(QStringLiteral("Práce")));
    v = volej("mac.calendar.delete", json{{"id", id}});
    EXPECT_EQ(v.object, (json{{"deleted", true}, {"title", "Pozdní oběd"}}));
}

// Files that once hung the app on its main thread are read on the calendar
// thread within a budget: the event loop keeps turning, memory stays
// bounded, and the phone is told which files were skipped.
TEST_F(CalendarTools, HostileFilesLeaveTheMainThreadFreeAndAreNamed)
{
    grant();
    // Three hostile files join the work calendar beside its one readable event.
    mivoratest::writeFileOrFail(root + QStringLiteral("/work/chuze.ics"), mivoratest::longWalk());
    mivoratest::writeFileOrFail(root + QStringLiteral("/work/radek.ics"), mivoratest::hugeLine());
    mivoratest::writeFileOrFail(root + QStringLiteral("/work/zona.ics"), mivoratest::secondlyZone());
    // Peak memory is measured from here, so the growth below counts the listing alone.
    mivoratest::resetPeakMemory();
    const qint64 pamet = mivoratest::peakMemory();
    QElapsedTimer clock;
    clock.start();
    // The main thread's longest stretch of work, in its processor time: a
    // loaded machine stretches the wall time of every stretch, but a file
    // read on the main thread would hold it for seconds of processor time.
    MainThreadWatch watch;
    watch.start();
    const ToolGroup::Outcome v = volej("mac.calendar.list", json{{"from", "2025-03-14"}, {"to", "2025-03-14"}});
    watch.stop();
    const qint64 trvani = clock.elapsed();
    // The longest processor-time stretch is the bound tested; its wall time is only printed.
    const qint64 longestHoldMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(watch.longestProcessor()).count();
    const qint64 narust = mivoratest::peakMemory() - pamet;

    ASSERT_TRUE(v.ok) << v.object.dump();
    // Two events remain, Porada and the holiday event; each hostile file is named in "skipped", in
    // file-name order, with its calendar's name.
    ASSERT_EQ(v.object["events"].size(), 2U) << v.object.dump();
    EXPECT_EQ(v.object["events"][0]["title"], "Porada");
    const auto text = [](const char *soubor) {
        return std::string("Kalendářní soubor „") + soubor + "“ v kalendáři „Práce“ je příliš složitý, přeskočil jsem ho.";
    };
    EXPECT_EQ(v.object["skipped"], (json{text("chuze.ics"), text("radek.ics"), text("zona.ics")}));
    // Bounds: under 500 ms of the main thread's processor time in any one stretch, and under 128
    // MiB of peak memory growth.
    EXPECT_LT(longestHoldMs, 500);
    EXPECT_LT(narust, 128ll * 1024 * 1024);
    std::cout << "hostile listing: " << trvani << " ms, longest main-loop hold " << longestHoldMs
              << " ms of processor time ("
              << std::chrono::duration_cast<std::chrono::milliseconds>(watch.longestWall()).count()
              << " ms of wall time), peak memory grew by " << narust / 1024 << " KiB\n";

    // Without such files the answer has no "skipped".
    for (const char *soubor : {"chuze.ics", "radek.ics", "zona.ics"})
        QFile::remove(root + QStringLiteral("/work/") + QLatin1String(soubor));
    const ToolGroup::Outcome cisty = volej("mac.calendar.list", json{{"from", "2025-03-14"}, {"to", "2025-03-14"}});
    // Without hostile files the key is absent, not an empty array.
    EXPECT_FALSE(cisty.object.contains("skipped")) << cisty.object.dump();
}

TEST_F(CalendarTools, CreateTargetRules)
{
    grant();
    const json casy{{"start", "2025-03-15T08:00:00Z"}, {"end", "2025-03-15T09:00:00Z"}};
    // Each call starts from the same times and title, and the extra fields then override or add to
    // them.
    auto create = [this, &casy](json navic) {
        json a = casy;
        a["title"] = "x";
        a.update(navic);
        return volej("mac.calendar.create", a);
    };
    // No write calendar: the first writable enabled one in path order.
    EXPECT_EQ(create(json::object()).object["calendar"], "Domov");
    // A name matching no writable enabled calendar is not a fallback case.
    EXPECT_EQ(create(json{{"calendar", "Svátky"}}).object.value("error", ""),
              "Na Macu není kalendář, do kterého lze zapisovat.");
    // Once set, the chosen write calendar wins over path order.
    kalendar->setWriteCalendar(idPodleNazvu(QStringLiteral("Práce")));
    EXPECT_EQ(create(json::object()).object["calendar"], "Práce");
    // With both writable calendars disabled only the read-only Svátky remains, so create finds no
    // target.
    kalendar->setCalendar(false, idPodleNazvu(QStringLiteral("Domov")));
    kalendar->setCalendar(false, idPodleNazvu(QStringLiteral("Práce")));
    EXPECT_EQ(create(json::object()).object.value("error", ""), "Na Macu není kalendář, do kterého lze zapisovat.");
}
