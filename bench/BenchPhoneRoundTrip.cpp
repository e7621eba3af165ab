// The phone's road on loopback: a 1 KiB sealed payload from the simulated
// phone through the test relay to the Mac's secure link and back, against a
// raw WebSocket echo of the same bytes through the same relay process,
// reported as a ratio (target: within 3x). Also the time to seal and hand
// a 2 MB payload to the socket.
#include "EventRecorder.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "QtBenchmarkMain.h"
#include "RawEcho.h"
#include "RelayFixtures.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"
#include "LintrelSharedPlatform/link/SecureLink.h"
#include "SimulatedPhone.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "TestRelay.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace lintrel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

MacPayload vysledek(std::size_t bajtu)
{
    std::string json(bajtu + 2, 'x');
    json.front() = json.back() = '"';
    return MacPayload{MacPayload::ToolResult{true, std::move(json)}};
}

// A Mac whose secure link answers every payload with the same payload, and
// a phone paired with it, both through one test relay.
struct Cesta {
    TestRelay relay;
    DeviceIdentity mac;
    std::unique_ptr<SimulatedPhone> phone;
    std::unique_ptr<SecureLink> link;
    bool pripraveno = false;

    Cesta()
    {
        relay.listen();
        SecureLinkSettings nastaveni;
        nastaveni.timing = RelayFixtures::fastTimings();
        nastaveni.timing.pingEvery = 60s;
        phone = std::make_unique<SimulatedPhone>(nastaveni);
        const PairID pair = RelayFixtures::createPair(relay, mac, phone->identity());
        phone->setMac(RelayFixtures::peer(relay, pair, mac, DeviceRole::mac));
        link = std::make_unique<SecureLink>(mac, RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone),
                                            DeviceRole::mac, nastaveni);
        startDetached(ozvena(link.get()), "echo");
        link->spust();
        phone->connectSession();
        QCoro::waitFor(phone->waitReady(5s));
        waitUntil([this] { return link->jeZabezpeceno(); }, 5s);
    }

    [[nodiscard]] static QCoro::Task<> ozvena(SecureLink *link)
    {
        QPointer<SecureLink> guard(link);
        while (guard) {
            auto udalost = co_await link->udalosti().next();
            if (!guard || !udalost)
                co_return;
            if (auto *zprava = std::get_if<SecureLinkEvent::Zprava>(&udalost->hodnota))
                co_await link->posli(zprava->payload, zprava->requestID);
        }
    }
};

[[nodiscard]] QCoro::Task<std::optional<SimulatedPhone::Received>> sendAndReceive(SimulatedPhone *phone,
                                                                                  MacPayload payload)
{
    co_await phone->send(std::move(payload), "bench");
    co_return co_await phone->next(5s);
}

// The Mac's side of the relay road: answers every envelope with one of its own.
[[nodiscard]] QCoro::Task<> vratObalky(RelayLink *link, PairID pair, DeviceID od, DeviceID k)
{
    QPointer<RelayLink> guard(link);
    while (guard) {
        auto udalost = co_await link->udalosti().next();
        if (!guard || !udalost)
            co_return;
        if (auto *obalka = std::get_if<RelayLinkEvent::Obalka>(&udalost->hodnota))
            link->posli(Envelope::vymenaKlicu(pair, od, k, "bench", obalka->obalka.ciphertext));
    }
}

// The phone's side: wakes the waiting iteration when an envelope comes.
[[nodiscard]] QCoro::Task<> ohlasObalky(RelayLink *link, std::shared_ptr<std::optional<OneShot<int>>> cekajici)
{
    QPointer<RelayLink> guard(link);
    while (guard) {
        auto udalost = co_await link->udalosti().next();
        if (!guard || !udalost)
            co_return;
        if (std::holds_alternative<RelayLinkEvent::Obalka>(udalost->hodnota) && *cekajici)
            (*cekajici)->resolve(1);
    }
}

[[nodiscard]] QCoro::Task<std::optional<int>> cekejNaObalku(OneShot<int> prislo)
{
    co_return co_await prislo.wait(std::chrono::milliseconds(5000));
}

void BM_RoundTrip1KiB(benchmark::State &state)
{
    Cesta cesta;
    if (!cesta.phone->isReady()) {
        state.SkipWithError("the session did not come up");
        return;
    }
    RawEcho echo(cesta.relay.port());
    const MacPayload payload = vysledek(1024);
    const QByteArray syrove = QByteArray::fromStdString(encodeJson(payload, DateCoding::wire));

    Clock::duration zabezpecene{};
    Clock::duration surove{};
    for (auto _ : state) {
        const auto a = Clock::now();
        auto zpet = QCoro::waitFor(sendAndReceive(cesta.phone.get(), payload));
        const auto b = Clock::now();
        const auto ozvena = echo.roundTrip(syrove);
        if (!zpet || !ozvena) {
            state.SkipWithError("a round trip got no answer");
            break;
        }
        zabezpecene += b - a;
        surove += *ozvena;
    }
    RawEcho::report(state, "secure_us", zabezpecene, surove);
}

// The same road one layer down, without sealing or payload coding: an
// envelope of 1 KiB from one relay link to the other and back. It shows how
// much of the secure round trip is the relay road itself (two relay hops
// against the echo's one).
void BM_RelayLinkRoundTrip1KiB(benchmark::State &state)
{
    TestRelay relay;
    relay.listen();
    DeviceIdentity mac;
    DeviceIdentity phone;
    const PairID pair = RelayFixtures::createPair(relay, mac, phone);
    RelayLink macLink(relay.address(), mac, pair, RelayFixtures::fastTimings());
    RelayLink phoneLink(relay.address(), phone, pair, RelayFixtures::fastTimings());
    // The Mac's side answers every envelope with one of its own; the phone's
    // side wakes the waiting iteration.
    startDetached(vratObalky(&macLink, pair, mac.deviceID(), phone.deviceID()), "envelope echo");
    auto cekajici = std::make_shared<std::optional<OneShot<int>>>();
    startDetached(ohlasObalky(&phoneLink, cekajici), "envelope watch");
    macLink.spust();
    phoneLink.spust();
    if (!waitUntil([&] { return macLink.isSignedIn() && phoneLink.isSignedIn(); }, 5s)) {
        state.SkipWithError("the relay links did not log in");
        return;
    }
    const Envelope obalka = Envelope::vymenaKlicu(pair, phone.deviceID(), mac.deviceID(), "bench", Bytes(1024, 0x61));
    for (auto _ : state) {
        OneShot<int> prislo;
        *cekajici = prislo;
        phoneLink.posli(obalka);
        const auto odpoved = QCoro::waitFor(cekejNaObalku(prislo));
        if (!odpoved) {
            state.SkipWithError("no envelope came back");
            break;
        }
    }
    cekajici->reset();
}

void BM_SealAndSend2MB(benchmark::State &state)
{
    Cesta cesta;
    if (!cesta.link->jeZabezpeceno()) {
        state.SkipWithError("the session did not come up");
        return;
    }
    const MacPayload payload = vysledek(2 * 1000 * 1000);
    for (auto _ : state) {
        // Encoding, sealing and the hand-over to the socket; the phone's
        // side drains the frames between iterations, outside the timing.
        QCoro::waitFor(cesta.link->posli(payload, "velky"));
        state.PauseTiming();
        QCoro::waitFor(cesta.phone->next(10s));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 2 * 1000 * 1000);
}

} // namespace

BENCHMARK(BM_RoundTrip1KiB)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RelayLinkRoundTrip1KiB)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_SealAndSend2MB)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    return runQtBenchmarks(argc, argv);
}
