// The custom apps sheet over a real service: which apps can be edited and
// removed, what the editor starts from, when "Uložit" may be pressed, what
// a refused save shows, and that a good one stores the token it was given
// and closes the editor.
#include "MacCustomAppsService.h"
#include "MacKeychain.h"
#include "CustomAppsModel.h"

#include "FakeMcpServer.h"
#include "RunTask.h"
#include "TestCertificates.h"
#include "Wait.h"

#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using mivoratest::run;

namespace {

QVariantMap radek(const CustomAppsModel &sheet, const QString &id)
{
    for (const QVariant &a : sheet.apps())
        if (a.toMap().value(QStringLiteral("id")).toString() == id)
            return a.toMap();
    return {};
}

class CustomAppsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        // One app from the phone, already stored.
        m_settings->setValue(QStringLiteral("custom.apps.metadata"),
                             QByteArray(R"([{"id":"tel-1","name":"Z telefonu","endpoint":")")
                                 + m_server.address().toUtf8() + QByteArray(R"(","source":"iphone"}])"));
        KeyedRequest::Settings sit;
        sit.extraCAs = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
        m_sluzba = std::make_unique<MacCustomAppsService>(*m_settings, sit);
        m_sheet = std::make_unique<CustomAppsModel>(*m_sluzba);
    }

    void TearDown() override
    {
        // The Mac's apps take their tokens with them.
        for (const StoredApp &a : std::vector<StoredApp>(m_sluzba->apps()))
            if (a.isMacApp())
                run(m_sluzba->removeApp(a.id));
    }

    QString pridej(const QString &nazev, const QString &token)
    {
        m_sheet->add();
        CustomAppEditorModel *e = m_sheet->editor();
        e->setName(nazev);
        e->setEndpoint(m_server.address());
        e->setToken(token);
        run(e->uloz());
        EXPECT_EQ(e->potiz(), QString());
        return m_sluzba->apps().back().id;
    }

    QTemporaryDir m_dir;
    FakeMcpServer m_server;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<MacCustomAppsService> m_sluzba;
    std::unique_ptr<CustomAppsModel> m_sheet;
};

} // namespace

TEST(CustomAppsModel, SaveNeedsSomethingBesidesSpacesAndTabs)
{
    const std::pair<const char *, bool> pripady[] = {
        {"", false}, {"   ", false}, {" \t ", false}, {"Kalendář", true}, {"  a  ", true},
        // A line break is left to the service, which says what is missing.
        {"\n", true},
    };
    for (const auto &[nazev, lze] : pripady)
        EXPECT_EQ(canSaveName(QString::fromUtf8(nazev)), lze) << nazev;
}

TEST_F(CustomAppsTest, RefusedSaveShowsTheServiceTextAndAllowsAnotherTry)
{
    struct Case {
        const char *nazev;
        QString jmeno;
        QString adresa;
        QString chyba;
    };
    const Case pripady[] = {
        {"plain HTTP", "Moje", "http://mcp.example.com/mcp", "Adresa vlastní aplikace musí být platné HTTPS."},
        {"no address", "Moje", "", "Adresa vlastní aplikace musí být platné HTTPS."},
        {"a line break for a name", "\n", "https://mcp.example.com/mcp", "Doplň název vlastní aplikace."},
    };
    for (const Case &p : pripady) {
        m_sheet->add();
        CustomAppEditorModel *e = m_sheet->editor();
        int close = 0;
        QObject::connect(e, &CustomAppEditorModel::close, e, [&] { ++close; });
        e->setName(p.jmeno);
        e->setEndpoint(p.adresa);
        e->setToken(QStringLiteral("tajny-token"));
        ASSERT_TRUE(e->canSave()) << p.nazev;
        run(e->uloz());
        EXPECT_EQ(e->potiz(), p.chyba) << p.nazev;
        EXPECT_FALSE(e->saving()) << p.nazev;
        EXPECT_TRUE(e->canSave()) << p.nazev;
        EXPECT_EQ(close, 0) << p.nazev;
        EXPECT_EQ(m_sheet->editor(), e) << p.nazev;
    }
    // Only the phone's app is there.
    EXPECT_EQ(m_sheet->apps().size(), 1);
}

TEST_F(CustomAppsTest, SavedAppClosesTheEditorAndEditingKeepsTheStoredToken)
{
    const QString id = pridej(QStringLiteral("  Moje MCP "), QStringLiteral("prvni-token"));
    ASSERT_TRUE(waitUntil([&] { return m_sheet->editor() == nullptr; }));
    const QVariantMap r = radek(*m_sheet, id);
    EXPECT_EQ(r.value(QStringLiteral("name")).toString(), QStringLiteral("Moje MCP"));
    EXPECT_FALSE(r.value(QStringLiteral("comesFromIPhone")).toBool());
    EXPECT_TRUE(r.value(QStringLiteral("enabled")).toBool());
    EXPECT_EQ(run(MacKeychain::read(MacCustomAppsService::tokenAccount(id))), QStringLiteral("prvni-token"));

    // The editor opens with the service's values, typed ones forgotten, and
    // never with the token.
    m_sheet->upravit(id);
    CustomAppEditorModel *e = m_sheet->editor();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isNew());
    e->setName(QStringLiteral("Neuloženo"));
    m_sheet->upravit(id);
    e = m_sheet->editor();
    EXPECT_EQ(e->name(), QStringLiteral("Moje MCP"));
    EXPECT_EQ(e->endpoint(), m_server.address());
    EXPECT_EQ(e->metaObject()->indexOfProperty("token"), -1);

    // An empty token keeps the stored one.
    e->setName(QStringLiteral("Přejmenovaná"));
    run(e->uloz());
    EXPECT_EQ(e->potiz(), QString());
    EXPECT_EQ(radek(*m_sheet, id).value(QStringLiteral("name")).toString(), QStringLiteral("Přejmenovaná"));
    EXPECT_EQ(run(MacKeychain::read(MacCustomAppsService::tokenAccount(id))), QStringLiteral("prvni-token"));
}

TEST_F(CustomAppsTest, PhoneAppsOnlySwitchMacAppsAlsoEditAndRemove)
{
    const QString id = pridej(QStringLiteral("Moje"), {});

    // The phone's app opens no editor and stays when asked to go.
    m_sheet->closeEditor();
    m_sheet->upravit(QStringLiteral("tel-1"));
    EXPECT_EQ(m_sheet->editor(), nullptr);
    EXPECT_TRUE(radek(*m_sheet, QStringLiteral("tel-1")).value(QStringLiteral("comesFromIPhone")).toBool());
    m_sheet->odebrat(QStringLiteral("tel-1"));

    // Both switch, shown as soon as the service stored the flag.
    int zmena = 0;
    QObject::connect(m_sheet.get(), &CustomAppsModel::appsChanged, m_sheet.get(), [&] { ++zmena; });
    for (const QString &kdo : {QStringLiteral("tel-1"), id}) {
        m_sheet->setEnabled(kdo, false);
        EXPECT_FALSE(radek(*m_sheet, kdo).value(QStringLiteral("enabled")).toBool()) << kdo.toStdString();
    }
    EXPECT_GE(zmena, 2);

    m_sheet->odebrat(id);
    ASSERT_TRUE(waitUntil([&] { return radek(*m_sheet, id).isEmpty(); }));
    EXPECT_FALSE(radek(*m_sheet, QStringLiteral("tel-1")).isEmpty());
}
