/*
 * Builds the signed pairing transcript and checks a received hello against it. The claimed device
 * id must equal the fingerprint of the carried signing key, and then the signature must verify
 * over the transcript for the given pair. The JSON functions map the four fields by name.
 */
#include "LintrelShared/pairing/PairingHello.h"

#include "LintrelShared/crypto/Otisk.h"
#include "LintrelShared/crypto/Signature.h"

namespace lintrel {

Bytes PairingHello::podepisovanaData(const PairID &pair, const DeviceID &device, const AgreementPublicKey &agreementKey)
{
    const std::string text = "qz-pair-hello|" + pair.rawValue + "|" + device.rawValue + "|" + agreementKey.base64();
    return Bytes(text.begin(), text.end());
}

bool PairingHello::jePlatne(const PairID &pair) const
{
    // Binds the id to the key: a signature that is valid under some other key still fails here.
    if (device != otisk(signingKey.raw()))
        return false;
    return overPodpis(signature, podepisovanaData(pair, device, agreementKey), signingKey.raw());
}

nlohmann::json toJson(const PairingHello &hello, const JsonWriter &out)
{
    return out.object()
        .put("device", hello.device)
        .put("signingKey", hello.signingKey)
        .put("agreementKey", hello.agreementKey)
        .put("signature", hello.signature)
        .take();
}

PairingHello fromJson(const JsonReader &in, std::type_identity<PairingHello>)
{
    return {in.field<DeviceID>("device"), in.field<SigningPublicKey>("signingKey"),
            in.field<AgreementPublicKey>("agreementKey"), in.field<Bytes>("signature")};
}

} // namespace lintrel
