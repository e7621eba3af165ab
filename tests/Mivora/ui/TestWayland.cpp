// The main window, the tray panel and the voice overlay as a client of a
// real Wayland compositor (a private headless Weston, see
// scripts/with-weston.sh). A Wayland client cannot place its windows nor
// keep them above others; the windows must still show, keep the sizes they
// ask for, and leave the keyboard where it belongs. Pictures of each window
// and of the whole screen go to build/screenshots/ for a person to look at.
#include "CompanionTestEnv.h"
#include "Wait.h"

#include "MacVoiceController.h"
#include "AppWindows.h"
#include "WindowModel.h"
#include "VoiceOverlay.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickView>
#include <QQuickWindow>
#include <QStandardPaths>

#include "QmlWarnings.h"

#include <gtest/gtest.h>

namespace {

QString screenshotFolder()
{
    const QString slozka = qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(slozka);
    return slozka;
}

void save(QQuickWindow *window, const QString &nazev)
{
    window->grabWindow().save(screenshotFolder() + QLatin1Char('/') + nazev + QStringLiteral(".png"));
}

} // namespace

TEST(Wayland, WindowPanelAndOverlayShowWhereTheCompositorPutsThem)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    mivoratest::QmlWarnings varovani;
    CompanionTestEnv env;
    std::unique_ptr<Companion> companion = env.create();
    QCoro::waitFor(companion->spust());
    {
        AppWindows okna(*companion, AppWindows::Settings{false});

        okna.showWindow();
        QQuickWindow *window = okna.window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
        EXPECT_EQ(window->size(), QSize(720, 560));
        save(window, QStringLiteral("wayland-okno"));

        // The panel: no place of its own, still shown, and it stays until it
        // loses the keyboard.
        okna.togglePanel();
        QQuickWindow *panel = okna.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(waitUntil([&] { return panel->isExposed(); }));
        EXPECT_EQ(panel->width(), 340);
        EXPECT_TRUE(panel->isVisible());
        save(panel, QStringLiteral("wayland-panel"));

        // The voice overlay: shown without taking the keyboard.
        QWindow *fokus = QGuiApplication::focusWindow();
        okna.voiceOverlay().setVisible(true);
        QQuickView *overlay = okna.voiceOverlay().panel();
        ASSERT_NE(overlay, nullptr);
        ASSERT_TRUE(waitUntil([&] { return overlay->isExposed(); }));
        EXPECT_EQ(overlay->size(), QSize(232, 232));
        EXPECT_NE(QGuiApplication::focusWindow(), overlay);
        EXPECT_EQ(QGuiApplication::focusWindow(), fokus);
        save(overlay, QStringLiteral("wayland-overlay"));

        // The whole screen as the compositor composed it, where it lets us.
        const QString snimac = QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter"));
        if (!snimac.isEmpty()) {
            QProcess proces;
            proces.setWorkingDirectory(screenshotFolder());
            proces.start(snimac, {});
            EXPECT_TRUE(waitUntil([&] { return proces.state() == QProcess::NotRunning; }, std::chrono::seconds(20)));
        }
        okna.voiceOverlay().setVisible(false);
    }
    companion.reset();
    EXPECT_TRUE(mivoratest::QmlWarnings::list().isEmpty())
        << mivoratest::QmlWarnings::list().join(u'\n').toStdString();
}
