#pragma once

#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/crypto/AgreementPublicKey.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/crypto/SecretArray.h"

#include <cstdint>
#include <string>

namespace lintrel {

/// The two pairing derivations both devices run with the same inputs.
namespace Parovani {

/// The long-term pair key: HKDF-SHA256 of the X25519 secret of this
/// device's private key and the peer's public key, salted with the two
/// device ids sorted and joined by "|" (so their order does not matter),
/// info "qz-pair-v1". Throws CryptoError when the peer's key gives no usable
/// secret.
[[nodiscard]] SymmetricKey klicPary(const AgreementPrivateKey &mujKlic, const AgreementPublicKey &protejsek,
                                    const DeviceID &jedno, const DeviceID &druhe);

/// The six-digit code the user compares on both screens, "ddd ddd".
[[nodiscard]] std::string overovaciKod(const SymmetricKey &klicPary);

/// The display form of a derived number: its value modulo 1,000,000 as six
/// digits with leading zeros, split by one space (42 gives "000 042").
[[nodiscard]] std::string codeFromNumber(std::uint32_t cislo);

} // namespace Parovani

} // namespace lintrel
