#pragma once

#include "LintrelShared/crypto/AgreementPublicKey.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/crypto/SigningPublicKey.h"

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
