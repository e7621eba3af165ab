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

/// The peer's introduction while pairing: its long-term public keys, signed
/// with its signing key over the pairing transcript. Travels unencrypted in
/// a key-exchange envelope.
struct PairingHello {
    DeviceID device;                 ///< must be the fingerprint of signingKey
    SigningPublicKey signingKey;     ///< long-term Ed25519 public key
    AgreementPublicKey agreementKey; ///< long-term X25519 public key
    Bytes signature;                 ///< Ed25519 over podepisovanaData, 64 bytes

    /// The pairing transcript: "qz-pair-hello|<pair>|<device>|<base64 key>".
    [[nodiscard]] static Bytes podepisovanaData(const PairID &pair, const DeviceID &device,
                                                const AgreementPublicKey &agreementKey);

    /// True when `device` is the fingerprint of `signingKey` and the
    /// signature verifies under that key over this pair's transcript.
    /// Never throws; gives no reason.
    [[nodiscard]] bool jePlatne(const PairID &pair) const;

    bool operator==(const PairingHello &) const = default;
};

nlohmann::json toJson(const PairingHello &hello, const JsonWriter &out);
PairingHello fromJson(const JsonReader &in, std::type_identity<PairingHello>);

} // namespace lintrel
