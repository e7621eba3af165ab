// GoogleTest entry point shared by every test executable. A Qt application
// object must exist before any QObject, timer or socket is created; tests
// drive coroutines with QCoro::waitFor and assert after it.
#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <gtest/gtest.h>

namespace {

// A program that ends abruptly (a thread still running as its test ended,
// an exception thrown on a thread, a fatal message of Qt's) loses the report
// of every test it ran. What it can still tell: the test it was in, and what
// the tests before it found.
void tellWhatRan()
{
    const ::testing::UnitTest &tests = *::testing::UnitTest::GetInstance();
    const ::testing::TestInfo *current = tests.current_test_info();
    if (current)
        std::fprintf(stderr, "\nThe program ended abruptly in %s.%s\n", current->test_suite_name(), current->name());
    int passed = 0;
    int failed = 0;
    for (int i = 0; i < tests.total_test_suite_count(); ++i) {
        const ::testing::TestSuite &suite = *tests.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo &test = *suite.GetTestInfo(j);
            // Only the tests that ran to their end.
            if (&test == current || test.result()->start_timestamp() == 0)
                continue;
            if (test.result()->Failed()) {
                ++failed;
                std::fprintf(stderr, "  failed before it: %s.%s\n", suite.name(), test.name());
            } else if (!test.result()->Skipped()) {
                ++passed;
            }
        }
    }
    std::fprintf(stderr, "Tests that had ended before it: %d passed and %d failed\n", passed, failed);
    std::fflush(stderr);
}

std::terminate_handler s_terminate = nullptr;
QtMessageHandler s_messages = nullptr;

void terminating()
{
    tellWhatRan();
    if (s_terminate)
        s_terminate();
    std::abort();
}

void message(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg)
        tellWhatRan();
    s_messages(type, context, text);
}

} // namespace

int main(int argc, char **argv)
{
    s_terminate = std::set_terminate(&terminating);
    s_messages = qInstallMessageHandler(&message);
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
