// The voice session's sound side over the scripted device: the input level,
// conversion of captured buffers to the wire format, playback and its
// counter, start and stop, failures, and capture racing stop.
#include "FakeAudioDevices.h"
#include "MacAudioSession.h"
#include "RunTask.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

using Format = AudioDevices::Format;
using SampleType = Format::SampleType;

namespace {

/// Interleaved PCM of `snimku` frames; `sampleFormat(kanal, i)` gives each sample.
QByteArray pcm(const Format &format, int snimku, const std::function<double(int, int)> &sampleFormat)
{
    // Frames are written one after another, each with its channels in order. Any sample type other
    // than int16 is written as 32-bit little-endian float.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(snimku) * format.bytesPerFrame());
    for (int i = 0; i < snimku; ++i) {
        for (int k = 0; k < format.channels; ++k) {
            const double x = sampleFormat(k, i);
            if (format.sampleFormat == SampleType::int16) {
                char b[2];
                // Scales by 32768 and clamps before rounding, so 1.0 becomes 32767, -1.0 becomes
                // -32768 and 0.5 becomes 16384.
                qToLittleEndian<qint16>(static_cast<qint16>(std::lround(std::clamp(x * 32768.0, -32768.0, 32767.0))), b);
                data.append(b, 2);
            } else {
                char b[4];
                qToLittleEndian<float>(static_cast<float>(x), b);
                data.append(b, 4);
            }
        }
    }
    return data;
}

// A sine of the given amplitude, the same on every channel. posun shifts the phase by whole
// frames, so a block made with posun = b·frames continues exactly where the block before it
// stopped.
QByteArray ton(const Format &format, int snimku, double amplituda, double hz = 440, int posun = 0)
{
    return pcm(format, snimku, [&](int, int i) {
        return amplituda * std::sin(2 * std::numbers::pi * hz * (i + posun) / format.sampleRate);
    });
}

// Reads only the first sample of each whole frame, back on the scale pcm wrote, and ignores a
// trailing partial frame. int16 values are divided by 32768, so 16384 reads back as 0.5.
std::vector<float> vzorkyKanalu0(const QByteArray &data, const Format &format)
{
    std::vector<float> samples;
    const int naSnimek = format.bytesPerFrame();
    for (qsizetype o = 0; o + naSnimek <= data.size(); o += naSnimek) {
        const char *p = data.constData() + o;
        samples.push_back(format.sampleFormat == SampleType::int16 ? qFromLittleEndian<qint16>(p) / 32768.0F : qFromLittleEndian<float>(p));
    }
    return samples;
}

// Largest absolute sample, or 0 for an empty vector.
float spicka(const std::vector<float> &samples)
{
    float m = 0;
    for (const float x : samples)
        m = std::max(m, std::abs(x));
    return m;
}

class MacAudioSessionTest : public ::testing::Test
{
protected:
    // m_zarizeni is declared before m_session, so the shared state exists when the session's
    // device is built from it. The test keeps that state to script the input and read back what
    // was played.
    MacAudioSessionTest()
        : m_zarizeni(std::make_shared<FakeAudioDevices::State>())
        , m_session(std::make_unique<FakeAudioDevices>(m_zarizeni))
    {
        // Each callback records under m_zamek because the racing test delivers captures from
        // another thread.
        m_session.setOnCapture([this](const QByteArray &block) {
            const std::lock_guard zamek(m_zamek);
            m_bloky.push_back(block);
        });
        m_session.setOnLevel([this](double uroven) {
            const std::lock_guard zamek(m_zamek);
            m_urovne.push_back(uroven);
        });
        m_session.setOnPlaybackState([this](bool hraje) {
            const std::lock_guard zamek(m_zamek);
            m_stavy.push_back(hraje);
        });
    }

    // The device side also reads this state, so writes take its mutex.
    void nastavVstup(const Format &format)
    {
        const std::lock_guard zamek(m_zarizeni->mutex);
        m_zarizeni->input = format;
    }
    void nastavVystup(const Format &format)
    {
        const std::lock_guard zamek(m_zarizeni->mutex);
        m_zarizeni->output = format;
    }
    void zachyt(const QByteArray &samples) { FakeAudioDevices::capture(*m_zarizeni, samples); }
    // Returns a copy taken under the device mutex, so callers can inspect it after the lock is
    // released.
    QList<QByteArray> prehrano() const
    {
        const std::lock_guard zamek(m_zarizeni->mutex);
        return m_zarizeni->played;
    }

    // Shared with every FakeAudioDevices built in a test, so sessions created inside a test see
    // the same scripted formats and played list.
    std::shared_ptr<FakeAudioDevices::State> m_zarizeni;
    MacAudioSession m_session;
    // Guards the three vectors below.
    std::mutex m_zamek;
    std::vector<QByteArray> m_bloky;
    std::vector<double> m_urovne;
    std::vector<bool> m_stavy;
};

} // namespace

// The expected values fit a linear map of -55..0 dBFS onto 0..1. An RMS of 0.0178 is about -35
// dBFS, and (-35+55)/55 ≈ 0.364. Full scale gives 1, and 0.001, at -60 dBFS, gives 0.
TEST(MacAudioSessionLevel, ReadsRmsOfChannelZeroOnTheDecibelScale)
{
    const Format float1{48000, 1, SampleType::float32};
    const Format int16{24000, 1, SampleType::int16};
    const Format float2{48000, 2, SampleType::float32};
    // Alternates +a and -a frame by frame, so the RMS is exactly a.
    const auto ctverec = [](double a) { return [a](int, int i) { return i % 2 == 0 ? a : -a; }; };
    struct TableCase {
        const char *nazev;
        Format format;
        QByteArray data;
        double uroven;
    };
    // The int16 full-scale case reads back 32767/32768 on its positive half, which is still within
    // the 2e-3 tolerance. The stereo case is silent on channel 0, so its 0 shows that only channel
    // 0 is measured. Seven bytes are less than one 8-byte stereo float frame.
    const TableCase pripady[] = {
        {"silence", float1, pcm(float1, 2048, [](int, int) { return 0.0; }), 0},
        {"full-scale square", float1, pcm(float1, 2048, ctverec(1.0)), 1},
        {"rms 0.0178", float1, pcm(float1, 2048, ctverec(0.0178)), 0.3638},
        {"int16 full-scale square", int16, pcm(int16, 2048, ctverec(1.0)), 1},
        {"int16 rms 0.0178", int16, pcm(int16, 2048, ctverec(0.0178)), 0.3638},
        {"below -55 dBFS", float1, pcm(float1, 2048, ctverec(0.001)), 0},
        {"loud second channel only", float2, pcm(float2, 2048, [](int k, int i) { return k == 0 ? 0.0 : (i % 2 ? 1.0 : -1.0); }), 0},
        {"empty", float1, QByteArray(), 0},
        {"less than one frame", float2, QByteArray(7, '\x7f'), 0},
        {"unusable format", Format{}, QByteArray(64, '\x7f'), 0},
    };
    for (const TableCase &p : pripady)
        EXPECT_NEAR(MacAudioSession::inputLevel(p.data, p.format), p.uroven, 2e-3) << p.nazev;
}

TEST_F(MacAudioSessionTest, CaptureIsConvertedToWireFramesAtTheWireRate)
{
    struct TableCase {
        Format vstup;
        int framesPerBlock;
    };
    // Expected block sizes follow framesPerBlock·wireRate/sampleRate with a 24 kHz wire. So 2048
    // frames at 48 kHz give 1024, at 44.1 kHz they give 1114.6, 1024 frames at 16 kHz give 1536,
    // and 4096 frames at 96 kHz give 1024.
    const TableCase pripady[] = {
        {{48000, 2, SampleType::float32}, 2048},
        {{44100, 1, SampleType::int16}, 2048},
        {{16000, 1, SampleType::float32}, 1024},
        {{24000, 1, SampleType::int16}, 2048},
        {{96000, 6, SampleType::int16}, 4096},
    };
    for (const TableCase &p : pripady) {
        const QString nazev = QStringLiteral("%1 Hz, %2 ch").arg(p.vstup.sampleRate).arg(p.vstup.channels);
        // A second start on a running session does not reopen the device, so each case stops first
        // to make its new input format take effect. On the first pass nothing is running yet.
        nastavVstup(p.vstup);
        m_session.stop();
        mivoratest::run(m_session.start());
        m_session.setCaptureEnabled(true);
        // The size check right after the loop relies on each zachyt call delivering its block
        // before returning.
        m_bloky.clear();
        const int bloku = 12;
        for (int b = 0; b < bloku; ++b)
            zachyt(ton(p.vstup, p.framesPerBlock, 0.5, 440, b * p.framesPerBlock));
        ASSERT_EQ(m_bloky.size(), std::size_t{bloku}) << qPrintable(nazev);

        const double ocekavano = double(p.framesPerBlock) * MacAudioSession::wireRate / p.vstup.sampleRate;
        std::vector<float> vse;
        for (std::size_t b = 0; b < m_bloky.size(); ++b) {
            // Wire blocks are int16 mono, so the byte count must be even, and half of it is the
            // frame count.
            ASSERT_EQ(m_bloky[b].size() % 2, 0);
            // The resampler holds back a few samples of the first block.
            if (b > 0)
                EXPECT_NEAR(m_bloky[b].size() / 2, ocekavano, 2) << qPrintable(nazev) << " block " << b;
            const std::vector<float> v = vzorkyKanalu0(m_bloky[b], {MacAudioSession::wireRate, 1, SampleType::int16});
            vse.insert(vse.end(), v.begin(), v.end());
        }
        // The tolerance of 64 covers the samples held back at the start of the stream.
        EXPECT_NEAR(double(vse.size()), ocekavano * bloku, 64) << qPrintable(nazev);
        // Amplitude kept, every channel averaged in, and no clicks where blocks join:
        // consecutive samples of a 440 Hz tone at 24 kHz differ by at most 0.5·2π·440/24000.
        EXPECT_NEAR(spicka(vse), 0.5F, 0.02F) << qPrintable(nazev);
        // Starting at sample 100 keeps the start of the stream out of the jump check. The 0.07
        // bound sits above the 0.0576 that a clean tone allows.
        float skok = 0;
        for (std::size_t i = 100; i + 1 < vse.size(); ++i)
            skok = std::max(skok, std::abs(vse[i + 1] - vse[i]));
        EXPECT_LT(skok, 0.07F) << qPrintable(nazev);
    }
}

TEST_F(MacAudioSessionTest, WireRateInt16PassesThroughUnchanged)
{
    const Format wire{MacAudioSession::wireRate, 1, SampleType::int16};
    // Input already in the wire format comes out as one block whose bytes equal the input.
    nastavVstup(wire);
    mivoratest::run(m_session.start());
    m_session.setCaptureEnabled(true);
    const QByteArray data = ton(wire, 2048, 0.3);
    zachyt(data);
    ASSERT_EQ(m_bloky.size(), 1U);
    EXPECT_EQ(m_bloky[0], data);
}

TEST_F(MacAudioSessionTest, DisabledCaptureStillReportsLevels)
{
    const Format vstup{48000, 1, SampleType::float32};
    nastavVstup(vstup);
    mivoratest::run(m_session.start());
    // Capture stays off after start until setCaptureEnabled(true) is called.
    EXPECT_FALSE(m_session.captureEnabled());
    zachyt(ton(vstup, 2048, 1.0));
    zachyt(pcm(vstup, 2048, [](int, int) { return 0.0; }));
    EXPECT_TRUE(m_bloky.empty());
    ASSERT_EQ(m_urovne.size(), 2U);
    // A full-scale sine has an RMS of about 0.707, near -3 dBFS, which the level scale puts near
    // 0.945.
    EXPECT_GT(m_urovne[0], 0.9);
    EXPECT_EQ(m_urovne[1], 0);

    m_session.setCaptureEnabled(true);
    zachyt(ton(vstup, 2048, 1.0));
    EXPECT_EQ(m_bloky.size(), 1U);
    // Enabling capture adds a block and keeps level reports going, so each count rises by one.
    EXPECT_EQ(m_urovne.size(), 3U);
}

TEST_F(MacAudioSessionTest, PlayConvertsWholeWireFramesToTheOutputFormat)
{
    // Encodes one int16 wire sample as two little-endian bytes.
    const auto wireVzorek = [](qint16 v) {
        QByteArray b(2, 0);
        qToLittleEndian<qint16>(v, b.data());
        return b;
    };
    struct TableCase {
        const char *nazev;
        Format vystup;
        QByteArray data;
        int snimku; // expected output frames, -1 for none
        int tolerance;
    };
    const Format wire{MacAudioSession::wireRate, 1, SampleType::int16};
    // A single byte is not a whole wire frame, so nothing is queued. Three bytes hold one frame
    // plus a spare byte that is dropped. 2048 frames at 24 kHz become about 4096 at 48 kHz.
    const TableCase pripady[] = {
        {"one byte", wire, QByteArray(1, '\x10'), -1, 0},
        {"three bytes, same format", wire, wireVzorek(12345) + "\x7f", 1, 0},
        {"three bytes, stereo float", {24000, 2, SampleType::float32}, wireVzorek(16384) + "\x7f", 1, 0},
        {"2048 frames to 48 kHz stereo", {48000, 2, SampleType::float32}, ton(wire, 2048, 0.5), 4096, 64},
    };
    for (const TableCase &p : pripady) {
        // A fresh session per case on the shared state, so the output format set next is the one
        // read at start and queuedPlayback begins at zero.
        MacAudioSession session(std::make_unique<FakeAudioDevices>(m_zarizeni));
        nastavVystup(p.vystup);
        {
            const std::lock_guard zamek(m_zarizeni->mutex);
            // Cleared so that only this case's output is counted.
            m_zarizeni->played.clear();
        }
        mivoratest::run(session.start());
        session.play(p.data);
        const QList<QByteArray> hrano = prehrano();
        if (p.snimku < 0) {
            EXPECT_TRUE(hrano.isEmpty()) << p.nazev;
            EXPECT_EQ(session.queuedPlayback(), 0) << p.nazev;
            continue;
        }
        ASSERT_EQ(hrano.size(), 1) << p.nazev;
        // Output must be whole frames of the output format.
        EXPECT_EQ(hrano[0].size() % p.vystup.bytesPerFrame(), 0) << p.nazev;
        EXPECT_NEAR(hrano[0].size() / p.vystup.bytesPerFrame(), p.snimku, p.tolerance) << p.nazev;
        EXPECT_EQ(session.queuedPlayback(), 1) << p.nazev;
    }
    // The exact sample values where no resampling is involved.
    nastavVystup({24000, 2, SampleType::float32});
    MacAudioSession session(std::make_unique<FakeAudioDevices>(m_zarizeni));
    mivoratest::run(session.start());
    {
        const std::lock_guard zamek(m_zarizeni->mutex);
        m_zarizeni->played.clear();
    }
    // The rates match, so samples map one to one: -16384/32768 = -0.5 and 8192/32768 = 0.25. Each
    // is written to both channels, giving four floats in 16 bytes.
    session.play(wireVzorek(-16384) + wireVzorek(8192));
    ASSERT_EQ(prehrano().size(), 1);
    const QByteArray hrano = prehrano().at(0);
    ASSERT_EQ(hrano.size(), 16);
    const float ocekavane[] = {-0.5F, -0.5F, 0.25F, 0.25F};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(qFromLittleEndian<float>(hrano.constData() + i * 4), ocekavane[i]);
}

TEST_F(MacAudioSessionTest, PlayBeforeStartOrAfterStopDoesNothing)
{
    // Before start there is no output, so play neither plays anything nor reports a state.
    m_session.play(QByteArray(4800, '\x01'));
    EXPECT_TRUE(prehrano().isEmpty());
    EXPECT_TRUE(m_stavy.empty());
    mivoratest::run(m_session.start());
    m_session.stop();
    // stop itself reports false, so that report is cleared and the check below sees only what play
    // did after stop.
    m_stavy.clear();
    m_session.play(QByteArray(4800, '\x01'));
    EXPECT_TRUE(prehrano().isEmpty());
    EXPECT_TRUE(m_stavy.empty());
    EXPECT_EQ(m_session.queuedPlayback(), 0);
}

TEST_F(MacAudioSessionTest, PlaybackStateFollowsTheCounter)
{
    mivoratest::run(m_session.start());
    const QByteArray block = ton({24000, 1, SampleType::int16}, 2400, 0.4);
    // Only the play that takes the counter from 0 to 1 reports true; the second play only raises
    // it to 2.
    m_session.play(block);
    m_session.play(block);
    EXPECT_EQ(m_stavy, std::vector<bool>{true});
    EXPECT_EQ(m_session.queuedPlayback(), 2);

    // Completes the oldest queued buffer. false is reported only when the counter reaches 0.
    ASSERT_TRUE(FakeAudioDevices::finishFirstPlayback(*m_zarizeni));
    EXPECT_EQ(m_stavy, std::vector<bool>{true});
    EXPECT_EQ(m_session.queuedPlayback(), 1);
    ASSERT_TRUE(FakeAudioDevices::finishFirstPlayback(*m_zarizeni));
    EXPECT_EQ(m_stavy, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_session.queuedPlayback(), 0);

    // Playing again after the queue ran dry is a new start.
    m_session.play(block);
    EXPECT_EQ(m_stavy, (std::vector<bool>{true, false, true}));
}

TEST_F(MacAudioSessionTest, CompletionsAfterStopKeepTheCounterAtZero)
{
    mivoratest::run(m_session.start());
    const QByteArray block = ton({24000, 1, SampleType::int16}, 2400, 0.4);
    m_session.play(block);
    m_session.play(block);
    // The output reports these only after the session has stopped.
    QList<std::function<void()>> pozdni;
    {
        const std::lock_guard zamek(m_zarizeni->mutex);
        // The queued completions are taken out of the device before stop and run by hand
        // afterwards, acting as an output that reports late.
        pozdni.swap(m_zarizeni->pending);
    }
    m_session.stop();
    // stop zeroes the counter and reports false at once.
    EXPECT_EQ(m_stavy, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_session.queuedPlayback(), 0);
    // Each late completion still reports false, but the counter stays at zero.
    for (const auto &played : pozdni)
        played();
    EXPECT_EQ(m_session.queuedPlayback(), 0);
    EXPECT_EQ(m_stavy, (std::vector<bool>{true, false, false, false}));

    // A new session starts counting from zero.
    mivoratest::run(m_session.start());
    m_session.play(block);
    EXPECT_EQ(m_session.queuedPlayback(), 1);
    EXPECT_EQ(m_stavy.back(), true);
}

TEST_F(MacAudioSessionTest, StartTwiceOpensOnceAndStartAfterStopReopens)
{
    // The second start finds the session running and does not open the device again.
    mivoratest::run(m_session.start());
    mivoratest::run(m_session.start());
    EXPECT_TRUE(m_session.running());
    EXPECT_EQ(m_zarizeni->starts, 1);
    // The session asks the device for its own block size.
    EXPECT_EQ(m_zarizeni->framesPerBlock, MacAudioSession::framesPerBlock);

    m_session.setCaptureEnabled(true);
    // stop also turns capture off and reports false even with nothing queued.
    m_session.stop();
    EXPECT_FALSE(m_session.running());
    EXPECT_FALSE(m_zarizeni->running);
    EXPECT_FALSE(m_session.captureEnabled());
    EXPECT_EQ(m_stavy, std::vector<bool>{false});

    // The output format learned first is kept even if the device now reports none.
    m_zarizeni->output.reset();
    mivoratest::run(m_session.start());
    EXPECT_EQ(m_zarizeni->starts, 2);
    m_session.setCaptureEnabled(true);
    zachyt(ton({48000, 1, SampleType::float32}, 2048, 0.5));
    EXPECT_EQ(m_bloky.size(), 1U);
    // 480 bytes are 240 whole wire frames, so one buffer is played.
    m_session.play(QByteArray(480, '\x01'));
    EXPECT_EQ(prehrano().size(), 1);
}

TEST_F(MacAudioSessionTest, FailedStartsSayWhyAndLeaveTheSessionStopped)
{
    using Case = MacAudioError::Case;
    struct TableCase {
        const char *nazev;
        std::function<void(FakeAudioDevices::State &)> priprav;
        std::optional<Case> chyba; // none: the device's own error
    };
    // Each case with a Case must fail with that MacAudioError. The last case must pass the
    // device's runtime_error through with its message. A missing input, an input with zero rate or
    // channels, and a missing output all map to microphoneUnavailable.
    const TableCase pripady[] = {
        {"refused", [](auto &s) { s.allowed = false; }, Case::microphoneDenied},
        {"no input", [](auto &s) { s.input.reset(); }, Case::microphoneUnavailable},
        {"input without rate", [](auto &s) { s.input = Format{0, 1, SampleType::float32}; }, Case::microphoneUnavailable},
        {"input without channels", [](auto &s) { s.input = Format{48000, 0, SampleType::int16}; }, Case::microphoneUnavailable},
        {"no output", [](auto &s) { s.output.reset(); }, Case::microphoneUnavailable},
        {"device throws", [](auto &s) { s.startError = QStringLiteral("device busy"); }, std::nullopt},
    };
    for (const TableCase &p : pripady) {
        // A fresh state per case keeps one case's setup from leaking into the next.
        auto stav = std::make_shared<FakeAudioDevices::State>();
        p.priprav(*stav);
        MacAudioSession session(std::make_unique<FakeAudioDevices>(stav));
        try {
            mivoratest::run(session.start());
            // Reaching this line means start did not throw.
            ADD_FAILURE() << p.nazev << ": started";
        } catch (const MacAudioError &e) {
            EXPECT_EQ(std::optional(e.errorCase()), p.chyba) << p.nazev;
            EXPECT_FALSE(e.text().isEmpty()) << p.nazev;
        } catch (const std::runtime_error &e) {
            EXPECT_FALSE(p.chyba.has_value()) << p.nazev;
            EXPECT_STREQ(e.what(), "device busy") << p.nazev;
        }
        // Whatever the failure, neither the session nor the device is left running, and play does
        // nothing.
        EXPECT_FALSE(session.running()) << p.nazev;
        EXPECT_FALSE(stav->running) << p.nazev;
        session.play(QByteArray(480, '\x01'));
        EXPECT_TRUE(stav->played.isEmpty()) << p.nazev;
    }
}

TEST_F(MacAudioSessionTest, MicrophoneAnswerComesFromTheDevice)
{
    // The answer follows the device's allowed flag.
    EXPECT_TRUE(mivoratest::run(m_session.requestMicrophone()));
    m_zarizeni->allowed = false;
    EXPECT_FALSE(mivoratest::run(m_session.requestMicrophone()));
}

// Buffers keep arriving on another thread while the main thread stops and
// starts and the microphone changes format: a buffer in flight must never
// use a converter that stop has let go of.
TEST_F(MacAudioSessionTest, CaptureRacingStopAndStartIsSafe)
{
    const Format formaty[] = {{48000, 2, SampleType::float32}, {44100, 1, SampleType::int16}};
    const QByteArray bloky[] = {ton(formaty[0], 2048, 0.5), ton(formaty[1], 2048, 0.5)};
    // Counts every buffer the audio thread offers, whether or not a receiver was set.
    std::atomic<int> doruceno{0};
    mivoratest::run(m_session.start());
    m_session.setCaptureEnabled(true);

    // Stopped and waited for however the test ends: a start below that
    // throws ends this test, not the whole program.
    std::jthread audio([&](const std::stop_token &stop) {
        while (!stop.stop_requested()) {
            // As a device does: the receiver is taken under the lock and
            // called without it, so it may run while stop is under way.
            AudioDevices::BlockReceiver receiver;
            Format format;
            {
                const std::lock_guard zamek(m_zarizeni->mutex);
                receiver = m_zarizeni->receiver;
                // The receiver and the format are read in one locked step, so they form one
                // consistent snapshot of the shared state.
                format = *m_zarizeni->input;
            }
            // An empty receiver is skipped, and the pass still counts.
            if (receiver)
                receiver(bloky[format == formaty[0] ? 0 : 1], format);
            doruceno.fetch_add(1);
        }
    });
    // Each round stops, switches the microphone between the two formats and starts again, so the
    // session's setup is torn down and rebuilt 300 times while the other thread captures.
    for (int kolo = 0; kolo < 300; ++kolo) {
        m_session.stop();
        nastavVstup(formaty[kolo % 2]);
        mivoratest::run(m_session.start());
        m_session.setCaptureEnabled(true);
        const int pred = doruceno.load();
        // Every tenth round waits until the audio thread has offered two more buffers, which gives
        // captures time to reach a running session.
        while (doruceno.load() < pred + 2 && kolo % 10 == 0)
            std::this_thread::yield();
    }
    audio.request_stop();
    audio.join();

    // The audio thread has been joined, so no capture can still be appending.
    const std::lock_guard zamek(m_zamek);
    EXPECT_FALSE(m_bloky.empty());
    for (const QByteArray &block : m_bloky) {
        // Every block, whichever format produced it, must hold whole int16 samples.
        ASSERT_EQ(block.size() % 2, 0);
        // 2048 frames at 44.1 kHz give the most: 1114.6 wire frames.
        EXPECT_LE(block.size() / 2, 1116);
    }
}
