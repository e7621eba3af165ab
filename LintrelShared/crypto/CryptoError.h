#pragma once

#include "LintrelShared/base/ErrorOf.h"

namespace lintrel {

/// The cases of CryptoError.
enum class CryptoErrorCase {
    incorrectKeySize,       ///< a key does not have the primitive's size
    incorrectParameterSize, ///< a nonce, tag or output length is out of range
    authenticationFailure,  ///< a sealed box does not authenticate
    unusableKey,            ///< a public key gives no usable shared secret
    internalFailure,        ///< the library refused an operation it should accept
};

/// The error of the cryptographic primitives themselves (what the protocol
/// calls "the cryptography library's error"). Its description is a fixed
/// generic sentence: it never carries key material, plaintext or any other
/// caller data.
class CryptoError : public ErrorOf<CryptoErrorCase> {
public:
    explicit CryptoError(Case errorCase);

    friend bool operator==(const CryptoError& a, const CryptoError& b) noexcept
    {
        return a.errorCase() == b.errorCase();
    }
};

} // namespace lintrel
