// Access to the calendars, reminders and contacts as the window handles it:
// the rows' actions open the access sheet until access is granted there,
// a calendar grant leads on to the calendar selection, and a refused grant
// says why and keeps the sheet open.
#include "MacCalendarService.h"
#include "MacContactsService.h"
#include "MacRemindersService.h"
#include "PersonalDataAccess.h"
#include "IntegrationRows.h"

#include "CompanionTestEnv.h"
#include "RunTask.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// How often a signal came, from now on.
template<class Signal>
std::shared_ptr<int> pocitej(PersonalDataAccess *model, Signal signal)
{
    auto count = std::make_shared<int>(0);
    QObject::connect(model, signal, model, [count] { ++*count; });
    return count;
}

class PersonalDataAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The default folders live under the data home; this test's own.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        auto settings = std::make_shared<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        const auto zapis = [this](const QUrl &adresa) { m_otevrene.push_back(adresa); };
        m_calendar = std::make_unique<MacCalendarService>(settings, zapis);
        m_reminders = std::make_unique<MacRemindersService>(settings, nullptr, zapis);
        m_contacts = std::make_unique<MacContactsService>(settings, zapis);
        m_pristup = std::make_unique<PersonalDataAccess>(*m_calendar, *m_reminders, *m_contacts);
    }

    void TearDown() override { qputenv("XDG_DATA_HOME", m_dataHome); }

    IntegrationRow radekKalendare() const
    {
        IntegrationInput vstup;
        vstup.calendar = personalDataState(*m_calendar, true);
        vstup.calendars = m_calendar->enabledCalendarCount();
        return integrationRows(vstup).front();
    }

    QTemporaryDir m_dir;
    QByteArray m_dataHome;
    std::vector<QUrl> m_otevrene;
    std::unique_ptr<MacCalendarService> m_calendar;
    std::unique_ptr<MacRemindersService> m_reminders;
    std::unique_ptr<MacContactsService> m_contacts;
    std::unique_ptr<PersonalDataAccess> m_pristup;
};

} // namespace

TEST_F(PersonalDataAccessTest, CalendarIsGrantedInTheAccessSheetThenChosen)
{
    const auto pristup = pocitej(m_pristup.get(), &PersonalDataAccess::openAccess);
    const auto calendars = pocitej(m_pristup.get(), &PersonalDataAccess::openCalendars);
    const auto granted = pocitej(m_pristup.get(), &PersonalDataAccess::granted);
    ASSERT_EQ(m_calendar->authorizationStatus(), 0);
    EXPECT_EQ(radekKalendare().action, QStringLiteral("Povolit"));
    EXPECT_FALSE(radekKalendare().healthy);

    QCoro::waitFor(m_pristup->runAction(QStringLiteral("calendar")));
    EXPECT_EQ(*pristup, 1);
    EXPECT_EQ(*calendars, 0);
    EXPECT_EQ(m_pristup->kind(), QStringLiteral("calendar"));
    EXPECT_EQ(m_pristup->defaultRoot(), m_dir.filePath(QStringLiteral("data/Mivora/calendars")));
    EXPECT_FALSE(m_pristup->rootExists());

    ASSERT_TRUE(m_pristup->useDefault()) << m_pristup->potiz().toStdString();
    EXPECT_EQ(*granted, 1);
    EXPECT_EQ(*calendars, 1) << "the selection follows a calendar grant";
    EXPECT_EQ(m_calendar->authorizationStatus(), 3);
    EXPECT_TRUE(m_pristup->rootExists());
    const IntegrationRow radek = radekKalendare();
    EXPECT_TRUE(radek.healthy);
    EXPECT_EQ(radek.detail, QStringLiteral("%d kalendářů vybráno"));
    EXPECT_EQ(radek.argumenty, QVariantList{1}) << "the grant made one calendar in the empty folder";
    EXPECT_EQ(radek.action, QStringLiteral("Vybrat"));

    // Allowed: the action goes straight to the selection.
    QCoro::waitFor(m_pristup->runAction(QStringLiteral("calendar")));
    EXPECT_EQ(*calendars, 2);
    EXPECT_EQ(*pristup, 1);

    m_pristup->openFolder();
    EXPECT_EQ(m_otevrene, std::vector<QUrl>{QUrl::fromLocalFile(m_calendar->root())});
}

TEST_F(PersonalDataAccessTest, RemindersAndContactsAskUntilGrantedThenOpenTheirSheet)
{
    for (const char *kind : {"reminders", "contacts"}) {
        const auto pristup = pocitej(m_pristup.get(), &PersonalDataAccess::openAccess);
        const auto calendars = pocitej(m_pristup.get(), &PersonalDataAccess::openCalendars);
        QCoro::waitFor(m_pristup->runAction(QLatin1String(kind)));
        ASSERT_EQ(*pristup, 1) << kind;
        EXPECT_EQ(m_pristup->kind(), QLatin1String(kind));
        EXPECT_FALSE(m_pristup->accessGranted());
        ASSERT_TRUE(m_pristup->useDefault()) << kind << ": " << m_pristup->potiz().toStdString();
        EXPECT_TRUE(m_pristup->accessGranted());
        // Allowed: the row's "Spravovat" opens the sheet again.
        QCoro::waitFor(m_pristup->runAction(QLatin1String(kind)));
        EXPECT_EQ(*pristup, 2) << kind;
        EXPECT_EQ(*calendars, 0) << kind;
    }
    EXPECT_EQ(m_reminders->authorizationStatus(), 3);
    EXPECT_EQ(m_contacts->authorizationStatus(), 3);
    EXPECT_EQ(m_calendar->authorizationStatus(), 0) << "each kind is granted on its own";
}

TEST_F(PersonalDataAccessTest, RefusedGrantSaysWhyAndKeepsTheSheetOpen)
{
    QCoro::waitFor(m_pristup->runAction(QStringLiteral("calendar")));
    const auto granted = pocitej(m_pristup.get(), &PersonalDataAccess::granted);
    // A file where a folder should be.
    const QString soubor = m_dir.filePath(QStringLiteral("soubor"));
    QFile f(soubor);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(m_pristup->useFolder(QUrl::fromLocalFile(soubor)));
    EXPECT_FALSE(m_pristup->potiz().isEmpty());
    EXPECT_EQ(*granted, 0);
    EXPECT_EQ(m_calendar->authorizationStatus(), 0);

    // The next good grant clears the reason.
    const QString jinde = m_dir.filePath(QStringLiteral("jinde"));
    ASSERT_TRUE(m_pristup->useFolder(QUrl::fromLocalFile(jinde)));
    EXPECT_TRUE(m_pristup->potiz().isEmpty());
    EXPECT_EQ(m_calendar->root(), jinde);
    EXPECT_EQ(m_pristup->root(), jinde);
}

// A grant made in the sheet is taken back there: the status is undecided
// again, the files stay, and only that kind loses its access.
TEST_F(PersonalDataAccessTest, AGrantIsTakenBackInTheSheet)
{
    for (const char *kind : {"calendar", "reminders", "contacts"}) {
        m_pristup->manageAccess(QLatin1String(kind));
        ASSERT_TRUE(m_pristup->useDefault()) << kind;
    }
    const QString calendars = m_calendar->root();
    m_pristup->manageAccess(QStringLiteral("reminders"));
    ASSERT_TRUE(m_pristup->accessGranted());
    const auto zmeny = pocitej(m_pristup.get(), &PersonalDataAccess::changed);
    m_pristup->revokeAccess();
    EXPECT_GE(*zmeny, 1);
    EXPECT_FALSE(m_pristup->accessGranted());
    EXPECT_EQ(m_reminders->authorizationStatus(), 0);
    EXPECT_TRUE(m_pristup->rootExists()) << "the files stay";
    EXPECT_FALSE(QCoro::waitFor(m_reminders->requestAccess())) << "the tools are refused again";
    EXPECT_EQ(m_contacts->authorizationStatus(), 3);
    EXPECT_EQ(m_calendar->authorizationStatus(), 3);

    // The calendar's grant goes from its sheet, reached from the selection.
    m_pristup->manageAccess(QStringLiteral("calendar"));
    EXPECT_EQ(m_pristup->kind(), QStringLiteral("calendar"));
    m_pristup->revokeAccess();
    EXPECT_EQ(m_calendar->authorizationStatus(), 0);
    EXPECT_EQ(radekKalendare().action, QStringLiteral("Povolit"));
    EXPECT_TRUE(QFileInfo(calendars).isDir());

    // Granted again, the same folder serves.
    ASSERT_TRUE(m_pristup->useDefault());
    EXPECT_EQ(m_calendar->authorizationStatus(), 3);
}

// The place search address of place reminders: https anywhere, http only to
// this machine; a refused one is not stored and says why; empty turns it off.
TEST_F(PersonalDataAccessTest, ThePlaceSearchAddressIsSetInTheRemindersSheet)
{
    m_pristup->manageAccess(QStringLiteral("reminders"));
    ASSERT_TRUE(m_pristup->useDefault());
    const QString odmitnuto = QStringLiteral("Adresa musí začínat https:// (http:// jen pro tento počítač).");
    struct Case {
        QString adresa;
        bool prijata;
        QString ulozena; // what the sheet shows afterwards
    };
    const Case pripady[] = {
        {QStringLiteral(" https://nominatim.example.org/search "), true, QStringLiteral("https://nominatim.example.org/search")},
        {QStringLiteral("http://nominatim.example.org/search"), false, QStringLiteral("https://nominatim.example.org/search")},
        {QStringLiteral("ftp://127.0.0.1/search"), false, QStringLiteral("https://nominatim.example.org/search")},
        {QStringLiteral("nominatim"), false, QStringLiteral("https://nominatim.example.org/search")},
        {QStringLiteral("http://127.0.0.1:1/search"), true, QStringLiteral("http://127.0.0.1:1/search")},
        {QStringLiteral("http://localhost:1/search"), true, QStringLiteral("http://localhost:1/search")},
        {QString(), true, QString()},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.adresa.toStdString());
        EXPECT_EQ(m_pristup->saveGeocoderURL(p.adresa), p.prijata);
        EXPECT_EQ(m_pristup->potiz(), p.prijata ? QString() : odmitnuto);
        EXPECT_EQ(m_pristup->geocoderURL(), p.ulozena);
    }

    // Place reminders use the address from the next reminder on: here a
    // port where nothing listens, so the search itself fails.
    const auto chybaMista = [this] {
        try {
            (void)mivoratest::run(m_reminders->create(QStringLiteral("Mléko"), std::nullopt, std::nullopt,
                                                       QStringLiteral("Náměstí Míru"), true));
        } catch (const std::exception &e) {
            return std::string(e.what());
        }
        return std::string("(created)");
    };
    EXPECT_EQ(chybaMista(), MacRemindersService::withoutPlaceSearch().toStdString());
    ASSERT_TRUE(m_pristup->saveGeocoderURL(QStringLiteral("http://127.0.0.1:1/search")));
    const std::string potiz = chybaMista();
    EXPECT_NE(potiz, MacRemindersService::withoutPlaceSearch().toStdString());
    EXPECT_NE(potiz, "(created)");
}
