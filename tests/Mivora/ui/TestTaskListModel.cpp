// The task history as the window lists it: the newest twelve, the divider
// rule, and the row buttons acting on the task their row shows.
#include "HistorieAgentu.h"
#include "RecordingOpener.h"
#include "TaskListModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

UkolAgenta ukol(int cislo, UkolAgenta::Stav stav = UkolAgenta::Stav::hotovo)
{
    UkolAgenta u;
    u.id = lintrel::Uuid::random();
    u.workItemID = lintrel::Uuid::random();
    u.nastroj = QStringLiteral("codex");
    u.nazev = QStringLiteral("Úkol %1").arg(cislo);
    u.instrukce = u.nazev;
    u.slozka = QStringLiteral("/tmp/projekt");
    u.stav = stav;
    return u;
}

class TaskListTest : public ::testing::Test
{
protected:
    TaskListModel &seznam()
    {
        if (!m_seznam)
            m_seznam = std::make_unique<TaskListModel>(
                m_historie, [this](const UkolAgenta &u) { m_zastavene.push_back(u.id); },
                [this](const UkolAgenta &u) { m_otevrene.push_back(u.id); });
        return *m_seznam;
    }
    QVariant hodnota(int radek, TaskListModel::Role role) { return seznam().data(seznam().index(radek), role); }

    QTemporaryDir m_slozka;
    HistorieAgentu m_historie{m_slozka.path()};
    std::unique_ptr<TaskListModel> m_seznam;
    std::vector<lintrel::Uuid> m_zastavene;
    std::vector<lintrel::Uuid> m_otevrene;
};

} // namespace

TEST_F(TaskListTest, ShowsTheNewestTwelveWithNoDividerAfterTheLast)
{
    std::vector<UkolAgenta> tasks;
    for (int i = 0; i < 13; ++i)
        tasks.push_back(ukol(i));
    m_historie.setPolozky(tasks);
    ASSERT_EQ(seznam().rowCount(), 12);
    EXPECT_EQ(hodnota(0, TaskListModel::NazevRole).toString(), QStringLiteral("Úkol 0"));
    EXPECT_EQ(hodnota(11, TaskListModel::NazevRole).toString(), QStringLiteral("Úkol 11"));
    for (int radek = 0; radek < 12; ++radek)
        EXPECT_EQ(hodnota(radek, TaskListModel::IsLastRole).toBool(), radek == 11) << radek;

    // The list follows the history, and its count tells the card.
    int zmenyPoctu = 0;
    QObject::connect(&seznam(), &TaskListModel::countChanged, [&] { ++zmenyPoctu; });
    m_historie.setPolozky({tasks[5]});
    EXPECT_EQ(seznam().rowCount(), 1);
    EXPECT_EQ(zmenyPoctu, 1);
    EXPECT_TRUE(hodnota(0, TaskListModel::IsLastRole).toBool());
}

TEST_F(TaskListTest, ButtonsActOnTheirRowsTask)
{
    m_historie.setPolozky({ukol(0), ukol(1, UkolAgenta::Stav::bezi)});
    const auto tasks = m_historie.polozky();
    seznam().zastavit(1);
    seznam().resume(0);
    // Rows that are not there do nothing.
    seznam().zastavit(2);
    seznam().resume(-1);
    EXPECT_EQ(m_zastavene, std::vector<lintrel::Uuid>{tasks[1].id});
    EXPECT_EQ(m_otevrene, std::vector<lintrel::Uuid>{tasks[0].id});
}

TEST_F(TaskListTest, ClearingEmptiesTheHistory)
{
    m_historie.setPolozky({ukol(0), ukol(1)});
    ASSERT_EQ(seznam().count(), 2);
    seznam().clearAll();
    EXPECT_TRUE(m_historie.polozky().empty());
    EXPECT_EQ(seznam().count(), 0);
}

// Regression: "Pokračovat v Claude" said that the session could not be
// opened at the foot of the card, under another task. It is said at the row
// whose button was pressed, and goes with the next try elsewhere; a problem
// of the history itself stays at the foot.
TEST_F(TaskListTest, SessionThatDidNotOpenIsSaidAtItsTask)
{
    // No application takes the address.
    RecordingOpener opener;
    opener.m_accepts = false;
    m_historie.setOpener(&opener);
    std::vector<UkolAgenta> rows{ukol(0), ukol(1)};
    rows[1].nastroj = QStringLiteral("claude-code");
    for (UkolAgenta &u : rows)
        u.relace = QStringLiteral("relace-%1").arg(u.nazev.size());
    m_historie.setPolozky(rows);
    TaskListModel tasks(
        m_historie, [](const UkolAgenta &) {}, [this](const UkolAgenta &u) { m_historie.otevriRelaci(u); });
    const auto problem = [&](int row) {
        return tasks.data(tasks.index(row), TaskListModel::ResumeProblemRole).toString();
    };

    tasks.resume(1);
    ASSERT_FALSE(m_historie.potiz().isEmpty());
    EXPECT_EQ(problem(1), m_historie.potiz());
    EXPECT_EQ(problem(0), QString());
    EXPECT_EQ(tasks.potiz(), QString()) << "said at the foot of the card too";

    // The other row's try takes the text with it.
    tasks.resume(0);
    EXPECT_EQ(problem(1), QString());
    EXPECT_EQ(problem(0), m_historie.potiz());
    EXPECT_EQ(tasks.potiz(), QString());
    EXPECT_EQ(opener.m_addresses.size(), 2u);
    m_historie.setOpener(nullptr);
}
