// mivora-test-relay: the test relay as a program, so the app can be tried
// without a real relay or phone.
//
//   mivora-test-relay [--port 8787]
//
// Serves the pairing calls and the WebSocket on 127.0.0.1 until interrupted.
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "TestRelay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <csignal>

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mivora-test-relay"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A relay for trying Mivora on one machine (127.0.0.1 only)."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                        QStringLiteral("Port to listen on (default 8787)."), QStringLiteral("port"),
                                        QStringLiteral("8787"));
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const auto port = parser.value(portOption).toUShort(&ok);
    if (!ok) {
        QTextStream(stderr) << "Invalid port.\n";
        return 2;
    }
    TestRelay relay;
    if (!relay.listen(port)) {
        QTextStream(stderr) << "Cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QTextStream(stdout) << "Test relay at " << relay.address().toString() << "\n" << Qt::flush;
    QObject::connect(&relay, &TestRelay::loggedIn, &relay,
                     [](const QString &device) { QTextStream(stdout) << "logged in: " << device << "\n" << Qt::flush; });

    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
