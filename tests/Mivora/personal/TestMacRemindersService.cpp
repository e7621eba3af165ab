// The reminders service over a vdir of to-do lists: access, listing,
// creating with a due date or a place alarm, completing, and the tool
// group's argument rules.
#include "MacIntegrationSettings.h"
#include "MacRemindersService.h"
#include "NastrojePripominek.h"

#include "RunTask.h"
#include "PragueTime.h"
#include "Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>

using nlohmann::json;

namespace {

// Exercises MacRemindersService over a temporary vdir of two to-do lists, together with the
// NastrojePripominek tool group that wraps it. Each list is a folder with a displayname file and
// one .ics file per item. SetUp writes three to-dos and one event, then builds the service with a
// fake place search whose answers tests set and whose received queries they read. Access stays
// ungranted until a test calls grant. Results are checked through the service's JSON, or by
// concatenating every .ics file to see what was written. Due times rely on the Prague zone, which
// is set once here during static initialization and checked in SetUp.
const bool s_zona = mivoratest::usePragueZone();

// navic is inserted verbatim just before END:VTODO, so it must end with its own CRLF.
QByteArray ukol(const char *uid, const char *nazev, const QByteArray &navic = {})
{
    return QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\nBEGIN:VTODO\r\nUID:") + uid
        + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:" + nazev + "\r\n" + navic + "END:VTODO\r\nEND:VCALENDAR\r\n";
}

// A place search that answers from a table and counts its calls.
class FakePlaceSearch : public PlaceSearch
{
public:
    // Returned for every query. It stays empty until a test fills it, and an empty answer makes
    // the service report the place as not found.
    std::vector<Place> odpoved;
    // Every query received, in call order, so tests can check the text actually sent, such as a
    // trimmed or resolved one.
    std::vector<QString> dotazy;
    QCoro::Task<std::vector<Place>> search(QString dotaz) override
    {
        dotazy.push_back(dotaz);
        // GCC 12 moves from a member named in co_return; hand out a copy.
        std::vector<Place> kopie = odpoved;
        co_return kopie;
    }
};

// Every .ics file under the root, concatenated, to see what was written.
QByteArray vsechno(const QString &root)
{
    QByteArray vysledek;
    // Recurses into the list folders. The order is not sorted, so callers only compare whole
    // snapshots or test them with contains and count.
    QDirIterator it(root, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            vysledek += f.readAll();
    }
    return vysledek;
}

// Catches any std::exception, so it reports errors from both the service and the tool layer. A
// normal return gives a sentinel that matches no expected message.
std::string chyba(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "(no error)";
}

// hledani exists before the service and is shared with it, so tests can change its answer
// afterwards. The service is built in SetUp, only after the files are written.
struct RemindersTest : ::testing::Test {
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<FakePlaceSearch> hledani = std::make_shared<FakePlaceSearch>();
    std::unique_ptr<MacRemindersService> sluzba;

    void SetUp() override
    {
        // Fails every test when the Prague zone could not be set, since due times depend on it.
        ASSERT_TRUE(s_zona);
        root = dir.filePath(QStringLiteral("pripominky"));
        mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/displayname"), "Práce\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/b-nakup/displayname"), "Nákup\n");
        mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/1.ics"),
              ukol("mleko", "Koupit mléko", "DUE;TZID=Europe/Prague:20250114T143000\r\n"));
        mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/2.ics"),
              ukol("hotovo", "Odevzdat zprávu", "STATUS:COMPLETED\r\nCOMPLETED:20250110T100000Z\r\n"));
        // Open and with no due date, so it is the second entry of an open listing.
        mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/3.ics"), ukol("bez", "Zavolat"));
        // An event in the same list: listing and complete must both ignore it.
        mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/4.ics"),
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:udalost\r\nDTSTART:20250101T100000Z\r\n"
              "SUMMARY:Schůzka\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        settings = std::make_shared<QSettings>(dir.filePath(QStringLiteral("n.ini")), QSettings::IniFormat);
        sluzba = std::make_unique<MacRemindersService>(settings, hledani);
    }

    // grantAccess returns an optional error that is empty on success. It is given the root here.
    void grant() { ASSERT_FALSE(sluzba->grantAccess(root).has_value()); }
};

} // namespace

// Every operation fails with the same text until the grant, and the status switches from waiting
// to connected after it.
TEST_F(RemindersTest, WithoutTheWindowsGrantEveryOperationFails)
{
    EXPECT_EQ(sluzba->statusText().toStdString(), "Připomínky čekají na povolení");
    const std::string text = "Mivora nemá přístup k připomínkám na tomto počítači. Povol ho v okně Mivora: "
                             "Integrace → Připomínky → Povolit.";
    EXPECT_EQ(chyba([this] { mivoratest::run(sluzba->list(true)); }), text);
    EXPECT_EQ(chyba([this] { mivoratest::run(sluzba->create("x", {}, {}, {}, true)); }), text);
    EXPECT_EQ(chyba([this] { mivoratest::run(sluzba->complete("mleko")); }), text);
    grant();
    EXPECT_EQ(sluzba->statusText().toStdString(), "Připomínky jsou připojené");
}

// Open items come back as mleko, then bez; with completed items included, hotovo is second. This
// follows the files 1.ics, 2.ics, 3.ics and not due dates. Prague in January is UTC+1, so 14:30
// becomes 13:30Z.
TEST_F(RemindersTest, ListsOpenOrAllInTheStoresOrder)
{
    grant();
    const json otevrene = mivoratest::run(sluzba->list(false))["reminders"];
    ASSERT_EQ(otevrene.size(), 2U) << otevrene.dump();
    // 14:30 in Prague in winter is 13:30 UTC; no due date means no key at all.
    EXPECT_EQ(otevrene[0], (json{{"id", "mleko"}, {"title", "Koupit mléko"}, {"completed", false}, {"list", "Práce"},
                                 {"due", "2025-01-14T13:30:00Z"}}));
    EXPECT_FALSE(otevrene[1].contains("due"));
    const json vse = mivoratest::run(sluzba->list(true))["reminders"];
    ASSERT_EQ(vse.size(), 3U);
    EXPECT_EQ(vse[1]["completed"], true);
}

// A listing out of time answers with the reminders it has read and names in
// "skipped" the files it did not reach; the next listing reads them.
TEST_F(RemindersTest, ListingPastItsBudgetNamesTheFilesItDidNotRead)
{
    grant();
    MacIntegrationSettings switches(*settings);
    // The third argument resolves a location text before the search. Here it returns the text
    // unchanged.
    NastrojePripominek skupina(switches, *sluzba, [](const std::optional<QString> &text) { return text; });
    const auto list = [&skupina] {
        const auto v = mivoratest::run(skupina.run("mac.reminders.list", json::object(), "r"));
        EXPECT_TRUE(v.ok) << v.object.dump();
        return v.object;
    };
    // With a zero budget no file is read, so 4.ics is named as skipped too, because its contents
    // were never seen. With twenty seconds both open reminders return, and the skipped key is
    // absent, not empty.
    sluzba->setListingBudget(std::chrono::milliseconds(0));
    EXPECT_EQ(list(), (json{{"reminders", json::array()},
                            {"skipped",
                             {"Soubor připomínek „1.ics“ v seznamu „Práce“ jsem nestihl přečíst, zkus to prosím znovu.",
                              "Soubor připomínek „2.ics“ v seznamu „Práce“ jsem nestihl přečíst, zkus to prosím znovu.",
                              "Soubor připomínek „3.ics“ v seznamu „Práce“ jsem nestihl přečíst, zkus to prosím znovu.",
                              "Soubor připomínek „4.ics“ v seznamu „Práce“ jsem nestihl přečíst, zkus to prosím "
                              "znovu."}}}));
    sluzba->setListingBudget(std::chrono::seconds(20));
    const json all = list();
    EXPECT_EQ(all["reminders"].size(), 2U) << all.dump();
    EXPECT_FALSE(all.contains("skipped"));
}

TEST_F(RemindersTest, CreateChoosesTheListByNameElseTheDefault)
{
    grant();
    const QDateTime due(QDate(2025, 2, 1), QTime(9, 15, 42), Qt::UTC);
    // "nakup" selects the list displayed as Nákup, so list names match regardless of case and
    // diacritics.
    json v = mivoratest::run(sluzba->create(QStringLiteral("Chleba"), due, QStringLiteral("nakup"), {}, true));
    EXPECT_EQ(v["created"], true);
    EXPECT_EQ(v["title"], "Chleba");
    json seznam = mivoratest::run(sluzba->list(false))["reminders"];
    const auto isNew = std::find_if(seznam.begin(), seznam.end(), [&v](const json &r) { return r["id"] == v["id"]; });
    ASSERT_NE(isNew, seznam.end());
    EXPECT_EQ((*isNew)["list"], "Nákup");
    // 09:15:42 is stored as 09:15, with the seconds dropped.
    EXPECT_EQ((*isNew)["due"], "2025-02-01T09:15:00Z"); // to the minute
    // A due date makes the written file carry a VALARM.
    EXPECT_TRUE(vsechno(root).contains("BEGIN:VALARM"));

    // An unknown list name falls back to Práce in this fixture.
    v = mivoratest::run(sluzba->create(QStringLiteral("Jiné"), {}, QStringLiteral("Neexistuje"), {}, true));
    seznam = mivoratest::run(sluzba->list(false))["reminders"];
    EXPECT_EQ(std::find_if(seznam.begin(), seznam.end(), [&v](const json &r) { return r["id"] == v["id"]; })->at("list"),
              "Práce");
}

TEST_F(RemindersTest, PlaceAlarms)
{
    grant();
    const QByteArray pred = vsechno(root);

    // Blank: no search, no place alarm.
    mivoratest::run(sluzba->create(QStringLiteral("a"), {}, {}, QStringLiteral("  \n"), true));
    EXPECT_TRUE(hledani->dotazy.empty());

    // Not found: nothing saved, even with a due date.
    const QByteArray predNenalezenym = vsechno(root);
    EXPECT_EQ(chyba([this] {
                  mivoratest::run(sluzba->create(QStringLiteral("b"), QDateTime::currentDateTimeUtc(), {},
                                                 QStringLiteral(" Nikde "), true));
              }),
              "Místo pro polohovou připomínku se nepodařilo najít.");
    // The search receives the place text with its spaces trimmed. A failed search writes nothing,
    // even when a due date is given.
    EXPECT_EQ(hledani->dotazy.back(), QStringLiteral("Nikde"));
    EXPECT_EQ(vsechno(root), predNenalezenym);

    // The first place's name and latitude end up in the file. With false as the last argument, the
    // alarm is PROXIMITY:DEPART.
    hledani->odpoved = {PlaceSearch::Place{QStringLiteral("Albert Anděl"), 50.0712, 14.4036},
                        PlaceSearch::Place{std::nullopt, 1, 2}};
    mivoratest::run(sluzba->create(QStringLiteral("c"), {}, {}, QStringLiteral("albert"), false));
    const QByteArray po = vsechno(root);
    EXPECT_TRUE(po.contains("PROXIMITY:DEPART")) << po.toStdString();
    EXPECT_TRUE(po.contains("Albert Anděl"));
    EXPECT_TRUE(po.contains("50.0712"));
    EXPECT_NE(pred, po);

    // Without a place search a place reminder is refused and nothing saved.
    MacRemindersService bez(settings);
    const QByteArray predBez = vsechno(root);
    EXPECT_EQ(chyba([&bez] { mivoratest::run(bez.create(QStringLiteral("d"), {}, {}, QStringLiteral("Doma"), true)); }),
              MacRemindersService::withoutPlaceSearch().toStdString());
    EXPECT_EQ(vsechno(root), predBez);
}

TEST_F(RemindersTest, Complete)
{
    grant();
    // Completing mleko leaves one open item instead of two. Completing hotovo, which is already
    // done, still reports completed, and the event's uid is not found.
    EXPECT_EQ(mivoratest::run(sluzba->complete(QStringLiteral("mleko"))),
              (json{{"completed", true}, {"id", "mleko"}, {"title", "Koupit mléko"}}));
    EXPECT_EQ(mivoratest::run(sluzba->list(false))["reminders"].size(), 1U);
    // Already completed: still a success.
    EXPECT_EQ(mivoratest::run(sluzba->complete(QStringLiteral("hotovo")))["completed"], true);
    // An event is not a reminder.
    EXPECT_EQ(chyba([this] { mivoratest::run(sluzba->complete(QStringLiteral("udalost"))); }),
              "Připomínku jsem nenašel.");
}

TEST_F(RemindersTest, NoWritableListRefusesCreate)
{
    // A .read-only marker makes a list unwritable. With both lists marked, create fails even when
    // no list is named.
    mivoratest::writeFileOrFail(root + QStringLiteral("/a-prace/.read-only"), "");
    mivoratest::writeFileOrFail(root + QStringLiteral("/b-nakup/.read-only"), "");
    grant();
    EXPECT_EQ(chyba([this] { mivoratest::run(sluzba->create(QStringLiteral("x"), {}, {}, {}, true)); }),
              "Na Macu není dostupný seznam připomínek pro zápis.");
}

TEST_F(RemindersTest, ToolArguments)
{
    grant();
    MacIntegrationSettings switches(*settings);
    std::vector<std::optional<QString>> mista;
    // Maps "doma" in any case to a street address, passes other texts through, and records every
    // text it receives.
    NastrojePripominek skupina(switches, *sluzba, [&mista](const std::optional<QString> &text) {
        mista.push_back(text);
        return text && text->compare(QStringLiteral("doma"), Qt::CaseInsensitive) == 0
            ? std::optional<QString>(QStringLiteral("Vinohradská 1, Praha"))
            : text;
    });
    auto volej = [&skupina](const char *nazev, json a) {
        return mivoratest::run(skupina.run(nazev, std::move(a), "r"));
    };
    // The group offers three tools while reminders are switched on.
    EXPECT_EQ(skupina.offer().size(), 3U);

    // A text "true" is not a boolean: open reminders only.
    EXPECT_EQ(volej("mac.reminders.list", json{{"include_completed", "true"}}).object["reminders"].size(), 2U);
    EXPECT_EQ(volej("mac.reminders.list", json{{"include_completed", true}}).object["reminders"].size(), 3U);
    EXPECT_EQ(volej("mac.reminders.create", json{{"due", "2025-01-01"}}).object.value("error", ""),
              "Chybí název připomínky.");
    // A numeric id is treated as missing.
    EXPECT_EQ(volej("mac.reminders.complete", json{{"id", 3}}).object.value("error", ""),
              "Chybí identifikátor připomínky.");

    hledani->odpoved = {PlaceSearch::Place{QStringLiteral("Doma"), 50.07, 14.44}};
    struct Case {
        const char *proximity;
        const char *ocekavano;
    };
    // proximity matches case-sensitively: only "leave" gives DEPART, while "Leave" falls back to
    // ARRIVE, like "arrive". An unreadable due text does not fail the call. Counting before and
    // after isolates the file this call wrote.
    for (const Case &p : {Case{"leave", "PROXIMITY:DEPART"}, Case{"Leave", "PROXIMITY:ARRIVE"},
                            Case{"arrive", "PROXIMITY:ARRIVE"}}) {
        const QByteArray pred = vsechno(root);
        const auto v = volej("mac.reminders.create",
                             json{{"title", std::string("x ") + p.proximity}, {"location", "Doma"},
                                  {"proximity", p.proximity}, {"due", "nejasně"}});
        ASSERT_TRUE(v.ok) << v.object.dump();
        const QByteArray po = vsechno(root);
        EXPECT_EQ(po.count(p.ocekavano) - pred.count(p.ocekavano), 1) << p.proximity;
    }
    // The search got the callback's address, not "Doma", so the location is resolved before the
    // search.
    EXPECT_EQ(hledani->dotazy.back(), QStringLiteral("Vinohradská 1, Praha"));
    // Switching reminders off removes every offered tool.
    switches.setReminders(false);
    EXPECT_TRUE(skupina.offer().empty());
}
