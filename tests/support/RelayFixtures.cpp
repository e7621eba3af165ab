#include "RelayFixtures.h"

#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "LintrelSharedPlatform/relay/RelayParovani.h"
#include "SimulatedPhone.h"

#include <qcoro/qcorotask.h>

using namespace lintrel;
using namespace std::chrono_literals;

namespace RelayFixtures {

RelayLinkTiming fastTimings()
{
    RelayLinkTiming timing;
    timing.backoff = {0ms, 10ms, 20ms, 50ms, 100ms, 200ms, 300ms};
    timing.pingEvery = 50ms;
    timing.pongLimit = 100ms;
    timing.signInLimit = 1000ms;
    return timing;
}

PairID createPair(TestRelay &relay, const DeviceIdentity &mac, const DeviceIdentity &phone)
{
    const auto zalozeni = QCoro::waitFor(RelayParovani::zaloz(relay.address(), mac.podpisovy(), DeviceRole::mac));
    const auto pair = QCoro::waitFor(
        RelayParovani::pripoj(relay.address(), zalozeni.pairingToken, phone.podpisovy(), DeviceRole::phone));
    return pair;
}

PairedPeer peer(const TestRelay &relay, const PairID &pair, const DeviceIdentity &who, DeviceRole role)
{
    return PairedPeer{pair,
                      relay.address().toString().toStdString(),
                      who.deviceID(),
                      SigningPublicKey(who.podpisovyVerejny()),
                      AgreementPublicKey(who.dohodovyVerejny()),
                      role,
                      Date::now()};
}

std::unique_ptr<PametoveUloziste> pairedMac(TestRelay &relay, SimulatedPhone &simulatedPhone)
{
    DeviceIdentity mac;
    const PairID pair = createPair(relay, mac, simulatedPhone.identity());
    simulatedPhone.setMac(peer(relay, pair, mac, DeviceRole::mac));
    auto uloziste = std::make_unique<PametoveUloziste>();
    QCoro::waitFor(uloziste->ulozProtejsek(peer(relay, pair, simulatedPhone.identity(), DeviceRole::phone)));
    QCoro::waitFor(uloziste->ulozIdentitu(std::move(mac)));
    return uloziste;
}

} // namespace RelayFixtures
