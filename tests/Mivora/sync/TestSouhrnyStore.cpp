// The summaries store: revisions, order, the archive file, unusable archives
// set aside, and failed writes that change nothing.
#include "SouhrnyStore.h"

#include "Files.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

using lintrel::Date;
using lintrel::MivoraSummary;
using lintrel::Uuid;

namespace {

constexpr double s_den = 86400;

MivoraSummary souhrn(const char *nazev, double vytvoreno, std::uint64_t revize, const char *obsah = "obsah")
{
    return MivoraSummary{Uuid::random(), nazev, obsah, Date::sinceReference(vytvoreno),
                         Date::sinceReference(vytvoreno - s_den), Date::sinceReference(vytvoreno),
                         {}, revize};
}

class SouhrnyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString slozka() const { return m_dir.filePath(QStringLiteral("data/Mivora")); }
    QString soubor() const { return slozka() + QStringLiteral("/summaries-from-iphone.json"); }
    std::unique_ptr<SouhrnyStore> otevri() { return std::make_unique<SouhrnyStore>(slozka()); }
    std::vector<std::string> nazvy(const std::vector<MivoraSummary> &seznam)
    {
        std::vector<std::string> v;
        for (const auto &s : seznam)
            v.push_back(s.title);
        return v;
    }

    QTemporaryDir m_dir;
};

TEST_F(SouhrnyStoreTest, SummariesAreKeptNewestFirstInMemoryAndFile)
{
    auto s = otevri();
    EXPECT_TRUE(s->summaries().empty());
    auto pondeli = souhrn("pondělí", 1 * s_den, 1);
    pondeli.sources = {"pošta", "kalendář"};
    const auto streda = souhrn("středa", 3 * s_den + 0.5, 1);
    const auto utery = souhrn("úterý", 2 * s_den, 1);
    for (const auto &x : {pondeli, streda, utery})
        ASSERT_TRUE(s->prijmoutZTelefonu(x));

    const std::vector<std::string> poradi{"středa", "úterý", "pondělí"};
    EXPECT_EQ(nazvy(s->summaries()), poradi);
    const auto json = nlohmann::json::parse(mivoratest::readFile(soubor()).toStdString());
    EXPECT_EQ(json["schemaVersion"], 1);
    EXPECT_EQ(json["summaries"][0]["title"], "středa");
    EXPECT_EQ(json["summaries"][0]["createdAt"], 3 * s_den + 0.5);
    EXPECT_EQ(json["summaries"][1]["sources"], nlohmann::json::array());
    // Summaries of the user's day are readable by the user only.
    EXPECT_EQ(QFileInfo(soubor()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(slozka()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser | QFileDevice::ExeUser);

    auto znovu = otevri();
    EXPECT_EQ(znovu->summaries(), s->summaries());
    EXPECT_EQ(znovu->summaries()[2].sources, pondeli.sources);
}

TEST_F(SouhrnyStoreTest, OnlyHigherRevisionReplacesAndMovesByCreationTime)
{
    auto s = otevri();
    const auto a = souhrn("A", 1 * s_den, 3);
    ASSERT_TRUE(s->prijmoutZTelefonu(a));
    ASSERT_TRUE(s->prijmoutZTelefonu(souhrn("B", 2 * s_den, 1)));
    const QByteArray pred = mivoratest::readFile(soubor());

    for (const std::uint64_t revize : {2u, 3u}) {
        auto stejne = souhrn("A jinak", 1 * s_den, revize, "jiný obsah");
        stejne.id = a.id;
        EXPECT_TRUE(s->prijmoutZTelefonu(stejne));
        EXPECT_EQ(s->summaries()[1], a);
        EXPECT_EQ(mivoratest::readFile(soubor()), pred) << "revision " << revize << " is not applied";
    }

    auto novejsi = souhrn("A nová", 5 * s_den, 4);
    novejsi.id = a.id;
    EXPECT_TRUE(s->prijmoutZTelefonu(novejsi));
    EXPECT_EQ(nazvy(s->summaries()), (std::vector<std::string>{"A nová", "B"}));
    EXPECT_EQ(s->summaries().size(), 2u);
}

// Regression: an unusable archive was only logged, and moved aside at the
// next write.
TEST_F(SouhrnyStoreTest, UnusableArchiveLoadsEmptyIsSetAsideAtStartAndShown)
{
    const QByteArray pripady[] = {R"({"schemaVersion":2,"summaries":[]})", R"({"schemaVersion":1})", "{"};
    for (const auto &obsah : pripady) {
        SCOPED_TRACE(obsah.toStdString());
        QDir(slozka()).removeRecursively();
        QDir().mkpath(slozka());
        mivoratest::writeFileOrFail(soubor(), obsah);
        auto s = otevri();
        EXPECT_TRUE(s->summaries().empty());
        const auto odlozene = QDir(slozka()).entryList({QStringLiteral("summaries-from-iphone.json.set-aside-*")});
        ASSERT_EQ(odlozene.size(), 1);
        EXPECT_EQ(mivoratest::readFile(slozka() + QLatin1Char('/') + odlozene[0]), obsah);
        EXPECT_FALSE(QFileInfo::exists(soubor())) << "moved before any write";
        EXPECT_TRUE(s->potiz().contains(odlozene[0])) << s->potiz().toStdString();

        ASSERT_TRUE(s->prijmoutZTelefonu(souhrn("nový", 1, 1)));
        EXPECT_EQ(QDir(slozka()).entryList({QStringLiteral("*.set-aside-*")}).size(), 1) << "set aside only once";
        EXPECT_TRUE(s->potiz().contains(odlozene[0])) << "a good write keeps the notice";
        EXPECT_EQ(otevri()->summaries().size(), 1u);
    }
}

TEST_F(SouhrnyStoreTest, FailedWriteChangesNothingAndShowsProblemUntilNextSuccess)
{
    auto s = otevri();
    const auto first = souhrn("první", 1, 1);
    ASSERT_TRUE(s->prijmoutZTelefonu(first));
    int zmeny = 0;
    QObject::connect(s.get(), &SouhrnyStore::summariesChanged, [&] { ++zmeny; });

    // A plain file where the folder should be makes every write fail.
    QDir(slozka()).removeRecursively();
    mivoratest::writeFileOrFail(slozka(), "blocked");
    auto novejsi = souhrn("první v2", 1, 2);
    novejsi.id = first.id;
    EXPECT_FALSE(s->prijmoutZTelefonu(novejsi));
    EXPECT_FALSE(s->prijmoutZTelefonu(souhrn("druhý", 2, 1)));
    EXPECT_EQ(s->summaries(), std::vector<MivoraSummary>{first});
    EXPECT_FALSE(s->potiz().isEmpty());
    EXPECT_EQ(zmeny, 0);

    QFile::remove(slozka());
    EXPECT_TRUE(s->prijmoutZTelefonu(novejsi));
    EXPECT_EQ(s->potiz(), QString());
    EXPECT_EQ(s->summaries(), std::vector<MivoraSummary>{novejsi});
    EXPECT_EQ(zmeny, 1);
}

TEST_F(SouhrnyStoreTest, CopyPutsTitleBlankLineAndBodyOnClipboard)
{
    otevri()->kopirovat(souhrn("A", 1, 1, "B"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("A\n\nB"));
}

} // namespace
