// The desktop's dark or light choice followed while the app runs, told by a
// settings portal in a process of its own, as a desktop runs one: the app's
// process has seen none of the portal's types before the first signal.
// Nothing else in this program may touch D-Bus variants first, or it would
// hide a connection that only works once they are known.
#include "CompanionTestEnv.h"
#include "Wait.h"

#include "AppWindows.h"
#include "Vzhled.h"

#include <QProcess>
#include <QQuickWindow>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

// The portal process; it says "ready" once it owns its name, "sent" after
// each change.
class PortalProcess
{
public:
    PortalProcess()
    {
        m_process.setProgram(qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/mivora-fake-portal"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~PortalProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // Waits for the process's next line; false when it ended without it.
    bool expect(const QByteArray &line)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(10000))
                return false;
        }
        return m_process.readLine().trimmed() == line;
    }
    bool setColorScheme(int scheme)
    {
        m_process.write(QByteArray::number(scheme) + '\n');
        return expect("sent");
    }

private:
    QProcess m_process;
};

} // namespace

// The portal says dark while the window is open: the window turns dark, and
// a tray panel opened afterwards is dark too; back to light alike.
TEST(DesktopColorScheme, FollowsAPortalInAProcessOfItsOwn)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    PortalProcess portal;
    ASSERT_TRUE(portal.expect("ready"));
    CompanionTestEnv env;
    auto companion = env.create();
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    // No preference yet: the light scheme. The app subscribes to the
    // portal's signal before it reads the setting, and the bus takes its
    // requests in order: once the portal is read, the app hears its signals.
    ASSERT_TRUE(portal.expect("read"));
    EXPECT_EQ(window->color(), Vzhled::lightColors().pozadi);

    ASSERT_TRUE(portal.setColorScheme(1));
    EXPECT_TRUE(waitUntil([&] { return window->color() == Vzhled::darkColors().pozadi; }))
        << "the window kept the light scheme";
    windows.togglePanel();
    ASSERT_NE(windows.panel(), nullptr);
    EXPECT_EQ(windows.panel()->color(), Vzhled::darkColors().pozadi);
    windows.togglePanel();

    ASSERT_TRUE(portal.setColorScheme(2));
    EXPECT_TRUE(waitUntil([&] { return window->color() == Vzhled::lightColors().pozadi; }))
        << "the window kept the dark scheme";
    windows.togglePanel();
    EXPECT_EQ(windows.panel()->color(), Vzhled::lightColors().pozadi);
    QSettings().clear();
}
