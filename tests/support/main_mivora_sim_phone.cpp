// mivora-sim-phone: a simulated phone for trying the app on one machine.
//
//   mivora-sim-phone --qr '<the pairing QR text shown by Mivora>'
//
// Joins the pair, prints the six-digit code to compare with the one Mivora
// shows, then opens the session once Mivora has confirmed. Each line read
// from standard input is a tool call, "<tool name> <arguments JSON>"
// (e.g. mac.status {}); every payload from the Mac is printed as JSON.
// Keys live only in memory: run it again to pair again.
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "SimulatedPhone.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <qcoro/qcorotask.h>

#include <csignal>
#include <iostream>
#include <string>

namespace {

[[nodiscard]] QCoro::Task<> run(SimulatedPhone *phone, std::string qr)
{
    QTextStream out(stdout);
    try {
        const std::string code = co_await phone->pair(std::move(qr), std::chrono::seconds(30));
        out << "Code: " << QString::fromStdString(code) << "\nConfirm it in Mivora; waiting for the session…\n" << Qt::flush;
    } catch (const std::exception &error) {
        QTextStream(stderr) << "Pairing failed: " << error.what() << "\n";
        QCoreApplication::exit(1);
        co_return;
    }
    phone->connectSession();
    while (!co_await phone->waitReady(std::chrono::seconds(60)))
        out << "Still waiting for Mivora…\n" << Qt::flush;
    out << "Session ready. Type: <tool name> <arguments JSON>\n" << Qt::flush;
    while (true) {
        auto received = co_await phone->next(std::chrono::hours(24));
        if (!received)
            continue;
        out << QString::fromStdString(received->requestID) << " "
            << QString::fromStdString(lintrel::encodeJson(received->payload, lintrel::DateCoding::wire)) << "\n"
            << Qt::flush;
    }
}

} // namespace

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mivora-sim-phone"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A simulated phone for Mivora."));
    parser.addHelpOption();
    const QCommandLineOption qrOption(QStringLiteral("qr"), QStringLiteral("The pairing QR text."), QStringLiteral("text"));
    parser.addOption(qrOption);
    parser.process(app);
    if (!parser.isSet(qrOption)) {
        parser.showHelp(2);
    }

    SimulatedPhone phone;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &phone, [&phone, &input] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            return;
        }
        const auto space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string arguments = space == std::string::npos ? "{}" : line.substr(space + 1);
        if (name.empty())
            return;
        try {
            const std::string id = phone.sendToolCall(name, arguments);
            QTextStream(stdout) << "sent " << QString::fromStdString(id) << "\n" << Qt::flush;
        } catch (const std::exception &error) {
            QTextStream(stderr) << "Not sent: " << error.what() << "\n";
        }
    });
    // Started from the running event loop, so a quick failure can still end it.
    QMetaObject::invokeMethod(
        &phone, [&phone, qr = parser.value(qrOption).toStdString()] { startDetached(run(&phone, qr), "phone session"); }, Qt::QueuedConnection);
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
