/*
 * Builds SigningPublicKey values from raw or base64 input, checking the length before copying, and
 * gives base64 and fingerprint forms back. JSON goes through the base64 form both ways.
 */
#include "LintrelShared/crypto/SigningPublicKey.h"

#include "LintrelShared/coding/Base64.h"
#include "LintrelShared/crypto/KryptoChyba.h"
#include "LintrelShared/crypto/Otisk.h"

#include <algorithm>

namespace lintrel {

SigningPublicKey SigningPublicKey::fromRaw(std::span<const std::uint8_t> raw)
{
    if (raw.size() != size)
        throw KryptoChyba::spatnaDelkaKlice(static_cast<std::int64_t>(raw.size()));
    std::array<std::uint8_t, size> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return SigningPublicKey(bytes);
}

SigningPublicKey SigningPublicKey::fromBase64(std::string_view text)
{
    // Text that is not base64 fails here with neplatnyKlic; text that decodes to the wrong length
    // fails in fromRaw with spatnaDelkaKlice, carrying the decoded length.
    const auto bytes = Base64::decode(text);
    if (!bytes)
        throw KryptoChyba::neplatnyKlic();
    return fromRaw(*bytes);
}

std::string SigningPublicKey::base64() const { return Base64::encode(m_raw); }

DeviceID SigningPublicKey::otisk() const { return lintrel::otisk(m_raw); }

nlohmann::json toJson(const SigningPublicKey& key, const JsonWriter&) { return key.base64(); }

SigningPublicKey fromJson(const JsonReader& in, std::type_identity<SigningPublicKey>)
{
    return SigningPublicKey::fromBase64(in.read<std::string>());
}

} // namespace lintrel
