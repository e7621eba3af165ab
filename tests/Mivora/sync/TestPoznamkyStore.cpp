// The notes store: merging phone notes by revision, the notes tools, the
// archive file, and the mended faults (unusable archives set aside, no
// half-applied change after a failed write, no revision wrap-around).
#include "NoteError.h"
#include "PoznamkyStore.h"

#include "LintrelShared/coding/JsonCoding.h"

#include "Files.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

using lintrel::Date;
using lintrel::MivoraNote;
using lintrel::Uuid;

namespace {

// A note with a random id, createdAt 1000.25 and no deletedAt. The .25 shows whether fractions
// survive the archive.
MivoraNote poznamka(const char *nazev, std::uint64_t revize, double upraveno, const char *obsah = "obsah")
{
    return MivoraNote{Uuid::random(), nazev, obsah, Date::sinceReference(1000.25), Date::sinceReference(upraveno),
                      revize, std::nullopt};
}

// Parses the archive file; the parse throws on text that is not JSON.
nlohmann::json archivJson(const QString &cesta)
{
    return nlohmann::json::parse(mivoratest::readFile(cesta).toStdString());
}

// Returns the NoteError text, or "(no error)" so that a missing throw fails the comparison; other
// exceptions pass through.
std::string chybaTextem(const std::function<void()> &action)
{
    try {
        action();
    } catch (const NoteError &e) {
        return e.text().toStdString();
    }
    return "(no error)";
}

class PoznamkyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The store folder is two levels deep and starts out missing, so the store has to create it.
    QString slozka() const { return m_dir.filePath(QStringLiteral("data/Mivora")); }
    QString soubor() const { return slozka() + QStringLiteral("/notes-from-iphone.json"); }
    // Every store opened here reads a clock shared through m_ted, rising by 10 on each reading
    // from 5010. Times therefore keep growing across reopened stores. The lambda captures this, so
    // a store must not outlive the fixture.
    std::unique_ptr<PoznamkyStore> otevri()
    {
        auto s = std::make_unique<PoznamkyStore>(slozka());
        s->setClock([this] { return Date::sinceReference(m_ted += 10); });
        return s;
    }
    // Writes fail while a plain file stands where the folder should be.
    void zablokujSlozku()
    {
        QDir(slozka()).removeRecursively();
        QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
        mivoratest::writeFileOrFail(slozka(), "blocked");
    }
    // Only the file is removed, so the store has to create the folder again on its next write.
    void odblokujSlozku() { QFile::remove(slozka()); }

    QTemporaryDir m_dir;
    double m_ted = 5000;
};

TEST_F(PoznamkyStoreTest, FirstPhoneNoteCreatesFolderAndArchiveWithReferenceDates)
{
    auto s = otevri();
    EXPECT_TRUE(s->vsechny().empty());
    // Opening writes nothing; the folder appears with the first note.
    EXPECT_FALSE(QFile::exists(slozka()));

    const auto n = poznamka("Nákup", 3, 2000.5);
    EXPECT_TRUE(s->prijmoutZTelefonu(n));
    const auto json = archivJson(soubor());
    EXPECT_EQ(json["schemaVersion"], 1);
    ASSERT_EQ(json["notes"].size(), 1u);
    // Dates are stored as the same numbers given to sinceReference, fractions included.
    EXPECT_EQ(json["notes"][0]["createdAt"], 1000.25);
    EXPECT_EQ(json["notes"][0]["updatedAt"], 2000.5);
    EXPECT_EQ(json["notes"][0]["id"], n.id.text());
    EXPECT_FALSE(json["notes"][0].contains("deletedAt"));
    // The user's notes are readable by the user only.
    EXPECT_EQ(QFileInfo(soubor()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(slozka()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser | QFileDevice::ExeUser);

    // A second store reading the same file must give back an equal note.
    auto znovu = otevri();
    ASSERT_EQ(znovu->vsechny().size(), 1u);
    EXPECT_EQ(znovu->vsechny()[0], n) << "dates keep their fraction in the archive";
}

TEST_F(PoznamkyStoreTest, PhoneNotesMergeByRevisionThenUpdateTime)
{
    struct Case {
        const char *nazev;
        std::uint64_t revize;
        double upraveno;
        bool nahradi;
    };
    // The stored A has revision 5 at time 2000. A higher revision always wins, even at time 10.
    // With equal revisions, only a strictly later time replaces it.
    const Case pripady[] = {
        {"lower revision", 4, 9000, false},
        {"same revision, earlier", 5, 1999, false},
        {"same revision, same time", 5, 2000, false},
        {"same revision, later", 5, 2001, true},
        {"higher revision, earlier", 6, 10, true},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        QDir(slozka()).removeRecursively();
        auto s = otevri();
        const auto ulozena = poznamka("A", 5, 2000);
        // B goes first so that A sits at index 1, where a replacement must stay.
        ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("B", 1, 1)));
        ASSERT_TRUE(s->prijmoutZTelefonu(ulozena));
        // A snapshot to prove that a losing merge writes nothing.
        const QByteArray pred = mivoratest::readFile(soubor());

        auto prichozi = poznamka("A změněná", p.revize, p.upraveno);
        prichozi.id = ulozena.id;
        // True even when the stored note is kept, so the result does not mean "replaced".
        EXPECT_TRUE(s->prijmoutZTelefonu(prichozi));
        ASSERT_EQ(s->vsechny().size(), 2u);
        EXPECT_EQ(s->vsechny()[1], p.nahradi ? prichozi : ulozena) << "replaced in place";
        if (!p.nahradi) {
            EXPECT_EQ(mivoratest::readFile(soubor()), pred) << "nothing is written";
        }
    }
}

TEST_F(PoznamkyStoreTest, PhoneTombstoneHidesNoteButKeepsItStored)
{
    auto s = otevri();
    auto n = poznamka("Nákup", 1, 100);
    ASSERT_TRUE(s->prijmoutZTelefonu(n));
    // The same id with a higher revision and a deletedAt makes a tombstone.
    n.revision = 2;
    n.deletedAt = Date::sinceReference(200);
    n.updatedAt = Date::sinceReference(200);
    int zmeny = 0;
    // Set after the first merge, so only the tombstone merge could count here.
    s->setPriZmene([&](const MivoraNote &) { ++zmeny; });
    EXPECT_TRUE(s->prijmoutZTelefonu(n));
    EXPECT_TRUE(s->notes().empty());
    ASSERT_EQ(s->vsechny().size(), 1u);
    EXPECT_TRUE(s->vsechny()[0].jeSmazana());
    EXPECT_EQ(archivJson(soubor())["notes"][0]["deletedAt"], 200);
    EXPECT_EQ(zmeny, 0) << "a phone change is never echoed back";
}

TEST_F(PoznamkyStoreTest, VisibleListIsNewestFirstWithTiesInStoredOrder)
{
    auto s = otevri();
    // a and c share time 100 and b is newest, so the order is b, a, c, with the tie kept in the
    // order stored.
    const auto a = poznamka("a", 1, 100), b = poznamka("b", 1, 300), c = poznamka("c", 1, 100);
    for (const auto &n : {a, b, c})
        ASSERT_TRUE(s->prijmoutZTelefonu(n));
    ASSERT_EQ(s->notes().size(), 3u);
    EXPECT_EQ(s->notes()[0].id, b.id);
    EXPECT_EQ(s->notes()[1].id, a.id);
    EXPECT_EQ(s->notes()[2].id, c.id);
}

// An archive the store cannot use loads as empty, is moved aside at once
// (never overwritten) and named in the problem text for as long as the app
// runs. Regression: it was only logged, and moved aside at the next write.
TEST_F(PoznamkyStoreTest, UnusableArchiveIsSetAsideAtStartAndShown)
{
    // A newer schema version, a missing notes list, unknown fields, text that is not JSON, and an
    // empty file. Each must be set aside.
    const QByteArray pripady[] = {
        R"({"schemaVersion":2,"notes":[]})",
        R"({"schemaVersion":1})",
        R"({"schemaVersion":2,"notes":[{"novyFormat":true}]})",
        "not json at all",
        "",
    };
    for (const auto &obsah : pripady) {
        SCOPED_TRACE(obsah.toStdString());
        // A new folder per case, so set-aside files from an earlier case are not counted.
        QDir(slozka()).removeRecursively();
        QDir().mkpath(slozka());
        mivoratest::writeFileOrFail(soubor(), obsah);
        auto s = otevri();
        EXPECT_TRUE(s->vsechny().empty());
        const auto odlozene = QDir(slozka()).entryList({QStringLiteral("notes-from-iphone.json.set-aside-*")});
        ASSERT_EQ(odlozene.size(), 1);
        EXPECT_EQ(mivoratest::readFile(slozka() + QLatin1Char('/') + odlozene[0]), obsah);
        EXPECT_FALSE(QFileInfo::exists(soubor())) << "moved before any write";
        // The problem text must name the set-aside file.
        EXPECT_TRUE(s->potiz().contains(odlozene[0])) << s->potiz().toStdString();

        ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("nová", 1, 1)));
        EXPECT_EQ(archivJson(soubor())["notes"].size(), 1u);
        ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("další", 1, 2)));
        // The first good write must not set aside the new archive again.
        EXPECT_EQ(QDir(slozka()).entryList({QStringLiteral("*.set-aside-*")}).size(), 1) << "set aside only once";
        EXPECT_TRUE(s->potiz().contains(odlozene[0])) << "a good write keeps the notice";
    }
}

TEST_F(PoznamkyStoreTest, FailedPhoneWriteRestoresAndShowsProblemUntilNextSuccess)
{
    auto s = otevri();
    const auto first = poznamka("první", 1, 1);
    ASSERT_TRUE(s->prijmoutZTelefonu(first));
    zablokujSlozku();

    // False signals the failed write, and the store keeps only first in memory.
    EXPECT_FALSE(s->prijmoutZTelefonu(poznamka("druhá", 1, 2)));
    EXPECT_EQ(s->vsechny(), std::vector<MivoraNote>{first});
    EXPECT_EQ(s->notes(), std::vector<MivoraNote>{first});
    EXPECT_FALSE(s->potiz().isEmpty());

    odblokujSlozku();
    EXPECT_TRUE(s->prijmoutZTelefonu(poznamka("třetí", 1, 3)));
    // The next successful phone write clears the problem text.
    EXPECT_EQ(s->potiz(), QString());
    EXPECT_EQ(s->vsechny().size(), 2u);
}

TEST_F(PoznamkyStoreTest, SearchIgnoresCaseNotDiacriticsAndClampsLimit)
{
    auto s = otevri();
    // Update times 100 to 124, so the newest visible note is at 124.
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("Poznámka", 1, 100 + i, "text")));
    ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("Nákup", 1, 1, "mléko a CHLÉB")));
    auto smazana = poznamka("Chléb smazaný", 1, 2);
    // A tombstone whose title contains the search word; it must never be found.
    smazana.deletedAt = Date::sinceReference(2);
    ASSERT_TRUE(s->prijmoutZTelefonu(smazana));

    struct Case {
        QString dotaz;
        std::int64_t limit;
        size_t count;
    };
    // "   " matches all 26 visible notes, and 50 is cut to 20. An empty query with 0 or -5 gives
    // 1. " nákup " is trimmed and finds Nákup, while "nakup" finds nothing because diacritics
    // count. "chléb" matches the body's CHLÉB, and the tombstone is left out.
    const Case pripady[] = {
        {QStringLiteral("   "), 50, 20},          {QStringLiteral(""), 0, 1},
        {QStringLiteral(""), -5, 1},              {QStringLiteral(" nákup "), 5, 1},
        {QStringLiteral("nakup"), 5, 0},          {QStringLiteral("chléb"), 20, 1},
        {QStringLiteral("POZNÁMKA"), 3, 3},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(s->hledat(p.dotaz, p.limit).size(), p.count) << p.dotaz.toStdString() << " / " << p.limit;
    EXPECT_EQ(s->hledat(QString(), 1)[0].updatedAt, Date::sinceReference(124)) << "newest first";
}

TEST_F(PoznamkyStoreTest, CreateTrimsCutsTitleAndReportsChange)
{
    auto s = otevri();
    std::vector<MivoraNote> hlaseno;
    s->setPriZmene([&](const MivoraNote &n) { hlaseno.push_back(n); });

    // 200 characters, each a letter with a combining accent: the cut counts characters as seen.
    QString dlouhy;
    for (int i = 0; i < 200; ++i)
        dlouhy += QStringLiteral("e\u0301");
    // Title and body are trimmed of spaces and newlines; the body becomes "tělo".
    const auto n = s->vytvorit(QStringLiteral("  ") + dlouhy + QStringLiteral("\n"), QStringLiteral("  tělo \n"));
    EXPECT_EQ(QString::fromStdString(n.title), dlouhy.left(320));
    EXPECT_EQ(n.body, "tělo");
    EXPECT_EQ(n.revision, 1u);
    // One clock reading serves both dates.
    EXPECT_EQ(n.createdAt, n.updatedAt);
    EXPECT_FALSE(n.jeSmazana());
    ASSERT_EQ(hlaseno.size(), 1u);
    EXPECT_EQ(hlaseno[0], n);
    // A reopened store sees the note, so create also wrote it.
    EXPECT_EQ(otevri()->vsechny(), std::vector<MivoraNote>{n});

    // A blank title or a blank body gets the same text, and no change is handed on (checked
    // below).
    for (const auto &[nazev, obsah] : {std::pair{" ", "x"}, std::pair{"x", " \n "}}) {
        EXPECT_EQ(chybaTextem([&] { s->vytvorit(QString::fromUtf8(nazev), QString::fromUtf8(obsah)); }),
                  "Poznámka musí mít název i obsah.");
    }
    EXPECT_EQ(hlaseno.size(), 1u);
}

TEST_F(PoznamkyStoreTest, EditFindsTitleWithoutCaseAndDiacriticsSkippingTombstones)
{
    auto s = otevri();
    const auto first = s->vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    const auto druha = s->vytvorit(QStringLiteral("nakup"), QStringLiteral("chléb"));

    // "NAKUP" matches both notes, and the earlier one wins. With no new title the title stays, and
    // the body is trimmed.
    auto upravena = s->upravit(QStringLiteral("NAKUP"), std::nullopt, QStringLiteral(" máslo "));
    EXPECT_EQ(upravena.id, first.id) << "the note that entered first";
    EXPECT_EQ(upravena.body, "máslo");
    EXPECT_EQ(upravena.title, "Nákup");
    EXPECT_EQ(upravena.revision, 2u);
    EXPECT_GT(upravena.updatedAt, first.updatedAt);

    // With no values, the revision still rises from 2 to 3.
    const auto idle = s->upravit(QStringLiteral("nákup"), std::nullopt, std::nullopt);
    EXPECT_EQ(idle.revision, 3u) << "an edit without values still raises the revision";

    // Deleting keeps the body, sets deletedAt to the new updatedAt and raises the revision to 4.
    const auto tombstone = s->smazat(QStringLiteral("Nákup"));
    EXPECT_EQ(tombstone.id, first.id);
    ASSERT_TRUE(tombstone.deletedAt.has_value());
    EXPECT_EQ(*tombstone.deletedAt, tombstone.updatedAt);
    EXPECT_EQ(tombstone.revision, 4u);
    EXPECT_EQ(tombstone.body, "máslo");

    // With the first note a tombstone, "Nákup" now finds the second one, which is renamed to "x"
    // here.
    EXPECT_EQ(s->upravit(QStringLiteral("Nákup"), QStringLiteral("x"), std::nullopt).id, druha.id);
    // Neither note is called Nákup any more, so the delete finds nothing.
    EXPECT_EQ(chybaTextem([&] { s->smazat(QStringLiteral("Nákup")); }), "Poznámku s tímto názvem jsem nenašel.");
    EXPECT_EQ(otevri()->vsechny().size(), 2u) << "the tombstone stays in the file";
}

// An edit with a valid new title and an empty new body used to keep the new
// title in memory; it must change nothing at all.
TEST_F(PoznamkyStoreTest, RejectedEditChangesNothing)
{
    auto s = otevri();
    const auto n = s->vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    // The new title is valid but the body is blank, so the whole edit is refused.
    EXPECT_EQ(chybaTextem([&] { s->upravit(QStringLiteral("Nákup"), QStringLiteral("Jiný"), QStringLiteral("  ")); }),
              "Poznámka musí mít název i obsah.");
    EXPECT_EQ(s->vsechny(), std::vector<MivoraNote>{n});
    // A later successful write must not carry the refused title into the file.
    s->vytvorit(QStringLiteral("Další"), QStringLiteral("x"));
    EXPECT_EQ(otevri()->vsechny()[0], n);
}

// A tool change whose write failed must not reach the file with a later write.
TEST_F(PoznamkyStoreTest, FailedToolWriteLeavesNothingForLaterWrites)
{
    auto s = otevri();
    const auto n = s->vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    int hlaseno = 0;
    s->setPriZmene([&](const MivoraNote &) { ++hlaseno; });
    zablokujSlozku();

    // Each tool change throws NoteError. Nothing is handed on, and the problem text is left alone.
    EXPECT_THROW(s->vytvorit(QStringLiteral("Ztracená"), QStringLiteral("x")), NoteError);
    EXPECT_THROW(s->upravit(QStringLiteral("Nákup"), std::nullopt, QStringLiteral("změna")), NoteError);
    EXPECT_THROW(s->smazat(QStringLiteral("Nákup")), NoteError);
    EXPECT_EQ(s->vsechny(), std::vector<MivoraNote>{n});
    EXPECT_EQ(hlaseno, 0);
    EXPECT_EQ(s->potiz(), QString()) << "tool failures go to the caller, not to the problem text";

    odblokujSlozku();
    // After unblocking, a phone write must save only n and the phone note. n must be unchanged,
    // proving the failed edit, delete and create left nothing behind.
    ASSERT_TRUE(s->prijmoutZTelefonu(poznamka("z telefonu", 1, 1)));
    const auto ulozene = otevri()->vsechny();
    ASSERT_EQ(ulozene.size(), 2u);
    EXPECT_EQ(ulozene[0], n);
}

TEST_F(PoznamkyStoreTest, RevisionRefusesToWrapAtLargestValue)
{
    auto s = otevri();
    // A revision at the largest uint64 value, so any further revision would wrap to 0.
    const auto n = poznamka("Nákup", std::numeric_limits<std::uint64_t>::max(), 1);
    ASSERT_TRUE(s->prijmoutZTelefonu(n));
    // Both the edit and the delete are refused with the same text, and memory and file keep n.
    for (const auto &action : std::vector<std::function<void()>>{
             [&] { s->upravit(QStringLiteral("Nákup"), std::nullopt, QStringLiteral("x")); },
             [&] { s->smazat(QStringLiteral("Nákup")); }}) {
        EXPECT_EQ(chybaTextem(action), "Poznámku už nejde dál měnit: došla čísla revizí.");
        EXPECT_EQ(s->vsechny(), std::vector<MivoraNote>{n});
    }
    EXPECT_EQ(otevri()->vsechny(), std::vector<MivoraNote>{n});
}

TEST_F(PoznamkyStoreTest, CopyPutsTitleBlankLineAndBodyOnClipboard)
{
    auto s = otevri();
    // The clipboard gets the title, a blank line and the body: "A\n\nB".
    s->kopirovat(poznamka("A", 1, 1, "B"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A\n\nB"));
}

} // namespace
