#pragma once

#include "AgreementPublicKey.h"
#include "Date.h"
#include "DeviceID.h"
#include "DeviceRole.h"
#include "JsonReader.h"
#include "JsonWriter.h"
#include "PairID.h"
#include "SigningPublicKey.h"

#include <string>
#include <type_traits>

namespace lintrel {

// The paired phone as the Mac remembers it between runs. JSON keys are the
// field names; the identity store keeps it in the wire coding, so
// `potvrzeno` comes back with whole seconds only.
struct PairedPeer {
    PairID pairID;
    std::string relayURL;
    DeviceID deviceID;
    SigningPublicKey podpisovyKlic;
    AgreementPublicKey dohodovyKlic;
    DeviceRole role = DeviceRole::phone;
    Date potvrzeno;

    bool operator==(const PairedPeer &) const = default;
};

nlohmann::json toJson(const PairedPeer &peer, const JsonWriter &out);
PairedPeer fromJson(const JsonReader &in, std::type_identity<PairedPeer>);

} // namespace lintrel
