#include "LintrelShared/crypto/Sodium.h"

#include "LintrelShared/crypto/CryptoError.h"

#include <sodium.h>

namespace lintrel {

void ensureSodium()
{
    // A function-local static runs sodium_init exactly once, thread-safely.
    static const bool s_ready = sodium_init() >= 0;
    if (!s_ready)
        throw CryptoError(CryptoError::Case::internalFailure);
}

} // namespace lintrel
