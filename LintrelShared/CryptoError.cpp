/*
 * Builds the message of a CryptoError from its kind: the constructor passes describe's text to
 * std::runtime_error and keeps the kind for callers.
 */
#include "CryptoError.h"

namespace lintrel {

namespace {

const char *describe(CryptoError::Kind kind)
{
    switch (kind) {
    case CryptoError::Kind::incorrectKeySize:
        return "The cryptographic operation failed: incorrect key size.";
    case CryptoError::Kind::incorrectParameterSize:
        return "The cryptographic operation failed: incorrect parameter size.";
    case CryptoError::Kind::authenticationFailure:
        return "The cryptographic operation failed: authentication failure.";
    case CryptoError::Kind::unusableKey:
        return "The cryptographic operation failed: the key cannot be used.";
    case CryptoError::Kind::internalFailure:
        // internalFailure, and any value outside the named kinds, falls through to the general
        // message below.
        break;
    }
    return "The cryptographic operation failed.";
}

} // namespace

CryptoError::CryptoError(Kind kind)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
{
}

} // namespace lintrel
