// The identity store: the shared load-or-create on the in-memory store, the
// peer record's stored form, and one run of KeychainStore against the Secret
// Service of the test session (a throwaway unlocked gnome-keyring started by
// scripts/test.sh) under a service name unique to the run.
#include "LintrelShared/coding/CodingError.h"
#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/keychain/KeychainChyba.h"
#include "LintrelSharedPlatform/keychain/KeychainJob.h"
#include "LintrelSharedPlatform/keychain/KeychainStore.h"
#include "LintrelShared/crypto/Otisk.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "LintrelShared/crypto/Signature.h"

#include "NoKeychain.h"
#include "PrivateKeyring.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <qt6keychain/keychain.h>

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
    // The default confirmation time is whole seconds, so the peer round-trips through the wire
    // coding unchanged.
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
    // The device ID equals otisk of the signing public key, and the test expects it to be 26
    // characters long.
    EXPECT_EQ(identity.deviceID(), otisk(publicKey));
    EXPECT_EQ(identity.deviceID().rawValue.size(), 26u);

    const std::string message = "qz-session-hello|pair|device|key";
    // The span views the string's bytes in place, without a copy.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(message.data()), message.size());
    const auto signature = identity.podepis(bytes);
    EXPECT_TRUE(overPodpis(signature, bytes, publicKey));
    // The signature must fail over the same message shortened by one byte.
    EXPECT_FALSE(overPodpis(signature, bytes.first(bytes.size() - 1), publicKey));
}

TEST(DeviceIdentity, BothSidesDeriveTheSamePairKey)
{
    const DeviceIdentity mac;
    const DeviceIdentity phone;
    // Each side derives the key from the other's peer record: this side from the phone's, and the
    // phone from a record of this side with role mac. The two results must be equal.
    const SymmetricKey fromMac = mac.klicPary(peerFor(phone));
    PairedPeer macAsPeer = peerFor(mac);
    macAsPeer.role = DeviceRole::mac;
    const SymmetricKey fromPhone = phone.klicPary(macAsPeer);
    EXPECT_TRUE(fromMac == fromPhone);

    const DeviceIdentity stranger;
    // A third identity gives a different key.
    EXPECT_FALSE(mac.klicPary(peerFor(stranger)) == fromMac);
}

TEST(PairedPeer, StoredFormKeepsWholeSecondsOnly)
{
    const DeviceIdentity phone;
    const PairedPeer whole = peerFor(phone, 764000000.0);
    const std::string json = encodeJson(whole, DateCoding::wire);
    const auto parsed = nlohmann::json::parse(json);
    // Each listed key must appear in the wire JSON. The role is written as the string "phone".
    for (const char *key : {"pairID", "relayURL", "deviceID", "podpisovyKlic", "dohodovyKlic", "role", "potvrzeno"})
        EXPECT_TRUE(parsed.contains(key)) << key;
    EXPECT_EQ(parsed["role"], "phone");
    EXPECT_EQ(decodeJson<PairedPeer>(json, DateCoding::wire), whole);

    // A confirmation time with a fraction loses it in the wire coding.
    const PairedPeer fractional = peerFor(phone, 764000000.75);
    const PairedPeer loaded = decodeJson<PairedPeer>(encodeJson(fractional, DateCoding::wire), DateCoding::wire);
    // Here .75 is dropped and not rounded up, so 764000000.75 loads as 764000000.0.
    EXPECT_NE(loaded, fractional);
    EXPECT_EQ(loaded.potvrzeno, Date::sinceReference(764000000.0));
}

TEST(PametoveUloziste, LoadOrCreateKeepsTheFirstIdentity)
{
    PametoveUloziste store;
    // A fresh in-memory store holds neither an identity nor a peer.
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());

    const DeviceIdentity first = run(store.identitaNeboNova());
    const DeviceIdentity second = run(store.identitaNeboNova());
    // The second call finds the identity that the first call stored, instead of making another.
    EXPECT_EQ(first.deviceID(), second.deviceID());

    run(store.smazIdentitu());
    // Deleting twice does not throw.
    run(store.smazIdentitu()); // deleting what is not stored succeeds
    // After the delete, the next call makes a new identity with a different device ID.
    EXPECT_NE(run(store.identitaNeboNova()).deviceID(), first.deviceID());
}

TEST(PametoveUloziste, PeerIsReplacedAndDeleted)
{
    PametoveUloziste store;
    const PairedPeer a = peerFor(DeviceIdentity());
    PairedPeer b = peerFor(DeviceIdentity());
    b.pairID = PairID{"pair-2"};
    run(store.ulozProtejsek(a));
    // Saving a second peer replaces the first, so loading gives b.
    run(store.ulozProtejsek(b));
    EXPECT_EQ(run(store.nactiProtejsek()), b);
    run(store.smazProtejsek());
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());
}

namespace {

// Per-instance flags make the load or the save throw KeychainChyba before delegating to the
// in-memory store. Neither override is a coroutine, so the throw leaves the call itself and not a
// returned task.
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
    // A failing load is passed on, and no identity is made in its place.
    EXPECT_THROW(run(loadFails.identitaNeboNova()), KeychainChyba);
    loadFails.m_failLoad = false;
    EXPECT_FALSE(run(loadFails.nactiIdentitu()).has_value());

    FailingStore saveFails;
    saveFails.m_failSave = true;
    // A failing save is passed on, and nothing is left to load.
    EXPECT_THROW(run(saveFails.identitaNeboNova()), KeychainChyba);
    EXPECT_FALSE(run(saveFails.nactiIdentitu()).has_value());
}

TEST(KeychainChyba, UserTextSaysWhatIsWrongWithTheKeyringAndNoInternals)
{
    using Kind = KeychainChyba::Case;
    struct Case {
        qint32 stav;
        const char *co;
        QString zprava;
        Kind kind;
    };
    const Case cases[] = {
        // What libsecret says with no keyring daemon in the session, and with no session bus at all.
        {QKeychain::OtherError, "čtení identita.podpisovy",
         QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files"), Kind::notRunning},
        {QKeychain::OtherError, "čtení identita.podpisovy",
         QStringLiteral("Could not connect: No such file or directory"), Kind::notRunning},
        {QKeychain::NoBackendAvailable, "zápis identita.dohodovy", QString(), Kind::notRunning},
        {QKeychain::AccessDenied, "zápis parovani.protejsek", QStringLiteral("Cannot create an item in a locked collection"),
         Kind::locked},
        {QKeychain::AccessDeniedByUser, "čtení parovani.protejsek", QString(), Kind::locked},
        // What gnome-keyring says to a store when the session has no "login" keyring yet.
        {QKeychain::OtherError, "zápis identita.podpisovy",
         QStringLiteral("Object does not exist at path “/org/freedesktop/secrets/collection/login”"), Kind::noKeyring},
        {QKeychain::OtherError, "mazání identita.podpisovy", QStringLiteral("Unexpected reply"), Kind::refused},
        {-25299, "zápis identita.dohodovy", QString(), Kind::refused},
    };
    // For each case, the accessors echo the inputs and the user text is textFor(kind). what() is
    // that text in UTF-8, and detail starts with the operation string and carries the keyring's
    // own message.
    for (const Case &c : cases) {
        const KeychainChyba error(c.stav, QString::fromUtf8(c.co), c.zprava);
        SCOPED_TRACE(c.co);
        EXPECT_EQ(error.stav(), c.stav);
        EXPECT_EQ(error.errorCase(), c.kind);
        EXPECT_EQ(error.co(), QString::fromUtf8(c.co));
        EXPECT_EQ(error.errorDescription(), KeychainChyba::textFor(c.kind));
        EXPECT_STREQ(error.what(), error.errorDescription().toUtf8().constData());
        // The account names and the keychain's English stay in the log.
        EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("identita.")));
        EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("parovani.")));
        EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("freedesktop")));
        EXPECT_TRUE(error.detail().startsWith(QString::fromUtf8(c.co)));
        if (!c.zprava.isEmpty())
            EXPECT_TRUE(error.detail().contains(c.zprava));
    }
    // Each kind says something different.
    EXPECT_NE(KeychainChyba::textFor(Kind::notRunning), KeychainChyba::textFor(Kind::locked));
    EXPECT_NE(KeychainChyba::textFor(Kind::locked), KeychainChyba::textFor(Kind::refused));
    EXPECT_NE(KeychainChyba::textFor(Kind::noKeyring), KeychainChyba::textFor(Kind::refused));
}

namespace {

// The keychain store that counts the identities it is asked to save.
class CountingKeychainStore : public KeychainStore
{
public:
    using KeychainStore::KeychainStore;
    // This counts ulozIdentitu calls, which shows whether a new identity was made.
    int m_saves = 0;

    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override
    {
        ++m_saves;
        return KeychainStore::ulozIdentitu(std::move(identita));
    }
};

QString uniqueService()
{
    // A fresh UUID per call keeps each run's items apart from the items of other runs.
    return QStringLiteral("app.mivora.lintrel.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The default collection's path, through the Secret Service.
QString defaultCollection()
{
    // This asks the Secret Service for the collection behind the "default" alias over D-Bus.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(call);
    // An invalid reply gives an empty string, which the caller asserts against.
    return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

// A keyring that cannot be reached fails the load with a text that says
// so, and no new identity is made.
TEST(KeychainStore, WithoutSecretServiceNoIdentityIsMade)
{
    // Outside the no-keychain setup, the test hands over to runInNoKeychain and returns. The
    // checks below run only inside that setup.
    if (!mivoratest::inNoKeychain()) {
        mivoratest::runInNoKeychain();
        return;
    }
    CountingKeychainStore store(uniqueService());
    try {
        run(store.identitaNeboNova());
        ADD_FAILURE() << "an identity came from a keyring that is not there";
    } catch (const KeychainChyba &error) {
        // The failure must be classed as notRunning. The detail is streamed only to make a failure
        // readable.
        EXPECT_EQ(error.errorCase(), KeychainChyba::Case::notRunning) << error.detail().toStdString();
    }
    // No save was attempted, so no identity was made.
    EXPECT_EQ(store.m_saves, 0);
    EXPECT_THROW(run(store.nactiProtejsek()), KeychainChyba);
}

// Regression: libsecret answers "not found" for an item of a locked
// collection nobody unlocks, which made a new identity that would have
// replaced the paired one.
TEST(KeychainStore, LockedKeyringIsNeverTakenForAMissingIdentity)
{
    // Outside the private keyring, the test hands over to runInPrivateKeyring and returns. The
    // checks below run only inside it.
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring();
        return;
    }
    const QString service = uniqueService();
    CountingKeychainStore store(service);
    const DeviceID deviceID = run(store.identitaNeboNova()).deviceID();
    run(store.ulozProtejsek(peerFor(DeviceIdentity())));
    // Only the first identitaNeboNova call saved anything.
    ASSERT_EQ(store.m_saves, 1);
    EXPECT_EQ(run(store.identitaNeboNova()).deviceID(), deviceID);

    const QString collection = defaultCollection();
    ASSERT_FALSE(collection.isEmpty());
    // Secret.Service.Lock takes a list of object paths. Here it locks the default collection that
    // holds the items just written.
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    const QDBusMessage locked = QDBusConnection::sessionBus().call(lock);
    // A ReplyMessage means the lock went through. An error reply's text is shown if it did not.
    ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();

    // Two attempts show that the locked state is reported the same way every time, and never as a
    // missing identity.
    for (int pokus = 0; pokus < 2; ++pokus) {
        try {
            run(store.identitaNeboNova());
            ADD_FAILURE() << "an identity was read from a locked keyring";
        } catch (const KeychainChyba &error) {
            EXPECT_EQ(error.errorCase(), KeychainChyba::Case::locked) << error.detail().toStdString();
            // The failing step is the read, so no save was ever reached.
            EXPECT_TRUE(error.co().startsWith(QStringLiteral("čtení"))) << error.detail().toStdString();
        }
    }
    // Still one save: the locked keyring caused no new identity.
    EXPECT_EQ(store.m_saves, 1);
    try {
        run(store.nactiProtejsek());
        ADD_FAILURE() << "a locked keyring read as no paired phone";
    } catch (const KeychainChyba &error) {
        // The peer load also reports locked instead of "no peer".
        EXPECT_EQ(error.errorCase(), KeychainChyba::Case::locked);
    }
}

// What a keyring manager shows for each item, as libsecret's own tool reads it.
TEST(KeychainStore, ItemsCarryReadableLabels)
{
    const QString service = uniqueService();
    KeychainStore store(service);
    run(store.identitaNeboNova());
    run(store.ulozProtejsek(peerFor(DeviceIdentity())));
    const std::pair<QString, QString> expected[] = {
        {KeychainStore::signingAccount, QStringLiteral("Mivora – identita tohoto počítače (podpisový klíč)")},
        {KeychainStore::agreementAccount, QStringLiteral("Mivora – identita tohoto počítače (klíč pro šifrování)")},
        {KeychainStore::peerAccount, QStringLiteral("Mivora – spárovaný telefon")},
    };
    for (const auto &[ucet, popisek] : expected) {
        QProcess tool;
        // The tool prints in the locale's character set: "?" for every
        // Czech letter under plain C.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        tool.setProcessEnvironment(env);
        // secret-tool looks items up by their server and user attributes, which here are the
        // service name and the account.
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("server"), service,
                    QStringLiteral("user"), ucet});
        // 20 s bounds the wait so that a stuck tool fails the assertion instead of blocking.
        ASSERT_TRUE(tool.waitForFinished(20000));
        // Only the label lines: the item's secret is printed too.
        QStringList labels;
        // Standard error is folded in so that any label lines there are seen too.
        const QString output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        for (const QString &line : output.split(u'\n')) {
            // mid(8) drops the 8-character "label = " prefix.
            if (line.startsWith(QStringLiteral("label = ")))
                labels << line.mid(8);
        }
        EXPECT_EQ(labels, QStringList{popisek}) << ucet.toStdString();
    }
    // The items are removed so they do not outlive the run.
    run(store.smazIdentitu());
    run(store.smazProtejsek());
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
    auto seed = run(KeychainStore::cti(service, KeychainStore::signingAccount));
    ASSERT_TRUE(seed.has_value());
    const auto expectedSeed = created.podpisovy().rawSeed();
    // The signing item holds exactly the 32 bytes of rawSeed.
    EXPECT_EQ(*seed, QByteArray(reinterpret_cast<const char *>(expectedSeed.data()), 32));

    // The peer: stored, overwritten, loaded equal, deleted.
    const PairedPeer first = peerFor(DeviceIdentity());
    PairedPeer second = peerFor(DeviceIdentity());
    second.relayURL = "http://127.0.0.1:8787";
    run(store.ulozProtejsek(first));
    run(store.ulozProtejsek(second));
    EXPECT_EQ(run(store.nactiProtejsek()), second);
    // The stored peer bytes are exactly the wire-coded JSON of the peer.
    EXPECT_EQ(run(KeychainStore::cti(service, KeychainStore::peerAccount)),
              QByteArray::fromStdString(encodeJson(second, DateCoding::wire)));
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiProtejsek()).has_value());
    EXPECT_NO_THROW(run(store.smazProtejsek()));

    // Stored bytes the key types refuse fail the load and are not replaced.
    run(KeychainStore::zapis(service, KeychainStore::agreementAccount, QByteArray(31, 'x')));
    // A 31-byte agreement key is refused with CryptoError, and the bad item is left in place
    // rather than replaced by a new identity.
    EXPECT_THROW(run(store.identitaNeboNova()), CryptoError);
    EXPECT_EQ(run(KeychainStore::cti(service, KeychainStore::agreementAccount)), QByteArray(31, 'x'));

    // A half-stored identity loads as none.
    run(KeychainStore::smaz(service, KeychainStore::agreementAccount));
    // With the agreement item gone, the remaining signing item alone loads as no identity.
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());

    // A stored peer that does not decode fails the load.
    run(KeychainStore::zapis(service, KeychainStore::peerAccount, QByteArray("{\"pairID\":1}")));
    // A numeric pairID does not decode, so the load throws CodingError.
    EXPECT_THROW(run(store.nactiProtejsek()), CodingError);

    run(store.smazIdentitu());
    // The second delete finds nothing and still succeeds.
    run(store.smazIdentitu());
    run(store.smazProtejsek());
    EXPECT_FALSE(run(store.nactiIdentitu()).has_value());
}
