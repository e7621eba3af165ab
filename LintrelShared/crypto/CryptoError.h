#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <stdexcept>
#include <string>

namespace lintrel {

/// The error of the cryptographic primitives themselves (what the protocol
/// calls "the cryptography library's error"). Its description is a fixed
/// generic sentence: it never carries key material, plaintext or any other
/// caller data.
class CryptoError : public std::runtime_error, public UserFacingError {
public:
    enum class Kind {
        incorrectKeySize,       ///< a key does not have the primitive's size
        incorrectParameterSize, ///< a nonce, tag or output length is out of range
        authenticationFailure,  ///< a sealed box does not authenticate
        unusableKey,            ///< a public key gives no usable shared secret
        internalFailure,        ///< the library refused an operation it should accept
    };

    explicit CryptoError(Kind kind);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

    friend bool operator==(const CryptoError &a, const CryptoError &b) noexcept { return a.m_kind == b.m_kind; }

private:
    Kind m_kind = Kind::internalFailure;
};

} // namespace lintrel
