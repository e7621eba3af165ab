// The app's windows on an X11 desktop as a user has it: a real window
// manager (xfwm4 or openbox, started by scripts/with-xvfb.sh, see
// tests/CMakeLists.txt) that frames the windows and keeps them off a panel's
// bar, and an XEmbed tray docking the icon at the bar's right end. CTest
// runs this program on several screens (1280 × 800, 1024 × 768 and
// 1920 × 1080 at a scale of 2), under both window managers, with the bar at
// the bottom or, where MIVORA_TEST_BAR is "top", at the top. Pictures of the
// whole screen go to build/screenshots/.
#include "AccessibleUi.h"
#include "CompanionTestEnv.h"
#include "Contrast.h"
#include "FakeNotificationServer.h"
#include "FakeXEmbedTray.h"
#include "QmlWarnings.h"
#include "Wait.h"

#include "AppWindows.h"
#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "Schvalovani.h"

#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>

using mivoratest::AccessibleUi;

namespace {

void setLanguage(const QString &code)
{
    QSettings settings;
    settings.setValue(QStringLiteral("app.language.mode"), code);
    settings.setValue(QStringLiteral("app.language"), code);
}

std::string describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3×%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

// Waits until `window` has drawn what it shows now.
void waitForFrames(QQuickWindow *window)
{
    int frames = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; });
    window->update();
    waitUntil([&] { return frames >= 2; }, std::chrono::seconds(5));
    QObject::disconnect(counting);
}

// The whole screen as the display shows it, window manager's frames
// included, once `window` has drawn what it shows now.
void saveScreen(QQuickWindow *window, const QString &name)
{
    waitForFrames(window);
    const QString folder = qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The panel's bar along the top of the screen rather than the bottom.
bool barAtTheTop()
{
    return qEnvironmentVariable("MIVORA_TEST_BAR") == u"top";
}

// A screen configuration's part of a picture's name: "1280x800",
// "1920x1080-scale2", "1280x800-openbox-top".
QString screenName()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    QString name = QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height());
    if (screen->devicePixelRatio() > 1)
        name += QStringLiteral("-scale%1").arg(screen->devicePixelRatio());
    const QString windowManager = qEnvironmentVariable("MIVORA_XVFB_WM").section(u' ', 0, 0);
    if (!windowManager.isEmpty() && windowManager != u"xfwm4")
        name += u'-' + windowManager;
    if (barAtTheTop())
        name += QStringLiteral("-top");
    return name;
}

// A click of the pointer's first button at `place` (pixels of the display),
// through the X server as a real mouse's.
bool clickOnTheDisplay(const QPoint &place)
{
    QProcess program;
    program.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y()),
                   QStringLiteral("click"), QStringLiteral("1")});
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Keys typed on the X server's keyboard, as a real keyboard's, into the
// window that has the input focus (xdotool's key names: "Return", "space").
bool typeOnTheDisplay(const QStringList &keys)
{
    QProcess program;
    program.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    return program.waitForFinished(10000) && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// `item`'s middle in pixels of the display, once its window has drawn it
// where it stays (the view may still be settling).
QPoint settledMiddle(QQuickWindow *window, QQuickItem *item)
{
    QPointF place;
    for (int tries = 0; tries < 10; ++tries) {
        waitForFrames(window);
        const QPointF now = window->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
        if (tries > 0 && now == place)
            break;
        place = now;
    }
    return (place * QGuiApplication::primaryScreen()->devicePixelRatio()).toPoint();
}

class WindowManager : public ::testing::TestWithParam<const char *>
{
protected:
    static void SetUpTestSuite()
    {
        // The tray must be there before Qt first looks for one.
        s_tray = std::make_unique<FakeXEmbedTray>();
        s_trayStarted = s_tray->start(barAtTheTop() ? FakeXEmbedTray::Icons::inABarAtTheTop
                                                    : FakeXEmbedTray::Icons::inABarAtTheBottom);
        s_windowManager = waitUntil([] { return windowManagerRunning(); }, std::chrono::seconds(30));
        // The desktop's notifications for the whole run: a notification
        // server installed on the machine is never started on the test's bus.
        s_notifications = std::make_unique<FakeNotificationServer>();
        s_notificationsPublished = s_notifications->publish();
    }
    static void TearDownTestSuite()
    {
        s_notifications.reset();
        s_tray.reset();
    }

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(s_trayStarted);
        ASSERT_TRUE(s_windowManager) << "no window manager on the display (MIVORA_XVFB_WM)";
        ASSERT_TRUE(s_notificationsPublished);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        setLanguage(QString::fromLatin1(GetParam()));
        m_warnings.emplace();
        m_companion = m_env.create();
        QCoro::waitFor(m_companion->spust());
        m_windows = std::make_unique<AppWindows>(*m_companion, AppWindows::Settings{});
        m_windows->spust();
        ASSERT_TRUE(m_windows->hasTray());
        // Docked in the bar, at the bottom (or the top) of the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        ASSERT_TRUE(waitUntil([&] {
            const QRect icon = m_windows->tray()->geometry();
            const bool inTheBar = barAtTheTop() ? icon.top() <= screen.top() + 1 : icon.bottom() >= screen.bottom() - 1;
            return icon.isValid() && inTheBar && icon.right() > screen.center().x();
        })) << "the icon at "
            << describe(m_windows->tray()->geometry());
        m_icon = m_windows->tray()->geometry();
        // The window manager keeps windows off the bar.
        ASSERT_TRUE(waitUntil([&] {
            return barAtTheTop() ? area().top() > m_icon.bottom() : area().bottom() < m_icon.top();
        })) << "free area "
            << describe(area()) << ", icon at " << describe(m_icon);
    }

    void TearDown() override
    {
        m_windows.reset();
        m_companion.reset();
        // The desktop's notifications outlive the case: one the app left
        // there would lie over the next case's windows.
        if (s_notifications) {
            EXPECT_TRUE(waitUntil([] { return s_notifications->open().isEmpty(); }))
                << s_notifications->open().size() << " notifications left on the desktop";
        }
        QSettings().clear();
        m_warnings.reset();
        EXPECT_TRUE(mivoratest::QmlWarnings::list().isEmpty())
            << mivoratest::QmlWarnings::list().join(u'\n').toStdString();
    }

    static QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // Against the bar: `place`'s edge on the bar's side is the free area's.
    static bool againstTheBar(const QRect &place)
    {
        return barAtTheTop() ? place.top() == area().top() : place.bottom() == area().bottom();
    }

    // Asks for approval to send a mail; the answer is filled in once given.
    std::shared_ptr<std::optional<bool>> askToSendMail()
    {
        auto result = std::make_shared<std::optional<bool>>();
        QCoro::connect(m_companion->schvalovani().pozadat(QStringLiteral("mac.mail.send"),
                                                          QStringLiteral("Odeslat mail"), QStringLiteral("Nahlas"),
                                                          QStringLiteral("Komu: eva@example.org")),
                       m_companion.get(), [result](bool approved) { *result = approved; });
        return result;
    }

    // The window is framed, wholly in the free area, and right above the
    // icon: its frame against the bar, over the icon as far as the screen
    // allows, and covering no part of it.
    ::testing::AssertionResult besideTheIcon(QWindow *window) const
    {
        const QRect frame = window->frameGeometry();
        if (window->frameMargins().isNull())
            return ::testing::AssertionFailure() << "not framed yet";
        if (!area().contains(frame))
            return ::testing::AssertionFailure()
                   << "frame " << describe(frame) << " not wholly in the free area " << describe(area());
        if (frame.intersects(m_icon))
            return ::testing::AssertionFailure()
                   << "frame " << describe(frame) << " over the icon " << describe(m_icon);
        if (!againstTheBar(frame))
            return ::testing::AssertionFailure()
                   << "frame " << describe(frame) << " not against the bar, free area " << describe(area());
        const int expectedLeft =
            std::clamp(m_icon.center().x() - frame.width() / 2, area().left(), area().right() + 1 - frame.width());
        if (std::abs(frame.left() - expectedLeft) > 1)
            return ::testing::AssertionFailure()
                   << "frame " << describe(frame) << " not over the icon " << describe(m_icon);
        return ::testing::AssertionSuccess();
    }

    static inline std::unique_ptr<FakeXEmbedTray> s_tray;
    static inline bool s_trayStarted = false;
    static inline bool s_windowManager = false;
    static inline std::unique_ptr<FakeNotificationServer> s_notifications;
    static inline bool s_notificationsPublished = false;

    std::optional<mivoratest::QmlWarnings> m_warnings;
    CompanionTestEnv m_env;
    std::unique_ptr<Companion> m_companion;
    std::unique_ptr<AppWindows> m_windows;
    QRect m_icon;
};

} // namespace

// The first start with no phone paired opens the window beside the icon.
// Regression: it was placed before the window manager framed it, so the
// frame ran 10 px past the right edge and 7 px past the bottom, over the
// icon; at a scale of 2 the window was taller than the screen.
TEST_P(WindowManager, UnpairedStartOpensTheFramedWindowWhollyOnTheScreenBesideTheIcon)
{
    m_windows->startFinished();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window); })) << besideTheIcon(window);
    saveScreen(window, QStringLiteral("wm-%1-beside-icon-%2").arg(screenName(), QString::fromLatin1(GetParam())));
}

// Opened from the tray's menu, the window opens beside the icon too, never
// larger than the screen's free area. Regression: at the top left corner.
TEST_P(WindowManager, WindowOpenedFromTheMenuOpensBesideTheIcon)
{
    m_windows->showWindow();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window); })) << besideTheIcon(window);
}

// Every opening puts the frame where the first did, wholly in the free area,
// whether the window was closed with its title bar's close and opened again
// with the tray's "Otevřít nastavení" or with "Zobrazit žádost".
// Regression: under openbox the frame moved by the frame's extents (1 px
// right, 20 px down) at each opening, over the bar and off the screen.
TEST_P(WindowManager, ReopenedWindowKeepsTheFrameWhereItFirstOpened)
{
    m_windows->startFinished();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window); })) << besideTheIcon(window);
    const QRect first = window->frameGeometry();
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "opened with \"Zobrazit žádost\"" : "opened with \"Otevřít nastavení\"");
        for (int opening = 1; opening <= 3; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            ASSERT_TRUE(closeAsTheTitleBarDoes(static_cast<std::uint32_t>(window->winId())));
            ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
            std::shared_ptr<std::optional<bool>> result;
            if (request) {
                result = askToSendMail();
                ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().waiting(); }));
                m_windows->showApproval();
            } else {
                m_windows->showWindow();
            }
            ASSERT_EQ(m_windows->window(), window);
            // Framed again, with time for a window manager to move it.
            EXPECT_TRUE(waitUntil([&] {
                return window->isExposed() && !window->frameMargins().isNull() && window->frameGeometry() == first;
            })) << "frame "
                << describe(window->frameGeometry()) << ", first " << describe(first);
            EXPECT_TRUE(area().contains(window->frameGeometry()))
                << "frame " << describe(window->frameGeometry()) << " not wholly in the free area " << describe(area());
            if (request) {
                m_companion->schvalovani().rozhodnout(false);
                ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
            }
        }
    }
    saveScreen(window, QStringLiteral("wm-%1-reopened-%2").arg(screenName(), QString::fromLatin1(GetParam())));
}

// Opening the panel withdraws the request's notification, which the desktop
// draws in the top right corner, over the panel when the bar is at the top:
// the first click on "Zamítnout" decides the request. Only a new request
// notifies again; one that comes while the panel is open does not.
// Regression: the notification stayed, and the first click only dismissed it.
TEST_P(WindowManager, PanelWithdrawsTheRequestsNotification)
{
    FakeNotificationServer &notifications = *s_notifications;
    const qsizetype before = notifications.received().size();
    // Where xfce4-notifyd puts it: the free area's top right corner.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect bubble(area().right() + 1 - 10 - 360, area().top() + 10, 360, 150);
    notifications.showBubble(QRect((QPointF(bubble.topLeft()) * ratio).toPoint(), bubble.size() * ratio));
    const auto hidden = qScopeGuard([&] { notifications.hideBubble(); });
    auto result = askToSendMail();
    const auto decided = qScopeGuard([&] { m_companion->schvalovani().rozhodnout(false); });
    ASSERT_TRUE(waitUntil([&] {
        return notifications.received().size() == before + 1 && notifications.open().size() == 1;
    })) << notifications.received().size() - before
        << " notifications came, " << notifications.open().size() << " open";
    m_windows->togglePanel();
    QQuickWindow *panel = m_windows->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(waitUntil([&] { return notifications.open().isEmpty(); })) << "the notification stays over the panel";
    QQuickItem *deny = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QAccessibleInterface *button : AccessibleUi::all(panel, lokalizuj(QStringLiteral("Zamítnout"))))
            deny = qobject_cast<QQuickItem *>(button->object());
        return panel->isExposed() && deny && deny->isVisible();
    }));
    // Where it stays once its texts have caught up: drawn at the height
    // they left it, against the bar.
    bool settled = false;
    for (int tries = 0; tries < 5 && !settled; ++tries) {
        const int height = panel->height();
        waitForFrames(panel);
        settled = panel->height() == height && waitUntil([&] { return againstTheBar(panel->geometry()); });
    }
    ASSERT_TRUE(settled) << "panel at " << describe(panel->geometry()) << ", free area " << describe(area());
    const QPoint middle =
        panel->mapToGlobal(deny->mapToScene(QPointF(deny->width() / 2, deny->height() / 2))).toPoint();
    // The case of the report: the bubble would lie over the button.
    if (barAtTheTop())
        ASSERT_TRUE(bubble.contains(middle))
            << "\"Zamítnout\" at " << middle.x() << "," << middle.y() << ", the notification at " << describe(bubble);
    const bool bubbleThere = notifications.bubbleOnTop();
    ASSERT_TRUE(clickOnTheDisplay((QPointF(middle) * ratio).toPoint()));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }))
        << "the first click on \"Zamítnout\" did not decide the request"
        << (bubbleThere ? ", the notification was still there" : "");
    EXPECT_FALSE(**result);
    EXPECT_EQ(notifications.received().size(), before + 1) << "the notification came back";

    // A new request while the panel shows it: no notification.
    result = askToSendMail();
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().waiting(); }));
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(
        waitUntil([&] { return notifications.received().size() > before + 1; }, std::chrono::milliseconds(300)));
    m_companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));

    // A new request with the panel closed notifies again.
    m_windows->togglePanel();
    ASSERT_TRUE(waitUntil([&] { return !panel->isVisible(); }));
    result = askToSendMail();
    EXPECT_TRUE(
        waitUntil([&] { return notifications.received().size() == before + 2 && notifications.open().size() == 1; }));
    m_companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return notifications.open().isEmpty(); }));
}

// The panel opens against the bar, over the icon, and stays there when its
// height changes while it is open, whether the approval it shows is decided
// elsewhere or with a click on "Zamítnout" in the panel. Regressions: it
// kept its first place and floated 87 px above the icon once it had become
// lower; it ended 1 px into the bar, where the icon sits inside the bar's
// edge, once it had been moved.
TEST_P(WindowManager, PanelStaysAgainstTheBarWhateverItsHeight)
{
    for (const bool inThePanel : {false, true}) {
        SCOPED_TRACE(inThePanel ? "decided in the panel" : "decided elsewhere");
        // A waiting approval adds its line to the panel.
        const auto result = askToSendMail();
        ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().waiting(); }));
        if (!m_windows->panel() || !m_windows->panel()->isVisible())
            m_windows->togglePanel();
        QQuickWindow *panel = m_windows->panel();
        ASSERT_NE(panel, nullptr);
        const auto againstTheBar = [&] {
            const QRect place = panel->geometry();
            return panel->isExposed() && WindowManager::againstTheBar(place) && !place.intersects(m_icon)
                   && place.left() <= m_icon.center().x() && m_icon.center().x() <= place.right();
        };
        const auto where = [&] {
            return "panel at " + describe(panel->geometry()) + ", icon at " + describe(m_icon) + ", free area "
                   + describe(area());
        };
        // The height its content asks for. The window's own height follows
        // only once the window manager has answered the resize, which a
        // loaded machine delays past the frames drawn meanwhile.
        const QQuickItem *content = panel->findChild<QQuickItem *>(QStringLiteral("panelContent"));
        ASSERT_NE(content, nullptr);
        const auto asked = [&] {
            return std::abs(panel->height() - (content->implicitHeight() + 2 * content->y())) < 1;
        };
        // Once its texts have caught up, drawn at the height they left it.
        const auto settled = [&] {
            for (int tries = 0; tries < 5; ++tries) {
                const int height = panel->height();
                waitForFrames(panel);
                if (panel->height() == height && waitUntil(asked) && waitUntil(againstTheBar))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(settled()) << where();
        if (!inThePanel)
            saveScreen(panel, QStringLiteral("wm-%1-panel-%2").arg(screenName(), QString::fromLatin1(GetParam())));
        const int before = panel->height();
        if (inThePanel) {
            QQuickItem *deny = nullptr;
            for (QAccessibleInterface *button : AccessibleUi::all(panel, lokalizuj(QStringLiteral("Zamítnout"))))
                deny = qobject_cast<QQuickItem *>(button->object());
            ASSERT_NE(deny, nullptr);
            const QPointF middle = deny->mapToScene(QPointF(deny->width() / 2, deny->height() / 2));
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, middle, panel->mapToGlobal(middle), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(panel, &event);
            }
        } else {
            m_companion->schvalovani().rozhodnout(false);
        }
        // The line goes, and the open panel is lower.
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_FALSE(**result);
        ASSERT_TRUE(waitUntil([&] { return panel->height() < before; }));
        EXPECT_TRUE(settled()) << where();
    }
}

// The tray menu's "Zobrazit žádost" brings the approval into view with the
// keyboard on "Potvrdit", and the button shows its focus ring: Return
// presses it. Regression: no ring, though Return sent the mail.
TEST_P(WindowManager, ApprovalFromTheTrayShowsTheRingOnTheButtonReturnPresses)
{
    const auto result = askToSendMail();
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().waiting(); }));
    m_windows->showApproval();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    QQuickItem *approve = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        approve = window->activeFocusItem();
        return window->isActive() && approve && approve->objectName() == u"approvalApprove";
    }));
    EXPECT_TRUE(approve->property("focusRingShown").toBool());
    // Drawn: the ring's colour along the button's top edge.
    const QColor ring = mivoratest::focusRingColor(m_windows->engine());
    // Where the button is when the picture is taken: the view may still be
    // settling (the scroll coming to rest on the card).
    const auto ringDrawn = [&] {
        const QImage shot = window->grabWindow();
        const QRectF area = approve->mapRectToScene(QRectF(0, 0, approve->width(), approve->height()));
        return mivoratest::ringAlongTheTop(shot, window->width(), area, ring);
    };
    EXPECT_TRUE(waitUntil(ringDrawn)) << "no focus ring on \"" << approve->property("text").toString().toStdString()
                                      << "\"";
    saveScreen(window, QStringLiteral("wm-%1-approval-ring-%2").arg(screenName(), QString::fromLatin1(GetParam())));
    m_companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
}

// The window in front says a request in its line and gets no notification,
// which the desktop would draw in the top right corner, over the line's
// "Zobrazit žádost" when the bar is at the top: one click on it brings the
// card into view. Regression: the notification came, and the first click
// only dismissed it.
TEST_P(WindowManager, WindowInFrontSaysTheRequestWithoutANotificationOverItsLine)
{
    FakeNotificationServer &notifications = *s_notifications;
    const qsizetype before = notifications.received().size();
    // Where xfce4-notifyd puts it: the free area's top right corner.
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QRect bubble(area().right() + 1 - 10 - 360, area().top() + 10, 360, 150);
    notifications.showBubble(QRect((QPointF(bubble.topLeft()) * ratio).toPoint(), bubble.size() * ratio));
    const auto hidden = qScopeGuard([&] { notifications.hideBubble(); });
    m_windows->showWindow();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window) && window->isActive(); }));
    const auto result = askToSendMail();
    const auto decided = qScopeGuard([&] { m_companion->schvalovani().rozhodnout(false); });
    QQuickItem *show = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        show = AccessibleUi::item(window->contentItem(), QStringLiteral("showRequest"));
        return show && show->isVisible() && show->height() > 0;
    }));
    EXPECT_FALSE(waitUntil([&] { return notifications.received().size() > before; }, std::chrono::milliseconds(500)))
        << "a notification for the window in front";
    const QPoint middle = settledMiddle(window, show);
    // The case of the report: the bubble would lie over the button.
    if (barAtTheTop()) {
        ASSERT_TRUE(bubble.contains((QPointF(middle) / ratio).toPoint()))
            << "\"Zobrazit žádost\" at " << middle.x() << "," << middle.y() << ", the notification at "
            << describe(bubble);
    }
    saveScreen(window, QStringLiteral("wm-%1-request-line-%2").arg(screenName(), QString::fromLatin1(GetParam())));
    ASSERT_TRUE(clickOnTheDisplay(middle));
    auto *scroll = AccessibleUi::item(window->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(scroll, nullptr);
    QQuickItem *approve = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        approve = AccessibleUi::item(window->contentItem(), QStringLiteral("approvalApprove"));
        if (!approve || !approve->isVisible())
            return false;
        const QRectF place = approve->mapRectToItem(scroll, QRectF(0, 0, approve->width(), approve->height()));
        return place.top() >= 0 && place.bottom() <= scroll->height() && window->activeFocusItem() == approve;
    })) << "one click on \"Zobrazit žádost\" did not bring the card into view";
    EXPECT_EQ(notifications.received().size(), before);
}

// A request decided in the window with the mouse, then one decided with the
// keyboard; after each, the next comes by itself and a Return and a Space
// typed on the keyboard decide nothing. Regression: the keyboard stayed in
// the card and the next one opened with it on "Potvrdit": one Return after
// "Zamítnout" by mouse, one Space after it by keyboard, sent the mail.
TEST_P(WindowManager, NextRequestFindsNoDecisionUnderTheKeyboard)
{
    m_windows->showWindow();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window) && window->isActive(); }));
    const auto focused = [&] {
        return window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString();
    };
    const auto deny = [&]() -> QQuickItem * {
        QQuickItem *found = nullptr;
        for (QAccessibleInterface *button : AccessibleUi::all(window, lokalizuj(QStringLiteral("Zamítnout"))))
            found = qobject_cast<QQuickItem *>(button->object());
        return found;
    };
    for (const bool byMouse : {true, false}) {
        SCOPED_TRACE(byMouse ? "decided with the mouse" : "decided with the keyboard");
        const auto first = askToSendMail();
        m_windows->showApproval();
        ASSERT_TRUE(waitUntil([&] { return window->isActive() && focused() == u"approvalApprove" && deny(); }));
        if (byMouse) {
            ASSERT_TRUE(clickOnTheDisplay(settledMiddle(window, deny())));
        } else {
            waitForFrames(window);
            ASSERT_TRUE(typeOnTheDisplay({QStringLiteral("Tab")}));
            ASSERT_TRUE(waitUntil([&] { return window->activeFocusItem() == deny(); }));
            ASSERT_TRUE(typeOnTheDisplay({QStringLiteral("space")}));
        }
        ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
        EXPECT_FALSE(**first);

        const auto second = askToSendMail();
        ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().waiting() && deny() != nullptr; }));
        if (byMouse)
            saveScreen(window,
                       QStringLiteral("wm-%1-next-request-%2").arg(screenName(), QString::fromLatin1(GetParam())));
        ASSERT_TRUE(typeOnTheDisplay({QStringLiteral("Return"), QStringLiteral("space")}));
        EXPECT_FALSE(waitUntil([&] { return second->has_value(); }, std::chrono::milliseconds(500)))
            << "decided unseen, the keyboard on \"" << focused().toStdString() << "\"";
        m_companion->schvalovani().rozhodnout(false);
        ASSERT_TRUE(waitUntil([&] { return second->has_value(); }));
    }
}

// The folder chooser opened from each access sheet has the window's room.
TEST_P(WindowManager, PickerFromEachAccessSheetHasTheWindowsRoom)
{
    QTemporaryDir data;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });
    // A home with folders, as a user's is.
    const QDir home = QDir::home();
    const QStringList folders{QStringLiteral("Desktop"),   QStringLiteral("Documents"), QStringLiteral("Downloads"),
                              QStringLiteral("Music"),     QStringLiteral("Pictures"),  QStringLiteral("Projects"),
                              QStringLiteral("Templates"), QStringLiteral("Videos")};
    for (const QString &folder : folders)
        ASSERT_TRUE(home.mkpath(folder));
    const auto tidy = qScopeGuard([&] {
        for (const QString &folder : folders)
            home.rmdir(folder);
    });
    m_companion->integrations().setCalendar(true);
    m_companion->integrations().setReminders(true);
    m_companion->integrations().setContacts(true);
    m_windows->startFinished();
    QQuickWindow *window = m_windows->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isExposed() && besideTheIcon(window); }));
    struct Sheet {
        const char *row;
        const char *name;
    };
    for (const Sheet sheet : {Sheet{"Kalendář", "calendar"}, Sheet{"Připomínky", "reminders"},
                              Sheet{"Kontakty", "contacts"}}) {
        SCOPED_TRACE(sheet.name);
        const QString row = lokalizuj(QString::fromUtf8(sheet.row));
        ASSERT_TRUE(
            waitUntil([&] { return AccessibleUi::pressInRow(window, lokalizuj(QStringLiteral("Povolit")), row); }));
        ASSERT_TRUE(
            waitUntil([&] { return AccessibleUi::press(window, lokalizuj(QStringLiteral("Vybrat složku…"))); }));
        QQuickItem *list = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            list = AccessibleUi::item(window->contentItem(), QStringLiteral("folderDialogListView"));
            return list && list->isVisible() && list->height() > 0;
        }));
        QQuickItem *first = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            first = AccessibleUi::item(list, QStringLiteral("folderDialogDelegate0"));
            return first && first->height() > 0;
        }));
        EXPECT_GE(list->height() / first->height(), 6) << "the chooser's list is " << list->height() << " high";
        saveScreen(window, QStringLiteral("wm-%1-chooser-%2-%3")
                               .arg(screenName(), QString::fromLatin1(sheet.name), QString::fromLatin1(GetParam())));
        ASSERT_TRUE(AccessibleUi::press(window, lokalizuj(QStringLiteral("Zrušit"))));
        ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
        ASSERT_TRUE(AccessibleUi::press(window, lokalizuj(QStringLiteral("Hotovo"))));
        ASSERT_TRUE(waitUntil(
            [&] { return AccessibleUi::first(window, lokalizuj(QStringLiteral("Vybrat složku…"))) == nullptr; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowManager, ::testing::Values("en", "cs"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
