// Entry point of the Mivora desktop companion.
#include "Companion.h"
#include "KeychainStore.h"
#include "MemoryTuning.h"
#include "ParovaniZKonzole.h"
#include "StartDetached.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up.
    [[maybe_unused]] auto written = ::write(s_signalPipe[0], &byte, 1);
}

// SIGINT and SIGTERM end the event loop normally, so every object is torn
// down in order (the link closes with its normal close code).
void installTerminationHandlers(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte = 0;
        [[maybe_unused]] auto got = ::read(s_signalPipe[1], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIVORA_VERSION));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    installTerminationHandlers(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mivora, the desktop companion of the Mivora phone assistant."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption relayOption(QStringLiteral("relay"), QStringLiteral("Use this relay address from now on."),
                                         QStringLiteral("url"));
    const QCommandLineOption pairOption(QStringLiteral("pair"),
                                        QStringLiteral("Pair a phone from this terminal (QR text and code)."));
    parser.addOption(relayOption);
    parser.addOption(pairOption);
    parser.process(app);

    // The identity and the paired phone live under a keychain service of
    // their own, apart from the app's other secrets.
    Companion companion(std::make_unique<lintrel::KeychainStore>(QStringLiteral("app.mivora.lintrel")));
    if (parser.isSet(relayOption))
        companion.setRelayAdresa(parser.value(relayOption));
    const bool parovat = parser.isSet(pairOption);
    startDetached(
        [](QPointer<Companion> self, bool parovat) -> QCoro::Task<> {
            co_await self->spust();
            if (self && parovat)
                co_await parujZKonzole(self);
        }(&companion, parovat),
        "start-up");
    return app.exec();
}
