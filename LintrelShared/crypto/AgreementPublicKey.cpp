/*
 * Builds an X25519 public key from raw bytes or base64 text and writes it in JSON as its base64
 * string, so reading goes from text to bytes to the length check.
 */
#include "LintrelShared/crypto/AgreementPublicKey.h"

#include "LintrelShared/coding/Base64.h"
#include "LintrelShared/crypto/KryptoChyba.h"

#include <algorithm>

namespace lintrel {

AgreementPublicKey AgreementPublicKey::fromRaw(std::span<const std::uint8_t> raw)
{
    // Only exactly `size` bytes are accepted; the received length goes into the error.
    if (raw.size() != size)
        throw KryptoChyba::spatnaDelkaKlice(static_cast<std::int64_t>(raw.size()));
    std::array<std::uint8_t, size> bytes{};
    std::copy(raw.begin(), raw.end(), bytes.begin());
    return AgreementPublicKey(bytes);
}

AgreementPublicKey AgreementPublicKey::fromBase64(std::string_view text)
{
    const auto bytes = Base64::decode(text);
    // Text that is not base64 throws neplatnyKlic before any length check.
    if (!bytes)
        throw KryptoChyba::neplatnyKlic();
    return fromRaw(*bytes);
}

std::string AgreementPublicKey::base64() const { return Base64::encode(m_raw); }


nlohmann::json toJson(const AgreementPublicKey& key, const JsonWriter&) { return key.base64(); }

AgreementPublicKey fromJson(const JsonReader& in, std::type_identity<AgreementPublicKey>)
{
    return AgreementPublicKey::fromBase64(in.read<std::string>());
}

} // namespace lintrel
