// The whole road of one file read on loopback: the simulated phone sends a
// "mac.files.read" tool call through the test relay to Companion's secure
// link, Companion's dispatcher reads a 1 KiB, 64 KiB or 256 KiB file from an allowed
// folder and the result goes back the same way. Against it, a raw WebSocket
// echo of the reply's bytes through the same relay process; the ratio is
// reported (target: within 3x for 1 KiB).
#include "CompanionTestEnv.h"
#include "EventRecorder.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "QtBenchmarkMain.h"
#include "RawEcho.h"
#include "RelayFixtures.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"
#include "SimulatedPhone.h"
#include "Slozky.h"
#include "TestRelay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// A Companion already paired with a simulated phone through one test relay,
// with one allowed folder holding the files to read.
struct Cesta {
    QTemporaryDir slozka;
    CompanionTestEnv env;
    TestRelay relay;
    std::unique_ptr<SimulatedPhone> phone;
    std::unique_ptr<Companion> companion;

    Cesta()
    {
        const QString povolena = slozka.path() + "/projekt";
        QDir(slozka.path()).mkpath("projekt");
        for (const auto &[jmeno, size] :
             {std::pair{"1k.txt", 1024}, std::pair{"64k.txt", 65536}, std::pair{"256k.txt", 262144}}) {
            QFile soubor(povolena + "/" + jmeno);
            if (soubor.open(QIODevice::WriteOnly))
                soubor.write(QByteArray(size, 'x'));
        }

        relay.listen();
        Companion::Environment prostredi = env.environment();
        prostredi.spojeni.timing.pingEvery = 60s;
        DeviceIdentity mac;
        phone = std::make_unique<SimulatedPhone>(prostredi.spojeni);
        const PairID pair = RelayFixtures::createPair(relay, mac, phone->identity());
        phone->setMac(RelayFixtures::peer(relay, pair, mac, DeviceRole::mac));
        auto uloziste = std::make_unique<PametoveUloziste>();
        QCoro::waitFor(
            uloziste->ulozProtejsek(RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone)));
        QCoro::waitFor(uloziste->ulozIdentitu(std::move(mac)));

        companion = std::make_unique<Companion>(std::move(uloziste), prostredi);
        companion->setRelayAdresa(relay.address().toString());
        companion->slozky().addChosen({povolena});
        QCoro::waitFor(companion->spust());
        phone->connectSession();
        QCoro::waitFor(phone->waitReady(5s));
    }

    ~Cesta()
    {
        companion.reset();
        QCoro::waitFor(phone->disconnectSession());
    }
};

// Sends the call and waits for its tool result; status reports may come in
// between. One wait per round trip, as on the echo's side.
[[nodiscard]] QCoro::Task<std::optional<SimulatedPhone::Received>> zavolej(SimulatedPhone *phone, MacPayload volani)
{
    co_await phone->send(std::move(volani), "bench");
    while (true) {
        auto prijato = co_await phone->next(10s);
        if (!prijato || std::holds_alternative<MacPayload::ToolResult>(prijato->payload.value))
            co_return prijato;
    }
}

void BM_FileReadWholeRoad(benchmark::State &state)
{
    const auto size = state.range(0);
    Cesta cesta;
    if (!cesta.phone->isReady()) {
        state.SkipWithError("the session did not come up");
        return;
    }
    RawEcho echo(cesta.relay.port());

    const std::string jmeno = std::to_string(size / 1024) + "k.txt";
    const MacPayload volani{MacPayload::ToolCall{"mac.files.read", json{{"path", jmeno}}.dump()}};
    // The echo carries what the Mac's answer carries: the encoded result.
    const json obsah{{"content", std::string(std::size_t(size), 'x')}};
    const MacPayload odpoved{MacPayload::ToolResult{true, dumpJson(obsah)}};
    const QByteArray syrove = QByteArray::fromStdString(encodeJson(odpoved, DateCoding::wire));

    Clock::duration cela{};
    Clock::duration surove{};
    for (auto _ : state) {
        const auto a = Clock::now();
        auto zpet = QCoro::waitFor(zavolej(cesta.phone.get(), volani));
        const auto b = Clock::now();
        const auto ozvena = echo.roundTrip(syrove);
        const auto *vysledek = zpet ? std::get_if<MacPayload::ToolResult>(&zpet->payload.value) : nullptr;
        if (!vysledek || !vysledek->ok || !ozvena) {
            state.SkipWithError("a round trip got no answer or a failed one");
            break;
        }
        cela += b - a;
        surove += *ozvena;
    }
    RawEcho::report(state, "road_us", cela, surove);
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

BENCHMARK(BM_FileReadWholeRoad)->Arg(1024)->Arg(65536)->Arg(262144)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    return runQtBenchmarks(argc, argv);
}
