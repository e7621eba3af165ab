/*
 * Implements the identity store with two optional members guarded by one mutex. Every operation
 * finishes without suspending: loads return copies, and saves and deletes replace or clear the
 * member.
 */
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"

namespace lintrel {

QCoro::Task<std::optional<DeviceIdentity>> PametoveUloziste::nactiIdentitu()
{
    // The copy is taken inside its own scope, so the lock is released before co_return.
    std::optional<DeviceIdentity> copy;
    {
        std::lock_guard lock(m_zamek);
        copy = m_identita;
    }
    co_return copy;
}

QCoro::Task<> PametoveUloziste::ulozIdentitu(DeviceIdentity identita)
{
    std::lock_guard lock(m_zamek);
    m_identita = std::move(identita);
    co_return;
}

QCoro::Task<> PametoveUloziste::smazIdentitu()
{
    std::lock_guard lock(m_zamek);
    m_identita.reset();
    co_return;
}

QCoro::Task<std::optional<PairedPeer>> PametoveUloziste::nactiProtejsek()
{
    std::optional<PairedPeer> copy;
    {
        std::lock_guard lock(m_zamek);
        copy = m_protejsek;
    }
    co_return copy;
}

QCoro::Task<> PametoveUloziste::ulozProtejsek(PairedPeer protejsek)
{
    std::lock_guard lock(m_zamek);
    m_protejsek = std::move(protejsek);
    co_return;
}

QCoro::Task<> PametoveUloziste::smazProtejsek()
{
    std::lock_guard lock(m_zamek);
    m_protejsek.reset();
    co_return;
}

} // namespace lintrel
