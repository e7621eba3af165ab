#pragma once

#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace lintrel {

// Where the Mac keeps its identity and its paired phone between runs.
//
// Every operation may fail; failures are exceptions that travel through
// co_await (KeychainChyba, CryptoError for stored keys the library refuses,
// CodingError for a stored peer that does not decode). The store must outlive
// the operations it runs.
class IdentityStore
{
public:
    virtual ~IdentityStore() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() = 0;
    [[nodiscard]] virtual QCoro::Task<> ulozIdentitu(DeviceIdentity identita) = 0;
    [[nodiscard]] virtual QCoro::Task<> smazIdentitu() = 0;

    [[nodiscard]] virtual QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() = 0;
    [[nodiscard]] virtual QCoro::Task<> ulozProtejsek(PairedPeer protejsek) = 0;
    [[nodiscard]] virtual QCoro::Task<> smazProtejsek() = 0;

    // The stored identity, or a new one that has been stored. A failed load
    // fails without creating anything (stored keys are never replaced because
    // they could not be read); a failed save fails and the new identity is
    // discarded.
    [[nodiscard]] QCoro::Task<DeviceIdentity> identitaNeboNova();
};

} // namespace lintrel
