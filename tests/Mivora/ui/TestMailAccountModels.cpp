// The mail account sheets' rules: which accounts show switched on and what
// the default sender picker offers, what a direct account's row says of its
// last test, when "Uložit a ověřit" may be pressed, and what the editor does
// with a refused save and with a password typed before the stored one came.
#include "KeychainError.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "MailAccountModels.h"

#include "Wait.h"

#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <QTimer>

#include <QUuid>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace {

using Stav = MacSMTPService::AccountState;

MacSMTPAccount ucet(const char *id, const char *label, const char *address, const char *imap, const char *smtp)
{
    return {QString::fromUtf8(id), QString::fromUtf8(label), QString::fromUtf8(address), QString(),
            QString::fromUtf8(imap), QString::fromUtf8(smtp)};
}

} // namespace

TEST(MailAccountModels, VerifyNeedsACompleteAccountATypedPasswordAndNoRunningTest)
{
    const MacSMTPAccount uplny = ucet("A", "", "jana@example.com", "imap.example.com", "smtp.example.com");
    struct Case {
        const char *nazev;
        MacSMTPAccount ucet;
        QString password;
        std::optional<Stav> stav;
        bool granted;
    };
    const Case pripady[] = {
        {"complete, typed, never tested", uplny, "tajne", std::nullopt, true},
        {"idle", uplny, "tajne", Stav{Stav::Idle{}}, true},
        {"ready", uplny, "tajne", Stav{Stav::Ready{}}, true},
        {"failed", uplny, "tajne", Stav{Stav::Failed{"Server odmítl heslo."}}, true},
        {"testing", uplny, "tajne", Stav{Stav::Testing{}}, false},
        {"no password", uplny, "", std::nullopt, false},
        // Spaces are a password someone typed.
        {"password of spaces", uplny, "   ", std::nullopt, true},
        {"no address", ucet("A", "Studio", "", "imap.example.com", "smtp.example.com"), "tajne", std::nullopt, false},
        {"IMAP host of spaces", ucet("A", "", "jana@example.com", "  \n", "smtp.example.com"), "tajne", std::nullopt, false},
        {"SMTP host of a tab", ucet("A", "", "jana@example.com", "imap.example.com", "\t"), "tajne", std::nullopt, false},
        // The label and the sender name do not count.
        {"no label", ucet("A", "", "jana@example.com", "imap.example.com", "smtp.example.com"), "x", std::nullopt, true},
    };
    for (const Case &p : pripady)
        EXPECT_EQ(canTest(p.ucet, p.password, p.stav), p.granted) << p.nazev;
}

TEST(MailAccountModels, RowShowsTheLastTest)
{
    using D = TestState::Kind;
    EXPECT_EQ(testState(std::nullopt), (TestState{D::idle, {}}));
    EXPECT_EQ(testState(Stav{Stav::Idle{}}), (TestState{D::idle, {}}));
    EXPECT_EQ(testState(Stav{Stav::Testing{}}), (TestState{D::testing, {}}));
    EXPECT_EQ(testState(Stav{Stav::Ready{}}), (TestState{D::tested, {}}));
    EXPECT_EQ(testState(Stav{Stav::Failed{"Přihlášení k IMAP selhalo."}}),
              (TestState{D::selhalo, QStringLiteral("Přihlášení k IMAP selhalo.")}));
}

TEST(MailAccountModels, DefaultSenderOffersOnlyCompleteAccountsInStoredOrder)
{
    const std::vector<MacSMTPAccount> accounts{
        ucet("Z", "Práce", "prace@example.com", "imap.example.com", "smtp.example.com"),
        ucet("A", "Bez serveru", "a@example.com", "", "smtp.example.com"),
        // No label: the address names it, as stored (a label of one space is a label).
        ucet("M", "", "doma@example.com", "imap.example.com", "smtp.example.com"),
        ucet("B", " ", "b@example.com", "imap.example.com", "smtp.example.com"),
    };
    const std::vector<SenderOption> ocekavane{
        {"Práce", "Z"}, {"doma@example.com", "M"}, {" ", "B"}};
    EXPECT_EQ(senderOptions(accounts), ocekavane);
    EXPECT_TRUE(senderOptions({accounts[1]}).empty());
}

TEST(MailAccountModels, NewAccountHasAnUpperCaseUuidAndNothingElse)
{
    const MacSMTPAccount a = newDirectAccount();
    const MacSMTPAccount b = newDirectAccount();
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id, a.id.toUpper());
    EXPECT_FALSE(QUuid::fromString(a.id).isNull());
    EXPECT_EQ(a, (MacSMTPAccount{a.id, {}, {}, {}, {}, {}}));
}

TEST(MailAccountModels, AppleMailSwitchesPickerAndEmptyText)
{
    struct Case {
        const char *nazev;
        MailAccountsSnapshot snapshot;
        std::vector<MailAccountsContent::Ucet> accounts;
        QString potiz;
        QStringList options;
        int defaultIndex;
    };
    const QStringList dva{"iCloud", "Práce"};
    const Case pripady[] = {
        {"never chosen: all on, all offered",
         {.available = dva, .enabledAccounts = dva}, {{"iCloud", true}, {"Práce", true}}, "", dva, 0},
        {"chosen: only the selected on",
         {.available = dva, .selected = {"Práce"}, .selectionConfigured = true, .defaultAccount = "Práce",
          .enabledAccounts = {"Práce"}},
         {{"iCloud", false}, {"Práce", true}}, "", {"Práce"}, 1},
        // A default that is no longer offered reads as none.
        {"stale default",
         {.available = dva, .selected = {"Práce"}, .selectionConfigured = true, .defaultAccount = "iCloud",
          .enabledAccounts = {"Práce"}},
         {{"iCloud", false}, {"Práce", true}}, "", {"Práce"}, 0},
        // With accounts listed, the problem is not this sheet's to show.
        {"accounts and a problem",
         {.available = {"iCloud"}, .problem = "Mail neodpověděl.", .enabledAccounts = {"iCloud"}},
         {{"iCloud", true}}, "", {"iCloud"}, 0},
        {"no accounts, a problem", {.problem = "Mail neodpověděl."}, {}, "Mail neodpověděl.", {}, 0},
        {"no accounts, no problem", {}, {}, "", {}, 0},
        // A name that is also a text key stays as Mail names it.
        {"name like a key", {.available = {"Hotovo"}, .enabledAccounts = {"Hotovo"}}, {{"Hotovo", true}}, "",
         {"Hotovo"}, 0},
    };
    for (const Case &p : pripady) {
        const MailAccountsContent obsah = mailAccountsContent(p.snapshot);
        EXPECT_EQ(obsah.accounts, p.accounts) << p.nazev;
        EXPECT_EQ(obsah.potiz, p.potiz) << p.nazev;
        EXPECT_EQ(obsah.options, p.options) << p.nazev;
        EXPECT_EQ(obsah.defaultIndex, p.defaultIndex) << p.nazev;
    }
}

class MailEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        m_sluzba = std::make_unique<MacSMTPService>(*m_settings);
        m_calls.ulozit = [this](MacSMTPAccount, QString password) {
            m_ulozeno.push_back(password);
            return m_odmitnout ? odmitni() : hotovo();
        };
        m_calls.test = [this](MacSMTPAccount, QString password) {
            m_tested.push_back(password);
            return hotovo();
        };
        m_calls.remove = [](MacSMTPAccount) { return hotovo(); };
        m_hesloPrislo.setSingleShot(true);
        m_calls.readPassword = [this](QString) { return cekejNaHeslo(&m_hesloPrislo); };
    }
    // A real keychain read always ends; so does every read the test left
    // waiting, also of an editor already gone (which must then change nothing).
    void TearDown() override { dorucHeslo(); }

    static QCoro::Task<> hotovo() { co_return; }
    static QCoro::Task<> odmitni()
    {
        throw KeychainError(-25293, QStringLiteral("Klíčenka odmítla uložení."));
        co_return;
    }
    // The stored password arrives when the test fires the timer. The wait goes
    // through a plain connection: QTimer::timeout is a private signal, which
    // QCoro's generic signal awaiter mishandles (undefined behaviour).
    static QCoro::Task<std::optional<QString>> cekejNaHeslo(QTimer *prislo)
    {
        OneShot<std::monostate> fired;
        const auto connection = QObject::connect(prislo, &QTimer::timeout, prislo, [fired] { fired.resolve({}); });
        co_await fired.wait();
        QObject::disconnect(connection);
        co_return QStringLiteral("ulozene");
    }
    void dorucHeslo()
    {
        m_hesloPrislo.start(0);
        ASSERT_TRUE(waitUntil([&] { return !m_hesloPrislo.isActive(); }));
        QCoreApplication::processEvents();
    }

    std::unique_ptr<SMTPAccountEditorModel> editor()
    {
        return std::make_unique<SMTPAccountEditorModel>(
            *m_sluzba, ucet("A", "", "jana@example.com", "imap.example.com", "smtp.example.com"), m_calls);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<MacSMTPService> m_sluzba;
    SMTPCalls m_calls;
    QTimer m_hesloPrislo;
    std::vector<QString> m_ulozeno;
    std::vector<QString> m_tested;
    bool m_odmitnout = false;
};

TEST_F(MailEditorTest, RefusedSaveShowsWhyAndTestsNothing)
{
    m_odmitnout = true;
    auto e = editor();
    e->setPassword(QStringLiteral("tajne"));
    e->saveAndTest();
    ASSERT_TRUE(waitUntil([&] { return !e->savePotiz().isEmpty(); }));
    EXPECT_EQ(e->savePotiz(), QStringLiteral("Klíčenka odmítla uložení."));
    EXPECT_EQ(m_ulozeno, std::vector<QString>{"tajne"});
    EXPECT_TRUE(m_tested.empty());

    // The next good save clears the message and runs the test.
    m_odmitnout = false;
    e->saveAndTest();
    ASSERT_TRUE(waitUntil([&] { return !m_tested.empty(); }));
    EXPECT_EQ(e->savePotiz(), QString());
    EXPECT_EQ(m_tested, std::vector<QString>{"tajne"});
}

TEST_F(MailEditorTest, StoredPasswordFillsTheFieldUnlessSomethingWasTyped)
{
    auto nepsano = editor();
    dorucHeslo();
    EXPECT_EQ(nepsano->password(), QStringLiteral("ulozene"));

    auto napsano = editor();
    napsano->setPassword(QStringLiteral("nove"));
    dorucHeslo();
    EXPECT_EQ(napsano->password(), QStringLiteral("nove"));
    // Cleared on purpose is typed too: an empty save keeps the stored one.
    napsano->setPassword(QString());
    EXPECT_FALSE(napsano->canTest());
}

namespace {

QCoro::Task<std::optional<QString>> answer(std::optional<QString> stored)
{
    co_return stored;
}

} // namespace

// Regression: a preset account without a password counted as "1 account
// connected", and a confirmed send through it then failed for the missing
// password. Only a complete account whose password is stored is connected.
TEST(MailAccountModels, AccountWithoutItsPasswordIsNotConnected)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("smtp.accounts.v1"),
                      QByteArray(R"([{"id":"A","label":"","address":"jana@example.com","senderName":"",)"
                                 R"("imapHost":"imap.example.com","smtpHost":"smtp.example.com"},)"
                                 R"({"id":"B","label":"","address":"b@example.com","senderName":"",)"
                                 R"("imapHost":"","smtpHost":"smtp.example.com"}])"));
    MacSMTPService service(settings);
    ASSERT_EQ(service.completeAccounts().size(), 1u);
    SMTPSettingsModel model(service);
    QHash<QString, QString> keychain;
    std::vector<QString> asked;
    model.calls.readPassword = [&](QString account) {
        asked.push_back(account);
        return answer(keychain.contains(account) ? std::optional<QString>(keychain.value(account)) : std::nullopt);
    };
    int changes = 0;
    QObject::connect(&model, &SMTPSettingsModel::passwordsChanged, [&] { ++changes; });

    // As the window starts: the keychain is asked about the complete account,
    // which has no password.
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }));
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("smtp.password.A")});
    EXPECT_EQ(model.connectedCount(), 0);
    EXPECT_EQ(model.withoutPasswordCount(), 1);

    // Its password stored (an empty one is none), it counts as connected.
    keychain.insert(QStringLiteral("smtp.password.A"), QString());
    model.refreshPasswords();
    EXPECT_EQ(model.connectedCount(), 0);
    keychain.insert(QStringLiteral("smtp.password.A"), QStringLiteral("tajne"));
    model.refreshPasswords();
    ASSERT_TRUE(waitUntil([&] { return model.connectedCount() == 1; }));
    EXPECT_EQ(model.withoutPasswordCount(), 0);
    EXPECT_EQ(changes, 2);
}

// A save keeps what was typed: the editor has nothing unsaved after it, and
// "Uložit" closes it; a refused save keeps it open with nothing dropped.
TEST_F(MailEditorTest, SaveKeepsTheTypedAccountAndCloses)
{
    auto e = editor();
    int closes = 0;
    QObject::connect(e.get(), &SMTPAccountEditorModel::close, [&] { ++closes; });
    EXPECT_FALSE(e->modified());
    // The stored password arriving is no edit.
    dorucHeslo();
    EXPECT_FALSE(e->modified());
    e->setLabel(QStringLiteral("Studio"));
    EXPECT_TRUE(e->modified());

    m_odmitnout = true;
    e->ulozit();
    ASSERT_TRUE(waitUntil([&] { return !e->savePotiz().isEmpty(); }));
    EXPECT_TRUE(e->modified());
    EXPECT_EQ(closes, 0);

    m_odmitnout = false;
    e->ulozit();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_FALSE(e->modified());
    // A password typed after the save is a new edit.
    e->setPassword(QStringLiteral("nove"));
    EXPECT_TRUE(e->modified());
}
