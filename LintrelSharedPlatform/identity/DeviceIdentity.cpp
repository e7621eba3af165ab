#include "LintrelSharedPlatform/identity/DeviceIdentity.h"

#include "LintrelShared/crypto/Otisk.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelShared/pairing/Parovani.h"

namespace lintrel {

// Braces, not parentheses: only a braced list fixes the order in which the
// arguments are evaluated, and the signing key is made first.
DeviceIdentity::DeviceIdentity()
    : DeviceIdentity{SigningPrivateKey::generate(), AgreementPrivateKey::generate()}
{
}

DeviceIdentity::DeviceIdentity(SigningPrivateKey podpisovy, AgreementPrivateKey dohodovy)
{
    const auto verejny = podpisovy.publicKeyRaw();
    m_klice = std::make_shared<const Keys>(Keys{std::move(podpisovy), std::move(dohodovy), otisk(verejny)});
}

std::array<std::uint8_t, 32> DeviceIdentity::podpisovyVerejny() const
{
    return m_klice->podpisovy.publicKeyRaw();
}

std::array<std::uint8_t, 32> DeviceIdentity::dohodovyVerejny() const
{
    return m_klice->dohodovy.publicKeyRaw();
}

std::array<std::uint8_t, 64> DeviceIdentity::podepis(std::span<const std::uint8_t> data) const
{
    return m_klice->podpisovy.sign(data);
}

SymmetricKey DeviceIdentity::klicPary(const PairedPeer &protejsek) const
{
    return Parovani::klicPary(m_klice->dohodovy, protejsek.dohodovyKlic, m_klice->deviceID, protejsek.deviceID);
}

} // namespace lintrel
