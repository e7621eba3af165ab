// The name the phone shows for this computer: the one its user gave it.
// Regression: the phone showed the bare host name ("vm").
#include "DeviceName.h"

#include "PrivateSystemBus.h"

#include <QDBusConnection>
#include <QSysInfo>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// systemd-hostnamed's two names, as properties on its object.
class FakeHostnamed : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.hostname1")
    Q_PROPERTY(QString PrettyHostname MEMBER m_pretty)
    Q_PROPERTY(QString StaticHostname MEMBER m_static)

public:
    FakeHostnamed(QString pretty, QString staticName) : m_pretty(std::move(pretty)), m_static(std::move(staticName)) {}

private:
    QString m_pretty;
    QString m_static;
};

TEST(DeviceName, PrettyNameElseStaticElseTheKernels)
{
    PrivateSystemBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "dbus-daemon is not installed";
    struct Case {
        const char *name;
        bool published;
        QString pretty, staticName, expected;
    };
    const QString kernel = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("Mac") : QSysInfo::machineHostName();
    const Case cases[] = {
        {"pretty name", true, QStringLiteral(" Janin notebook "), QStringLiteral("vm"), QStringLiteral("Janin notebook")},
        {"no pretty name", true, QString(), QStringLiteral("vm-static"), QStringLiteral("vm-static")},
        {"blank pretty name", true, QStringLiteral("  "), QStringLiteral("vm-static"), QStringLiteral("vm-static")},
        {"neither name", true, QString(), QString(), kernel},
        {"no hostnamed", false, {}, {}, kernel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The service answers from a thread of its own: the lookup blocks
        // the thread that asks.
        QThread thread;
        auto *fake = new FakeHostnamed(c.pretty, c.staticName);
        fake->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, fake, &QObject::deleteLater);
        thread.start();
        QDBusConnection service = bus.connect(QStringLiteral("hostnamed-%1").arg(QLatin1String(c.name)));
        // However the case ends, a failed check included, the service goes
        // and its thread ends before it is destroyed (a running one would end
        // the whole program).
        const auto end = qScopeGuard([&] {
            service.unregisterService(QStringLiteral("org.freedesktop.hostname1"));
            service.unregisterObject(QStringLiteral("/org/freedesktop/hostname1"));
            thread.quit();
            thread.wait();
        });
        if (c.published) {
            ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/hostname1"), fake,
                                               QDBusConnection::ExportAllProperties));
            ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.hostname1")));
        }
        EXPECT_EQ(deviceName(bus.connect(QStringLiteral("client-%1").arg(QLatin1String(c.name)))), c.expected);
    }
}

TEST(DeviceName, WithoutASystemBusTheKernelsName)
{
    const QString kernel = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("Mac") : QSysInfo::machineHostName();
    EXPECT_EQ(deviceName(QDBusConnection(QStringLiteral("mivora-tests-no-system-bus"))), kernel);
}

} // namespace

#include "TestDeviceName.moc"
