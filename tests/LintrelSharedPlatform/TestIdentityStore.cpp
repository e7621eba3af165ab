// The identity store: the shared load-or-create on the in-memory store, the
// peer record's stored form, and one run of KeychainStore against the Secret
// Service of the test session (a throwaway unlocked gnome-keyring started by
// scripts/test.sh) under a service name unique to the run.
#include "CodingError.h"
#include "CryptoError.h"
#include "JsonCoding.h"
#include "KeychainChyba.h"
#include "KeychainJob.h"
#include "KeychainStore.h"
#include "Otisk.h"
#include "PametoveUloziste.h"
#include "Podpis.h"

#include <QCoroTask>
#include <QUuid>

#include "RunTask.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace lintrel;

namespace {

using mivoratest::run;

// A phone-side identity and the peer record the Mac would store for it.
PairedPeer peerFor(const DeviceIdentity &phone, double confirmedAt = 764000000.0)
{
    return PairedPeer{
        PairID{"pair-1"},
        "https://relay.example/",
        phone.deviceID(),
        SigningPublicKey(phone.podpisovyVerejny()),
        AgreementPublicKey(phone.dohodovyVerejny()),
        DeviceRole::phone,
        Date::sinceReference(confirmedAt),
    };
}

} // namespace

TEST(DeviceIdentity, IdIsTheFingerprintAndSignaturesVerify)
{
    const DeviceIdentity identity;
    const auto publicKey = identity.podpisovyVerejny();
    EXPECT_EQ(identity.deviceID(), otisk(publicKey));
    EXPECT_EQ(identity.deviceID().rawValue.size(), 26u);

    const std::string message = "qz-session-hello|pair|device|key";
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(message.data()), message.size());
    const auto signature = identity.podepis(bytes);
    EXPECT_TRUE(overPodpis(signature, bytes, publicKey));
    EXPECT_FALSE(overPodpis(signature, bytes.first(bytes.size() - 1), publicKey));
}

TEST(DeviceIdentity, BothSidesDeriveTheSamePairKey)
{
    const DeviceIdentity mac;
    const DeviceIdentity phone;
    const SymmetricKey fromMac = mac.klicPary(peerFor(phone));
    PairedPeer macAsPeer = peerFor(mac);
    macAsPeer.role = DeviceRole::mac;
    const SymmetricKey fromPhone = phone.klicPary(macAsPeer);
    EXPECT_TRUE(fromMac == fromPhone);

    const DeviceIdentity stranger;
    EXPECT_FALSE(mac.klicPary(peerFor(stranger)) == fromMac);
}

TEST(PairedPeer, StoredFormKeepsWholeSecondsOnly)
{
    const DeviceIdentity phone;
    const PairedPeer whole = peerFor(phone, 764000000.0);
    const std::string json = encodeJson(whole, DateCoding::wire);
    const auto parsed = nlohmann::json::parse(json);
    for (const char *key : {"pairID", "relayURL", "deviceID", "podpisovyKlic", "dohodovyKlic", "role", "potvrzeno"})
        EXPECT_TRUE(parsed.contains(key)) << key;
    EXPECT_EQ(parsed["role"], "phone");
    EXPECT_EQ(decodeJson<PairedPeer>(json, DateCoding::wire), whole);

    // A confirmation time with a fraction loses it in the wire coding.
    const PairedPeer fractional = peerFor(phone, 764000000.75);
    const PairedPeer loaded = decodeJson<PairedPeer>(encodeJson(fractional, DateCoding::wire), DateCoding::wire);
    EXPECT_NE(loaded, fractional);
    EXPECT_EQ(loaded.potvrzeno, Date::sinceReference(764000000.0));
}

TEST(PametoveUloziste, LoadOrCreateKeepsTheFirstIdentity)
{
    PametoveUloziste store;
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());

    const DeviceIdentity first = run(store.identitaNeboNova());
    const DeviceIdentity second = run(store.identitaNeboNova());
    EXPECT_EQ(first.deviceID(), second.deviceID());

    run(store.smazIdentitu());
    run(store.smazIdentitu()); // deleting what is not stored succeeds
    EXPECT_NE(run(store.identitaNeboNova()).deviceID(), first.deviceID());
}

TEST(PametoveUloziste, PeerIsReplacedAndDeleted)
{
    PametoveUloziste store;
    const PairedPeer a = peerFor(DeviceIdentity());
    PairedPeer b = peerFor(DeviceIdentity());
    b.pairID = PairID{"pair-2"};
    run(store.ulozProtejsek(a));
    run(store.ulozProtejsek(b));
    EXPECT_EQ(run(store.nactiProtejsek()), b);
    run(store.smazProtejsek());
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());
}

namespace {

class FailingStore : public PametoveUloziste
{
public:
    bool m_failLoad = false;
    bool m_failSave = false;

    [[nodiscard]] QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override
    {
        if (m_failLoad)
            throw KeychainChyba(7, QStringLiteral("čtení identita.podpisovy"), QString());
        return PametoveUloziste::nactiIdentitu();
    }

    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override
    {
        if (m_failSave)
            throw KeychainChyba(7, QStringLiteral("zápis identita.podpisovy"), QString());
        return PametoveUloziste::ulozIdentitu(std::move(identita));
    }
};

} // namespace

TEST(IdentityStore, LoadOrCreatePassesFailuresOnAndCreatesNothing)
{
    FailingStore loadFails;
    loadFails.m_failLoad = true;
    EXPECT_THROW(run(loadFails.identitaNeboNova()), KeychainChyba);
    loadFails.m_failLoad = false;
    EXPECT_FALSE(run(loadFails.nactiIdentitu()).has_value());

    FailingStore saveFails;
    saveFails.m_failSave = true;
    EXPECT_THROW(run(saveFails.identitaNeboNova()), KeychainChyba);
    EXPECT_FALSE(run(saveFails.nactiIdentitu()).has_value());
}

TEST(KeychainChyba, UserTextNamesTheAttemptAndTheReason)
{
    struct Case {
        qint32 stav;
        const char *co;
        QString zprava;
        QString expected;
    };
    const Case cases[] = {
        {4, "čtení parovani.protejsek", QStringLiteral("Přístup odepřen"),
         QStringLiteral("Trezor odmítl čtení parovani.protejsek: Přístup odepřen")},
        {-25299, "zápis identita.dohodovy", QString(), QStringLiteral("Trezor odmítl zápis identita.dohodovy: kód -25299")},
        {7, "mazání identita.podpisovy", QString(), QStringLiteral("Trezor odmítl mazání identita.podpisovy: kód 7")},
    };
    for (const Case &c : cases) {
        const KeychainChyba error(c.stav, QString::fromUtf8(c.co), c.zprava);
        EXPECT_EQ(error.stav(), c.stav);
        EXPECT_EQ(error.co(), QString::fromUtf8(c.co));
        EXPECT_EQ(error.errorDescription(), c.expected);
        EXPECT_STREQ(error.what(), c.expected.toUtf8().constData());
    }
}

TEST(KeychainStore, SecretServiceRoundTrip)
{
    const QString service = QStringLiteral("app.mivora.lintrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    KeychainStore store(service);

    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());

    // Load or create: the second call finds the stored identity.
    const DeviceIdentity created = run(store.identitaNeboNova());
    EXPECT_EQ(run(store.identitaNeboNova()).deviceID(), created.deviceID());

    // Each item holds the raw 32 key bytes.
    auto seed = run(KeychainStore::cti(service, KeychainStore::ucetPodpisovy));
    ASSERT_TRUE(seed.has_value());
    const auto expectedSeed = created.podpisovy().rawSeed();
    EXPECT_EQ(*seed, QByteArray(reinterpret_cast<const char *>(expectedSeed.data()), 32));

    // The peer: stored, overwritten, loaded equal, deleted.
    const PairedPeer first = peerFor(DeviceIdentity());
    PairedPeer second = peerFor(DeviceIdentity());
    second.relayURL = "http://127.0.0.1:8787";
    run(store.ulozProtejsek(first));
    run(store.ulozProtejsek(second));
    EXPECT_EQ(run(store.nactiProtejsek()), second);
    EXPECT_EQ(run(KeychainStore::cti(service, KeychainStore::ucetProtejsek)),
              QByteArray::fromStdString(encodeJson(second, DateCoding::wire)));
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());
    EXPECT_NO_THROW(run(store.smazProtejsek()));

    // Stored bytes the key types refuse fail the load and are not replaced.
    run(KeychainStore::zapis(service, KeychainStore::ucetDohodovy, QByteArray(31, 'x')));
    EXPECT_THROW(run(store.identitaNeboNova()), CryptoError);
    EXPECT_EQ(run(KeychainStore::cti(service, KeychainStore::ucetDohodovy)), QByteArray(31, 'x'));

    // A half-stored identity loads as none.
    run(KeychainStore::smaz(service, KeychainStore::ucetDohodovy));
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());

    // A stored peer that does not decode fails the load.
    run(KeychainStore::zapis(service, KeychainStore::ucetProtejsek, QByteArray("{\"pairID\":1}")));
    EXPECT_THROW(run(store.nactiProtejsek()), CodingError);

    run(store.smazIdentitu());
    run(store.smazIdentitu());
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());
}
