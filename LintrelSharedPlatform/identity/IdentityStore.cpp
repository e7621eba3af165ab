/*
 * Loads the stored identity, or creates a new one and saves it before returning it.
 */
#include "LintrelSharedPlatform/identity/IdentityStore.h"

namespace lintrel {

QCoro::Task<DeviceIdentity> IdentityStore::identitaNeboNova()
{
    std::optional<DeviceIdentity> stored = co_await nactiIdentitu();
    if (stored)
        co_return *stored;
    DeviceIdentity nova;
    co_await ulozIdentitu(nova);
    co_return nova;
}

} // namespace lintrel
