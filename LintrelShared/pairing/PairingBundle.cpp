#include "LintrelShared/pairing/PairingBundle.h"

#include "LintrelShared/coding/JsonCoding.h"

namespace lintrel {

std::string PairingBundle::qrText() const
{
    // nlohmann's objects keep their keys sorted, which gives the ascending
    // order; the slashes are escaped afterwards. Outside strings JSON text
    // has no "/", so every one of them belongs to a string value.
    const std::string compact = encodeJson(*this, DateCoding::wire);
    std::string out;
    out.reserve(compact.size() + 16);
    for (char c : compact) {
        if (c == '/')
            out += "\\/";
        else
            out += c;
    }
    return out;
}

PairingBundle PairingBundle::fromQrText(std::string_view text)
{
    return decodeJson<PairingBundle>(text, DateCoding::wire);
}

nlohmann::json toJson(const PairingBundle &bundle, const JsonWriter &out)
{
    return out.object()
        .put("v", bundle.v)
        .put("relayURL", bundle.relayURL)
        .put("pairID", bundle.pairID)
        .put("pairingToken", bundle.pairingToken)
        .put("signingKey", bundle.signingKey)
        .put("agreementKey", bundle.agreementKey)
        .take();
}

PairingBundle fromJson(const JsonReader &in, std::type_identity<PairingBundle>)
{
    return {in.field<ProtocolVersion>("v"),           in.field<std::string>("relayURL"),
            in.field<PairID>("pairID"),               in.field<std::string>("pairingToken"),
            in.field<SigningPublicKey>("signingKey"), in.field<AgreementPublicKey>("agreementKey")};
}

} // namespace lintrel
