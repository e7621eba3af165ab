// A desktop settings portal in a process of its own, as a desktop runs it:
// owns org.freedesktop.portal.Desktop on the session bus and serves the
// appearance color-scheme. Each line on its input ("0", "1" or "2") changes
// the setting and sends SettingChanged; it answers "sent" once the signal
// is on its way. Says "ready" once the name is taken, and "read" whenever
// the setting is read.
#include "FakePortalSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakePortalSettings portal;
    if (!portal.publish(QDBusConnection::sessionBus())) {
        std::fprintf(stderr, "mivora-fake-portal: org.freedesktop.portal.Desktop is taken or there is no session bus\n");
        return 1;
    }
    QObject::connect(&portal, &FakePortalSettings::readCalled, &app, [] {
        std::printf("read\n");
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        line.append(buffer, static_cast<size_t>(count));
        for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
            const std::string command = line.substr(0, end);
            line.erase(0, end + 1);
            if (command == "0" || command == "1" || command == "2") {
                portal.setColorScheme(static_cast<uint>(command[0] - '0'));
                std::printf("sent\n");
                std::fflush(stdout);
            }
        }
    });
    return app.exec();
}
