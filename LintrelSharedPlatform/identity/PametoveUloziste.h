#pragma once

#include "LintrelSharedPlatform/identity/IdentityStore.h"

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

    [[nodiscard]] QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override;
    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override;
    [[nodiscard]] QCoro::Task<> smazIdentitu() override;

    [[nodiscard]] QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() override;
    [[nodiscard]] QCoro::Task<> ulozProtejsek(PairedPeer protejsek) override;
    [[nodiscard]] QCoro::Task<> smazProtejsek() override;

private:
    std::mutex m_zamek;
    std::optional<DeviceIdentity> m_identita;
    std::optional<PairedPeer> m_protejsek;
};

} // namespace lintrel
