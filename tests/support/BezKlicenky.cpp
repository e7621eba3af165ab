#include "BezKlicenky.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace mivoratest {

bool jsmeBezKlicenky()
{
    return qEnvironmentVariableIsSet("MIVORA_BEZ_KLICENKY");
}

void spustBezKlicenky()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    QProcess dite;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVORA_BEZ_KLICENKY"), QStringLiteral("1"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/mivora-bus"));
    // In Czech, where the machine has the locale: the bus's messages then
    // come translated, and what is wrong must still be told apart.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("cs_CZ.UTF-8"));
    env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("cs"));
    dite.setProcessEnvironment(env);
    dite.setProcessChannelMode(QProcess::MergedChannels);
    dite.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                          QString::fromUtf8(test->name()))});
    ASSERT_TRUE(dite.waitForFinished(60000));
    const QByteArray vystup = dite.readAll();
    EXPECT_EQ(dite.exitCode(), 0) << vystup.constData();
    EXPECT_TRUE(vystup.contains("[  PASSED  ] 1 test")) << vystup.constData();
}

} // namespace mivoratest
