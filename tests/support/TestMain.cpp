// GoogleTest entry point shared by every test executable. A Qt application
// object must exist before any QObject, timer or socket is created; tests
// drive coroutines with QCoro::waitFor and assert after it.
#include <QGuiApplication>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Mivora"));
    QCoreApplication::setApplicationName(QStringLiteral("MivoraTests"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
