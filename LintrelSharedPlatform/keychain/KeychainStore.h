#pragma once

#include "LintrelSharedPlatform/identity/IdentityStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lintrel {

// The identity store on the Secret Service: three items under one service,
// told apart by account name:
//   "identita.podpisovy"  the raw 32-byte Ed25519 seed
//   "identita.dohodovy"   the raw 32-byte X25519 private key
//   "parovani.protejsek"  the PairedPeer as wire-coded JSON (UTF-8)
// Nothing is cached: every operation goes to the keychain. Keychain refusals
// are KeychainChyba.
class KeychainStore : public IdentityStore
{
public:
    static inline const QString signingAccount = QStringLiteral("identita.podpisovy");
    static inline const QString agreementAccount = QStringLiteral("identita.dohodovy");
    static inline const QString peerAccount = QStringLiteral("parovani.protejsek");

    explicit KeychainStore(QString sluzba);

    const QString &sluzba() const { return m_sluzba; }

    [[nodiscard]] QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override;
    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override;
    [[nodiscard]] QCoro::Task<> smazIdentitu() override;

    [[nodiscard]] QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() override;
    [[nodiscard]] QCoro::Task<> ulozProtejsek(PairedPeer protejsek) override;
    [[nodiscard]] QCoro::Task<> smazProtejsek() override;

    // The item's bytes, or none when there is no item.
    [[nodiscard]] static QCoro::Task<std::optional<QByteArray>> cti(QString sluzba, QString ucet);
    // Stores the bytes, replacing a stored item in place; the bytes are wiped.
    [[nodiscard]] static QCoro::Task<> zapis(QString sluzba, QString ucet, QByteArray data);
    // Removes the item; a missing item counts as removed.
    [[nodiscard]] static QCoro::Task<> smaz(QString sluzba, QString ucet);

private:
    [[nodiscard]] static QCoro::Task<std::optional<DeviceIdentity>> nactiIdentituZ(QString sluzba);
    [[nodiscard]] static QCoro::Task<> ulozIdentituDo(QString sluzba, DeviceIdentity identita);
    [[nodiscard]] static QCoro::Task<std::optional<PairedPeer>> nactiProtejsekZ(QString sluzba);

    QString m_sluzba;
};

} // namespace lintrel
