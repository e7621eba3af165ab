#include "LintrelShared/crypto/CryptoError.h"

namespace lintrel {

namespace {

// Like the platform's generic description of an error: a fixed sentence with
// the error's domain and code, and nothing of the data involved.
std::string describe(CryptoError::Case errorCase)
{
    return "Operaci nelze dokončit. (CryptoError chyba " + std::to_string(static_cast<int>(errorCase)) + ".)";
}

} // namespace

CryptoError::CryptoError(Case errorCase) : ErrorOf(errorCase, describe(errorCase)) {}

} // namespace lintrel
