/*
 * Builds the text a device signs for its session hello, checks a received hello against the peer's
 * stored signing key, and maps a hello to and from a JSON object with three keys. The check first
 * ties the claimed device id to the key's fingerprint. It then verifies the signature over the
 * transcript built from the pair, that device id and the ephemeral key's base64 text.
 */
#include "LintrelShared/channel/SessionHello.h"

#include "LintrelShared/crypto/Otisk.h"
#include "LintrelShared/crypto/Signature.h"

namespace lintrel {

Bytes SessionHello::podepisovanaData(const PairID &pair, const DeviceID &device, const AgreementPublicKey &ephemeral)
{
    // The pair id in the transcript binds the hello to one pair, so a hello signed for another
    // pair fails verification.
    const std::string text = "qz-session-hello|" + pair.rawValue + "|" + device.rawValue + "|" + ephemeral.base64();
    return Bytes(text.begin(), text.end());
}

bool SessionHello::jePlatne(const PairID &pair, const SigningPublicKey &ulozenyKlic) const
{
    // The fingerprint comparison runs first; a mismatch returns false without verifying the
    // signature.
    if (device != otisk(ulozenyKlic.raw()))
        return false;
    return overPodpis(signature, podepisovanaData(pair, device, ephemeral), ulozenyKlic.raw());
}

nlohmann::json toJson(const SessionHello &hello, const JsonWriter &out)
{
    return out.object()
        .put("device", hello.device)
        .put("ephemeral", hello.ephemeral)
        .put("signature", hello.signature)
        .take();
}

SessionHello fromJson(const JsonReader &in, std::type_identity<SessionHello>)
{
    return {in.field<DeviceID>("device"), in.field<AgreementPublicKey>("ephemeral"), in.field<Bytes>("signature")};
}

} // namespace lintrel
