// The coding-agent task history: what survives a restart, what a damaged file
// does, how tasks are started, continued, renamed and acknowledged, and how a
// task's session is handed to the agent's desktop application.
#include "HistorieAgentu.h"

#include "FileSizeLimit.h"
#include "RecordingOpener.h"
#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

using Json = nlohmann::json;
using lintrel::Date;
using lintrel::Uuid;

// The tests check that a load or save problem starts with one of these prefixes and is strictly
// longer, so some detail about the cause must follow the prefix.
const QString s_nenacteno = QStringLiteral("Historii úkolů se nepodařilo načíst: ");
const QString s_neulozeno = QStringLiteral("Historii úkolů se nepodařilo uložit: ");

// Every literal passed here is a well-formed UUID, so the optional returned by fromText is always
// filled before it is dereferenced.
Uuid uuid(const char *text) { return *Uuid::fromText(text); }

// Three distinct fixed identifiers, used both as record ids and as work item ids, so a file
// written by a test can be matched against known values.
const char *const s_w1 = "11111111-1111-4111-8111-111111111111";
const char *const s_w2 = "22222222-2222-4222-8222-222222222222";
const char *const s_w3 = "33333333-3333-4333-8333-333333333333";

// A complete record as the file holds it.
Json record(const char *id, double zalozeno, const char *stav = "hotovo")
{
    // A record whose revize and dorucenaRevize are both 1 counts as delivered, and aktualizovano
    // equals zalozeno, so loading it needs no marking and no save.
    return Json{{"id", id},
                {"workItemID", id},
                {"nastroj", "codex"},
                {"nazev", "Úkol"},
                {"instrukce", "Oprav testy"},
                {"slozka", "/home/ja/projekt"},
                {"zalozeno", zalozeno},
                {"stav", stav},
                {"aktualizovano", zalozeno},
                {"revize", 1},
                {"dorucenaRevize", 1}};
}

// Each test gets a fresh temporary directory and its own stepping clock and recording opener, so
// no file or address leaks from one test into another.
class HistorieAgentuTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The Lintrel subfolder does not exist until a helper or a save creates it, which lets tests
    // see whether anything was written.
    QString slozka() const { return m_dir.filePath(QStringLiteral("Lintrel")); }
    QString soubor() const { return slozka() + QStringLiteral("/agent-tasks.json"); }

    void zapisSoubor(const QByteArray &obsah)
    {
        // A fatal assertion inside this void helper only leaves the helper, so a failed mkpath or
        // open shows up as a failure but the calling test keeps running.
        ASSERT_TRUE(QDir().mkpath(slozka()));
        QFile f(soubor());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(obsah);
    }
    void zapisSoubor(const Json &json) { zapisSoubor(QByteArray::fromStdString(json.dump())); }

    QByteArray obsahSouboru(const QString &cesta) const
    {
        QFile f(cesta);
        // A missing file also reads as an empty array, indistinguishable from an empty file, so
        // absence checks use QFileInfo::exists instead.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Json::parse throws on invalid text, so this is only called where the test expects a
    // well-formed saved file.
    Json jsonSouboru() const { return Json::parse(obsahSouboru(soubor()).toStdString()); }

    // A clock that moves one second per reading, so every change has its own time.
    std::unique_ptr<HistorieAgentu> openUrl(const QString &kde = {})
    {
        // An empty argument means the fixture's default folder; the failed-save tests pass a path
        // beneath a plain file instead.
        auto historie = std::make_unique<HistorieAgentu>(kde.isEmpty() ? slozka() : kde);
        // The clock advances m_cas before returning, so the first reading is 700000001 and each
        // later one is one second more. It is installed only after the constructor returns, so
        // anything stamped during loading uses the real clock.
        historie->setClock([this] { return Date::sinceReference(m_cas += 1.0); });
        // The opener records the addresses it receives and, through m_accepts, decides whether
        // opening succeeds, so nothing is launched during the tests.
        historie->setOpener(&m_opener);
        return historie;
    }

    Uuid start(HistorieAgentu &h, const QString &nastroj = QStringLiteral("codex"),
               std::optional<Uuid> workItemID = std::nullopt, const QString &slozka = QStringLiteral("/home/ja/projekt"))
    {
        // Title and conversation id are left empty, so a new record's title comes from the fixed
        // instruction.
        return h.zaznamenejStart(nastroj, QStringLiteral("Oprav testy"), slozka, std::nullopt, workItemID,
                                 std::nullopt);
    }

    QTemporaryDir m_dir;
    double m_cas = 700'000'000.0;
    RecordingOpener m_opener;
};

// The second record lacks workItemID, the revision counters, aktualizovano and nazev, and it
// carries an unknown key. The test expects each missing value to be filled from a neighbouring
// field, and the unknown key to be ignored without failing the load.
TEST_F(HistorieAgentuTest, RecordsWithoutNewerKeysLoadWithTheirDefaultsAndCountAsDelivered)
{
    // "První řádek\n" is 12 characters and is followed by 150 x's. With the newline turned into a
    // space, the 162-character title is cut to 100: the first line plus 88 x's.
    const QString instrukce = QStringLiteral("První řádek\n") + QString(150, QLatin1Char('x'));
    Json stary{{"id", s_w1}, {"nastroj", "codex"}, {"instrukce", instrukce.toStdString()},
               {"slozka", "/p"}, {"zalozeno", 100.0}, {"dokonceno", 160.5}, {"stav", "hotovo"},
               {"neznamy", {1, 2}}};
    Json doruceny = record(s_w2, 50.0);
    // With dorucenaRevize removed and revize set to 5, the delivered revision defaults to the
    // current one, giving 5.
    doruceny.erase("dorucenaRevize");
    doruceny["revize"] = 5;
    Json bezKonce = record(s_w3, 100.0, "chyba");
    bezKonce.erase("aktualizovano");
    bezKonce["nazev"] = "";
    // The file order is w2 (50), w1 (100), w3 (100). Sorting newest-first must be stable for w1 to
    // stay ahead of w3.
    zapisSoubor(Json{doruceny, stary, bezKonce});
    const QByteArray predtim = obsahSouboru(soubor());

    const auto h = openUrl();

    ASSERT_EQ(h->polozky().size(), 3u);
    EXPECT_TRUE(h->potiz().isEmpty());
    // Latest creation first; the two created at 100 keep the file's order.
    const UkolAgenta &u = h->polozky()[0];
    EXPECT_EQ(u.id, uuid(s_w1));
    EXPECT_EQ(u.workItemID, u.id);
    EXPECT_EQ(u.nazev, (QStringLiteral("První řádek ") + QString(150, QLatin1Char('x'))).left(100));
    // With no aktualizovano, the time comes from dokonceno (160.5). For w3, which has neither, it
    // falls back to zalozeno (100).
    EXPECT_EQ(u.aktualizovano, Date::sinceReference(160.5));
    EXPECT_EQ(u.revize, 1u);
    EXPECT_EQ(u.dorucenaRevize, 1u);
    EXPECT_EQ(h->polozky()[1].id, uuid(s_w3));
    EXPECT_EQ(h->polozky()[1].aktualizovano, Date::sinceReference(100.0));
    EXPECT_EQ(h->polozky()[1].nazev, QString()) << "a present empty title stays empty";
    EXPECT_EQ(h->polozky()[2].dorucenaRevize, 5u);
    EXPECT_TRUE(h->nedorucene().empty());
    // Every loaded record is already delivered, so nothing was marked and the bytes on disk must
    // be unchanged.
    EXPECT_EQ(obsahSouboru(soubor()), predtim) << "a load with nothing to mark leaves the file alone";
}

struct DamagedFile {
    const char *nazev;
    QByteArray obsah;
};

// Only the second record is damaged; the first is valid. Every case still expects an empty list,
// so one bad record rejects the whole file. A discarded value means the key is removed rather than
// replaced.
Json sChybou(const char *klic, Json hodnota)
{
    Json spatny = record(s_w2, 20.0);
    if (hodnota.is_discarded())
        spatny.erase(klic);
    else
        spatny[klic] = std::move(hodnota);
    return Json{record(s_w1, 10.0), spatny};
}

QByteArray text(const Json &json) { return QByteArray::fromStdString(json.dump()); }

// A discarded JSON value is never produced by parsing, so sChybou can use it to mean "delete the
// key".
const Json s_chybi = Json(Json::value_t::discarded);

TEST_F(HistorieAgentuTest, DamagedFileGivesAnEmptyListAndIsMovedAsideOnceAtTheFirstSave)
{
    // The size case is 9 MiB of spaces followed by "[]", which is valid JSON; it is rejected only
    // for its length, so the size limit lies below that.
    const DamagedFile pripady[] = {
        {"unknown state", text(sChybou("stav", "bezici"))},
        {"state null", text(sChybou("stav", nullptr))},
        {"no folder", text(sChybou("slozka", s_chybi))},
        {"no id", text(sChybou("id", s_chybi))},
        {"counter as text", text(sChybou("revize", "5"))},
        {"title as number", text(sChybou("nazev", 3))},
        {"date as text", text(sChybou("zalozeno", "včera"))},
        {"negative counter", text(sChybou("revize", -1))},
        {"fractional counter", text(sChybou("dorucenaRevize", 1.5))},
        {"malformed id", text(sChybou("id", "nope"))},
        {"malformed work item id", text(sChybou("workItemID", "1111"))},
        {"record not an object", text(Json{record(s_w1, 10.0), 7})},
        {"not an array", text(record(s_w1, 10.0))},
        {"invalid JSON", QByteArray("[{\"id\": ")},
        {"empty file", QByteArray()},
        {"over the size bound", QByteArray(9 * 1024 * 1024, ' ') + "[]"},
    };
    for (const auto &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        // Removing the folder between cases keeps a set-aside copy from an earlier case from being
        // counted again.
        QDir(slozka()).removeRecursively();
        zapisSoubor(errorCase.obsah);

        auto h = openUrl();
        EXPECT_TRUE(h->polozky().empty());
        EXPECT_TRUE(h->potiz().startsWith(s_nenacteno)) << h->potiz().toStdString();
        EXPECT_GT(h->potiz().size(), s_nenacteno.size());
        EXPECT_EQ(obsahSouboru(soubor()), errorCase.obsah) << "loading never touches the file";

        // Two saves: the first must move the damaged file aside, and the second must neither move
        // the new good file nor overwrite the set-aside copy. The resulting list holds just these
        // two new tasks.
        start(*h);
        start(*h);
        const QStringList odlozene = QDir(slozka()).entryList({QStringLiteral("agent-tasks.json.unreadable-*")});
        ASSERT_EQ(odlozene.size(), 1) << "set aside once, never overwritten";
        EXPECT_EQ(obsahSouboru(slozka() + QLatin1Char('/') + odlozene.front()), errorCase.obsah);
        EXPECT_EQ(jsonSouboru().size(), 2u);
        EXPECT_TRUE(h->potiz().isEmpty()) << "a good save clears the load problem";
    }
}

TEST_F(HistorieAgentuTest, TasksStillRunningAtLoadAreMarkedInterruptedAndSavedUndelivered)
{
    // A running task that already has dokonceno keeps that time. Its revize goes from 3 to 4, so
    // it becomes undelivered even though revision 3 had been delivered.
    Json bezSKoncem = record(s_w1, 30.0, "bezi");
    bezSKoncem["dokonceno"] = 40.0;
    bezSKoncem["revize"] = 3;
    bezSKoncem["dorucenaRevize"] = 3;
    bezSKoncem["shrnuti"] = "napůl";
    zapisSoubor(Json{record(s_w3, 10.0), bezSKoncem, record(s_w2, 20.0, "bezi")});
    // Loading happens in the constructor, before the stepping clock is installed, so the
    // interruption stamps are compared against real time taken just before opening.
    const Date predNactenim = Date::now();

    const auto h = openUrl();

    ASSERT_EQ(h->polozky().size(), 3u);
    const UkolAgenta &sKoncem = h->polozky()[0];
    EXPECT_EQ(sKoncem.stav, UkolAgenta::Stav::preruseno);
    EXPECT_EQ(sKoncem.dokonceno, Date::sinceReference(40.0));
    EXPECT_EQ(sKoncem.shrnuti, QStringLiteral("napůl"));
    EXPECT_EQ(sKoncem.revize, 4u);
    EXPECT_GE(sKoncem.aktualizovano, predNactenim);
    // The record at 20 had no dokonceno, so it gets one at load time, and its revize rises from 1
    // to 2.
    const UkolAgenta &bezKonce = h->polozky()[1];
    EXPECT_EQ(bezKonce.stav, UkolAgenta::Stav::preruseno);
    ASSERT_TRUE(bezKonce.dokonceno);
    EXPECT_GE(*bezKonce.dokonceno, predNactenim);
    EXPECT_EQ(bezKonce.revize, 2u);
    EXPECT_EQ(h->polozky()[2].revize, 1u) << "a finished task is left as it was";
    ASSERT_EQ(h->nedorucene().size(), 2u);

    // Unlike a load with nothing to mark, marking writes the file, so the saved states already
    // read preruseno.
    const Json ulozeno = jsonSouboru();
    EXPECT_EQ(ulozeno[0]["stav"], "preruseno");
    EXPECT_EQ(ulozeno[0]["revize"], 4);
    EXPECT_EQ(ulozeno[1]["stav"], "preruseno");
}

TEST_F(HistorieAgentuTest, StartWithAKnownWorkItemAndToolContinuesThatRecord)
{
    auto h = openUrl();
    const Uuid w = uuid(s_w1);
    const Uuid konverzace = uuid(s_w3);
    const Uuid first = h->zaznamenejStart(QStringLiteral("codex"), QStringLiteral("Oprav testy"),
                                          QStringLiteral("/home/ja/projekt"), QStringLiteral("Testy"), w, konverzace);
    // After nastavRelaci revize is 2 and after dokonci it is 3; the acknowledgement of 3 leaves
    // the task fully delivered before it is continued.
    h->nastavRelaci(QStringLiteral("S1"), first);
    h->dokonci(first, QStringLiteral("Hotovo."));
    h->potvrdDoruceni(w, 3);
    const Uuid jiny = start(*h);
    ASSERT_EQ(h->polozky().front().id, jiny);

    // Same tool and same work item: the existing record is reused. Only the instruction is taken
    // from this call; the title, folder and session given here are ignored. The state is reset to
    // bezi, dokonceno and shrnuti are cleared, and revize rises to 4 while dorucenaRevize stays at
    // 3, making the task undelivered.
    const Uuid znovu = h->zaznamenejStart(QStringLiteral("codex"), QStringLiteral("A ještě lint"),
                                          QStringLiteral("/jinde"), QStringLiteral("Jiný název"), w, std::nullopt);

    EXPECT_EQ(znovu, first);
    ASSERT_EQ(h->polozky().size(), 2u);
    const UkolAgenta &u = h->polozky().front();
    EXPECT_EQ(u.id, first) << "moved to the front";
    EXPECT_EQ(u.nazev, QStringLiteral("Testy"));
    EXPECT_EQ(u.relace, QStringLiteral("S1"));
    EXPECT_EQ(u.instrukce, QStringLiteral("A ještě lint"));
    EXPECT_EQ(u.slozka, QStringLiteral("/home/ja/projekt"));
    EXPECT_EQ(u.conversationID, konverzace);
    EXPECT_EQ(u.stav, UkolAgenta::Stav::bezi);
    EXPECT_FALSE(u.dokonceno);
    EXPECT_FALSE(u.shrnuti);
    EXPECT_EQ(u.revize, 4u);
    EXPECT_EQ(u.dorucenaRevize, 3u);
    EXPECT_EQ(jsonSouboru()[0]["id"], first.text());

    // The match needs both the work item and the tool, so the same work item under claude-code
    // starts a separate record.
    const Uuid claude = start(*h, QStringLiteral("claude-code"), w);
    EXPECT_NE(claude, first) << "another tool gets its own record";
    EXPECT_EQ(h->ukol(claude)->workItemID, w);
    EXPECT_EQ(h->polozky().size(), 3u);

    const Uuid bezPolozky = start(*h);
    // Without a work item, a new record uses its own id as its work item id.
    EXPECT_EQ(h->ukol(bezPolozky)->workItemID, bezPolozky);
}

TEST_F(HistorieAgentuTest, NewTaskTitleComesFromTheGivenTitleOrTheInstruction)
{
    const QString dlouhaInstrukce = QString(60, QLatin1Char('a')) + QLatin1Char('\n') + QString(89, QLatin1Char('b'));
    // Each repetition is a thumbs-up plus a skin-tone modifier, which is two code points and four
    // UTF-16 units. Expecting exactly 120 repetitions means the limit counts each pair as one
    // character.
    const QString palce = QString::fromUtf8("👍🏽").repeated(130);
    struct Case {
        const char *nazev;
        std::optional<QString> dany;
        QString instrukce;
        QString ocekavany;
    } pripady[] = {
        {"none given", std::nullopt, QStringLiteral(" Udělej\nto "), QStringLiteral(" Udělej to ")},
        {"blank falls back", QStringLiteral("  \n\t "), dlouhaInstrukce,
         (QString(60, QLatin1Char('a')) + QLatin1Char(' ') + QString(89, QLatin1Char('b'))).left(100)},
        {"trimmed", QStringLiteral("\n  Přehled  \n"), QStringLiteral("x"), QStringLiteral("Přehled")},
        {"cut to 120", QStringLiteral("  ") + QString(200, QLatin1Char('t')), QStringLiteral("x"),
         QString(120, QLatin1Char('t'))},
        {"cut by characters", palce, QStringLiteral("x"), QString::fromUtf8("👍🏽").repeated(120)},
    };
    auto h = openUrl();
    for (const auto &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        const Uuid id = h->zaznamenejStart(QStringLiteral("codex"), errorCase.instrukce, QStringLiteral("/p"),
                                           errorCase.dany, std::nullopt, std::nullopt);
        EXPECT_EQ(h->ukol(id)->nazev, errorCase.ocekavany);
    }
}

TEST_F(HistorieAgentuTest, TheFiftyFirstNewTaskPushesOutTheOldestButAContinuationDoesNot)
{
    auto h = openUrl();
    // The oldest task gets work item w1, so its removal can be checked by id.
    const Uuid nejstarsi = start(*h, QStringLiteral("codex"), uuid(s_w1));
    for (int i = 1; i < 50; ++i)
        start(*h);
    ASSERT_EQ(h->polozky().size(), 50u);

    // The fifty-first new record evicts the oldest, keeping the list at 50.
    const Uuid posledni = start(*h, QStringLiteral("codex"), uuid(s_w2));
    EXPECT_EQ(h->polozky().size(), 50u);
    EXPECT_FALSE(h->ukol(nejstarsi));

    // Continuing w2 reuses the front record, so no record is added and nothing more is evicted.
    start(*h, QStringLiteral("codex"), uuid(s_w2));
    EXPECT_EQ(h->polozky().size(), 50u);
    EXPECT_EQ(h->polozky().front().id, posledni);
    EXPECT_EQ(jsonSouboru().size(), 50u);
}

TEST_F(HistorieAgentuTest, RenameFindsTheTaskByWorkItemOrByToolAndFolderName)
{
    auto h = openUrl();
    // The trailing slash on this folder still lets a bare folder-name lookup match it.
    const Uuid prehled = start(*h, QStringLiteral("claude-code"), uuid(s_w1), QStringLiteral("/home/ja/Přehled/"));
    const Uuid codex = start(*h, QStringLiteral("codex"), uuid(s_w2), QStringLiteral("/home/ja/Přehled"));
    const Uuid jinde = start(*h, QStringLiteral("claude-code"), std::nullopt, QStringLiteral("/home/ja/jinde"));

    // The work item decides alone; tool and folder are not looked at.
    auto u = h->prejmenuj(uuid(s_w1), QStringLiteral("codex"), QStringLiteral("nic"), QStringLiteral("  Nový \n"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, prehled);
    EXPECT_EQ(u->nazev, QStringLiteral("Nový"));
    EXPECT_EQ(u->revize, 2u);
    EXPECT_EQ(*h->ukol(prehled), *u);

    // "Claude Code" normalises to claude-code, and "PREHLED" matches the last component of
    // "/home/ja/Přehled/" regardless of case, diacritics and the trailing slash.
    u = h->prejmenuj(std::nullopt, QStringLiteral("Claude Code"), QStringLiteral("PREHLED"), QStringLiteral("Nový"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, prehled);
    EXPECT_EQ(u->revize, 3u) << "the same title still counts as a change";

    // With no folder name, the newest claude-code task is jinde. The 130-character title is cut to
    // 120.
    u = h->prejmenuj(std::nullopt, QStringLiteral("claude"), QString(), QString(130, QLatin1Char('n')));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, jinde) << "no folder name: the tool's newest task";
    EXPECT_EQ(u->nazev.size(), 120);

    // Both codex and prehled end in Přehled. codex was started later, so it is chosen even though
    // prehled was changed more recently by the renames.
    u = h->prejmenuj(std::nullopt, std::nullopt, QStringLiteral("prehled"), QStringLiteral("Z Codexu"));
    ASSERT_TRUE(u);
    EXPECT_EQ(u->id, codex);

    // An unknown work item does not fall back to a tool or folder search, and codex has no task in
    // a folder named jinde.
    EXPECT_FALSE(h->prejmenuj(uuid(s_w3), std::nullopt, std::nullopt, QStringLiteral("x")));
    EXPECT_FALSE(h->prejmenuj(std::nullopt, QStringLiteral("codex"), QStringLiteral("jinde"), QStringLiteral("x")));

    QFile::remove(soubor());
    const auto predtim = h->polozky();
    // A title that is blank after trimming is refused before anything changes, so the removed file
    // is not recreated.
    EXPECT_FALSE(h->prejmenuj(uuid(s_w1), std::nullopt, std::nullopt, QStringLiteral(" \n ")));
    EXPECT_EQ(h->polozky(), predtim);
    EXPECT_FALSE(QFileInfo::exists(soubor())) << "a blank title saves nothing";
}

TEST_F(HistorieAgentuTest, AcknowledgementsRaiseTheDeliveredRevisionUpToTheCurrentOne)
{
    auto h = openUrl();
    const Uuid id = start(*h, QStringLiteral("codex"), uuid(s_w1));
    h->nastavRelaci(QStringLiteral("S"), id);
    h->dokonci(id, QStringLiteral("ok"));
    // Revision 1 comes from the start, 2 from the session and 3 from dokonci.
    ASSERT_EQ(h->ukol(id)->revize, 3u);
    int zmenySeznamu = 0;
    QObject::connect(h.get(), &HistorieAgentu::polozkyChanged, [&] { ++zmenySeznamu; });

    struct Case {
        std::uint64_t potvrzena;
        std::uint64_t ocekavana;
        bool zmena;
    } pripady[] = {
        {2, 2, true},   // an older revision arrived
        {1, 2, false},  // stale: never lowered, still saved
        {99, 3, true},  // never above what exists
    };
    for (const auto &errorCase : pripady) {
        SCOPED_TRACE(errorCase.potvrzena);
        QFile::remove(soubor());
        zmenySeznamu = 0;
        const Date aktualizovano = h->ukol(id)->aktualizovano;
        h->potvrdDoruceni(uuid(s_w1), errorCase.potvrzena);
        EXPECT_EQ(h->ukol(id)->dorucenaRevize, errorCase.ocekavana);
        EXPECT_EQ(h->ukol(id)->revize, 3u);
        // An acknowledgement changes neither revize nor aktualizovano, so it never makes a task
        // look changed.
        EXPECT_EQ(h->ukol(id)->aktualizovano, aktualizovano);
        EXPECT_EQ(zmenySeznamu, errorCase.zmena ? 1 : 0);
        EXPECT_TRUE(QFileInfo::exists(soubor()));
    }
    EXPECT_TRUE(h->nedorucene().empty());

    QFile::remove(soubor());
    h->potvrdDoruceni(uuid(s_w2), 3);
    // No task has work item w2, so no save happens.
    EXPECT_FALSE(QFileInfo::exists(soubor())) << "an unknown work item saves nothing";
}

TEST_F(HistorieAgentuTest, UndeliveredTasksComeNewestFirst)
{
    auto h = openUrl();
    const Uuid a = start(*h, QStringLiteral("codex"), uuid(s_w1));
    const Uuid b = start(*h, QStringLiteral("codex"), uuid(s_w2));
    const Uuid c = start(*h, QStringLiteral("codex"), uuid(s_w3));
    // Acknowledging revision 1 delivers b, since a new task starts at revize 1.
    h->potvrdDoruceni(uuid(s_w2), 1);

    auto nedorucene = h->nedorucene();
    ASSERT_EQ(nedorucene.size(), 2u);
    EXPECT_EQ(nedorucene[0].id, c);
    EXPECT_EQ(nedorucene[1].id, a);

    h->potvrdDoruceni(uuid(s_w1), 1);
    h->potvrdDoruceni(uuid(s_w3), 1);
    EXPECT_TRUE(h->nedorucene().empty());
    // Recording an error raises revize above the acknowledged 1, so b is undelivered again.
    h->zaznamenejChybu(b, QStringLiteral("spadlo"));
    ASSERT_EQ(h->nedorucene().size(), 1u) << "a change makes it undelivered again";
    EXPECT_EQ(h->nedorucene()[0].chyba, QStringLiteral("spadlo"));
    EXPECT_EQ(h->nedorucene()[0].stav, UkolAgenta::Stav::chyba);
}

TEST_F(HistorieAgentuTest, SessionLookupsPassOverTasksWithoutASession)
{
    Json novejsi = record(s_w1, 20.0);
    // An empty session is treated like no session, so this newer record is passed over in favour
    // of the older one with the same work item.
    novejsi["relace"] = "";
    Json starsi = record(s_w2, 10.0);
    starsi["workItemID"] = s_w1;
    starsi["relace"] = "S-stara";
    Json jinaSlozka = record(s_w3, 30.0);
    // Only an exact folder match counts. This newest codex record is in a subfolder, so the folder
    // lookup falls through to S-stara, and a parent folder matches nothing.
    jinaSlozka["slozka"] = "/home/ja/projekt/podslozka";
    jinaSlozka["relace"] = "S-jinde";
    zapisSoubor(Json{novejsi, starsi, jinaSlozka});
    const auto h = openUrl();

    EXPECT_EQ(h->relaceUkolu(uuid(s_w1), QStringLiteral("codex")), QStringLiteral("S-stara"));
    EXPECT_FALSE(h->relaceUkolu(uuid(s_w1), QStringLiteral("claude-code")));
    EXPECT_FALSE(h->relaceUkolu(uuid(s_w3), QStringLiteral("Codex"))) << "the tool name is compared exactly";
    EXPECT_EQ(h->posledniRelace(QStringLiteral("codex"), QStringLiteral("/home/ja/projekt")),
              QStringLiteral("S-stara"));
    EXPECT_FALSE(h->posledniRelace(QStringLiteral("codex"), QStringLiteral("/home/ja")));
    EXPECT_FALSE(h->ukol(uuid("44444444-4444-4444-8444-444444444444")));
}

TEST_F(HistorieAgentuTest, SessionAddressesCarryAwkwardSessionIdsAndPathsUnaltered)
{
    auto h = openUrl();
    // The session and path contain every character that could end a path segment, start a query or
    // fragment, or be read as an escape.
    const QString relace = QStringLiteral("a/b?c#d e+f&g=h%20");
    const QString cesta = QStringLiteral("/home/ja/R&D=1 #2+/Přehled");
    const Uuid codex = start(*h, QStringLiteral("codex"), std::nullopt, cesta);
    const Uuid claude = start(*h, QStringLiteral("claude-code"), std::nullopt, cesta);
    h->nastavRelaci(relace, codex);
    h->nastavRelaci(relace, claude);

    h->otevriRelaci(*h->ukol(codex));
    ASSERT_EQ(m_opener.m_addresses.size(), 1u);
    const QUrl codexUrl = m_opener.m_addresses[0];
    EXPECT_EQ(codexUrl.scheme(), QStringLiteral("codex"));
    EXPECT_EQ(codexUrl.host(), QStringLiteral("threads"));
    EXPECT_FALSE(codexUrl.hasQuery());
    EXPECT_FALSE(codexUrl.hasFragment());
    const QString segment = codexUrl.path(QUrl::FullyEncoded).mid(1);
    EXPECT_FALSE(segment.contains(QLatin1Char('/')));
    EXPECT_EQ(QUrl::fromPercentEncoding(segment.toUtf8()), relace);
    EXPECT_EQ(QUrl(codexUrl.toString(QUrl::FullyEncoded)), codexUrl) << "survives being passed on as text";

    h->otevriRelaci(*h->ukol(claude));
    ASSERT_EQ(m_opener.m_addresses.size(), 2u);
    // The stored URL is reparsed from its encoded text first, so the check covers what a receiving
    // application would see.
    const QUrl claudeUrl(m_opener.m_addresses[1].toString(QUrl::FullyEncoded));
    EXPECT_EQ(claudeUrl.scheme(), QStringLiteral("claude"));
    EXPECT_EQ(claudeUrl.host(), QStringLiteral("resume"));
    EXPECT_FALSE(claudeUrl.hasFragment());
    const auto polozky = QUrlQuery(claudeUrl).queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(polozky.size(), 2);
    // The query must hold exactly session and then cwd, each decoding back unchanged.
    EXPECT_EQ(polozky[0], qMakePair(QStringLiteral("session"), relace));
    EXPECT_EQ(polozky[1], qMakePair(QStringLiteral("cwd"), cesta));
    EXPECT_TRUE(h->potiz().isEmpty());
}

TEST_F(HistorieAgentuTest, OpeningASessionReportsWhatWentWrongAndClearsOnSuccess)
{
    auto h = openUrl();
    const Uuid codex = start(*h, QStringLiteral("codex"));
    const Uuid claude = start(*h, QStringLiteral("claude-code"));
    int zmenyPotize = 0;
    QObject::connect(h.get(), &HistorieAgentu::potizChanged, [&] { ++zmenyPotize; });

    h->otevriRelaci(*h->ukol(codex));
    // A task without a session is refused before the opener is asked, so no address is recorded.
    EXPECT_EQ(h->potiz(), QStringLiteral("Tento úkol ještě nemá relaci, ve které by šlo pokračovat."));
    EXPECT_TRUE(m_opener.m_addresses.empty());
    h->otevriRelaci(*h->ukol(codex));
    EXPECT_EQ(zmenyPotize, 1) << "the same text again is no change";

    h->nastavRelaci(QStringLiteral("S"), codex);
    h->nastavRelaci(QStringLiteral("S"), claude);
    // When the opener refuses, the message depends on the task's tool.
    m_opener.m_accepts = false;
    h->otevriRelaci(*h->ukol(claude));
    EXPECT_EQ(h->potiz(),
              QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude."));
    h->otevriRelaci(*h->ukol(codex));
    EXPECT_EQ(h->potiz(),
              QStringLiteral("Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex."));

    m_opener.m_accepts = true;
    const auto predtim = h->polozky();
    QFile::remove(soubor());
    // A successful open clears the earlier problem. It changes no record and writes no file.
    h->otevriRelaci(*h->ukol(codex));
    EXPECT_TRUE(h->potiz().isEmpty());
    EXPECT_EQ(m_opener.m_addresses.size(), 3u);
    EXPECT_EQ(h->polozky(), predtim) << "opening changes no record";
    EXPECT_FALSE(QFileInfo::exists(soubor())) << "and saves nothing";
}

TEST_F(HistorieAgentuTest, FailedSaveIsReportedAndTheNextGoodSaveClearsIt)
{
    // A plain file named blok sits where a folder is needed, so creating the Lintrel folder
    // beneath it fails and every save fails.
    const QString block = m_dir.filePath(QStringLiteral("blok"));
    {
        QFile f(block);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto h = openUrl(block + QStringLiteral("/Lintrel"));
    int zmenyPotize = 0;
    QObject::connect(h.get(), &HistorieAgentu::potizChanged, [&] { ++zmenyPotize; });

    const Uuid id = start(*h);
    EXPECT_TRUE(h->potiz().startsWith(s_neulozeno)) << h->potiz().toStdString();
    EXPECT_GT(h->potiz().size(), s_neulozeno.size());
    // A failed save leaves the in-memory change in place and reports the problem once.
    EXPECT_TRUE(h->ukol(id)) << "the change stands in memory";
    EXPECT_EQ(zmenyPotize, 1);

    ASSERT_TRUE(QFile::remove(block));
    // Once the blocking file is gone, the next change saves everything and clears the problem,
    // emitting a second change signal. The saved file holds the one task.
    h->dokonci(id, QStringLiteral("ok"));
    EXPECT_TRUE(h->potiz().isEmpty());
    EXPECT_EQ(zmenyPotize, 2);
    EXPECT_EQ(Json::parse(obsahSouboru(block + QStringLiteral("/Lintrel/agent-tasks.json")).toStdString()).size(), 1u);
}

// Regression: a change the disk refused stayed in memory only, until the
// next change happened to be written; a task run while the disk was full was
// acknowledged to the phone and gone after a restart.
TEST_F(HistorieAgentuTest, RefusedSaveIsWrittenOnceTheDiskTakesItAndSurvivesARestart)
{
    const QString blocked = m_dir.filePath(QStringLiteral("blok"));
    struct Refusal {
        const char *name;
        // Makes every write fail for as long as the returned object lives.
        std::function<std::shared_ptr<void>()> begin;
    };
    const Refusal refusals[] = {
        {"folder cannot be made",
         [&] {
             // The deleter runs even though the owned pointer is null, so destroying the returned
             // object removes the blocking file.
             QFile file(blocked);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return std::shared_ptr<void>(nullptr, [&](void *) { QFile::remove(blocked); });
         }},
        {"disk full", [] { return std::static_pointer_cast<void>(std::make_shared<FileSizeLimit>(100)); }},
    };
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const QString folder = blocked + QStringLiteral("/Lintrel");
        // Both the folder and the blocking file may remain from the previous case, so both are
        // removed.
        QDir(blocked).removeRecursively();
        QFile::remove(blocked);
        auto h = openUrl(folder);
        EXPECT_FALSE(h->awaitsRetry()) << "nothing runs while there is nothing to write";
        Uuid id;
        {
            // Every write in this block is refused, including the save that follows the
            // acknowledgement.
            const auto refused = refusal.begin();
            id = start(*h, QStringLiteral("codex"), uuid(s_w1));
            h->dokonci(id, QStringLiteral("Hotovo"));
            // Acknowledging the current revision means the restarted history must show no
            // undelivered task, which proves the acknowledgement itself was written.
            h->potvrdDoruceni(uuid(s_w1), h->ukol(id)->revize);
            ASSERT_TRUE(h->potiz().startsWith(s_neulozeno)) << h->potiz().toStdString();
            EXPECT_TRUE(h->awaitsRetry());
        }

        // No further change is made after the refusal ends, so only a retry by the history itself
        // can write the file and clear the problem.
        ASSERT_TRUE(waitUntil([&] { return h->potiz().isEmpty(); })) << h->potiz().toStdString();
        EXPECT_FALSE(h->awaitsRetry()) << "no timer once written";
        // A fresh instance reading the same folder stands in for a restart.
        const auto restarted = openUrl(folder);
        ASSERT_EQ(restarted->polozky().size(), 1u);
        EXPECT_EQ(restarted->polozky().front(), *h->ukol(id));
        EXPECT_EQ(restarted->polozky().front().stav, UkolAgenta::Stav::hotovo);
        EXPECT_TRUE(restarted->nedorucene().empty()) << "the acknowledgement was written too";
    }
}

TEST_F(HistorieAgentuTest, SavedFileIsTheOwnersOnlyAndReadsBackTheSame)
{
    auto h = openUrl();
    const Uuid id = h->zaznamenejStart(QStringLiteral("claude-code"), QStringLiteral("Udělej \"to\"\n/ hned"),
                                       QStringLiteral("/home/ja/Přehled"), QStringLiteral("Titulek"), uuid(s_w2),
                                       uuid(s_w3));
    h->nastavRelaci(QStringLiteral("sezeni-1"), id);
    h->dokonci(id, QStringLiteral("Hotovo 👍🏽"));
    start(*h);
    // The task started last is at the front and gets the error, so json[0] has chyba but no
    // relace, and json[1] is the completed task.
    h->zaznamenejChybu(h->polozky().front().id, QStringLiteral("chyba"));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(soubor()).constData(), &info), 0);
    // Only the owner may read or write the file, with no other permission bits set.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const Json json = jsonSouboru();
    ASSERT_TRUE(json.is_array());
    const Json &record = json[1];
    EXPECT_EQ(record["id"], id.text());
    EXPECT_EQ(record["workItemID"], std::string(s_w2));
    EXPECT_EQ(record["conversationID"], std::string(s_w3));
    EXPECT_TRUE(record["zalozeno"].is_number());
    // The saved date must equal the in-memory seconds exactly, so the value survives the round
    // trip as a double.
    EXPECT_EQ(record["zalozeno"].get<double>(), h->ukol(id)->zalozeno.secondsSinceReference());
    EXPECT_TRUE(record["revize"].is_number_unsigned());
    EXPECT_EQ(record["stav"], "hotovo");
    EXPECT_FALSE(record.contains("chyba")) << "an absent value is not written";
    EXPECT_FALSE(json[0].contains("relace"));
    const QByteArray text = obsahSouboru(soubor());
    EXPECT_TRUE(text.contains("\n  {")) << "pretty-printed";
    // json[0] has both keys, and with sorted keys aktualizovano comes before chyba.
    EXPECT_LT(text.indexOf("\"aktualizovano\""), text.indexOf("\"chyba\"")) << "keys sorted";

    const auto znovu = openUrl();
    EXPECT_EQ(znovu->polozky(), h->polozky());
}

TEST_F(HistorieAgentuTest, ClearingTheHistoryWritesAnEmptyList)
{
    auto h = openUrl();
    start(*h);
    int zmenySeznamu = 0;
    QObject::connect(h.get(), &HistorieAgentu::polozkyChanged, [&] { ++zmenySeznamu; });

    // The second call sets an equal list, so only one change is signalled. Saving is requested
    // explicitly below.
    h->setPolozky({});
    h->setPolozky({});
    EXPECT_EQ(zmenySeznamu, 1);
    h->uloz();
    EXPECT_EQ(jsonSouboru(), Json::array());
    EXPECT_TRUE(openUrl()->polozky().empty());
}

TEST_F(HistorieAgentuTest, TaskMapsToTheWorkItemThePhoneIsSent)
{
    UkolAgenta u;
    u.id = uuid(s_w1);
    u.workItemID = uuid(s_w2);
    u.conversationID = uuid(s_w3);
    u.nastroj = QStringLiteral("claude-code");
    u.nazev = QStringLiteral("Název");
    u.instrukce = QStringLiteral("Instrukce");
    u.slozka = QStringLiteral("/home/ja/Přehled/");
    u.zalozeno = Date::sinceReference(10.0);
    u.aktualizovano = Date::sinceReference(20.0);
    u.relace = QStringLiteral("S");
    u.shrnuti = QStringLiteral("Shrnutí");
    u.chyba = QStringLiteral("Chyba");
    u.revize = 7;

    // Each state maps to the status text the phone receives.
    const struct {
        UkolAgenta::Stav stav;
        const char *text;
    } stavy[] = {{UkolAgenta::Stav::bezi, "in_progress"},
                 {UkolAgenta::Stav::hotovo, "completed"},
                 {UkolAgenta::Stav::chyba, "failed"},
                 {UkolAgenta::Stav::preruseno, "interrupted"}};
    for (const auto &stav : stavy) {
        u.stav = stav.stav;
        EXPECT_EQ(u.workItem().status.text(), stav.text);
    }

    const lintrel::WorkItem w = u.workItem();
    EXPECT_EQ(w.id, u.workItemID);
    EXPECT_EQ(w.conversationID, u.conversationID);
    EXPECT_EQ(w.title, "Název");
    EXPECT_EQ(w.originalRequest, "Instrukce");
    EXPECT_EQ(w.summary, "Shrnutí");
    EXPECT_EQ(w.lastError, "Chyba");
    // The mapping sets no next action, and the source is always iPhone.
    EXPECT_FALSE(w.nextAction);
    EXPECT_EQ(w.source, lintrel::WorkItemSource::iPhone);
    EXPECT_EQ(w.createdAt, u.zalozeno);
    EXPECT_EQ(w.updatedAt, u.aktualizovano);
    EXPECT_EQ(w.revision, 7u);
    // The continuation carries the tool, the session and the folder's last component without its
    // trailing slash.
    EXPECT_EQ(w.agent, (lintrel::AgentContinuation{"claude-code", "S", "Přehled"}));
}

TEST_F(HistorieAgentuTest, ToolNamesNormaliseToTheTwoAgents)
{
    // Any name containing "claude", ignoring case, becomes claude-code even if it also contains
    // "codex". A name containing "codex" becomes codex. Other names, including the empty one, pass
    // through unchanged.
    const std::pair<const char *, const char *> pripady[] = {
        {"Claude Code", "claude-code"}, {"CLAUDE", "claude-code"}, {"codex-claude", "claude-code"},
        {"OpenAI Codex", "codex"},      {"Gemini", "Gemini"},      {"", ""},
    };
    for (const auto &[vstup, vystup] : pripady)
        EXPECT_EQ(HistorieAgentu::normalizujNastroj(QString::fromUtf8(vstup)), QString::fromUtf8(vystup)) << vstup;
}

} // namespace
