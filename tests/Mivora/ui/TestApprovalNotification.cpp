// A waiting approval as the desktop shows it: a notification on a fake
// org.freedesktop.Notifications server on the test session's bus, with no
// tray host anywhere. Runs on the xcb platform under a private Xvfb, like a
// desktop without a tray.
#include "AccessibleUi.h"
#include "CompanionTestEnv.h"
#include "Contrast.h"
#include "FakeNotificationServer.h"
#include "Wait.h"

#include "AppWindows.h"
#include "ApprovalNotification.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "MacIntegrationSettings.h"
#include "MacSMTPService.h"
#include "Localize.h"
#include "Schvalovani.h"
#include "Vzhled.h"
#include "WindowModel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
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

// A click can reach the app before the server's answer to Notify, which
// tells the app the notification's id: it still opens the window, once.
TEST_F(ApprovalNotificationTest, ClickBeforeTheServersAnswerOpensTheRequest)
{
    m_server.clickOnArrival(QStringLiteral("default"));
    // The server answers once the app has had the click, every time.
    m_server.holdAnswers();
    const ClickWatch clicks;
    Schvalovani approvals;
    int opened = 0;
    ApprovalNotification notification(approvals, [&opened] { ++opened; });
    const auto result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return clicks.count() > 0; }));
    EXPECT_EQ(opened, 0) << "opened before the app knew which notification was clicked";
    m_server.answerHeld();
    ASSERT_TRUE(waitUntil([&] { return opened > 0; })) << "the early click was dropped";
    // Another app's notification clicked meanwhile opens nothing.
    m_server.invokeAction(m_server.received().constFirst().id + 100, QStringLiteral("default"));
    approvals.rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));
    EXPECT_EQ(opened, 1);
}

// Once the app shows the request, its notification is withdrawn and stays
// away, a change of language included; a request the app shows as it comes
// gets none; only a new request notifies again. A notification still on its
// way when the request is shown is withdrawn once the server answers.
TEST_F(ApprovalNotificationTest, WithdrawnOnceTheAppShowsTheRequest)
{
    Schvalovani approvals;
    bool panelOpen = false;
    ApprovalNotification notification(
        approvals, [] {}, [&panelOpen] { return panelOpen; });
    auto result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().size() == 1; }));
    notification.requestInView();
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));
    setLanguage(QStringLiteral("de"));
    notification.updateLanguage();
    notification.requestInView();
    EXPECT_FALSE(waitUntil([&] { return m_server.received().size() > 1; }, 300ms)) << "it came back";
    approvals.rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));

    // A new request notifies again.
    result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 2 && m_server.open().size() == 1; }));
    approvals.rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));

    // Shown by the app as it comes: none.
    panelOpen = true;
    result = ask(approvals, &m_context);
    EXPECT_FALSE(waitUntil([&] { return m_server.received().size() > 2; }, 300ms));
    approvals.rozhodnout(false);
    panelOpen = false;

    // Shown before the server has answered.
    m_server.holdAnswers();
    result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 3; }));
    notification.requestInView();
    m_server.answerHeld();
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); })) << "the late notification stays";
    approvals.rozhodnout(false);
    EXPECT_EQ(m_server.received().size(), 3);
}

// A notification still on its way when the app lets go of it (its windows
// closed while a request waits, just after the request ended, or just after
// the app showed it) is withdrawn once the server answers: nothing else
// would ever withdraw it, and it never expires.
struct LetGo {
    const char *name;
    std::function<void(Schvalovani &, ApprovalNotification &)> before;
};

class NotificationLetGo : public ApprovalNotificationTest, public ::testing::WithParamInterface<LetGo>
{};

TEST_P(NotificationLetGo, WithdrawnWhenTheServerAnswersAfterTheApp)
{
    // The server answers only once the app has let go, every time.
    m_server.holdAnswers();
    Schvalovani approvals;
    auto notification = std::make_unique<ApprovalNotification>(approvals, [] {});
    const auto result = ask(approvals, &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.received().size() == 1; }));
    GetParam().before(approvals, *notification);
    notification.reset();
    m_server.answerHeld();
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); })) << "the notification stays on the desktop";
    approvals.rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(m_server.received().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(LetGo, NotificationLetGo,
                         ::testing::Values(LetGo{"WhileTheRequestWaits", [](Schvalovani &, ApprovalNotification &) {}},
                                           LetGo{"AfterTheRequestEnded",
                                                 [](Schvalovani &a, ApprovalNotification &) { a.rozhodnout(false); }},
                                           LetGo{"AfterTheAppShowedIt",
                                                 [](Schvalovani &, ApprovalNotification &n) { n.requestInView(); }}),
                         [](const ::testing::TestParamInfo<LetGo> &info) { return std::string(info.param.name); });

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
    // One action, the default one: a server drawing actions as buttons
    // shows one button, the others open it on a click on the bubble.
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("default"), QString::fromUtf8(GetParam().action)}));
    EXPECT_FALSE(shown.body.isEmpty());
    approvals.rozhodnout(false);
}

INSTANTIATE_TEST_SUITE_P(Languages, NotificationLanguage,
                         ::testing::Values(Language{"en", "Waiting for approval: Send mail", "Show request"},
                                           Language{"de", "Wartet auf Bestätigung: E-Mail senden", "Anfrage anzeigen"},
                                           Language{"cs", "Čeká na potvrzení: Odeslat mail", "Zobrazit žádost"}),
                         [](const ::testing::TestParamInfo<Language> &info) { return std::string(info.param.code); });

// The roads that open the window on a waiting approval, and where the
// window is when the request comes.
enum class Road { Notification, PanelLine, Attention, WindowLine };
enum class Before { Minimized, ScrolledAway, ActiveAndScrolledAway };
struct Opening {
    const char *name;
    Road road;
    Before before;
};

class WindowOnTheApproval : public ApprovalNotificationTest, public ::testing::WithParamInterface<Opening>
{};

// No tray host. Whichever road opens the window, the whole approval card is
// in view, with the keyboard on its first decision where the user asked for
// the request, and on its heading where they only turned to the window;
// Enter on the decision approves, and the outcome takes the card's place, in
// view, with the keyboard. A window in front gets no notification: its line
// says the request.
TEST_P(WindowOnTheApproval, ShowsTheWholeCardWithTheKeyboardOnItsFirstDecision)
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
    // Small, so the approval card and the bottom are far apart.
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    auto *scroll = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    QObject *flick = scroll->property("flick").value<QObject *>();
    ASSERT_NE(flick, nullptr);
    // The user has scrolled to the bottom.
    ASSERT_TRUE(waitUntil([&] { return flick->property("contentHeight").toReal() > 3 * scroll->height(); }));
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - scroll->height());
    // And turned to another window, or stayed on this one: then nothing asks
    // for attention, and only the road that opens it brings the card into view.
    QQuickWindow other;
    if (GetParam().before == Before::ActiveAndScrolledAway) {
        window->requestActivate();
        ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    } else {
        other.resize(200, 200);
        other.show();
        other.requestActivate();
        ASSERT_TRUE(waitUntil([&] { return other.isActive(); }));
    }
    if (GetParam().before == Before::Minimized) {
        window->showMinimized();
        ASSERT_TRUE(waitUntil([&] { return window->windowStates() & Qt::WindowMinimized; }));
    }

    const auto result = ask(companion->schvalovani(), &m_context);
    const bool inFront = GetParam().before == Before::ActiveAndScrolledAway;
    if (inFront) {
        EXPECT_FALSE(waitUntil([&] { return !m_server.received().isEmpty(); }, 300ms))
            << "a notification for the window in front";
    } else {
        ASSERT_TRUE(waitUntil([&] { return m_server.open().size() == 1; }));
        EXPECT_EQ(m_server.received().constLast().summary, QStringLiteral("Waiting for approval: Send mail"));
    }
    switch (GetParam().road) {
    case Road::Notification:
        ASSERT_FALSE(inFront);
        m_server.invokeAction(m_server.received().constLast().id, QStringLiteral("default"));
        break;
    case Road::PanelLine:
        windows.togglePanel();
        ASSERT_NE(windows.panel(), nullptr);
        ASSERT_TRUE(waitUntil([&] {
            return mivoratest::AccessibleUi::press(windows.panel(), QStringLiteral("Waiting for approval: Send mail"));
        }));
        break;
    case Road::Attention:
        // The window asked for attention; the user turns to it.
        EXPECT_FALSE(window->isActive());
        window->requestActivate();
        break;
    case Road::WindowLine:
        // The line at the top of the window that says a request waits.
        ASSERT_TRUE(waitUntil([&] {
            return mivoratest::AccessibleUi::press(window, QStringLiteral("Show request"));
        }));
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized); }));
    QQuickItem *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("sekceApprovalCard"));
        return card && card->height() > 0;
    }));
    const auto wholeInView = [&](QQuickItem *item) {
        const QRectF area = item->mapRectToItem(scroll, QRectF(0, 0, item->width(), item->height()));
        return area.top() >= 0 && area.bottom() <= scroll->height();
    };
    const auto focused = [&] { return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(); };
    const auto press = [&](Qt::Key key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    };
    // Turning to the window is no request to decide: the keyboard on the
    // card's heading, where Return and Space do nothing; Tab goes on to the
    // decision.
    const bool decide = GetParam().road != Road::Attention;
    EXPECT_TRUE(waitUntil([&] {
        return wholeInView(card) && focused() == (decide ? u"approvalApprove" : u"approvalHeading");
    })) << "the card at "
        << card->mapToItem(scroll, QPointF(0, 0)).y() << " in a view of " << scroll->height() << ", the keyboard on \""
        << focused().toStdString() << "\"";
    if (!decide) {
        press(Qt::Key_Return);
        press(Qt::Key_Space);
        EXPECT_FALSE(waitUntil([&] { return result->has_value(); }, 300ms)) << "decided from the heading";
        for (int i = 0; i < 5 && focused() != u"approvalApprove"; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(focused(), QStringLiteral("approvalApprove"));
    }
    // The window shows the request: its notification is withdrawn.
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); })) << "the notification stays over the request";
    // The button Return presses shows it has the keyboard. Regression: no
    // ring, the keyboard having come by no Tab.
    QQuickItem *approve = window->activeFocusItem();
    ASSERT_NE(approve, nullptr);
    EXPECT_TRUE(approve->property("focusRingShown").toBool());
    const QColor ring = mivoratest::focusRingColor(windows.engine());
    // Where the button is when the picture is taken: the view may still be
    // settling (a card above it growing, the scroll coming to rest).
    EXPECT_TRUE(waitUntil([&] {
        const QImage shot = window->grabWindow();
        const QRectF approveArea = approve->mapRectToScene(QRectF(0, 0, approve->width(), approve->height()));
        return mivoratest::ringAlongTheTop(shot, window->width(), approveArea, ring);
    })) << "no focus ring on \"Potvrdit\"";

    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(**result);
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); }));
    QQuickItem *outcome = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("approvalOutcome"));
    ASSERT_NE(outcome, nullptr);
    EXPECT_EQ(outcome->property("text").toString(), QStringLiteral("Approved: Send mail"));
    EXPECT_TRUE(waitUntil([&] { return outcome->isVisible() && wholeInView(outcome); }));
    EXPECT_TRUE(waitUntil([&] { return window->activeFocusItem() == outcome; }))
        << focused().toStdString() << " "
        << (window->activeFocusItem() ? window->activeFocusItem()->metaObject()->className() : "none");
    EXPECT_EQ(m_server.received().size(), inFront ? 0 : 1);

    // A new request takes the outcome's place with the keyboard on its
    // heading: the Return and the Space meant for the outcome decide nothing.
    const auto next = ask(companion->schvalovani(), &m_context);
    EXPECT_TRUE(waitUntil([&] { return focused() == u"approvalHeading"; })) << focused().toStdString();
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    EXPECT_FALSE(waitUntil([&] { return next->has_value(); }, 300ms)) << "decided unseen";
    companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return next->has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, WindowOnTheApproval,
    ::testing::Values(Opening{"NotificationOnAMinimizedWindow", Road::Notification, Before::Minimized},
                      Opening{"NotificationOnAWindowScrolledAway", Road::Notification, Before::ScrolledAway},
                      Opening{"PanelLineOnAMinimizedWindow", Road::PanelLine, Before::Minimized},
                      Opening{"PanelLineOnAWindowScrolledAway", Road::PanelLine, Before::ScrolledAway},
                      Opening{"AttentionOfAWindowScrolledAway", Road::Attention, Before::ScrolledAway},
                      Opening{"WindowLineOnAnActiveWindowScrolledAway", Road::WindowLine,
                              Before::ActiveAndScrolledAway}),
    [](const ::testing::TestParamInfo<Opening> &info) { return std::string(info.param.name); });

// How the user decides the first request in the window.
enum class Decision { ClickDeny, ClickConfirm, ReturnOnConfirm, SpaceOnDeny };
struct FirstDecision {
    const char *name;
    Decision decision;
    bool approved;
};

class NextRequest : public ApprovalNotificationTest, public ::testing::WithParamInterface<FirstDecision>
{};

// A request decided in the window, by mouse or by keyboard; a second one
// comes by itself: one Return and one Space decide nothing, and no decision
// has the keyboard. Regression: the keyboard stayed in the card and the
// next card opened with it on "Potvrdit", so a Return approved it unseen.
TEST_P(NextRequest, FindsNoDecisionUnderTheKeyboard)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    const auto press = [&](Qt::Key key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    };
    const auto click = [&](QQuickItem *item) {
        const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, middle, window->mapToGlobal(middle), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    };
    const auto focused = [&] {
        return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString();
    };

    // The first request, shown with "Show request" and decided.
    const auto first = ask(companion->schvalovani(), &m_context);
    ASSERT_TRUE(waitUntil([&] { return mivoratest::AccessibleUi::press(window, QStringLiteral("Show request")); }));
    QQuickItem *approve = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        approve = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("approvalApprove"));
        return approve && approve->isVisible() && focused() == u"approvalApprove";
    }));
    QQuickItem *deny = nullptr;
    for (QAccessibleInterface *button : mivoratest::AccessibleUi::all(window, lokalizuj(QStringLiteral("Zamítnout"))))
        deny = qobject_cast<QQuickItem *>(button->object());
    ASSERT_NE(deny, nullptr);
    switch (GetParam().decision) {
    case Decision::ClickDeny:
        click(deny);
        break;
    case Decision::ClickConfirm:
        click(approve);
        break;
    case Decision::ReturnOnConfirm:
        press(Qt::Key_Return);
        break;
    case Decision::SpaceOnDeny:
        press(Qt::Key_Tab);
        ASSERT_EQ(window->activeFocusItem(), deny);
        press(Qt::Key_Space);
        break;
    }
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    EXPECT_EQ(**first, GetParam().approved);

    // The second comes by itself.
    const auto second = ask(companion->schvalovani(), &m_context);
    ASSERT_TRUE(waitUntil([&] { return approve->isVisible() && deny->isVisible(); }));
    EXPECT_NE(window->activeFocusItem(), approve);
    EXPECT_NE(window->activeFocusItem(), deny);
    EXPECT_FALSE(approve->property("focusRingShown").toBool());
    press(Qt::Key_Return);
    press(Qt::Key_Space);
    EXPECT_FALSE(waitUntil([&] { return second->has_value(); }, 500ms))
        << "decided unseen, the keyboard on \"" << focused().toStdString() << "\"";
    companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return second->has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Decisions, NextRequest,
                         ::testing::Values(FirstDecision{"ClickDeny", Decision::ClickDeny, false},
                                           FirstDecision{"ClickConfirm", Decision::ClickConfirm, true},
                                           FirstDecision{"ReturnOnConfirm", Decision::ReturnOnConfirm, true},
                                           FirstDecision{"SpaceOnDeny", Decision::SpaceOnDeny, false}),
                         [](const ::testing::TestParamInfo<FirstDecision> &info) {
                             return std::string(info.param.name);
                         });

// The window in front says a request in its own line: no notification for
// it, and one press of "Show request" brings the card into view. A request
// that came while the window was behind another is notified, and withdrawn
// once the user turns to the window. Regression: the notification came
// anyway and lay over the line's "Show request".
TEST_F(ApprovalNotificationTest, WindowInFrontGetsNoNotification)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    window->resize(window->minimumSize());
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    auto *scroll = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    QObject *flick = scroll->property("flick").value<QObject *>();
    // Scrolled to the bottom, far from the approval's place.
    ASSERT_TRUE(waitUntil([&] { return flick->property("contentHeight").toReal() > 3 * scroll->height(); }));
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - scroll->height());

    auto result = ask(companion->schvalovani(), &m_context);
    EXPECT_FALSE(waitUntil([&] { return !m_server.received().isEmpty(); }, 500ms))
        << "a notification over the window in front";
    ASSERT_TRUE(waitUntil([&] { return mivoratest::AccessibleUi::press(window, QStringLiteral("Show request")); }));
    QQuickItem *approve = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        approve = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("approvalApprove"));
        if (!approve || !approve->isVisible())
            return false;
        const QRectF area = approve->mapRectToItem(scroll, QRectF(0, 0, approve->width(), approve->height()));
        return area.top() >= 0 && area.bottom() <= scroll->height();
    })) << "one press did not bring the card into view";
    companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));

    // Behind another window: notified, and withdrawn when the user turns to it.
    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return other.isActive(); }));
    result = ask(companion->schvalovani(), &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().size() == 1; }));
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    EXPECT_TRUE(waitUntil([&] { return m_server.open().isEmpty(); })) << "the notification stays over the window";
    companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_EQ(m_server.received().size(), 1);
}

// The approval brought into view from the notification reads in each
// language and scheme; the pictures go to build/screenshots/.
struct Look {
    const char *language;
    bool dark;
};

class ApprovalInViewLooks : public ApprovalNotificationTest, public ::testing::WithParamInterface<Look>
{};

TEST_P(ApprovalInViewLooks, ReadsInTheChosenLanguageAndScheme)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    setLanguage(QString::fromUtf8(GetParam().language));
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    auto *scheme = qobject_cast<Vzhled *>(
        windows.engine()->rootContext()->contextProperty(QStringLiteral("Vzhled")).value<QObject *>());
    ASSERT_NE(scheme, nullptr);
    scheme->setDark(GetParam().dark);
    // The window's own activation has come, and then the user has turned to
    // another window, before the request comes: the window in front would
    // say the request itself, with no notification, and a window that became
    // active only after the request (as a loaded machine may let it) would
    // count as the user turning to it, which withdraws the notification.
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    QQuickWindow other;
    other.resize(200, 200);
    other.show();
    other.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return other.isActive() && !window->isActive(); }));
    auto *scroll = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    QObject *flick = scroll->property("flick").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return flick->property("contentHeight").toReal() > 2 * scroll->height(); }));
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - scroll->height());

    const auto result = ask(companion->schvalovani(), &m_context);
    ASSERT_TRUE(waitUntil([&] { return m_server.open().size() == 1; }));
    m_server.invokeAction(m_server.received().constLast().id, QStringLiteral("default"));
    // The card in view, and the keyboard on its first decision once the
    // window has been activated again (that comes when it comes).
    QQuickItem *card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("sekceApprovalCard"));
        if (!card || card->height() <= 0)
            return false;
        const QRectF area = card->mapRectToItem(scroll, QRectF(0, 0, card->width(), card->height()));
        return area.top() >= 0 && area.bottom() <= scroll->height() && window->activeFocusItem()
               && window->activeFocusItem()->objectName() == u"approvalApprove";
    })) << "the keyboard on \""
        << (window->activeFocusItem() ? window->activeFocusItem()->objectName().toStdString() : std::string()) << "\"";
    QQuickItem *approve = window->activeFocusItem();
    EXPECT_EQ(approve->property("text").toString(), lokalizuj(QStringLiteral("Potvrdit")));
    QAccessibleInterface *title = mivoratest::AccessibleUi::first(window, lokalizuj(QStringLiteral("Odeslat mail")));
    ASSERT_NE(title, nullptr);
    auto *titleItem = qobject_cast<QQuickItem *>(title->object());
    ASSERT_NE(titleItem, nullptr);
    const Vzhled::Colors &colors = GetParam().dark ? Vzhled::darkColors() : Vzhled::lightColors();
    // The title's place when the picture is taken: the view may still be
    // settling (a card above it growing, the scroll coming to rest).
    QImage shot;
    QRect titleArea;
    ASSERT_TRUE(waitUntil([&] {
        shot = window->grabWindow();
        titleArea = titleItem->mapRectToScene(QRectF(0, 0, titleItem->width(), titleItem->height())).toAlignedRect();
        return mivoratest::areaColors(shot, titleArea).ground.rgb() == colors.pozadiKarty.rgb();
    }));
    EXPECT_GE(mivoratest::areaColors(shot, titleArea).ratio(), 4.5);
    const QString folder = qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    shot.save(folder
              + QStringLiteral("/approval-in-view-%1-%2.png")
                    .arg(GetParam().dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         QString::fromUtf8(GetParam().language)));
    companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
}

INSTANTIATE_TEST_SUITE_P(Looks, ApprovalInViewLooks,
                         ::testing::Values(Look{"en", false}, Look{"en", true}, Look{"cs", false}, Look{"cs", true}),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             return std::string(info.param.language) + (info.param.dark ? "Dark" : "Light");
                         });

// The keyboard stays where the user left it while a request comes and goes:
// the next Tab goes on from there, not from the top of the window.
TEST_F(ApprovalNotificationTest, KeyboardFocusStaysWhileARequestComesAndGoes)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    auto companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    window->resize(720, 900);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && window->isActive(); }));
    QQuickItem *lowerCard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (lowerCard = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("sekceDostupnost")));
    }));
    const auto press = [&](Qt::Key key) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    };
    // Tab on until a control in a card below the approval's place has the keyboard.
    for (int i = 0; i < 80 && !(window->activeFocusItem() && lowerCard->isAncestorOf(window->activeFocusItem())); ++i)
        press(Qt::Key_Tab);
    QPointer<QQuickItem> focused = window->activeFocusItem();
    ASSERT_TRUE(focused && lowerCard->isAncestorOf(focused)) << "no control below the approval's place";

    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approved" : "the link ended");
        const auto result = ask(companion->schvalovani(), &m_context);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *card = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("sekceApprovalCard"));
            return card && card->height() > 0;
        }));
        EXPECT_EQ(window->activeFocusItem(), focused.data()) << "taken when the request came";
        companion->schvalovani().dokoncit(approve);
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        QQuickItem *outcome = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("approvalOutcome"));
        ASSERT_TRUE(waitUntil([&] { return outcome && outcome->isVisible(); }));
        EXPECT_EQ(window->activeFocusItem(), focused.data()) << "taken when the request ended";
    }
    // The next Tab goes on below, within the same card or the ones after it.
    ASSERT_TRUE(focused) << "the control that had the keyboard is gone";
    press(Qt::Key_Tab);
    QQuickItem *next = window->activeFocusItem();
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->mapToScene(QPointF(0, 0)).y(), focused->mapToScene(QPointF(0, 0)).y());
}

// After an approval whose action then failed (the mail account has no
// password), the window says so and why, in the chosen language.
TEST_F(ApprovalNotificationTest, ApprovedActionThatFailsSaysWhy)
{
    CompanionTestEnv env;
    // Nothing listens there: a send that got as far as the server would fail otherwise.
    Companion::Environment environment = env.environment();
    environment.mailServers = MacSMTPService::Servers{1, 1, {}, 10.0};
    auto companion = std::make_unique<Companion>(std::make_unique<lintrel::PametoveUloziste>(), environment);
    companion->integrations().setSmtp(true);
    const MacSMTPAccount account{QStringLiteral("prace"), QStringLiteral("Práce"), QStringLiteral("jana@example.org"),
                                 QStringLiteral("Jana"),  QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")};
    QCoro::waitFor(companion->smtpMail().saveAccount(account, QString()));
    QCoro::waitFor(companion->spust());
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    // The user approves each request as it comes (the voice road asks for
    // the action, the mail tool for the send).
    QObject::connect(
        &companion->schvalovani(), &Schvalovani::zadostChanged, &m_context,
        [&companion] {
            if (companion->schvalovani().waiting())
                companion->schvalovani().rozhodnout(true);
        },
        Qt::QueuedConnection);
    auto result = std::make_shared<std::optional<nlohmann::json>>();
    QCoro::connect(companion->provedLokalne("mac.mail.send", {{"to", "petr@example.org"}, {"body", "Platí."}}),
                   &m_context, [result](nlohmann::json value) { *result = std::move(value); });
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    ASSERT_EQ((**result)["ok"], false) << (**result).dump();
    ASSERT_EQ((**result)["error"], "Chybí heslo k poštovnímu účtu.") << (**result).dump();
    EXPECT_EQ(windows.model().approvalOutcome(),
              QStringLiteral("Approved, but the action failed: Send mail — The mail account’s password is missing."));
    EXPECT_FALSE(windows.model().approvalOutcomeGood());
    setLanguage(QStringLiteral("cs"));
    EXPECT_EQ(windows.model().approvalOutcome(),
              QStringLiteral("Potvrzeno, ale akce se nepovedla: Odeslat mail — Chybí heslo k poštovnímu účtu."));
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
