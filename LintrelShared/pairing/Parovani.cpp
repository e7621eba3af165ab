/*
 * Runs the two pairing derivations. klicPary turns the X25519 shared secret into the pair key
 * through HKDF. overovaciKod derives four bytes from that key through HKDF again and formats them
 * as a six-digit code through codeFromNumber.
 */
#include "LintrelShared/pairing/Parovani.h"

#include "LintrelShared/crypto/Hkdf.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lintrel::Parovani {

namespace {

std::span<const std::uint8_t> ascii(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

} // namespace

SymmetricKey klicPary(const AgreementPrivateKey &mujKlic, const AgreementPublicKey &protejsek, const DeviceID &jedno,
                      const DeviceID &druhe)
{
    const auto sdileny = mujKlic.sharedSecret(protejsek.raw());
    // Sorting the ids makes the salt the same on both devices, whichever id each one passes first.
    const auto &[mensi, vetsi] = std::minmax(jedno.rawValue, druhe.rawValue);
    const std::string sul = mensi + "|" + vetsi;
    SymmetricKey klic;
    hkdfSha256(sdileny.bytes(), ascii(sul), ascii("qz-pair-v1"), klic.bytes());
    return klic;
}

std::string overovaciKod(const SymmetricKey &klicPary)
{
    std::array<std::uint8_t, 4> odvozene{};
    hkdfSha256(klicPary.bytes(), {}, ascii("qz-sas"), odvozene);
    const std::uint32_t cislo = (std::uint32_t(odvozene[0]) << 24) | (std::uint32_t(odvozene[1]) << 16)
                                | (std::uint32_t(odvozene[2]) << 8) | std::uint32_t(odvozene[3]);
    return codeFromNumber(cislo);
}

std::string codeFromNumber(std::uint32_t cislo)
{
    // Example: 4,294,967,295 modulo 1,000,000 is 967,295, printed as "967 295" in seven characters
    // plus the terminator.
    const std::uint32_t zbytek = cislo % 1'000'000;
    char text[8];
    std::snprintf(text, sizeof text, "%03u %03u", zbytek / 1000, zbytek % 1000);
    return text;
}

} // namespace lintrel::Parovani
