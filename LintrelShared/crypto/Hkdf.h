#pragma once

#include <cstdint>
#include <span>

namespace lintrel {

/// HKDF with HMAC-SHA256 (RFC 5869), extract then expand, written into
/// `output` (1 to 255 × 32 bytes; other sizes throw CryptoError
/// incorrectParameterSize). An empty salt is taken as 32 zero bytes, as the
/// RFC says. The intermediate pseudorandom key is wiped before returning.
void hkdfSha256(std::span<const std::uint8_t> inputKeyMaterial,
                std::span<const std::uint8_t> salt,
                std::span<const std::uint8_t> info,
                std::span<std::uint8_t> output);

} // namespace lintrel
