#pragma once

#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelSharedPlatform/relay/RelayLinkTiming.h"
#include "TestRelay.h"

#include <chrono>
#include <memory>

class SimulatedPhone;
namespace lintrel {
class PametoveUloziste;
}

/// Shared set-up of the relay tests: fast timings and a pair registered at
/// a test relay for a Mac and a phone identity.
namespace RelayFixtures {

/// The protocol's back-off table scaled from seconds to 10 ms steps, with
/// quick pings and a short login limit.
RelayLinkTiming fastTimings();

/// Creates a pair at `relay` for `mac` (through the create call) and lets
/// `phone` join it; returns the pair.
lintrel::PairID createPair(TestRelay &relay, const lintrel::DeviceIdentity &mac, const lintrel::DeviceIdentity &phone);

/// The peer record each side keeps of the other after pairing.
lintrel::PairedPeer peer(const TestRelay &relay, const lintrel::PairID &pair, const lintrel::DeviceIdentity &who,
                              lintrel::DeviceRole role);

/// A Mac already paired with `phone` through `relay`: a store holding the
/// Mac's new identity and the phone; the phone is told its Mac.
std::unique_ptr<lintrel::PametoveUloziste> pairedMac(TestRelay &relay, SimulatedPhone &phone);

} // namespace RelayFixtures
