#pragma once

#include "LintrelShared/crypto/AgreementPublicKey.h"
#include "LintrelShared/base/Bytes.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/crypto/SigningPublicKey.h"

#include <type_traits>

namespace lintrel {

/// A device's introduction at the start of a session: a fresh ephemeral
/// X25519 key, signed with the device's long-term signing key over the
/// session transcript. Travels unencrypted in a key-exchange envelope.
struct SessionHello {
    DeviceID device;              ///< the sender's device id
    AgreementPublicKey ephemeral; ///< X25519 public key for this session only
    Bytes signature;              ///< Ed25519 over podepisovanaData

    /// The session transcript: "qz-session-hello|<pair>|<device>|<base64 key>".
    [[nodiscard]] static Bytes podepisovanaData(const PairID &pair, const DeviceID &device,
                                                const AgreementPublicKey &ephemeral);

    /// True when `device` is the fingerprint of the peer's stored signing key
    /// and the signature verifies under it over this pair's transcript.
    /// Never throws; gives no reason.
    [[nodiscard]] bool jePlatne(const PairID &pair, const SigningPublicKey &ulozenyKlic) const;

    bool operator==(const SessionHello &) const = default;
};

nlohmann::json toJson(const SessionHello &hello, const JsonWriter &out);
SessionHello fromJson(const JsonReader &in, std::type_identity<SessionHello>);

} // namespace lintrel
