// A stand-in tray host for running the app by hand or in benchmarks under
// Xvfb: owns org.kde.StatusNotifierWatcher on the session bus, so the app
// shows its icon over D-Bus, until it is stopped.
#include "FakeStatusNotifierWatcher.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeStatusNotifierWatcher watcher;
    if (!watcher.publish()) {
        std::fprintf(stderr, "mivora-fake-tray-host: org.kde.StatusNotifierWatcher is taken or there is no session bus\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
