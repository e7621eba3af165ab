// Cost of one captured block of the voice session: 2048 frames of 48 kHz
// float mono, as a microphone delivers them, measured, converted to 24 kHz
// 16-bit and wrapped in the message that carries it to the realtime service.
#include "FakeAudioDevices.h"
#include "MacAudioSession.h"
#include "MacRealtimeClient.h"
#include "QtBenchmarkMain.h"
#include "Resampler.h"

#include <QtEndian>

#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using Format = AudioDevices::Format;

const Format s_mikrofon{48000, 1, Format::SampleType::float32};
const Format s_wire{MacAudioSession::wireRate, 1, Format::SampleType::int16};

/// Speech-like input: two tones and a little noise, so nothing is constant.
QByteArray blok(int cislo)
{
    QByteArray data(MacAudioSession::framesPerBlock * 4, Qt::Uninitialized);
    unsigned sum = 12345U + static_cast<unsigned>(cislo);
    for (int i = 0; i < MacAudioSession::framesPerBlock; ++i) {
        const double t = double(cislo * MacAudioSession::framesPerBlock + i) / s_mikrofon.sampleRate;
        sum = sum * 1103515245U + 12345U;
        const double x = 0.3 * std::sin(2 * std::numbers::pi * 180 * t) + 0.1 * std::sin(2 * std::numbers::pi * 2300 * t)
                       + 0.01 * (double(sum >> 16) / 32768.0 - 1.0);
        qToLittleEndian<float>(static_cast<float>(x), data.data() + i * 4);
    }
    return data;
}

} // namespace

// The whole road from the device callback to the message text.
static void BM_CaptureBlock(benchmark::State &state)
{
    auto zarizeni = std::make_shared<FakeAudioDevices::State>();
    zarizeni->input = s_mikrofon;
    MacAudioSession session(std::make_unique<FakeAudioDevices>(zarizeni));
    double uroven = 0;
    qsizetype bajtu = 0;
    session.setOnLevel([&](double u) { uroven = u; });
    session.setOnCapture([&](const QByteArray &wire) { bajtu += MacRealtimeClient::appendMessage(wire).size(); });
    QCoro::waitFor(session.start());
    session.setCaptureEnabled(true);
    const QByteArray bloky[] = {blok(0), blok(1), blok(2), blok(3)};
    int i = 0;
    for (auto _ : state) {
        FakeAudioDevices::capture(*zarizeni, bloky[i++ % 4]);
        benchmark::DoNotOptimize(uroven);
        benchmark::DoNotOptimize(bajtu);
    }
}
BENCHMARK(BM_CaptureBlock)->Unit(benchmark::kMicrosecond);

static void BM_Level(benchmark::State &state)
{
    const QByteArray data = blok(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(MacAudioSession::inputLevel(data, s_mikrofon));
}
BENCHMARK(BM_Level)->Unit(benchmark::kMicrosecond);

static void BM_Conversion(benchmark::State &state)
{
    const auto prevodnik = Resampler::create(s_mikrofon, s_wire);
    const QByteArray bloky[] = {blok(0), blok(1), blok(2), blok(3)};
    int i = 0;
    for (auto _ : state) {
        const QByteArray &data = bloky[i++ % 4];
        benchmark::DoNotOptimize(prevodnik->convert(data.constData(), data.size()));
    }
}
BENCHMARK(BM_Conversion)->Unit(benchmark::kMicrosecond);

// The base64 of one converted block, the bulk of the message text.
static void BM_Base64(benchmark::State &state)
{
    const auto prevodnik = Resampler::create(s_mikrofon, s_wire);
    const QByteArray data = blok(1);
    const QByteArray wire = prevodnik->convert(data.constData(), data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(wire.toBase64());
}
BENCHMARK(BM_Base64)->Unit(benchmark::kMicrosecond);

static void BM_AppendMessage(benchmark::State &state)
{
    const auto prevodnik = Resampler::create(s_mikrofon, s_wire);
    const QByteArray data = blok(1);
    const QByteArray wire = prevodnik->convert(data.constData(), data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(MacRealtimeClient::appendMessage(wire));
}
BENCHMARK(BM_AppendMessage)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
