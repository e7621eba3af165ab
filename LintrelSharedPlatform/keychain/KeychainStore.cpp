/*
 * Implements the keychain-backed identity store on top of QtKeychain jobs. Each member operation
 * passes its service name by value to a static coroutine, which reads, writes and deletes items
 * through cti, zapis and smaz. cti turns QtKeychain's not-found into an empty optional only when
 * SecretServiceItems confirms the item is absent, or that no Secret Service exists. It throws
 * KeychainChyba for locked or unconfirmed items and for every other error. The identity is rebuilt
 * from two stored byte items, and the paired peer is stored as wire-coded JSON.
 */
#include "LintrelSharedPlatform/keychain/KeychainStore.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/keychain/KeychainChyba.h"
#include "LintrelSharedPlatform/keychain/KeychainJob.h"
#include "LintrelSharedPlatform/keychain/SecretServiceItems.h"

#include <QLoggingCategory>

#include <cstdint>
#include <span>

Q_LOGGING_CATEGORY(lcIdentityStore, "lintrel.identity")

namespace lintrel {

namespace {

// Views the QByteArray's bytes as unsigned without copying, so the span is valid only while data
// lives and is left unchanged.
std::span<const std::uint8_t> bytesOf(const QByteArray &data)
{
    return {reinterpret_cast<const std::uint8_t *>(data.constData()), static_cast<std::size_t>(data.size())};
}

// Copies exactly N bytes of the secret into a new QByteArray. zapis then moves that temporary into
// the write job.
template<std::size_t N>
QByteArray toByteArray(const SecretArray<N> &secret)
{
    return QByteArray(reinterpret_cast<const char *>(secret.data()), static_cast<qsizetype>(N));
}

// Wipes the read bytes however the key construction ends.
struct WipeOnExit {
    // Holds a reference, so it must be declared after the optional it points into: in the same
    // scope it is then destroyed first, while the bytes still exist.
    QByteArray &bytes;
    ~WipeOnExit() { KeychainJob::wipe(bytes); }
};

// What a keyring manager shows for each item.
QString popisek(const QString &ucet)
{
    if (ucet == KeychainStore::signingAccount)
        return QStringLiteral("Mivora – identita tohoto počítače (podpisový klíč)");
    if (ucet == KeychainStore::agreementAccount)
        return QStringLiteral("Mivora – identita tohoto počítače (klíč pro šifrování)");
    if (ucet == KeychainStore::peerAccount)
        return QStringLiteral("Mivora – spárovaný telefon");
    // Any other account, such as one passed straight to zapis, gets the common prefix followed by
    // its own name, so a write never goes without a label.
    return QStringLiteral("Mivora – ") + ucet;
}

} // namespace

KeychainStore::KeychainStore(QString sluzba) : m_sluzba(std::move(sluzba)) {}

// The member operations hand their service name to static coroutines by
// value, so a running operation never reaches back into the store object.

QCoro::Task<std::optional<DeviceIdentity>> KeychainStore::nactiIdentitu()
{
    return nactiIdentituZ(m_sluzba);
}

QCoro::Task<> KeychainStore::ulozIdentitu(DeviceIdentity identita)
{
    return ulozIdentituDo(m_sluzba, std::move(identita));
}

QCoro::Task<> KeychainStore::smazIdentitu()
{
    // The second delete runs only after the first one succeeded.
    return [](QString sluzba) -> QCoro::Task<> {
        // smaz treats a missing item as deleted, so a half-stored identity with only one of the
        // two items still gets fully removed.
        co_await smaz(sluzba, signingAccount);
        co_await smaz(sluzba, agreementAccount);
    }(m_sluzba);
}

QCoro::Task<std::optional<PairedPeer>> KeychainStore::nactiProtejsek()
{
    return nactiProtejsekZ(m_sluzba);
}

QCoro::Task<> KeychainStore::ulozProtejsek(PairedPeer protejsek)
{
    // Encoded with the same wire date coding that nactiProtejsekZ decodes with, so dates survive
    // the round trip.
    const std::string json = encodeJson(protejsek, DateCoding::wire);
    return zapis(m_sluzba, peerAccount, QByteArray::fromStdString(json));
}

QCoro::Task<> KeychainStore::smazProtejsek()
{
    return smaz(m_sluzba, peerAccount);
}

QCoro::Task<std::optional<DeviceIdentity>> KeychainStore::nactiIdentituZ(QString sluzba)
{
    // If either item is missing there is no identity. When the agreement item is missing, the
    // signing bytes already read are still wiped by wipePodpisovy as the coroutine returns.
    std::optional<QByteArray> podpisovy = co_await cti(sluzba, signingAccount);
    if (!podpisovy)
        co_return std::nullopt;
    // The guard is declared only after the check, because binding it to an empty optional would
    // dereference nothing.
    WipeOnExit wipePodpisovy{*podpisovy};
    std::optional<QByteArray> dohodovy = co_await cti(sluzba, agreementAccount);
    if (!dohodovy)
        co_return std::nullopt;
    WipeOnExit wipeDohodovy{*dohodovy};
    // Bytes of the wrong length are refused by the key types (CryptoError).
    SigningPrivateKey signing = SigningPrivateKey::fromSeed(bytesOf(*podpisovy));
    AgreementPrivateKey agreement = AgreementPrivateKey::fromRaw(bytesOf(*dohodovy));
    // If a key type throws on a wrong length, the exception leaves the task after both guards have
    // wiped their bytes.
    co_return DeviceIdentity(std::move(signing), std::move(agreement));
}

QCoro::Task<> KeychainStore::ulozIdentituDo(QString sluzba, DeviceIdentity identita)
{
    // The seed is written first. If the agreement write then throws, the new signing item stays
    // stored next to whatever agreement item was there before.
    co_await zapis(sluzba, signingAccount, toByteArray(identita.podpisovy().rawSeed()));
    co_await zapis(sluzba, agreementAccount, toByteArray(identita.dohodovy().rawRepresentation()));
}

QCoro::Task<std::optional<PairedPeer>> KeychainStore::nactiProtejsekZ(QString sluzba)
{
    std::optional<QByteArray> json = co_await cti(sluzba, peerAccount);
    if (!json)
        co_return std::nullopt;
    // The view is built from the explicit size, so the stored bytes need no terminating zero.
    co_return decodeJson<PairedPeer>(std::string_view(json->constData(), static_cast<std::size_t>(json->size())),
                                     DateCoding::wire);
}

QCoro::Task<std::optional<QByteArray>> KeychainStore::cti(QString sluzba, QString ucet)
{
    KeychainJob::Result result = co_await KeychainJob::read(sluzba, ucet);
    if (result.error == QKeychain::EntryNotFound) {
        // QtKeychain says "not found" for an item nobody unlocked as well; a
        // missing item makes a new identity or an unpaired Mac, so it has to
        // be truly missing. Without a Secret Service the answer came from
        // another backend (KWallet), whose "not found" is exact.
        const SecretServiceItems::ItemState stav = co_await SecretServiceItems::state(sluzba, ucet);
        // The switch covers all five ItemState values and each ends in co_return or throw, so a
        // not-found never falls through to the ok() check below.
        switch (stav) {
        case SecretServiceItems::ItemState::absent:
        case SecretServiceItems::ItemState::noService:
            co_return std::nullopt;
        case SecretServiceItems::ItemState::locked:
            qCWarning(lcIdentityStore) << "reading" << ucet << "failed: the item is in a locked collection";
            throw KeychainChyba(QKeychain::AccessDenied, QStringLiteral("čtení ") + ucet,
                                QStringLiteral("the item is in a locked collection"));
        case SecretServiceItems::ItemState::unlocked:
        case SecretServiceItems::ItemState::unknown:
            qCWarning(lcIdentityStore) << "reading" << ucet << "failed: not found, yet the Secret Service says"
                                       << static_cast<int>(stav);
            throw KeychainChyba(QKeychain::OtherError, QStringLiteral("čtení ") + ucet,
                                QStringLiteral("not found, yet the Secret Service does not confirm it"));
        }
    }
    // Any other failure becomes KeychainChyba with QtKeychain's code and text, including an
    // AccessDenied that QtKeychain reports directly.
    if (!result.ok()) {
        qCWarning(lcIdentityStore) << "reading" << ucet << "failed with code" << result.error << result.errorString;
        throw KeychainChyba(result.error, QStringLiteral("čtení ") + ucet, result.errorString);
    }
    // Moved out rather than copied, so the caller holds the single remaining copy of the bytes.
    co_return std::move(result.data);
}

QCoro::Task<> KeychainStore::zapis(QString sluzba, QString ucet, QByteArray data)
{
    // The label is computed on each call by popisek. A failure to set it is only logged by the
    // job, so labelling alone never makes zapis throw.
    KeychainJob::Result result = co_await KeychainJob::writeBinary(sluzba, ucet, std::move(data), popisek(ucet));
    if (!result.ok()) {
        qCWarning(lcIdentityStore) << "writing" << ucet << "failed with code" << result.error << result.errorString;
        throw KeychainChyba(result.error, QStringLiteral("zápis ") + ucet, result.errorString);
    }
}

QCoro::Task<> KeychainStore::smaz(QString sluzba, QString ucet)
{
    KeychainJob::Result result = co_await KeychainJob::remove(sluzba, ucet);
    // EntryNotFound counts as success, so deleting an absent item, or deleting twice, does
    // nothing.
    if (!result.ok() && result.error != QKeychain::EntryNotFound) {
        qCWarning(lcIdentityStore) << "deleting" << ucet << "failed with code" << result.error << result.errorString;
        throw KeychainChyba(result.error, QStringLiteral("mazání ") + ucet, result.errorString);
    }
}

} // namespace lintrel
