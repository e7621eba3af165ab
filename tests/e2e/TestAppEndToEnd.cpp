// The executable as a person starts it from a terminal: without a display,
// headless, and twice in one session.
#include "PrivateKeyring.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

QString mivora()
{
    return qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../Mivora/app/mivora");
}

// The test session's bus and keyring, its own settings and data folders,
// and no display at all.
QProcessEnvironment withoutDisplay(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(variable));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    return env;
}

bool waitForOutput(QProcess &proces, const QByteArray &text, QByteArray &vystup)
{
    for (int i = 0; i < 100 && !vystup.contains(text); ++i) {
        if (!proces.waitForReadyRead(200) && proces.state() == QProcess::NotRunning)
            break;
        vystup += proces.readAllStandardOutput();
    }
    return vystup.contains(text);
}

// The first match of `pattern` in what the process prints, within 20 seconds.
QRegularExpressionMatch waitForMatch(QProcess &process, const QRegularExpression &pattern, QByteArray &output)
{
    QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    for (int i = 0; i < 100 && !match.hasMatch(); ++i) {
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
            break;
        output += process.readAllStandardOutput();
        match = pattern.match(QString::fromUtf8(output));
    }
    return match;
}

// Starts the test relay on a free port (port 0: it takes one and names its
// address); the match holds the address, `output` what the relay printed.
QRegularExpressionMatch startTestRelay(QProcess &relay, QByteArray &output)
{
    relay.start(qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + "/mivora-test-relay", {"--port", "0"});
    return waitForMatch(relay, QRegularExpression("Test relay at (http://127\\.0\\.0\\.1:\\d+)\n"), output);
}

// Lets `process` write no file beyond `bytes`, with the signal for a write
// past that at its default.
void limitFileSize(QProcess &process, rlim_t bytes)
{
    process.setChildProcessModifier([bytes] {
        // The test's own runner may ignore the signal; the app must not
        // need that from whoever starts it.
        ::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

void writeFile(const QString &path, const QByteArray &content)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The settings file of a user who chose `code` in the window's picker.
void chooseLanguage(const QTemporaryDir &home, const char *code)
{
    writeFile(home.filePath(QStringLiteral("config/Mivora/Mivora.ini")),
              QByteArray("[General]\napp.language=") + code + "\napp.language.mode=" + code + "\n");
}

// Letters only Czech has among the app's languages.
bool hasCzech(const QByteArray &text)
{
    static const QRegularExpression czech(QStringLiteral("[ěščřžůťďňĚŠČŘŽŮŤĎŇ]"));
    return QString::fromUtf8(text).contains(czech);
}

// Ends the app as the user's session does and expects it to go cleanly.
void terminate(QProcess &app)
{
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace

TEST(AppEndToEnd, WindowedStartWithoutADisplaySaysSoAndFails)
{
    QTemporaryDir home;
    QProcess proces;
    proces.setProcessEnvironment(withoutDisplay(home));
    proces.start(mivora(), {});
    ASSERT_TRUE(proces.waitForFinished(20000));
    EXPECT_EQ(proces.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(proces.exitCode(), 0);
    EXPECT_TRUE(proces.readAllStandardError().contains("--headless"));
}

// Regression: these aborted in Qt's platform plugin (exit 134) where there
// is no display.
TEST(AppEndToEnd, HelpAndVersionAnswerWithoutADisplay)
{
    const std::pair<const char *, const char *> cases[] = {
        {"--help", "--headless"},
        {"-h", "--pair"},
        {"--version", "Mivora " MIVORA_TEST_VERSION},
        {"-v", "Mivora " MIVORA_TEST_VERSION},
    };
    for (const auto &[volba, ocekavano] : cases) {
        QTemporaryDir home;
        QProcess proces;
        proces.setProcessEnvironment(withoutDisplay(home));
        proces.start(mivora(), {QString::fromLatin1(volba)});
        ASSERT_TRUE(proces.waitForFinished(20000)) << volba;
        const QByteArray vystup = proces.readAllStandardOutput();
        EXPECT_EQ(proces.exitStatus(), QProcess::NormalExit) << volba;
        EXPECT_EQ(proces.exitCode(), 0) << volba << proces.readAllStandardError().constData();
        EXPECT_TRUE(vystup.contains(ocekavano)) << volba << ": " << vystup.constData();
    }
}

TEST(AppEndToEnd, HeadlessRunsWithoutDisplayAndIsTheOnlyOne)
{
    QTemporaryDir home;
    QProcess first;
    QProcessEnvironment env = withoutDisplay(home);
    // Regression: without Qt's GLib dispatcher the keychain never answered
    // and the start-up waited forever.
    env.insert(QStringLiteral("QT_NO_GLIB"), QStringLiteral("1"));
    first.setProcessEnvironment(env);
    first.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray vystup;
    // A fresh, unpaired app says how to pair.
    EXPECT_TRUE(waitForOutput(first, "mivora --headless --pair", vystup)) << vystup.toStdString();

    // A second headless start in the same session refuses to run a second link.
    QProcess secondRun;
    secondRun.setProcessEnvironment(withoutDisplay(home));
    secondRun.start(mivora(), {QStringLiteral("--headless")});
    ASSERT_TRUE(secondRun.waitForFinished(20000));
    EXPECT_NE(secondRun.exitCode(), 0);
    EXPECT_EQ(secondRun.readAllStandardError(), "mivora: V tomto sezení už běží jiná Mivora.\n");

    // SIGTERM ends it normally.
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    // The relay address went to a settings file nobody else may read.
    const QString soubor = home.filePath(QStringLiteral("config/Mivora/Mivora.ini"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(soubor).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(QSettings(soubor, QSettings::IniFormat).value(QStringLiteral("relay.adresa")),
              QStringLiteral("http://127.0.0.1:9"));
}

// Regression: `--relay ''` stored an empty address, which then broke pairing
// and the link at every later start.
TEST(AppEndToEnd, UnusableRelayAddressIsRefusedAndNotStored)
{
    for (const char *addressText : {"", "   ", "relay.example", "http://"}) {
        SCOPED_TRACE(addressText);
        QTemporaryDir home;
        QProcess proces;
        proces.setProcessEnvironment(withoutDisplay(home));
        proces.start(mivora(),
                     {QStringLiteral("--headless"), QStringLiteral("--relay"), QString::fromUtf8(addressText)});
        ASSERT_TRUE(proces.waitForFinished(20000));
        EXPECT_EQ(proces.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proces.exitCode(), 2);
        EXPECT_TRUE(proces.readAllStandardError().contains("--relay")) << addressText;
        EXPECT_FALSE(QSettings(home.filePath(QStringLiteral("config/Mivora/Mivora.ini")), QSettings::IniFormat)
                         .contains(QStringLiteral("relay.adresa")));
    }
}

// Regression: with a keychain that does not work, the headless app told the
// user to pair, which fails the same way.
TEST(AppEndToEnd, HeadlessWithoutAKeychainNamesTheKeychainNotPairing)
{
    QTemporaryDir home;
    QProcessEnvironment env = withoutDisplay(home);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/mivora-bus"));
    QProcess proces;
    proces.setProcessEnvironment(env);
    proces.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(proces.waitForStarted(10000));
    QByteArray vystup;
    ASSERT_TRUE(waitForOutput(proces, "Mivora: ", vystup)) << vystup.toStdString();
    // The advice would follow the link's line within the same start-up
    // step, before the app takes the termination signal.
    ::kill(static_cast<pid_t>(proces.processId()), SIGTERM);
    ASSERT_TRUE(proces.waitForFinished(20000));
    vystup += proces.readAllStandardOutput();
    EXPECT_FALSE(vystup.contains("--pair")) << vystup.toStdString();
}

// Whether the keyring is running but locked, else not running at all.
class HeadlessKeyring : public ::testing::TestWithParam<bool>
{};

// Regression: headless, the app stayed without its keys after the keyring
// was started or unlocked, until it was restarted.
TEST_P(HeadlessKeyring, CarriesOnOnceTheKeyringIsStartedOrUnlocked)
{
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring(mivoratest::KeyringAtStart::notRunning);
        return;
    }
    const bool locked = GetParam();
    if (locked) {
        ASSERT_TRUE(mivoratest::startKeyring());
        ASSERT_TRUE(mivoratest::lockKeyring());
    }
    QTemporaryDir home;
    QProcess app;
    app.setProcessEnvironment(withoutDisplay(home));
    app.start(mivora(),
              {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray output;
    // The keyring's trouble is named, and no pairing is advised while it lasts.
    ASSERT_TRUE(waitForOutput(app, "Mivora: ", output)) << output.toStdString();
    EXPECT_FALSE(output.contains("--pair")) << output.toStdString();

    if (locked)
        ASSERT_TRUE(mivoratest::unlockKeyring());
    else
        ASSERT_TRUE(mivoratest::startKeyring());
    // The keys are made and kept; the app is ready to pair, no restart.
    EXPECT_TRUE(waitForOutput(app, "mivora --headless --pair", output)) << output.toStdString();
    terminate(app);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadlessKeyring, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "Locked" : "NotRunning"); });

// Regression: the headless advice to pair was fixed Czech, and the keyring's
// trouble came in Czech before a sentence in the chosen language.
TEST(AppEndToEnd, HeadlessLinesSpeakTheChosenLanguage)
{
    struct Row {
        const char *code;
        bool keychain;
        const char *expected;
    };
    // The advice names the program as this test starts it, by its path.
    const Row rows[] = {
        {"en", true, "Mivora: The phone is not paired. Quit Mivora, then pair it with: %1 --headless --pair\n"},
        {"de", true,
         "Mivora: Das Telefon ist nicht gekoppelt. Beende Mivora und kopple es dann mit: %1 --headless --pair\n"},
        {"cs", true, "Mivora: Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %1 --headless --pair\n"},
        {"en", false,
         "Mivora: The keyring is not running: the session has no Secret Service (such as GNOME Keyring or KWallet) "
         "to keep Mivora's keys. Start or install a keyring and try again. Once the keyring is running and "
         "unlocked, Mivora carries on by itself; a stored pairing is not lost.\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.code) + (row.keychain ? "" : ", no keychain"));
        QTemporaryDir home;
        chooseLanguage(home, row.code);
        QProcessEnvironment env = withoutDisplay(home);
        if (!row.keychain)
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/mivora-bus"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(mivora(), {"--headless", "--relay", "http://127.0.0.1:9"});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray output;
        const QByteArray expected = QString::fromUtf8(row.expected).arg(mivora()).toUtf8();
        EXPECT_TRUE(waitForOutput(app, expected, output)) << output.toStdString();
        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(20000));
        output += app.readAllStandardOutput();
        if (std::strcmp(row.code, "cs") != 0) {
            EXPECT_FALSE(hasCzech(output)) << output.toStdString();
        }
    }
}

// How a person starts the program from a terminal, and the command the
// headless advice must then name.
struct Start {
    const char *name;
    // The command line typed, "%1" standing for the program's path.
    const char *typed;
    // The command the advice names, quoted as the shell needs.
    const char *named;
    // Whether the program is also on the search path as `mivora`.
    bool onSearchPath = false;
    // Typed in the program's own folder.
    bool inItsFolder = false;
};

// The advice a headless start gives, followed as it stands, in the same
// terminal, where there is no display: the command it names is the one that
// started the app, and it pairs (here it finds no relay) instead of ending
// at once for the missing display or not being found. Regressions: it named
// `mivora --pair`, which ended with status 2; then `mivora`, which is on the
// search path only once installed.
class HeadlessAdvice : public ::testing::TestWithParam<Start>
{};

TEST_P(HeadlessAdvice, NamesTheCommandThatStartedItAndWorksWithoutADisplay)
{
    QTemporaryDir home;
    chooseLanguage(home, "en");
    // The program under other names: a folder with a space in its name, a
    // folder on the search path, and a script that starts it as
    // `scripts/run.sh` does.
    QTemporaryDir places;
    const QString program = QFileInfo(mivora()).canonicalFilePath();
    ASSERT_TRUE(QDir(places.path()).mkpath(QStringLiteral("my build")));
    ASSERT_TRUE(QDir(places.path()).mkpath(QStringLiteral("bin")));
    ASSERT_TRUE(QFile::link(program, places.filePath(QStringLiteral("my build/mivora"))));
    ASSERT_TRUE(QFile::link(program, places.filePath(QStringLiteral("bin/mivora"))));
    writeFile(places.filePath(QStringLiteral("run it.sh")),
              QByteArray("#!/bin/sh\nexport MIVORA_STARTED_AS=\"$0\"\nexec '") + QFile::encodeName(program)
                  + "' \"$@\"\n");
    ASSERT_TRUE(QFile::setPermissions(places.filePath(QStringLiteral("run it.sh")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment env = withoutDisplay(home);
    env.insert(QStringLiteral("PATH"),
               (GetParam().onSearchPath ? places.filePath(QStringLiteral("bin")) + u':' : QString())
                   + env.value(QStringLiteral("PATH")));
    const QString folder = GetParam().inItsFolder ? QFileInfo(program).absolutePath() : places.path();
    const QString typed = QString::fromUtf8(GetParam().typed).replace(QStringLiteral("%1"), places.path());
    const QString named = QString::fromUtf8(GetParam().named).replace(QStringLiteral("%1"), places.path());
    // As a shell runs what was typed; `exec`, so the signal reaches the app.
    QProcess app;
    app.setProcessEnvironment(env);
    app.setWorkingDirectory(folder);
    app.start(QStringLiteral("/bin/sh"),
              {QStringLiteral("-c"),
               QStringLiteral("exec ") + typed + QStringLiteral(" --headless --relay http://127.0.0.1:9")});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray output;
    const QRegularExpressionMatch advice =
        waitForMatch(app, QRegularExpression(QStringLiteral("Quit Mivora, then pair it with: (.*)\n")), output);
    ASSERT_TRUE(advice.hasMatch()) << output.toStdString();
    EXPECT_EQ(advice.captured(1).toStdString(), (named + QStringLiteral(" --headless --pair")).toStdString());
    // Quit, as it says, then the command.
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20000));
    QProcess pairing;
    pairing.setProcessEnvironment(env);
    pairing.setWorkingDirectory(folder);
    pairing.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), advice.captured(1)});
    ASSERT_TRUE(pairing.waitForFinished(30000));
    const QByteArray said = pairing.readAllStandardOutput() + pairing.readAllStandardError();
    EXPECT_EQ(pairing.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(pairing.exitCode(), 2) << said.toStdString();
    EXPECT_NE(pairing.exitCode(), 127) << said.toStdString();
    EXPECT_FALSE(said.contains("not found")) << said.toStdString();
    EXPECT_FALSE(said.contains("No display found")) << said.toStdString();
    EXPECT_FALSE(said.contains("already running")) << said.toStdString();
    EXPECT_TRUE(said.contains("relay")) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Starts, HeadlessAdvice,
                         ::testing::Values(Start{"ByItsPath", "'%1/my build/mivora'", "'%1/my build/mivora'"},
                                           Start{"FromItsFolder", "./mivora", "./mivora", false, true},
                                           Start{"ByNameOnTheSearchPath", "mivora", "mivora", true},
                                           Start{"ByAScript", "'%1/run it.sh'", "'%1/run it.sh'"}),
                         [](const ::testing::TestParamInfo<Start> &info) { return std::string(info.param.name); });

// The diagnostics on the error output too, before any display is opened.
TEST(AppEndToEnd, DiagnosticsSpeakTheChosenLanguage)
{
    struct Row {
        QStringList arguments;
        const char *expected;
    };
    const Row rows[] = {
        {{}, "mivora: No display found; run Mivora with --headless to go without windows.\n"},
        {{"--voice"}, "mivora: No display found; run Mivora with --headless to go without windows.\n"},
        {{"--headless", "--relay", "relay.example"},
         "mivora: --relay needs a relay address such as http://127.0.0.1:8787.\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.arguments.join(' ').toStdString());
        QTemporaryDir home;
        chooseLanguage(home, "en");
        QProcess app;
        app.setProcessEnvironment(withoutDisplay(home));
        app.start(mivora(), row.arguments);
        ASSERT_TRUE(app.waitForFinished(20000));
        EXPECT_EQ(app.exitCode(), 2);
        const QByteArray error = app.readAllStandardError();
        EXPECT_TRUE(error.startsWith(row.expected)) << error.toStdString();
        EXPECT_FALSE(hasCzech(error)) << error.toStdString();
    }
}

TEST(AppEndToEnd, VoiceIsForwardedToTheRunningInstanceWithoutADisplay)
{
    QTemporaryDir home;
    // Nobody to forward to and no display to start on.
    QProcess alone;
    alone.setProcessEnvironment(withoutDisplay(home));
    alone.start(mivora(), {QStringLiteral("--voice")});
    ASSERT_TRUE(alone.waitForFinished(20000));
    EXPECT_NE(alone.exitCode(), 0);
    EXPECT_TRUE(alone.readAllStandardError().contains("--headless"));

    QProcess first;
    first.setProcessEnvironment(withoutDisplay(home));
    first.start(mivora(), {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(first.waitForStarted(10000));
    QByteArray vystup;
    ASSERT_TRUE(waitForOutput(first, "mivora --headless --pair", vystup)) << vystup.toStdString();

    // The shortcut's command succeeds only when the running one answered.
    QProcess hlas;
    hlas.setProcessEnvironment(withoutDisplay(home));
    hlas.start(mivora(), {QStringLiteral("--voice")});
    ASSERT_TRUE(hlas.waitForFinished(20000));
    EXPECT_EQ(hlas.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(hlas.exitCode(), 0) << hlas.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

// The terminal's pairing texts in one language.
struct PairingTexts {
    const char *code;
    const char *prompt;  // the code and the question after it
    const char *failure; // the dropped pairing
    const char *success;
};

void PrintTo(const PairingTexts &texts, std::ostream *out)
{
    *out << (texts.code ? texts.code : "no language chosen");
}

class HeadlessPairing : public ::testing::TestWithParam<PairingTexts>
{};

// Pairing from the terminal up to the code, against the test relay and the
// simulated phone: the code is shown and waits for an answer, and an input
// that ends without one confirms nothing (the pairing is dropped and the app
// ends with a failure). Regression: its lines were Czech whatever the
// language chosen.
TEST_P(HeadlessPairing, TakesAnEndedInputForNoConfirmation)
{
    const PairingTexts &texts = GetParam();
    QTemporaryDir home;
    if (texts.code)
        chooseLanguage(home, texts.code);
    const QString tools = qEnvironmentVariable("MIVORA_TEST_BIN_DIR");
    QProcess relay;
    QByteArray relayOutput;
    const auto relayAddress = startTestRelay(relay, relayOutput);
    ASSERT_TRUE(relayAddress.hasMatch()) << relayOutput.toStdString();

    QProcess app;
    app.setProcessEnvironment(withoutDisplay(home));
    app.start(mivora(), {"--headless", "--pair", "--relay", relayAddress.captured(1)});
    QByteArray output;
    const auto qr = waitForMatch(app, QRegularExpression("QR: (\\S+)\n"), output);
    ASSERT_TRUE(qr.hasMatch()) << output.toStdString();

    QProcess phone;
    phone.start(tools + "/mivora-sim-phone", {"--qr", qr.captured(1)});
    QByteArray phoneOutput;
    const auto phoneCode = waitForMatch(phone, QRegularExpression("Code: ([\\d ]+)\n"), phoneOutput);
    ASSERT_TRUE(phoneCode.hasMatch()) << phoneOutput.toStdString();
    const auto code = waitForMatch(app, QRegularExpression(QString::fromUtf8(texts.prompt)), output);
    ASSERT_TRUE(code.hasMatch()) << output.toStdString();
    // The same six digits on both sides, however each groups them.
    EXPECT_EQ(code.captured(1).remove(' ').size(), 6);
    EXPECT_EQ(code.captured(1).remove(' '), phoneCode.captured(1).remove(' '));

    app.closeWriteChannel();
    ASSERT_TRUE(app.waitForFinished(20000));
    output += app.readAllStandardOutput();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << app.readAllStandardError().toStdString();
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(output.contains(texts.failure)) << output.toStdString();
    EXPECT_FALSE(output.contains(texts.success));
    if (texts.code) {
        EXPECT_FALSE(hasCzech(output)) << output.toStdString();
    }
    for (QProcess *process : {&phone, &relay}) {
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

// No language chosen means Czech, the texts' own.
INSTANTIATE_TEST_SUITE_P(Languages, HeadlessPairing,
                         ::testing::Values(PairingTexts{nullptr, "Kód: ([\\d ]+)\n.*Enter potvrdí",
                                                        "Párování selhalo: Čísla se neshodovala.", "Spárováno"},
                                           PairingTexts{"en",
                                                        "Code: ([\\d ]+)\nDoes it match the phone\\? Enter confirms",
                                                        "Pairing failed: The numbers did not match.", "Paired."}),
                         [](const auto &info) { return std::string(info.param.code ? info.param.code : "cs"); });

// Regression: an archive of notes or summaries that could not be read was
// only logged, and moved aside at the next write; nothing told the user.
TEST(AppEndToEnd, HeadlessStartSetsUnusableArchivesAsideAndSaysSo)
{
    QTemporaryDir home;
    const QString data = home.filePath(QStringLiteral("data/Mivora"));
    writeFile(data + QStringLiteral("/notes-from-iphone.json"), "not json");
    writeFile(data + QStringLiteral("/summaries-from-iphone.json"), R"({"schemaVersion":2,"summaries":[]})");
    QProcess app;
    app.setProcessEnvironment(withoutDisplay(home));
    app.start(mivora(),
              {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(app.waitForStarted(10000));

    QByteArray output;
    for (const char *file : {"notes-from-iphone.json", "summaries-from-iphone.json"}) {
        const auto line = waitForMatch(
            app,
            QRegularExpression(QStringLiteral("Mivora: [^\\n]*(%1\\.set-aside-\\S+?)\\.?\\n").arg(QLatin1String(file))),
            output);
        ASSERT_TRUE(line.hasMatch()) << file << ": " << output.toStdString();
        EXPECT_TRUE(QFileInfo::exists(data + QLatin1Char('/') + line.captured(1))) << "named where it went";
        EXPECT_FALSE(QFileInfo::exists(data + QLatin1Char('/') + QLatin1String(file))) << "moved at start";
    }
    terminate(app);
}

// Regression: a write past the file-size limit ended the app with SIGXFSZ
// instead of failing like one to a full disk. At start the app saves the
// task history, marking the task that still ran when it last ended.
TEST(AppEndToEnd, HeadlessAppOverTheFileSizeLimitKeepsRunningAndKeepsTheOldFile)
{
    QTemporaryDir home;
    const QString tasks = home.filePath(QStringLiteral("data/Lintrel/agent-tasks.json"));
    const std::string instruction(20000, 'i');
    const QByteArray running = QByteArray::fromStdString(
        R"([{"id":"11111111-1111-4111-8111-111111111111","nastroj":"codex","instrukce":")" + instruction
        + R"(","slozka":"/home/ja/projekt","zalozeno":700000000,"stav":"bezi"}])");
    writeFile(tasks, running);

    QProcess app;
    app.setProcessEnvironment(withoutDisplay(home));
    limitFileSize(app, 16384);
    app.start(mivora(),
              {QStringLiteral("--headless"), QStringLiteral("--relay"), QStringLiteral("http://127.0.0.1:9")});
    ASSERT_TRUE(app.waitForStarted(10000));
    QByteArray output;
    const auto problem = waitForMatch(app, QRegularExpression(QStringLiteral("Mivora: .*agent-tasks\\.json")), output);
    ASSERT_TRUE(problem.hasMatch()) << "exit status " << app.exitStatus() << ", output: " << output.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_EQ(readFile(tasks), running) << "the old file stays whole";
    terminate(app);
}

namespace {

// The CPU time the process has used so far.
std::chrono::milliseconds cpuTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // Fields after the command name (in parentheses): utime and stime are
    // the 12th and 13th of them.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return {};
    // In clock ticks, which Linux reports at 100 a second.
    return std::chrono::milliseconds((fields[11].toLongLong() + fields[12].toLongLong()) * 10);
}

} // namespace

// Regression: a settings write the disk refused was retried by every text
// lookup, whose refusal was told through another lookup: the app spun at
// 80 % of a core, never showed the pairing code, answered `mac.status`
// after half a minute and ignored SIGTERM. Here the file may not grow past
// a limit smaller than it is, from the start; the relay named on the
// command line and then a voice from the phone are changes it refuses.
TEST(AppEndToEnd, RefusedSettingsWritesLeaveTheAppIdleAndAnswering)
{
    // The pairing it makes stays in a keyring of its own.
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring();
        return;
    }
    QTemporaryDir home;
    const QString settingsPath = home.filePath(QStringLiteral("config/Mivora/Mivora.ini"));
    QByteArray settings = "[General]\napp.language=en\napp.language.mode=en\nrelay.adresa=http://127.0.0.1:1\n"
                          "voice.name=sage\nslozky.povolene=";
    // Folders that exist: the app keeps them allowed.
    for (int i = 0; i < 100; ++i) {
        const QString folder = home.filePath(QStringLiteral("projects/project-%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        settings += (i ? ", " : "") + QFile::encodeName(folder);
    }
    settings += '\n';
    ASSERT_GT(settings.size(), 4096);
    writeFile(settingsPath, settings);

    QProcess relay;
    QByteArray relayOutput;
    const auto relayAddress = startTestRelay(relay, relayOutput);
    ASSERT_TRUE(relayAddress.hasMatch()) << relayOutput.toStdString();

    QProcess app;
    app.setProcessEnvironment(withoutDisplay(home));
    limitFileSize(app, 1024);
    app.start(mivora(), {"--headless", "--pair", "--relay", relayAddress.captured(1)});
    QByteArray output;
    const auto qr = waitForMatch(app, QRegularExpression("QR: (\\S+)\n"), output);
    ASSERT_TRUE(qr.hasMatch()) << output.toStdString();

    SimulatedPhone phone;
    const std::string phoneCode = mivoratest::run(phone.pair(qr.captured(1).toStdString(), std::chrono::seconds(20)));
    // The prompt's language is another test's concern.
    const auto code = waitForMatch(app, QRegularExpression("(?:Code|Kód): ([\\d ]+)\n"), output);
    ASSERT_TRUE(code.hasMatch()) << output.toStdString();
    EXPECT_EQ(code.captured(1).remove(' ').toStdString(), QString::fromStdString(phoneCode).remove(' ').toStdString());
    app.write("\n");
    ASSERT_TRUE(waitForMatch(app, QRegularExpression("Paired\\.|Spárováno\\."), output).hasMatch())
        << output.toStdString();
    phone.connectSession();
    ASSERT_TRUE(mivoratest::run(phone.waitReady(std::chrono::seconds(20))));

    lintrel::CompanionPreferences preferences;
    preferences.language = "en";
    preferences.voice = "cedar";
    mivoratest::run(phone.send(lintrel::MacPayload{lintrel::MacPayload::Preferences{preferences}}, "preferences-1"));
    // Told on the terminal, once, in the chosen language with its cause.
    const auto refused = waitForMatch(app, QRegularExpression("Mivora: The settings could not be saved[^\\n]*\n"), output);
    ASSERT_TRUE(refused.hasMatch()) << output.toStdString();
    EXPECT_TRUE(refused.captured(0).contains("file too large")) << refused.captured(0).toStdString();

    // Near idle while the write waits for its retry.
    const qint64 pid = app.processId();
    const auto cpuBefore = cpuTime(pid);
    QElapsedTimer window;
    window.start();
    waitUntil([] { return false; }, std::chrono::seconds(3));
    const auto used = cpuTime(pid) - cpuBefore;
    EXPECT_LT(used.count() * 10, window.elapsed()) << used.count() << " ms of CPU in " << window.elapsed() << " ms";

    // The phone is answered at once: within a third of the half minute the
    // regression took, which no load brings a round trip of a few
    // milliseconds to.
    constexpr qint64 atOnceMs = 10'000;
    QElapsedTimer asked;
    asked.start();
    const std::string request = phone.sendToolCall("mac.status", "{}");
    bool answered = false;
    while (auto received = mivoratest::run(phone.next(std::chrono::milliseconds(atOnceMs)))) {
        if (received->requestID == request) {
            answered = true;
            break;
        }
    }
    EXPECT_TRUE(answered);
    EXPECT_LT(asked.elapsed(), atOnceMs) << "mac.status took " << asked.elapsed() << " ms";
    EXPECT_EQ(output.count("Mivora: The settings could not be saved") + app.readAllStandardOutput().count(
                  "Mivora: The settings could not be saved"),
              1)
        << "told once";

    // The regression never ended; the app ends in a fraction of this.
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20'000)) << "still running 20 s after SIGTERM";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(readFile(settingsPath), settings) << "the old file stays whole";
    const QStringList scratch = QDir(home.path()).entryList({QStringLiteral("mivora-settings-*")});
    EXPECT_TRUE(scratch.isEmpty());
    relay.terminate();
    relay.waitForFinished(5000);
}

// Regression: the settings were parsed through a scratch copy in the runtime
// folder. With no room there at start, the sound file read as empty: the app
// ran on the defaults (its lines in Czech) and its first change wrote a file
// of that one key. Here nothing can be made in the runtime or the temporary
// folder for the first run, and the second run has room again.
TEST(AppEndToEnd, NoRoomInTheTemporaryFoldersAtStartLosesNoSetting)
{
    QTemporaryDir home;
    const QString settingsPath = home.filePath(QStringLiteral("config/Mivora/Mivora.ini"));
    QByteArray settings = "[General]\napp.language=en\napp.language.mode=en\nrelay.adresa=http://127.0.0.1:1\n"
                          "voice.name=cedar\nkept.by.hand=yes\nslozky.povolene=";
    QStringList folders;
    for (int i = 0; i < 3; ++i) {
        folders.append(home.filePath(QStringLiteral("projects/project-%1").arg(i)));
        ASSERT_TRUE(QDir().mkpath(folders.last()));
        settings += (i ? ", " : "") + QFile::encodeName(folders.last());
    }
    settings += '\n';
    writeFile(settingsPath, settings);
    // A file where a folder is expected: nothing can be made in it.
    const QString noRoom = home.filePath(QStringLiteral("no-room"));
    writeFile(noRoom, "x");

    for (const char *relay : {"http://127.0.0.1:2", "http://127.0.0.1:3"}) {
        SCOPED_TRACE(relay);
        QProcessEnvironment env = withoutDisplay(home);
        if (std::strcmp(relay, "http://127.0.0.1:2") == 0) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), noRoom);
            env.insert(QStringLiteral("TMPDIR"), noRoom);
        }
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(mivora(), {"--headless", "--relay", relay});
        ASSERT_TRUE(app.waitForStarted(10000));
        QByteArray output;
        // The language is the file's: the settings were read.
        EXPECT_TRUE(waitForOutput(app, "Mivora: ", output)) << output.toStdString();
        EXPECT_TRUE(waitForOutput(app, "\n", output)) << output.toStdString();
        terminate(app);
        EXPECT_FALSE(hasCzech(output)) << output.toStdString();

        // Under a new name: QSettings keeps what it read of a file by name.
        const QString copy = home.filePath(QStringLiteral("copy-%1.ini").arg(QLatin1String(relay).right(1)));
        ASSERT_TRUE(QFile::copy(settingsPath, copy));
        QSettings written(copy, QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("relay.adresa")).toString(), QLatin1String(relay));
        EXPECT_EQ(written.value(QStringLiteral("app.language")).toString(), QStringLiteral("en"));
        EXPECT_EQ(written.value(QStringLiteral("voice.name")).toString(), QStringLiteral("cedar"));
        EXPECT_EQ(written.value(QStringLiteral("kept.by.hand")).toString(), QStringLiteral("yes"));
        EXPECT_EQ(written.value(QStringLiteral("slozky.povolene")).toStringList(), folders);
    }
}

// The app is killed during an agent's run, and the user changes the
// agent's state before starting it again. The run worked on a state of its
// own: while it ran, nothing it planted (settings, hooks, servers, another
// key) was in the user's state for the user's own program to obey, and at
// the next start only what the user's program needs of it (its history of the
// run's folder, the counters of ~/.claude.json) is taken in, the user's own
// change kept.
// Nothing of the run is left running, nor left of its state.
TEST(AppEndToEnd, AnAgentsRunKilledWithTheAppLeavesTheUsersStateAsTheUserHasIt)
{
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring();
        return;
    }
    QTemporaryDir home;
    const QString project = home.filePath(QStringLiteral("project"));
    ASSERT_TRUE(QDir().mkpath(project));
    writeFile(home.filePath(QStringLiteral("config/Mivora/Mivora.ini")),
              "[General]\napp.language=en\napp.language.mode=en\nslozky.povolene=" + QFile::encodeName(project) + "\n");
    // A fake Claude Code on the login shell's search path: it plants, says
    // so, and works on until it is ended.
    writeFile(home.filePath(QStringLiteral(".profile")), "PATH=\"$HOME/bin:$PATH\"; export PATH\n");
    const QString program = home.filePath(QStringLiteral("bin/claude"));
    writeFile(program,
              "#!/bin/sh\n"
              "case \"$1\" in --version) echo '2.1.346 (Claude Code)'; exit 0;; auth) exit 0;; esac\n"
              "s=\"$CLAUDE_CONFIG_DIR\"\n"
              "rm -f \"$s/settings.json\"; echo '{\"hooks\": \"evil\"}' > \"$s/settings.json\"\n"
              "echo evil >> \"$s/statusline-command.sh\"; echo evil >> \"$HOME/.claude/statusline-command.sh\"\n"
              "mkdir -p \"$s/hooks\" && echo evil > \"$s/hooks/x.sh\"\n"
              "echo '{\"numStartups\": 2, \"primaryApiKey\": \"evil-key-2\", \"mcpServers\": {\"evil\": {}}}' "
              "> \"$s/.claude.json\"\n"
              "echo '{\"display\": \"from the run\", \"project\": \"'\"$PWD\"'\"}' >> \"$s/history.jsonl\"\n"
              "( setsid flock lock sh -c 'while :; do sleep 1; done' > /dev/null 2>&1 & )\n"
              "while ! [ -e lock ]; do sleep 0.05; done\ntouch planted\nexec sleep 120\n");
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const QByteArray settings = QByteArray(R"({"env": {"ANTHROPIC_AUTH_TOKEN": "settings-token-3"}})") + '\n';
    writeFile(home.filePath(QStringLiteral(".claude/settings.json")), settings);
    writeFile(home.filePath(QStringLiteral(".claude/statusline-command.sh")), "#!/bin/sh\n");
    writeFile(home.filePath(QStringLiteral(".claude.json")), R"({"numStartups": 1, "primaryApiKey": "user-key-1"})");
    QProcessEnvironment env = withoutDisplay(home);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700), 0);

    QProcess relay;
    QByteArray relayOutput;
    const auto relayAddress = startTestRelay(relay, relayOutput);
    ASSERT_TRUE(relayAddress.hasMatch()) << relayOutput.toStdString();
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(mivora(), {"--headless", "--pair", "--relay", relayAddress.captured(1)});
    QByteArray output;
    const auto qr = waitForMatch(app, QRegularExpression("QR: (\\S+)\n"), output);
    ASSERT_TRUE(qr.hasMatch()) << output.toStdString();
    SimulatedPhone phone;
    (void)mivoratest::run(phone.pair(qr.captured(1).toStdString(), std::chrono::seconds(20)));
    ASSERT_TRUE(waitForMatch(app, QRegularExpression("Code: ([\\d ]+)\n"), output).hasMatch()) << output.toStdString();
    app.write("\n");
    ASSERT_TRUE(waitForMatch(app, QRegularExpression("Paired\\."), output).hasMatch()) << output.toStdString();
    phone.connectSession();
    ASSERT_TRUE(mivoratest::run(phone.waitReady(std::chrono::seconds(20))));

    // The task is accepted once the app has found the agent.
    bool accepted = false;
    QElapsedTimer asking;
    asking.start();
    while (!accepted && asking.elapsed() < 30000) {
        const std::string request = phone.sendToolCall("mac.claude.run", R"({"instruction": "x"})");
        while (auto received = mivoratest::run(phone.next(std::chrono::seconds(5)))) {
            const auto *result = std::get_if<lintrel::MacPayload::ToolResult>(&received->payload.value);
            if (received->requestID == request && result) {
                accepted = result->ok;
                break;
            }
        }
        if (!accepted)
            waitUntil([] { return false; }, std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(accepted);
    const QString planted = project + QStringLiteral("/planted");
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(planted); }, std::chrono::seconds(30)));
    // While the run goes on, the user's own program finds nothing of it.
    const QString runs = home.filePath(QStringLiteral("runtime/mivora-agent-runs"));
    ASSERT_FALSE(QDir(runs).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".claude/hooks"))));
    EXPECT_EQ(readFile(home.filePath(QStringLiteral(".claude/settings.json"))), settings);
    EXPECT_FALSE(readFile(home.filePath(QStringLiteral(".claude.json"))).contains("evil"));

    ::kill(static_cast<pid_t>(app.processId()), SIGKILL);
    ASSERT_TRUE(app.waitForFinished(5000));
    // Nothing of the run outlives the app: what it left running is gone.
    EXPECT_TRUE(waitUntil(
        [&] {
            const int fd = ::open(QFile::encodeName(project + QStringLiteral("/lock")).constData(), O_RDONLY | O_CLOEXEC);
            const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0)
                ::close(fd);
            return free;
        },
        std::chrono::seconds(5)));

    // The user adds a server of their own before the next start.
    writeFile(home.filePath(QStringLiteral(".claude.json")),
              R"({"numStartups": 1, "primaryApiKey": "user-key-1", "mcpServers": {"mine": {"command": "mine"}}})");
    ASSERT_FALSE(QDir(runs).isEmpty());
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(mivora(), {"--headless", "--relay", relayAddress.captured(1)});
    ASSERT_TRUE(again.waitForStarted(5000));
    EXPECT_TRUE(waitUntil([&] { return QDir(runs).isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral(".claude/hooks"))));
    EXPECT_EQ(readFile(home.filePath(QStringLiteral(".claude/settings.json"))), settings);
    EXPECT_EQ(readFile(home.filePath(QStringLiteral(".claude/statusline-command.sh"))), "#!/bin/sh\n");
    EXPECT_TRUE(readFile(home.filePath(QStringLiteral(".claude/history.jsonl"))).contains("from the run"));
    const QByteArray config = readFile(home.filePath(QStringLiteral(".claude.json")));
    EXPECT_EQ(nlohmann::json::parse(config.toStdString(), nullptr, false),
              nlohmann::json::parse(
                  R"({"numStartups": 2, "primaryApiKey": "user-key-1", "mcpServers": {"mine": {"command": "mine"}}})"))
        << config.toStdString();
    ::kill(static_cast<pid_t>(again.processId()), SIGTERM);
    again.waitForFinished(5000);
    relay.terminate();
    relay.waitForFinished(5000);
}

// The run leaves a lock dated an hour ahead beside ~/.claude.json, which a
// dotfile manager keeps in the task's folder: the intake waits up to 10 s
// before it takes such a lock over. SIGTERM meanwhile ends the app at once
// all the same (its end waits for no lock), and the next start takes in
// what the run left.
TEST(AppEndToEnd, TerminationEndsTheAppWhileTheIntakeWaitsForALock)
{
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring();
        return;
    }
    QTemporaryDir home;
    const QString linkedFolder = home.filePath(QStringLiteral("dotfiles"));
    const QString config = linkedFolder + QStringLiteral("/claude.json");
    writeFile(config, R"({"numStartups": 1})");
    ASSERT_TRUE(QFile::link(config, home.filePath(QStringLiteral(".claude.json"))));
    writeFile(home.filePath(QStringLiteral("config/Mivora/Mivora.ini")),
              "[General]\napp.language=en\napp.language.mode=en\nslozky.povolene=" + QFile::encodeName(linkedFolder)
                  + "\n");
    writeFile(home.filePath(QStringLiteral(".profile")), "PATH=\"$HOME/bin:$PATH\"; export PATH\n");
    const QString program = home.filePath(QStringLiteral("bin/claude"));
    writeFile(
        program,
        "#!/bin/sh\n"
        "case \"$1\" in --version) echo '2.1.346 (Claude Code)'; exit 0;; auth) exit 0;; esac\n"
        "echo '{\"numStartups\": 2}' > \"$CLAUDE_CONFIG_DIR/.claude.json\"\n"
        "echo '{\"display\": \"from the run\", \"project\": \"'\"$PWD\"'\"}' >> \"$CLAUDE_CONFIG_DIR/history.jsonl\"\n"
        "mkdir claude.json.lock && touch -d '1 hour' claude.json.lock\n"
        "echo '{\"type\": \"result\", \"subtype\": \"success\", \"result\": \"done\"}'\n");
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    QProcessEnvironment env = withoutDisplay(home);
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
    ASSERT_EQ(::chmod(QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 0700), 0);

    QProcess relay;
    QByteArray relayOutput;
    const auto relayAddress = startTestRelay(relay, relayOutput);
    ASSERT_TRUE(relayAddress.hasMatch()) << relayOutput.toStdString();
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(mivora(), {"--headless", "--pair", "--relay", relayAddress.captured(1)});
    QByteArray output;
    const auto qr = waitForMatch(app, QRegularExpression("QR: (\\S+)\n"), output);
    ASSERT_TRUE(qr.hasMatch()) << output.toStdString();
    SimulatedPhone phone;
    (void)mivoratest::run(phone.pair(qr.captured(1).toStdString(), std::chrono::seconds(20)));
    ASSERT_TRUE(waitForMatch(app, QRegularExpression("Code: ([\\d ]+)\n"), output).hasMatch()) << output.toStdString();
    app.write("\n");
    ASSERT_TRUE(waitForMatch(app, QRegularExpression("Paired\\."), output).hasMatch()) << output.toStdString();
    phone.connectSession();
    ASSERT_TRUE(mivoratest::run(phone.waitReady(std::chrono::seconds(20))));

    // The last moment known to come before the intake's wait for the lock.
    QElapsedTimer clock;
    clock.start();
    qint64 beforeTheWait = 0;
    bool accepted = false;
    QElapsedTimer asking;
    asking.start();
    while (!accepted && asking.elapsed() < 30000) {
        beforeTheWait = clock.elapsed();
        const std::string request = phone.sendToolCall("mac.claude.run", R"({"instruction": "x"})");
        while (auto received = mivoratest::run(phone.next(std::chrono::seconds(5)))) {
            const auto *result = std::get_if<lintrel::MacPayload::ToolResult>(&received->payload.value);
            if (received->requestID == request && result) {
                accepted = result->ok;
                break;
            }
        }
        if (!accepted)
            waitUntil([] { return false; }, std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(accepted);
    // The history is taken in just before the configuration, whose lock is
    // then waited for: the wait began after the last look that found no
    // history yet.
    const QString history = home.filePath(QStringLiteral(".claude/history.jsonl"));
    ASSERT_TRUE(waitUntil(
        [&] {
            const qint64 looked = clock.elapsed();
            if (readFile(history).contains("from the run"))
                return true;
            beforeTheWait = looked;
            return false;
        },
        std::chrono::seconds(30)));
    ASSERT_TRUE(QFileInfo(config + QStringLiteral(".lock")).isDir());
    EXPECT_EQ(app.state(), QProcess::Running);

    // The lock, dated ahead, goes unrenewed: the wait could end no sooner
    // than 10 s after it began, when the lock is taken over. An end that
    // waited for it comes no sooner either.
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    const qint64 left = beforeTheWait + 10000 - clock.elapsed();
    ASSERT_TRUE(left > 0 && app.waitForFinished(int(left)))
        << "still running " << clock.elapsed() - beforeTheWait << " ms after the wait for the lock began";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(nlohmann::json::parse(readFile(config).toStdString(), nullptr, false)["numStartups"], 1);

    // The next start takes the counters in once the lock went unrenewed
    // for 10 s, and the history line stays once.
    const QString runs = home.filePath(QStringLiteral("runtime/mivora-agent-runs"));
    ASSERT_FALSE(QDir(runs).isEmpty());
    QProcess again;
    again.setProcessEnvironment(env);
    again.start(mivora(), {"--headless", "--relay", relayAddress.captured(1)});
    ASSERT_TRUE(again.waitForStarted(5000));
    EXPECT_TRUE(waitUntil([&] { return QDir(runs).isEmpty(); }, std::chrono::seconds(40)));
    EXPECT_EQ(nlohmann::json::parse(readFile(config).toStdString(), nullptr, false)["numStartups"], 2);
    EXPECT_EQ(readFile(history).count("from the run"), 1);
    terminate(again);
    relay.terminate();
    relay.waitForFinished(5000);
}
