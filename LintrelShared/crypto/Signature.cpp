#include "LintrelShared/crypto/Signature.h"

#include <sodium.h>

namespace lintrel {

bool overPodpis(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                std::span<const std::uint8_t> key)
{
    // libsodium reads fixed sizes from these pointers, so lengths are checked first.
    if (key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
        return false;
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), key.data()) == 0;
}

} // namespace lintrel
