#pragma once

#include "LintrelShared/crypto/AgreementPublicKey.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelShared/crypto/SigningPublicKey.h"

#include <string>
#include <string_view>
#include <type_traits>

namespace lintrel {

/// The content of the pairing QR code: where the relay is, which pair to
/// join with which short-lived token, and the Mac's two public keys.
/// `pairingToken` is a secret: never log it.
struct PairingBundle {
    ProtocolVersion v;
    std::string relayURL;
    PairID pairID;
    std::string pairingToken;
    SigningPublicKey signingKey;
    AgreementPublicKey agreementKey;

    /// Compact JSON with the keys in ascending order and every "/" written
    /// as "\/", the form the phone's scanner expects byte for byte.
    [[nodiscard]] std::string qrText() const;

    /// Reads a scanned QR text; keys in any order, all six required. Throws
    /// CodingError, KryptoChyba for a bad key or LintrelError for a bad
    /// version, as the JSON codec does.
    [[nodiscard]] static PairingBundle fromQrText(std::string_view text);

    bool operator==(const PairingBundle &) const = default;
};

nlohmann::json toJson(const PairingBundle &bundle, const JsonWriter &out);
PairingBundle fromJson(const JsonReader &in, std::type_identity<PairingBundle>);

} // namespace lintrel
