// A waiting approval as the desktop shows it: a notification on a fake
// org.freedesktop.Notifications server on the test session's bus, with no
// tray host anywhere. Runs on the xcb platform under a private Xvfb, like a
// desktop without a tray.
#include "AccessibleUi.h"
#include "CompanionTestEnv.h"
#include "FakeNotificationServer.h"
#include "Wait.h"

#include "AppWindows.h"
#include "ApprovalNotification.h"
#include "Schvalovani.h"
#include "WindowModel.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

void setLanguage(const QString &code)
{
    QSettings settings;
    settings.setValue(QStringLiteral("app.language.mode"), code);
    settings.setValue(QStringLiteral("app.language"), code);
}

// Asks for approval; the returned value is filled in once the caller resumes.
std::shared_ptr<std::optional<bool>> ask(Schvalovani &approvals, QObject *context)
{
    auto result = std::make_shared<std::optional<bool>>();
    QCoro::connect(approvals.pozadat(QStringLiteral("mac.mail.send"), QStringLiteral("Odeslat mail"),
                                     QStringLiteral("Nahlas"), QStringLiteral("Komu: eva@example.org")),
                   context, [result](bool approved) { *result = approved; });
    return result;
}

class ApprovalNotificationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLanguage(QStringLiteral("en"));
        ASSERT_TRUE(m_server.publish());
    }
    void TearDown() override { QSettings().clear(); }

    FakeNotificationServer m_server;
    QObject m_context;
};

// However a request ends, its notification is withdrawn and nothing else is shown.
struct End {
    const char *name;
    std::chrono::milliseconds expiry;
    std::function<void(Schvalovani &)> end;
    bool approved;
};

class NotificationEnds : public ApprovalNotificationTest, public ::testing::WithParamInterface<End>
{};

TEST_P(NotificationEnds, WithdrawnWhenTheRequestEnds)
{
    Schvalovani approvals(GetParam().expiry);
    int opened = 0;
    ApprovalNotification notification(approvals, [&opened] { ++opened; });
    const auto result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return !m_server.received().isEmpty(); }));
    const ReceivedNotification shown = m_server.received().constFirst();
    EXPECT_EQ(shown.appName, QStringLiteral("Mivora"));
    EXPECT_EQ(shown.timeout, 0);
    GetParam().end(approvals);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(**result, GetParam().approved);
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));
    EXPECT_EQ(m_server.received().size(), 1);
    EXPECT_EQ(opened, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, NotificationEnds,
                         ::testing::Values(End{"ApprovedInTheWindow", Schvalovani::s_defaultExpiry,
                                               [](Schvalovani &a) { a.rozhodnout(true); }, true},
                                           End{"RefusedInTheWindow", Schvalovani::s_defaultExpiry,
                                               [](Schvalovani &a) { a.rozhodnout(false); }, false},
                                           // What the app does when the phone link ends.
                                           End{"LinkEnded", Schvalovani::s_defaultExpiry,
                                               [](Schvalovani &a) { a.dokoncit(false); }, false},
                                           End{"Expired", 300ms, [](Schvalovani &) {}, false}),
                         [](const ::testing::TestParamInfo<End> &info) { return std::string(info.param.name); });

// The whole text is in the chosen language, the request's title included.
struct Language {
    const char *code;
    const char *summary;
    const char *action;
};

class NotificationLanguage : public ApprovalNotificationTest, public ::testing::WithParamInterface<Language>
{};

TEST_P(NotificationLanguage, TextIsInTheChosenLanguage)
{
    setLanguage(QString::fromUtf8(GetParam().code));
    Schvalovani approvals;
    ApprovalNotification notification(approvals, [] {});
    const auto result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return !m_server.received().isEmpty(); }));
    const ReceivedNotification shown = m_server.received().constFirst();
    EXPECT_EQ(shown.summary, QString::fromUtf8(GetParam().summary));
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("default"), QString::fromUtf8(GetParam().action),
                                          QStringLiteral("open"), QString::fromUtf8(GetParam().action)}));
    EXPECT_FALSE(shown.body.isEmpty());
    approvals.rozhodnout(false);
}

INSTANTIATE_TEST_SUITE_P(Languages, NotificationLanguage,
                         ::testing::Values(Language{"en", "Waiting for approval: Send mail", "Show request"},
                                           Language{"de", "Wartet auf Bestätigung: E-Mail senden", "Anfrage anzeigen"},
                                           Language{"cs", "Čeká na potvrzení: Odeslat mail", "Zobrazit žádost"}),
                         [](const ::testing::TestParamInfo<Language> &info) { return std::string(info.param.code); });

// No tray host: the app's window is minimised when the request comes, the
// notification's action brings it back on the approval, and after the
// decision the window says what happened.
TEST_F(ApprovalNotificationTest, WithoutATrayTheNotificationOpensTheWindowOnTheApproval)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{});
    windows.spust();
    ASSERT_FALSE(windows.hasTray());
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    // Small, so the approval card starts out of view.
    window->resize(window->minimumSize());
    window->showMinimized();
    ASSERT_TRUE(waitUntil([&] { return window->windowStates() & Qt::WindowMinimized; }));

    const auto result = ask(companion->schvalovani(), &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().size() == 1; }));
    const ReceivedNotification shown = m_server.received().constLast();
    EXPECT_EQ(shown.summary, QStringLiteral("Waiting for approval: Send mail"));

    m_server.invokeAction(shown.id, QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized); }));
    QQuickItem *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (card = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("sekceApprovalCard")));
    }));
    auto *scroll = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    // The card's top is in view.
    ASSERT_TRUE(waitUntil([&] {
        const QPointF top = card->mapToItem(scroll, QPointF(0, 0));
        return top.y() >= 0 && top.y() < scroll->height();
    }));

    companion->schvalovani().rozhodnout(true);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));
    QQuickItem *outcome = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("approvalOutcome"));
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->property("text").toString(), QStringLiteral("Approved: Send mail"));
    EXPECT_TRUE(outcome->isVisible());
    EXPECT_EQ(m_server.received().size(), 1);
}

// What the window says after each end, in the chosen language.
TEST_F(ApprovalNotificationTest, WindowSaysHowTheRequestEnded)
{
    CompanionTestEnv env;
    auto companion = env.create();
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    WindowModel &model = windows.model();
    EXPECT_EQ(model.approvalOutcome(), QString());
    auto first = ask(companion->schvalovani(), &m_context);
    companion->schvalovani().rozhodnout(false);
    EXPECT_EQ(model.approvalOutcome(), QStringLiteral("Refused, not carried out: Send mail"));
    // A new request clears it.
    auto second = ask(companion->schvalovani(), &m_context);
    EXPECT_EQ(model.approvalOutcome(), QString());
    companion->schvalovani().rozhodnout(true);
    EXPECT_EQ(model.approvalOutcome(), QStringLiteral("Approved: Send mail"));
    setLanguage(QStringLiteral("cs"));
    EXPECT_EQ(model.approvalOutcome(), QStringLiteral("Potvrzeno: Odeslat mail"));
}

} // namespace
