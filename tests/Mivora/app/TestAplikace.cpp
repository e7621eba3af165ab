// The executable as a person starts it from a terminal: without a display,
// headless, and twice in one session.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

QString mivora()
{
    return qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../Mivora/app/mivora");
}

// The test session's bus and keyring, its own settings and data folders,
// and no display at all.
QProcessEnvironment bezDispleje(const QTemporaryDir &domov)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *promenna : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(promenna));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), domov.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), domov.filePath(QStringLiteral("data")));
    return env;
}

bool cekejNaVystup(QProcess &proces, const QByteArray &text, QByteArray &vystup)
{
    for (int i = 0; i < 100 && !vystup.contains(text); ++i) {
        if (!proces.waitForReadyRead(200) && proces.state() == QProcess::NotRunning)
            break;
        vystup += proces.readAllStandardOutput();
    }
    return vystup.contains(text);
}

} // namespace

TEST(Aplikace, WindowedStartWithoutADisplaySaysSoAndFails)
{
    QTemporaryDir domov;
    QProcess proces;
    proces.setProcessEnvironment(bezDispleje(domov));
    proces.start(mivora(), {});
    ASSERT_TRUE(proces.waitForFinished(20000));
    EXPECT_EQ(proces.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(proces.exitCode(), 0);
    EXPECT_TRUE(proces.readAllStandardError().contains("--headless"));
}

TEST(Aplikace, HeadlessRunsWithoutDisplayAndIsTheOnlyOne)
{
    QTemporaryDir domov;
    QProcess prvni;
    prvni.setProcessEnvironment(bezDispleje(domov));
    prvni.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(prvni.waitForStarted(10000));
    QByteArray vystup;
    // A fresh, unpaired app says how to pair.
    EXPECT_TRUE(cekejNaVystup(prvni, "mivora --pair", vystup)) << vystup.toStdString();

    // A second headless start in the same session refuses to run a second link.
    QProcess druhy;
    druhy.setProcessEnvironment(bezDispleje(domov));
    druhy.start(mivora(), {QStringLiteral("--headless")});
    ASSERT_TRUE(druhy.waitForFinished(20000));
    EXPECT_NE(druhy.exitCode(), 0);
    EXPECT_TRUE(druhy.readAllStandardError().contains("already running"));

    // SIGTERM ends it normally.
    ::kill(static_cast<pid_t>(prvni.processId()), SIGTERM);
    ASSERT_TRUE(prvni.waitForFinished(20000));
    EXPECT_EQ(prvni.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(prvni.exitCode(), 0);

    // The relay address went to a settings file nobody else may read.
    const QString soubor = domov.filePath(QStringLiteral("config/Mivora/Mivora.ini"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(soubor).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QSettings(soubor, QSettings::IniFormat).value(QStringLiteral("relay.adresa")),
              QStringLiteral("http://127.0.0.1:9"));
}

// Regression: `--relay ''` stored an empty address, which then broke pairing
// and the link at every later start.
TEST(Aplikace, UnusableRelayAddressIsRefusedAndNotStored)
{
    for (const char *adresa : {"", "   ", "relay.example", "http://"}) {
        SCOPED_TRACE(adresa);
        QTemporaryDir domov;
        QProcess proces;
        proces.setProcessEnvironment(bezDispleje(domov));
        proces.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QString::fromUtf8(adresa)});
        ASSERT_TRUE(proces.waitForFinished(20000));
        EXPECT_EQ(proces.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proces.exitCode(), 2);
        EXPECT_TRUE(proces.readAllStandardError().contains("--relay")) << adresa;
        EXPECT_FALSE(QSettings(domov.filePath(QStringLiteral("config/Mivora/Mivora.ini")), QSettings::IniFormat)
                         .contains(QStringLiteral("relay.adresa")));
    }
}

TEST(Aplikace, VoiceIsForwardedToTheRunningInstanceWithoutADisplay)
{
    QTemporaryDir domov;
    // Nobody to forward to and no display to start on.
    QProcess samotny;
    samotny.setProcessEnvironment(bezDispleje(domov));
    samotny.start(mivora(), {QStringLiteral("--voice")});
    ASSERT_TRUE(samotny.waitForFinished(20000));
    EXPECT_NE(samotny.exitCode(), 0);
    EXPECT_TRUE(samotny.readAllStandardError().contains("--headless"));

    QProcess prvni;
    prvni.setProcessEnvironment(bezDispleje(domov));
    prvni.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(prvni.waitForStarted(10000));
    QByteArray vystup;
    ASSERT_TRUE(cekejNaVystup(prvni, "mivora --pair", vystup)) << vystup.toStdString();

    // The shortcut's command succeeds only when the running one answered.
    QProcess hlas;
    hlas.setProcessEnvironment(bezDispleje(domov));
    hlas.start(mivora(), {QStringLiteral("--voice")});
    ASSERT_TRUE(hlas.waitForFinished(20000));
    EXPECT_EQ(hlas.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hlas.exitCode(), 0) << hlas.readAllStandardError().toStdString();
    EXPECT_EQ(prvni.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(prvni.processId()), SIGTERM);
    ASSERT_TRUE(prvni.waitForFinished(20000));
    EXPECT_EQ(prvni.exitCode(), 0);
}
