// Memory over a ten-minute voice conversation with the stand-in realtime
// service: the microphone's blocks go out, the assistant's speech comes in
// and is played, transcripts and tool calls pass now and then. Time is
// compressed (nothing waits for the wall clock), so what is measured is
// what the conversation keeps, not how long it takes. The resident size is
// read after every simulated minute; it must stay flat.
#include "FakeAudioDevices.h"
#include "FakeRealtimeServer.h"
#include "MacRealtimeClient.h"
#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <QCoro/QCoroTask>

#include <cmath>

using nlohmann::json;

namespace {

double rezidentniMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &radek : status.readAll().split('\n'))
        if (radek.startsWith("VmRSS:"))
            return radek.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

void zpracujUdalosti(int kolikrat = 3)
{
    for (int i = 0; i < kolikrat; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QCoro::Task<json> hotovo(std::string /*nazev*/, json /*argumenty*/)
{
    co_return json{{"ok", true}};
}

void BM_DesetMinutRozhovoru(benchmark::State &state)
{
    QTemporaryDir slozka;
    FakeRealtimeServer sluzba;
    auto settings = std::make_shared<QSettings>(slozka.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    settings->setValue(QStringLiteral("openai.baseURL"), sluzba.address().toString());
    auto audio = std::make_shared<FakeAudioDevices::State>();
    MacRealtimeClient klient(settings,
                             std::make_unique<MacAudioSession>(std::make_unique<FakeAudioDevices>(audio)),
                             FakeRealtimeServer::ca());
    klient.setOnToolCall(&hotovo);

    // 2048 frames of 48 kHz float, about 43 ms of microphone.
    QByteArray blok(2048 * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<float *>(blok.data());
    for (int i = 0; i < 2048; ++i)
        samples[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 300 * i / 48000.0));
    // 200 ms of the assistant's speech in the wire format.
    QByteArray rec(4800 * 2, Qt::Uninitialized);
    for (int i = 0; i < 4800; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(6000 * std::sin(2 * M_PI * 180 * i / 24000.0)), rec.data() + 2 * i);
    const std::string delta = rec.toBase64().toStdString();

    constexpr int blokuZaMinutu = 60 * 48000 / 2048;
    std::vector<double> poMinutach;
    for (auto _ : state) {
        QCoro::waitFor(klient.start(QStringLiteral("sk-test"), QStringLiteral("sage"), QStringLiteral("Buď stručná."),
                                    json::array()));
        if (!sluzba.waitForConnection()) {
            state.SkipWithError("the stand-in service did not connect");
            return;
        }
        zpracujUdalosti();
        poMinutach.push_back(rezidentniMiB());
        for (int minuta = 0; minuta < 10; ++minuta) {
            for (int i = 0; i < blokuZaMinutu; ++i) {
                FakeAudioDevices::capture(*audio, blok);
                // Half of the time the assistant speaks: one delta per ~200 ms.
                if (i % 10 == 0 && (i / 700) % 2 == 1) {
                    sluzba.send(json{{"type", "response.output_audio.delta"}, {"delta", delta}});
                }
                if (i % 8 == 0) {
                    zpracujUdalosti(1);
                    FakeAudioDevices::finishPlayback(*audio);
                }
                if (i % 233 == 0) {
                    sluzba.send(json{{"type", "conversation.item.input_audio_transcription.completed"},
                                      {"transcript", "Jaké mám dnes schůzky? " + std::to_string(i)}});
                    sluzba.send(json{{"type", "response.output_audio_transcript.done"},
                                      {"transcript", "Máš dvě schůzky, v deset a ve dvě. " + std::to_string(i)}});
                }
            }
            sluzba.send(json{{"type", "response.function_call_arguments.done"},
                              {"name", "mac_calendar_list"},
                              {"call_id", "call_" + std::to_string(minuta)},
                              {"arguments", R"({"from":"2026-12-15"})"}});
            zpracujUdalosti(20);
            // What the stand-ins keep is the test's, not the app's.
            sluzba.clearReceived();
            {
                const std::lock_guard zamek(audio->mutex);
                audio->played.clear();
            }
            poMinutach.push_back(rezidentniMiB());
        }
        klient.stop(false);
        zpracujUdalosti();
    }
    state.counters["rss_start_MiB"] = poMinutach.front();
    state.counters["rss_1min_MiB"] = poMinutach.at(1);
    state.counters["rss_5min_MiB"] = poMinutach.at(5);
    state.counters["rss_10min_MiB"] = poMinutach.back();
    state.counters["growth_1to10min_MiB"] = poMinutach.back() - poMinutach.at(1);
}
BENCHMARK(BM_DesetMinutRozhovoru)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return runQtBenchmarks(argc, argv);
}
