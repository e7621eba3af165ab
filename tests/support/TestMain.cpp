// GoogleTest entry point shared by every test executable. A Qt application
// object must exist before any QObject, timer or socket is created; tests
// drive coroutines with QCoro::waitFor and assert after it.
#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationName(QStringLiteral("MivoraTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // QCoro tasks cannot be cancelled: a coroutine whose socket or queue went
    // away is woken by a posted event or a short test timer. Let those run
    // before exit, so the leak checker sees finished coroutines rather than
    // frames still parked when the last test returned.
    QTimer::singleShot(std::chrono::milliseconds(300), &app, &QCoreApplication::quit);
    app.exec();
    return result;
}
