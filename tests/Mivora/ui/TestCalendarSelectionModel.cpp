// The calendar selection sheet: which switches show on, which calendars the
// picker for new events offers and which entry it shows, over the rules of a
// real calendar service reading a vdir folder.
#include "MacCalendarService.h"
#include "CalendarSelectionModel.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Choice = CalendarContent::Choice;

class CalendarSelectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Account "Jana": two calendars and a read-only one.
        m_root = m_dir.filePath(QStringLiteral("kalendare"));
        ASSERT_TRUE(QDir().mkpath(m_root));
        mivoratest::writeFileOrFail(m_root + QStringLiteral("/displayname"), "Jana\n");
        for (const auto &[id, nazev] : {std::pair{"prace", "Práce"}, {"domov", "Domov"}, {"svatky", "Státní svátky"}}) {
            ASSERT_TRUE(QDir().mkpath(m_root + QLatin1Char('/') + QLatin1String(id)));
            mivoratest::writeFileOrFail(m_root + QLatin1Char('/') + QLatin1String(id) + QStringLiteral("/displayname"), nazev);
        }
        mivoratest::writeFileOrFail(m_root + QStringLiteral("/svatky/.read-only"), "");
        m_settings = std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        m_sluzba = std::make_unique<MacCalendarService>(m_settings, [](const QUrl &) {});
        ASSERT_EQ(m_sluzba->grantAccess(m_root), std::nullopt);
        ASSERT_EQ(m_sluzba->options().size(), 3u);
        m_model = std::make_unique<CalendarSelectionModel>(*m_sluzba);
    }

    // Each switch by calendar id.
    std::map<QString, bool> switches() const
    {
        std::map<QString, bool> vysledek;
        for (const CalendarContent::CalendarEntry &k : m_model->obsah().calendars)
            vysledek[k.id] = k.enabled;
        return vysledek;
    }

    // The picker's entry index of a calendar id; 0 ("Automaticky") for none.
    int index(const char *id) const
    {
        const auto &options = m_model->obsah().options;
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].id == QLatin1String(id))
                return static_cast<int>(i) + 1;
        return -1;
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::shared_ptr<QSettings> m_settings;
    std::unique_ptr<MacCalendarService> m_sluzba;
    std::unique_ptr<CalendarSelectionModel> m_model;
};

} // namespace

TEST_F(CalendarSelectionTest, BeforeAnyChoiceEverySwitchIsOnAndEveryWritableCalendarOffered)
{
    EXPECT_EQ(switches(), (std::map<QString, bool>{{"domov", true}, {"prace", true}, {"svatky", true}}));
    // In the service's order; the read-only calendar is never offered.
    EXPECT_EQ(m_model->obsah().options,
              (std::vector<Choice>{{QStringLiteral("Domov · Jana"), QStringLiteral("domov")},
                                    {QStringLiteral("Práce · Jana"), QStringLiteral("prace")}}));
    EXPECT_EQ(m_model->defaultIndex(), 0);
}

TEST_F(CalendarSelectionTest, SwitchingOneOffOnFirstUseLeavesTheOthersOn)
{
    m_model->setCalendar(QStringLiteral("domov"), false);
    EXPECT_EQ(switches(), (std::map<QString, bool>{{"domov", false}, {"prace", true}, {"svatky", true}}));
    EXPECT_EQ(index("domov"), -1) << "a calendar switched off is not offered for new events";
    EXPECT_EQ(m_sluzba->enabledCalendarCount(), 2);

    // The choice outlives the sheet and the service.
    MacCalendarService znovu(m_settings, [](const QUrl &) {});
    znovu.refreshAuthorization();
    CalendarSelectionModel model(znovu);
    ASSERT_EQ(model.obsah().calendars.size(), 3u);
    EXPECT_FALSE(model.obsah().calendars[0].enabled);
    EXPECT_TRUE(model.obsah().calendars[1].enabled);
}

TEST_F(CalendarSelectionTest, PickerShowsTheWriteCalendarUntilItIsSwitchedOff)
{
    m_model->setDefault(index("prace"));
    EXPECT_EQ(m_sluzba->writeCalendarID(), QStringLiteral("prace"));
    EXPECT_EQ(m_model->defaultIndex(), index("prace"));

    m_model->setCalendar(QStringLiteral("prace"), false);
    EXPECT_EQ(m_sluzba->writeCalendarID(), std::nullopt);
    EXPECT_EQ(m_model->defaultIndex(), 0) << "shows Automaticky";

    // Back on, it is offered again but not chosen again.
    m_model->setCalendar(QStringLiteral("prace"), true);
    EXPECT_GT(index("prace"), 0);
    EXPECT_EQ(m_model->defaultIndex(), 0);
    // "Automaticky" stores no calendar.
    m_model->setDefault(index("domov"));
    m_model->setDefault(0);
    EXPECT_EQ(m_sluzba->writeCalendarID(), std::nullopt);
}

TEST(CalendarContent, SameNamesInTwoAccountsAreToldApartAndReadOnlyIsNeverOffered)
{
    using Option = MacCalendarService::CalendarOption;
    CalendarSnapshot snapshot;
    snapshot.options = {Option{"a", "Rodina", "iCloud", true}, Option{"b", "Rodina", "Práce", true},
                      Option{"c", "Svátky", "iCloud", false}};
    snapshot.selectionConfigured = true;
    snapshot.selectedIDs = {"a", "b", "c"};
    snapshot.writeCalendarID = QStringLiteral("b");
    const CalendarContent obsah = calendarContent(snapshot);
    EXPECT_EQ(obsah.options, (std::vector<Choice>{{QStringLiteral("Rodina · iCloud"), QStringLiteral("a")},
                                                   {QStringLiteral("Rodina · Práce"), QStringLiteral("b")}}));
    EXPECT_EQ(obsah.defaultIndex, 2);

    // A stored write calendar that is not on offer shows as "Automaticky".
    snapshot.selectedIDs = {"a", "c"};
    EXPECT_EQ(calendarContent(snapshot).defaultIndex, 0);
    snapshot.writeCalendarID = QStringLiteral("c");
    EXPECT_EQ(calendarContent(snapshot).defaultIndex, 0);
}
