/*
 * Converts a PairedPeer to and from JSON, with one key per field under the field's own name.
 */
#include "LintrelSharedPlatform/identity/PairedPeer.h"

namespace lintrel {

nlohmann::json toJson(const PairedPeer &peer, const JsonWriter &out)
{
    return out.object()
        .put("pairID", peer.pairID)
        .put("relayURL", peer.relayURL)
        .put("deviceID", peer.deviceID)
        .put("podpisovyKlic", peer.podpisovyKlic)
        .put("dohodovyKlic", peer.dohodovyKlic)
        .put("role", peer.role)
        .put("potvrzeno", peer.potvrzeno)
        .take();
}

// Each field is read by its key. The struct is built by aggregate initialization, so these reads
// must follow the order in which its members are declared.
PairedPeer fromJson(const JsonReader &in, std::type_identity<PairedPeer>)
{
    return PairedPeer{
        in.field<PairID>("pairID"),
        in.field<std::string>("relayURL"),
        in.field<DeviceID>("deviceID"),
        in.field<SigningPublicKey>("podpisovyKlic"),
        in.field<AgreementPublicKey>("dohodovyKlic"),
        in.field<DeviceRole>("role"),
        in.field<Date>("potvrzeno"),
    };
}

} // namespace lintrel
