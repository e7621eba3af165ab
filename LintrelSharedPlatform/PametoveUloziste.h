#pragma once

#include "IdentityStore.h"

#include <mutex>
#include <optional>

namespace lintrel {

// An identity store in memory, for running without a keychain and for tests.
// Safe from any thread; it never fails, and each operation completes without
// suspending.
class PametoveUloziste : public IdentityStore
{
public:
    PametoveUloziste() = default;

    QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override;
    QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override;
    QCoro::Task<> smazIdentitu() override;

    QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() override;
    QCoro::Task<> ulozProtejsek(PairedPeer protejsek) override;
    QCoro::Task<> smazProtejsek() override;

private:
    std::mutex m_zamek;
    std::optional<DeviceIdentity> m_identita;
    std::optional<PairedPeer> m_protejsek;
};

} // namespace lintrel
