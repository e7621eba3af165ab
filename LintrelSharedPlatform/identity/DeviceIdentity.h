#pragma once

#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/crypto/SecretArray.h"
#include "LintrelShared/crypto/SigningPrivateKey.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace lintrel {

struct PairedPeer;

// The Mac's long-term key pair: the Ed25519 signing key whose fingerprint is
// its DeviceID, and the X25519 key-agreement key of the pair key.
//
// A value: copies share one immutable set of keys, which are wiped when the
// last copy is gone. That keeps exactly one copy of each private key in memory
// however often the identity is handed around (into coroutines, stores, links).
class DeviceIdentity
{
public:
    // A new identity: a fresh signing key first, then a fresh agreement key.
    DeviceIdentity();
    DeviceIdentity(SigningPrivateKey podpisovy, AgreementPrivateKey dohodovy);

    const SigningPrivateKey &podpisovy() const { return m_klice->podpisovy; }
    const AgreementPrivateKey &dohodovy() const { return m_klice->dohodovy; }

    std::array<std::uint8_t, 32> podpisovyVerejny() const;
    std::array<std::uint8_t, 32> dohodovyVerejny() const;

    // The fingerprint of the signing public key.
    const DeviceID &deviceID() const { return m_klice->deviceID; }

    // The Ed25519 signature of `data` (64 bytes).
    std::array<std::uint8_t, 64> podepis(std::span<const std::uint8_t> data) const;

    // The pair key shared with `protejsek`; throws the crypto library's error
    // when the peer's agreement key is unusable.
    SymmetricKey klicPary(const PairedPeer &protejsek) const;

private:
    struct Keys {
        SigningPrivateKey podpisovy;
        AgreementPrivateKey dohodovy;
        DeviceID deviceID;
    };

    std::shared_ptr<const Keys> m_klice;
};

} // namespace lintrel
