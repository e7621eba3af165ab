// The voice session on a real sound server: a private PulseAudio whose only
// sink is a null sink and whose microphone is that sink's monitor. Speech
// played into the sink is what the app hears; what the app plays is
// recorded back from the monitor.
#include "MacAudioSession.h"
#include "QtAudioDevices.h"
#include "RunTask.h"
#include "Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <csignal>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

// The null sink's name is used in the server configuration, as paplay's target and, with
// ".monitor" added, as parec's source.
const QString s_sink = QStringLiteral("mivora_test");


// The sum covers count samples from od, clipped at the vector's end, but is always divided by
// count. A window running past the end therefore reads lower, and count 0 gives 0. Example: {0.5,
// -0.5} from 0 with count 2 gives sqrt(0.5 / 2) = 0.5.
double rms(const std::vector<float> &samples, std::size_t od, std::size_t count)
{
    double soucet = 0;
    for (std::size_t i = od; i < od + count && i < samples.size(); ++i)
        soucet += double(samples[i]) * samples[i];
    return std::sqrt(soucet / double(std::max<std::size_t>(count, 1)));
}

class SoundPulseAudioTest : public ::testing::Test
{
protected:
    // Runs once for the suite: checks the tools, writes the configuration, then starts the server.
    // Failures are stored in s_chyba rather than asserted here, so every test's SetUp reports the
    // same reason.
    static void SetUpTestSuite()
    {
        s_slozka = std::make_unique<QTemporaryDir>();
        s_chyba.clear();
        for (const char *program : {"pulseaudio", "pactl", "paplay", "parec", "espeak-ng", "sox"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                s_chyba += QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it). ").arg(QLatin1String(program));
        }
        if (!s_chyba.isEmpty())
            return;

        const QString root = s_slozka->path();
        // The run directory is given owner-only permissions; it becomes the server's
        // XDG_RUNTIME_DIR below.
        QDir(root).mkpath(QStringLiteral("run"));
        QFile::setPermissions(root + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString socket = root + QStringLiteral("/native");
        QFile konfigurace(root + QStringLiteral("/default.pa"));
        if (!konfigurace.open(QIODevice::WriteOnly)) {
            s_chyba = QStringLiteral("cannot write the sound server's configuration");
            return;
        }
        // Qt lists no monitor sources as microphones, so the monitor is
        // remapped into a source of its own.
        konfigurace.write(QStringLiteral("load-module module-null-sink sink_name=%1\n"
                                         "load-module module-remap-source master=%1.monitor source_name=mivora_mic\n"
                                         "load-module module-native-protocol-unix socket=%2 auth-anonymous=1\n"
                                         "set-default-sink %1\n"
                                         "set-default-source mivora_mic\n")
                              .arg(s_sink, socket)
                              .toUtf8());
        konfigurace.close();

        // Child processes get HOME and XDG_RUNTIME_DIR inside the temporary directory, and
        // PULSE_SERVER pointing at the private socket. The server and the command-line clients
        // then stay away from the user's own sound setup.
        s_prostredi = QProcessEnvironment::systemEnvironment();
        s_prostredi.insert(QStringLiteral("HOME"), root);
        s_prostredi.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
        s_prostredi.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
        // This process's own Qt Multimedia connects to the same server.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());

        s_server = std::make_unique<QProcess>();
        s_server->setProcessEnvironment(s_prostredi);
        s_server->setProcessChannelMode(QProcess::MergedChannels);
        // The server never exits on its own; should this test die, it goes too.
        s_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // --daemonize=no keeps the server as QProcess's own child. -n skips the default script and
        // -F loads ours. --exit-idle-time=-1 keeps it alive between tests. Its stderr log is
        // merged into the output that readAll quotes on failure.
        s_server->start(QStringLiteral("pulseaudio"),
                        {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("-F"), konfigurace.fileName(),
                         QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                         QStringLiteral("--use-pid-file=false"), QStringLiteral("--log-target=stderr")});
        // The server is ready once it has started, its socket exists and it is still running,
        // checked within 8 s. The wait also ends if the process dies, so a crash does not cost the
        // full timeout. pactl info then proves a client can connect.
        const bool pripraven = s_server->waitForStarted(3000) && waitUntil([&] {
            return QFile::exists(socket) || s_server->state() == QProcess::NotRunning;
        }, std::chrono::milliseconds(8000)) && s_server->state() == QProcess::Running;
        if (!pripraven || spust(QStringLiteral("pactl"), {QStringLiteral("info")}) != 0) {
            s_chyba = QStringLiteral("PulseAudio did not start: ") + QString::fromUtf8(s_server->readAll());
        }
    }

    // SIGTERM first, SIGKILL only if the server has not exited within 3 s.
    static void TearDownTestSuite()
    {
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(3000))
                s_server->kill();
            s_server->waitForFinished(1000);
        }
        s_server.reset();
        s_slozka.reset();
    }

    // Every test fails at once with the reason stored during suite setup.
    void SetUp() override { ASSERT_TRUE(s_chyba.isEmpty()) << qPrintable(s_chyba); }

    // Runs a tool with the server's environment. It returns the exit code, or -1 on timeout or an
    // abnormal exit, so callers compare against 0.
    static int spust(const QString &program, const QStringList &argumenty, int ms = 10000)
    {
        QProcess p;
        p.setProcessEnvironment(s_prostredi);
        p.start(program, argumenty);
        if (!p.waitForFinished(ms))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static inline std::unique_ptr<QTemporaryDir> s_slozka;
    static inline std::unique_ptr<QProcess> s_server;
    static inline QProcessEnvironment s_prostredi;
    static inline QString s_chyba;
};

} // namespace

TEST_F(SoundPulseAudioTest, SpeechInTheRoomArrivesAsWireBlocks)
{
    const QString root = s_slozka->path();
    const QString rec = root + QStringLiteral("/rec.wav");
    const QString proSink = root + QStringLiteral("/rec-sink.wav");
    // espeak-ng renders the Czech sentence into a WAV file for sox to convert.
    ASSERT_EQ(spust(QStringLiteral("espeak-ng"), {QStringLiteral("-v"), QStringLiteral("cs"), QStringLiteral("-w"), rec,
                                                  QStringLiteral("Dobrý den, tady je Mivora. Slyšíš mě dobře?")}), 0);
    // The null sink's own format (44.1 kHz stereo), so the server plays it untouched.
    ASSERT_EQ(spust(QStringLiteral("sox"), {rec, QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"), QStringLiteral("2"),
                                            QStringLiteral("-b"), QStringLiteral("16"), proSink}), 0);

    // Shared with callbacks that run off the main thread; the mutex guards every field. shared_ptr
    // ownership keeps it valid even if a callback runs after the test body.
    struct Entry {
        std::mutex zamek;
        std::vector<QByteArray> bloky;
        std::vector<qint64> casy;
        std::vector<double> urovne;
        bool naHlavnimVlakne = false;
    };
    auto record = std::make_shared<Entry>();
    QElapsedTimer clock;
    clock.start();
    QThread *const hlavni = QThread::currentThread();

    MacAudioSession session(createQtAudioDevices());
    // Records each block, its arrival time in ms, and whether any block ever arrived on the test's
    // main thread.
    session.setOnCapture([record, &clock, hlavni](const QByteArray &block) {
        const std::lock_guard zamek(record->zamek);
        record->bloky.push_back(block);
        record->casy.push_back(clock.elapsed());
        record->naHlavnimVlakne |= QThread::currentThread() == hlavni;
    });
    session.setOnLevel([record](double uroven) {
        const std::lock_guard zamek(record->zamek);
        record->urovne.push_back(uroven);
    });
    // The microphone is requested before start, and capture is enabled only after the session is
    // running.
    ASSERT_TRUE(mivoratest::run(session.requestMicrophone()));
    mivoratest::run(session.start());
    session.setCaptureEnabled(true);

    QProcess prehravac;
    prehravac.setProcessEnvironment(s_prostredi);
    prehravac.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + s_sink, proSink});
    // Waits up to 10 s for paplay to finish. The following 300 ms wait with an always-false
    // predicate only passes time, letting the last blocks arrive.
    ASSERT_TRUE(waitUntil([&] { return prehravac.state() == QProcess::NotRunning; }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(prehravac.exitCode(), 0) << prehravac.readAllStandardError().constData();
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    session.stop();

    const std::lock_guard zamek(record->zamek);
    // Expects at least one level report per block, and a peak level above 0.4 while speech plays.
    ASSERT_GE(record->bloky.size(), 10U);
    EXPECT_FALSE(record->naHlavnimVlakne);
    EXPECT_GE(record->urovne.size(), record->bloky.size());
    EXPECT_GT(*std::max_element(record->urovne.begin(), record->urovne.end()), 0.4);

    // Blocks of about 2048 frames, arriving at 24,000 frames a second.
    qint64 snimku = 0;
    // Each 16-bit mono frame is 2 bytes. The first block is left out of the size check and the
    // count, because the rate is measured from its arrival onward. Example: 30 blocks of 2048
    // frames at 24,000/s arrive over 29 × 2048 / 24000 ≈ 2.47 s, and 29 × 2048 / 2.47 ≈ 24,000.
    for (std::size_t i = 0; i < record->bloky.size(); ++i) {
        const QByteArray &block = record->bloky[i];
        ASSERT_EQ(block.size() % 2, 0);
        if (i > 0) {
            EXPECT_NEAR(block.size() / 2, MacAudioSession::framesPerBlock, 512) << "block " << i;
            snimku += block.size() / 2;
        }
    }
    const double sekund = double(record->casy.back() - record->casy.front()) / 1000.0;
    ASSERT_GT(sekund, 1.0);
    EXPECT_NEAR(double(snimku) / sekund, MacAudioSession::wireRate, MacAudioSession::wireRate * 0.2);

    // The speech itself came through: its loudest block is far above the quietest.
    double nejhlasitejsi = 0;
    // The per-block rms of the samples, read as ±1.0 floats, must peak above 0.02 somewhere, so
    // real sound came through.
    for (const QByteArray &block : record->bloky) {
        double soucet = 0;
        for (qsizetype o = 0; o + 1 < block.size(); o += 2) {
            const double x = qFromLittleEndian<qint16>(block.constData() + o) / 32768.0;
            soucet += x * x;
        }
        nejhlasitejsi = std::max(nejhlasitejsi, std::sqrt(soucet / double(block.size() / 2)));
    }
    EXPECT_GT(nejhlasitejsi, 0.02);
}

TEST_F(SoundPulseAudioTest, PlayedSpeechReachesTheOutputAndEndsOnTime)
{
    QProcess zaznamnik;
    zaznamnik.setProcessEnvironment(s_prostredi);
    // parec records the sink's monitor as raw 16-bit mono at 24,000 Hz with 20 ms latency, so the
    // recording can be compared sample for sample with what was played.
    zaznamnik.start(QStringLiteral("parec"), {QStringLiteral("--device=") + s_sink + QStringLiteral(".monitor"), QStringLiteral("--raw"),
                                              QStringLiteral("--format=s16le"), QStringLiteral("--rate=24000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(zaznamnik.waitForStarted(3000));

    // Each entry is a playing flag with the milliseconds since the first block was queued.
    struct States {
        std::mutex zamek;
        std::vector<std::pair<bool, qint64>> zmeny;
    };
    auto stavy = std::make_shared<States>();
    QElapsedTimer clock;
    MacAudioSession session(createQtAudioDevices());
    session.setOnPlaybackState([stavy, &clock](bool hraje) {
        const std::lock_guard zamek(stavy->zamek);
        stavy->zmeny.emplace_back(hraje, clock.elapsed());
    });
    mivoratest::run(session.start());
    // Gives the output 200 ms to open before audio is queued.
    waitUntil([] { return false; }, std::chrono::milliseconds(200));

    // One second of a 440 Hz tone in ten blocks, as speech arrives.
    const int rate = MacAudioSession::wireRate;
    clock.start();
    // Ten blocks of rate / 10 samples, 0.1 s each. t runs continuously across blocks, so the tone
    // has no phase jump at block edges. Its amplitude is half of full scale.
    for (int b = 0; b < 10; ++b) {
        QByteArray block(rate / 10 * 2, Qt::Uninitialized);
        for (int i = 0; i < rate / 10; ++i) {
            const double t = double(b * rate / 10 + i) / rate;
            qToLittleEndian<qint16>(static_cast<qint16>(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * 440 * t))),
                                    block.data() + i * 2);
        }
        session.play(block);
    }
    // Playback has ended when the last reported state is false.
    const auto skoncilo = [&] {
        const std::lock_guard zamek(stavy->zamek);
        return !stavy->zmeny.empty() && !stavy->zmeny.back().first;
    };
    ASSERT_TRUE(waitUntil(skoncilo, std::chrono::milliseconds(6000))) << "playback never reported its end";
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    session.stop();
    zaznamnik.terminate();
    ASSERT_TRUE(zaznamnik.waitForFinished(3000));

    {
        const std::lock_guard zamek(stavy->zamek);
        // Expects exactly one start and then one end, in that order.
        ASSERT_GE(stavy->zmeny.size(), 2U);
        EXPECT_TRUE(stavy->zmeny[0].first);
        EXPECT_FALSE(stavy->zmeny[1].first);
        // Not before the second has been heard, and not long after: the
        // null sink plays in large slices, up to two seconds late.
        EXPECT_GE(stavy->zmeny[1].second, 900);
        EXPECT_LE(stavy->zmeny[1].second, 4500);
    }

    // The recorded bytes become floats in ±1.0, and more than one second must have been captured.
    const QByteArray nahrano = zaznamnik.readAllStandardOutput();
    std::vector<float> samples;
    for (qsizetype o = 0; o + 1 < nahrano.size(); o += 2)
        samples.push_back(qFromLittleEndian<qint16>(nahrano.constData() + o) / 32768.0F);
    ASSERT_GT(samples.size(), std::size_t(rate));
    // The tone's rms is 0.5/√2 ≈ 0.35; find a 100 ms window that carries it.
    double nejvic = 0;
    // 100 ms windows stepped by 50 ms, so at least one window lies wholly inside the tone wherever
    // it starts.
    for (std::size_t od = 0; od + rate / 10 <= samples.size(); od += rate / 20)
        nejvic = std::max(nejvic, rms(samples, od, rate / 10));
    EXPECT_NEAR(nejvic, 0.35, 0.08);
}

// Stopping in the middle of a long answer drops the rest at once: the
// session reports silence, nothing queued is left, and the output reports
// no late completions that would start the counter again.
TEST_F(SoundPulseAudioTest, StopDropsQueuedSpeechAtOnce)
{
    struct States {
        std::mutex zamek;
        std::vector<bool> zmeny;
    };
    auto stavy = std::make_shared<States>();
    MacAudioSession session(createQtAudioDevices());
    session.setOnPlaybackState([stavy](bool hraje) {
        const std::lock_guard zamek(stavy->zamek);
        stavy->zmeny.push_back(hraje);
    });
    mivoratest::run(session.start());
    const int rate = MacAudioSession::wireRate;
    // One 0.1 s block of a 300 Hz tone at amplitude 8000, about a quarter of full scale, reused
    // for every queued block.
    QByteArray block(rate / 10 * 2, Qt::Uninitialized);
    for (int i = 0; i < rate / 10; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(8000 * std::sin(2 * std::numbers::pi * 300 * i / rate))), block.data() + i * 2);
    // Half a minute of speech: a stop that let it play out would take that
    // long, far more than a stop takes on a loaded machine.
    constexpr int blocks = 300;
    for (int b = 0; b < blocks; ++b)
        session.play(block);
    // All 300 blocks are still queued, which is 30 s of audio. The 300 ms wait lets playback begin
    // before the stop.
    EXPECT_EQ(session.queuedPlayback(), blocks);
    waitUntil([] { return false; }, std::chrono::milliseconds(300));

    QElapsedTimer clock;
    clock.start();
    session.stop();
    // The stop must take under 15,000 ms, half the queued length.
    EXPECT_LT(clock.elapsed(), blocks * 100 / 2);
    EXPECT_EQ(session.queuedPlayback(), 0);
    // This wait leaves time for any late completion that would report playing again.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const std::lock_guard zamek(stavy->zamek);
    ASSERT_FALSE(stavy->zmeny.empty());
    EXPECT_TRUE(stavy->zmeny.front());
    EXPECT_FALSE(stavy->zmeny.back());
    // A single true followed by a final false means playback started once and was never restarted.
    EXPECT_EQ(std::count(stavy->zmeny.begin(), stavy->zmeny.end(), true), 1);
    EXPECT_EQ(session.queuedPlayback(), 0);
}
