#include "LintrelShared/crypto/KryptoChyba.h"

namespace lintrel {

KryptoChyba::KryptoChyba(Case value)
    : m_value(std::move(value)),
      // The generic description a caller shows for an error without a user text.
      m_what("The operation couldn't be completed. (KryptoChyba error " + std::to_string(m_value.index()) + ".)")
{
}

} // namespace lintrel
