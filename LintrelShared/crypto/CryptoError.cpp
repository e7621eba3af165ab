#include "LintrelShared/crypto/CryptoError.h"

namespace lintrel {

namespace {

// Like the platform's generic description of an error: a fixed sentence with
// the error's domain and code, and nothing of the data involved.
std::string describe(CryptoError::Kind kind)
{
    return "Operaci nelze dokončit. (CryptoError chyba " + std::to_string(static_cast<int>(kind)) + ".)";
}

} // namespace

CryptoError::CryptoError(Kind kind)
    : std::runtime_error(describe(kind))
    , m_kind(kind)
{
}

} // namespace lintrel
