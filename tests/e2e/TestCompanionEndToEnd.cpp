// Companion against the test relay and a simulated phone: pairing through
// Companion's own pairing operations, the link becoming ready, the payloads
// the phone sends and what the Mac answers, sleep and wake, revocation.
#include "CompanionTestEnv.h"
#include "FileSizeLimit.h"
#include "PrivateKeyring.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"
#include "Wait.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/keychain/KeychainChyba.h"
#include "LintrelSharedPlatform/keychain/KeychainStore.h"
#include "ParovaniModel.h"
#include "Localize.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "PoznamkyStore.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "Schvalovani.h"
#include "SouhrnyStore.h"
#include "LintrelShared/base/UserFacingError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qt6keychain/keychain.h>

#include <array>
#include <cerrno>
#include <map>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr auto s_limit = 10000ms;

// The identity store shared between the Companion and the test, so the test
// can see what was stored and deleted.
class SharedStore : public IdentityStore {
public:
    explicit SharedStore(std::shared_ptr<PametoveUloziste> pamet) : m_pamet(std::move(pamet)) {}
    [[nodiscard]] QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override { return m_pamet->nactiIdentitu(); }
    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity i) override { return m_pamet->ulozIdentitu(std::move(i)); }
    [[nodiscard]] QCoro::Task<> smazIdentitu() override { return m_pamet->smazIdentitu(); }
    [[nodiscard]] QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() override { return m_pamet->nactiProtejsek(); }
    [[nodiscard]] QCoro::Task<> ulozProtejsek(PairedPeer p) override
    {
        if (*m_odmitatUlozeni)
            return odmitni();
        return m_pamet->ulozProtejsek(std::move(p));
    }
    [[nodiscard]] QCoro::Task<> smazProtejsek() override { return m_pamet->smazProtejsek(); }

    /// While true, saving the phone fails as a locked keychain does.
    std::shared_ptr<bool> m_odmitatUlozeni = std::make_shared<bool>(false);

private:
    [[nodiscard]] static QCoro::Task<> odmitni();

    std::shared_ptr<PametoveUloziste> m_pamet;
};

// A store's own error, with a user text like the keychain's.
class LockedKeyring : public std::runtime_error, public UserFacingError {
public:
    LockedKeyring() : std::runtime_error("Klíčenka je zamčená.") {}
};

class FailingStore : public PametoveUloziste {
public:
    [[nodiscard]] QCoro::Task<std::optional<PairedPeer>> nactiProtejsek() override
    {
        throw LockedKeyring();
        co_return std::nullopt;
    }
};

// A keyring that is locked until the test unlocks it, counting the
// identities it is asked to store.
class LockedKeyringStore : public PametoveUloziste {
public:
    bool m_locked = true;
    int m_saves = 0;

    [[nodiscard]] QCoro::Task<std::optional<DeviceIdentity>> nactiIdentitu() override
    {
        if (m_locked)
            throw KeychainChyba(QKeychain::AccessDenied, QStringLiteral("čtení identita.podpisovy"),
                                QStringLiteral("the item is in a locked collection"));
        return PametoveUloziste::nactiIdentitu();
    }
    [[nodiscard]] QCoro::Task<> ulozIdentitu(DeviceIdentity identita) override
    {
        ++m_saves;
        return PametoveUloziste::ulozIdentitu(std::move(identita));
    }
};
QCoro::Task<> SharedStore::odmitni()
{
    throw LockedKeyring();
    co_return;
}

template<class T>
const T *errorCase(const Companion::StavParovani &stav)
{
    return std::get_if<T>(&stav.hodnota);
}

template<class T>
bool jeStav(const Companion &companion)
{
    return std::holds_alternative<T>(companion.dostupnost().value);
}

// The pairing link's envelope carrying `text` from the phone.
QByteArray obalkaParovani(const DeviceIdentity &telefon, const PairID &pair, const DeviceID &mac,
                          const std::string &text)
{
    const Envelope obalka =
        Envelope::vymenaKlicu(pair, telefon.deviceID(), mac, "parovani", Bytes(text.begin(), text.end()));
    return RelayLink::zakoduj(RelayMessage{RelayMessage::Forward{obalka}});
}

// The signed introduction a phone sends on the pairing link, by default with
// its own agreement key; `podepsanyPair` is the pair its signature covers.
QByteArray predstaveni(const DeviceIdentity &telefon, const PairID &pair, const DeviceID &mac,
                       std::optional<AgreementPublicKey> klic = std::nullopt,
                       std::optional<PairID> podepsanyPair = std::nullopt)
{
    const AgreementPublicKey dohodovy = klic.value_or(AgreementPublicKey(telefon.dohodovyVerejny()));
    const auto podpis =
        telefon.podepis(PairingHello::podepisovanaData(podepsanyPair.value_or(pair), telefon.deviceID(), dohodovy));
    const PairingHello hello{telefon.deviceID(), SigningPublicKey(telefon.podpisovyVerejny()), dohodovy,
                             Bytes(podpis.begin(), podpis.end())};
    return obalkaParovani(telefon, pair, mac, encodeJson(hello, DateCoding::wire));
}

class CompanionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_relay.listen());
        m_pamet = std::make_shared<PametoveUloziste>();
        auto uloziste = std::make_unique<SharedStore>(m_pamet);
        m_odmitatUlozeni = uloziste->m_odmitatUlozeni;
        m_companion = m_env.create(std::move(uloziste));
        m_companion->setRelayAdresa(m_relay.address().toString());
        QCoro::waitFor(m_companion->spust());
        ASSERT_TRUE(m_companion->identita().has_value());
    }

    void TearDown() override
    {
        m_companion.reset();
        if (m_telefon)
            QCoro::waitFor(m_telefon->disconnectSession());
    }

    [[nodiscard]] const DeviceID &macID() const { return m_companion->identita()->deviceID(); }

    // Starts a pairing and waits for the QR text.
    std::string qr()
    {
        m_companion->zacniParovani();
        EXPECT_TRUE(waitUntil(
            [&] { return errorCase<Companion::StavParovani::CekamNaTelefon>(m_companion->parovani()) != nullptr; }));
        const auto *cekam = errorCase<Companion::StavParovani::CekamNaTelefon>(m_companion->parovani());
        return cekam ? cekam->qr.toStdString() : std::string();
    }

    // The phone scans the code; returns the code the phone shows.
    std::string naskenuj(SimulatedPhone &telefon, const std::string &text)
    {
        const std::string kodTelefonu = mivoratest::run(telefon.pair(text, s_limit));
        EXPECT_TRUE(waitUntil(
            [&] { return errorCase<Companion::StavParovani::OverCislo>(m_companion->parovani()) != nullptr; }));
        return kodTelefonu;
    }

    // A full pairing with matching codes and the session up.
    void sparuj()
    {
        m_telefon = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
        const std::string kod = naskenuj(*m_telefon, qr());
        const auto *overCislo = errorCase<Companion::StavParovani::OverCislo>(m_companion->parovani());
        ASSERT_NE(overCislo, nullptr);
        ASSERT_EQ(overCislo->cislo.toStdString(), kod);
        QCoro::waitFor(m_companion->potvrdCislo());
        ASSERT_TRUE(m_companion->protejsek().has_value());
        EXPECT_EQ(m_companion->protejsek()->deviceID, m_telefon->deviceID());
        m_telefon->connectSession();
        ASSERT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Pripraveny>(*m_companion); }));
        ASSERT_TRUE(mivoratest::run(m_telefon->waitReady(s_limit)));
    }

    // The next payload of the given case, skipping others (status reports
    // triggered by changes may come in between).
    template<class T>
    std::optional<std::pair<T, std::string>> other()
    {
        while (auto prijato = mivoratest::run(m_telefon->next(s_limit))) {
            if (const auto *hodnota = std::get_if<T>(&prijato->payload.value))
                return std::pair<T, std::string>{*hodnota, prijato->requestID};
        }
        return std::nullopt;
    }

    CompanionTestEnv m_env;
    TestRelay m_relay;
    std::shared_ptr<PametoveUloziste> m_pamet;
    std::shared_ptr<bool> m_odmitatUlozeni;
    std::unique_ptr<Companion> m_companion;
    std::unique_ptr<SimulatedPhone> m_telefon;
};

} // namespace

TEST(CompanionStartUp, KeychainFailureShowsInvalidPairingAndStops)
{
    CompanionTestEnv env;
    auto companion = env.create(std::make_unique<FailingStore>());
    QCoro::waitFor(companion->spust());
    const auto *neplatne = std::get_if<MacAvailability::NeplatneParovani>(&companion->dostupnost().value);
    ASSERT_NE(neplatne, nullptr);
    EXPECT_EQ(neplatne->duvod, "Klíčenka je zamčená.");
    EXPECT_EQ(companion->potiz(), QStringLiteral("Klíčenka je zamčená."));
    EXPECT_EQ(companion->spojeni(), nullptr);
}

// Regression: the keyring started or unlocked after the app needed a restart.
// Now the pairing's "try again" reads the keychain again.
TEST(CompanionStartUp, TryingAgainLoadsTheIdentityOnceTheKeyringIsUnlocked)
{
    for (const bool paired : {false, true}) {
        SCOPED_TRACE(paired ? "paired" : "not paired");
        CompanionTestEnv env;
        TestRelay relay;
        ASSERT_TRUE(relay.listen());
        auto uloziste = std::make_unique<LockedKeyringStore>();
        LockedKeyringStore &klicenka = *uloziste;
        const DeviceIdentity ulozena;
        {
            klicenka.m_locked = false;
            QCoro::waitFor(klicenka.ulozIdentitu(ulozena));
            if (paired) {
                const DeviceIdentity klice;
                const PairedPeer telefon{PairID{"pair-1"},
                                         relay.address().toString().toStdString(),
                                         klice.deviceID(),
                                         SigningPublicKey(klice.podpisovyVerejny()),
                                         AgreementPublicKey(klice.dohodovyVerejny()),
                                         DeviceRole::phone,
                                         Date::fromUnix(764000000.0)};
                QCoro::waitFor(klicenka.ulozProtejsek(telefon));
            }
            klicenka.m_locked = true;
            klicenka.m_saves = 0;
        }
        auto companion = env.create(std::move(uloziste));
        companion->setRelayAdresa(relay.address().toString());
        QCoro::waitFor(companion->spust());

        // Plain words about the keyring, in the app's language; no identity made.
        const QString zamceno = lokalizuj(KeychainChyba::textFor(KeychainChyba::Case::locked));
        EXPECT_EQ(companion->potiz(), zamceno);
        EXPECT_FALSE(companion->identita().has_value());
        EXPECT_TRUE(jeStav<MacAvailability::NeplatneParovani>(*companion));

        // Still locked: the attempt says so again and makes nothing.
        companion->zacniParovani();
        ASSERT_TRUE(waitUntil([&] { return errorCase<Companion::StavParovani::Chyba>(companion->parovani()); }));
        EXPECT_EQ(errorCase<Companion::StavParovani::Chyba>(companion->parovani())->text, zamceno);
        EXPECT_EQ(klicenka.m_saves, 0);

        // Unlocked: the stored identity is used, and a paired phone is
        // connected rather than replaced.
        klicenka.m_locked = false;
        companion->zacniParovani();
        if (paired) {
            ASSERT_TRUE(waitUntil([&] { return companion->spojeni() != nullptr; }));
            EXPECT_TRUE(std::holds_alternative<Companion::StavParovani::Necinne>(companion->parovani().hodnota));
            EXPECT_TRUE(companion->paired());
        } else {
            ASSERT_TRUE(waitUntil(
                [&] { return errorCase<Companion::StavParovani::CekamNaTelefon>(companion->parovani()) != nullptr; }));
            EXPECT_TRUE(jeStav<MacAvailability::Nesparovano>(*companion));
        }
        ASSERT_TRUE(companion->identita().has_value());
        EXPECT_EQ(companion->identita()->deviceID(), ulozena.deviceID());
        EXPECT_EQ(companion->potiz(), QString());
        EXPECT_EQ(klicenka.m_saves, 0);
        companion->zrusParovani();
    }
}

// The keyring's trouble at start, on a first run and with a paired phone.
struct KeyringTroubleCase {
    const char *name;
    bool running; // running but locked, else not running at all
    bool paired;
};

class KeyringTrouble : public ::testing::TestWithParam<KeyringTroubleCase>
{};

// Regression: a keyring that was not running, or locked, read as a lost
// pairing ("Párování už neplatí"), and the app stayed without its phone
// until it was restarted, though the keyring was started or unlocked.
TEST_P(KeyringTrouble, IsNamedAsSuchAndTheAppCarriesOnOnceTheKeyringIsThere)
{
    if (!mivoratest::inPrivateKeyring()) {
        mivoratest::runInPrivateKeyring(mivoratest::KeyringAtStart::notRunning);
        return;
    }
    const KeyringTroubleCase c = GetParam();
    const QString service = QStringLiteral("app.mivora.test");
    CompanionTestEnv env;
    TestRelay relay;
    ASSERT_TRUE(relay.listen());
    ASSERT_TRUE(mivoratest::startKeyring());

    // The pairing made before, with the phone that connects later.
    std::optional<DeviceID> macID;
    std::optional<PairedPeer> storedPhone;
    std::unique_ptr<SimulatedPhone> phone;
    if (c.paired) {
        auto before = env.create(std::make_unique<KeychainStore>(service));
        before->setRelayAdresa(relay.address().toString());
        QCoro::waitFor(before->spust());
        ASSERT_TRUE(before->identita().has_value());
        before->zacniParovani();
        ASSERT_TRUE(waitUntil(
            [&] { return errorCase<Companion::StavParovani::CekamNaTelefon>(before->parovani()) != nullptr; }));
        phone = std::make_unique<SimulatedPhone>(env.environment().spojeni);
        mivoratest::run(phone->pair(
            errorCase<Companion::StavParovani::CekamNaTelefon>(before->parovani())->qr.toStdString(), s_limit));
        ASSERT_TRUE(
            waitUntil([&] { return errorCase<Companion::StavParovani::OverCislo>(before->parovani()) != nullptr; }));
        QCoro::waitFor(before->potvrdCislo());
        ASSERT_TRUE(before->paired());
        macID = before->identita()->deviceID();
        storedPhone = mivoratest::run(KeychainStore(service).nactiProtejsek());
        ASSERT_TRUE(storedPhone.has_value());
    }

    if (c.running)
        ASSERT_TRUE(mivoratest::lockKeyring());
    else
        ASSERT_TRUE(mivoratest::stopKeyring());

    auto companion = env.create(std::make_unique<KeychainStore>(service));
    companion->setRelayAdresa(relay.address().toString());
    ParovaniModel card(*companion);
    QCoro::waitFor(companion->spust());

    // The keyring's trouble and what to do, not a lost pairing.
    const QString trouble =
        lokalizuj(KeychainChyba::textFor(c.running ? KeychainChyba::Case::locked : KeychainChyba::Case::notRunning));
    EXPECT_EQ(companion->keyringProblem(), trouble);
    EXPECT_EQ(card.keyringProblem(), trouble);
    EXPECT_FALSE(card.pairingLost());
    EXPECT_EQ(card.block(), QStringLiteral("nesparovany"));
    EXPECT_EQ(companion->spojeni(), nullptr);

    // The keyring comes: the app reads it by itself, no restart, no click.
    if (c.running)
        ASSERT_TRUE(mivoratest::unlockKeyring());
    else
        ASSERT_TRUE(mivoratest::startKeyring());
    ASSERT_TRUE(waitUntil([&] { return companion->keyringProblem().isEmpty(); }, s_limit));
    EXPECT_TRUE(card.keyringProblem().isEmpty());
    EXPECT_FALSE(card.pairingLost());
    ASSERT_TRUE(companion->identita().has_value());
    if (c.paired) {
        // The same computer and the same phone: nothing was made anew or deleted.
        EXPECT_EQ(companion->identita()->deviceID(), *macID);
        EXPECT_EQ(companion->protejsek(), storedPhone);
        EXPECT_EQ(mivoratest::run(KeychainStore(service).nactiProtejsek()), storedPhone);
        phone->connectSession();
        ASSERT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Pripraveny>(*companion); }, s_limit));
        EXPECT_EQ(card.block(), QStringLiteral("sparovany"));
        QCoro::waitFor(phone->disconnectSession());
    } else {
        EXPECT_TRUE(jeStav<MacAvailability::Nesparovano>(*companion));
        EXPECT_EQ(mivoratest::run(KeychainStore(service).nactiIdentitu())->deviceID(),
                  companion->identita()->deviceID());
    }
    EXPECT_EQ(companion->potiz(), QString());
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyringTrouble,
                         ::testing::Values(KeyringTroubleCase{"NotRunningFirstRun", false, false},
                                           KeyringTroubleCase{"NotRunningPaired", false, true},
                                           KeyringTroubleCase{"LockedFirstRun", true, false},
                                           KeyringTroubleCase{"LockedPaired", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CompanionEndToEnd, FirstStartCreatesAnIdentityAndShowsNotPaired)
{
    EXPECT_TRUE(jeStav<MacAvailability::Nesparovano>(*m_companion));
    EXPECT_TRUE(mivoratest::run(m_pamet->nactiIdentitu()).has_value());
    EXPECT_EQ(m_companion->spojeni(), nullptr);
}

TEST_F(CompanionEndToEnd, PairedPhoneReceivesStatusThenEveryNoteAndIsServed)
{
    // Notes held before the link comes up, one of them deleted.
    m_companion->poznamky().vytvorit(QStringLiteral("Nákup"), QStringLiteral("mléko"));
    m_companion->poznamky().vytvorit(QStringLiteral("Staré"), QStringLiteral("pryč"));
    m_companion->poznamky().smazat(QStringLiteral("Staré"));

    ASSERT_NO_FATAL_FAILURE(sparuj());
    EXPECT_FALSE(mivoratest::run(m_pamet->nactiProtejsek()) == std::nullopt);

    auto first = mivoratest::run(m_telefon->next(s_limit));
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->requestID, "status");
    const MacStatus &stav = std::get<MacPayload::Status>(first->payload.value).value;
    // The notes tools are the phone's own integration and not reported to it.
    ASSERT_EQ(stav.tools.size(), 1u);
    EXPECT_EQ(stav.tools[0].name, "mac.status");
    // No agent on the test's search path: still detecting, or not found.
    EXPECT_FALSE(stav.claude.installed);
    EXPECT_TRUE(stav.claude.problem.has_value());

    for (const MivoraNote &ocekavana : m_companion->poznamky().vsechny()) {
        auto prijata = other<MacPayload::NoteUpdate>();
        ASSERT_TRUE(prijata.has_value());
        // Dates travel in whole seconds; everything else arrives as held.
        EXPECT_EQ(prijata->first.value.id, ocekavana.id);
        EXPECT_EQ(prijata->first.value.title, ocekavana.title);
        EXPECT_EQ(prijata->first.value.revision, ocekavana.revision);
        EXPECT_EQ(prijata->first.value.jeSmazana(), ocekavana.jeSmazana());
        EXPECT_EQ(prijata->second, "note:" + ocekavana.id.text() + ":" + std::to_string(ocekavana.revision));
    }

    // "mac.status" is answered once, under the phone's own request id: the
    // next result after it belongs to the next call.
    const std::string prvniVolani = m_telefon->sendToolCall("mac.status", "[1,2]");
    const std::string druheVolani = m_telefon->sendToolCall("mac.nic", "{}");
    auto vysledek = other<MacPayload::ToolResult>();
    ASSERT_TRUE(vysledek.has_value());
    EXPECT_EQ(vysledek->second, prvniVolani);
    EXPECT_TRUE(vysledek->first.ok);
    EXPECT_EQ(parseJson(vysledek->first.json).at("tools").at(0), "mac.status");
    auto neznamy = other<MacPayload::ToolResult>();
    ASSERT_TRUE(neznamy.has_value());
    EXPECT_EQ(neznamy->second, druheVolani);
    EXPECT_FALSE(neznamy->first.ok);
    EXPECT_EQ(parseJson(neznamy->first.json), (json{{"error", "Nástroj mac.nic tenhle Mac nemá."}}));
    EXPECT_EQ(m_companion->potiz(), QStringLiteral("Byl požadován nástroj mac.nic, který tento Mac neumí."));

    // A note created, edited and deleted by the phone's tool calls: each
    // change travels back before the call's result.
    const std::pair<const char *, const char *> calls[] = {
        {"mac.notes.create", R"({"title":"Úkol","body":"zavolat"})"},
        {"mac.notes.update", R"({"title":"úkol","body":"zavolat mámě"})"},
        {"mac.notes.delete", R"({"title":"Úkol"})"},
    };
    std::uint64_t revize = 0;
    for (const auto &[nastroj, argumenty] : calls) {
        const std::string id = m_telefon->sendToolCall(nastroj, argumenty);
        auto zmena = other<MacPayload::NoteUpdate>();
        ASSERT_TRUE(zmena.has_value()) << nastroj;
        EXPECT_EQ(zmena->first.value.title, "Úkol");
        EXPECT_EQ(zmena->first.value.revision, ++revize);
        auto hotovo = other<MacPayload::ToolResult>();
        ASSERT_TRUE(hotovo.has_value());
        EXPECT_EQ(hotovo->second, id);
        EXPECT_TRUE(hotovo->first.ok) << hotovo->first.json;
    }
    EXPECT_TRUE(m_companion->poznamky().vsechny().back().jeSmazana());
}

TEST_F(CompanionEndToEnd, NoteAndSummaryFromThePhoneAreStoredAndAcknowledged)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    const Date ted = Date::now();
    const MivoraNote poznamka{Uuid::random(), "Z telefonu", "text", ted, ted, 4, std::nullopt};
    QCoro::waitFor(m_telefon->send(MacPayload{MacPayload::NoteUpdate{poznamka}}, "n-1"));
    auto potvrzeni = other<MacPayload::NoteAck>();
    ASSERT_TRUE(potvrzeni.has_value());
    EXPECT_EQ(potvrzeni->second, "note-ack:" + poznamka.id.text());
    EXPECT_EQ(potvrzeni->first.id, poznamka.id);
    EXPECT_EQ(potvrzeni->first.revision, 4u);
    ASSERT_EQ(m_companion->poznamky().vsechny().size(), 1u);
    EXPECT_EQ(m_companion->poznamky().vsechny()[0].title, "Z telefonu");

    const MivoraSummary souhrn{Uuid::random(), "Týden", "shrnutí", ted, ted - 3600, ted, {"mail"}, 2};
    QCoro::waitFor(m_telefon->send(MacPayload{MacPayload::SummaryUpdate{souhrn}}, "s-1"));
    auto souhrnPotvrzen = other<MacPayload::SummaryAck>();
    ASSERT_TRUE(souhrnPotvrzen.has_value());
    EXPECT_EQ(souhrnPotvrzen->second, "summary-ack:" + souhrn.id.text());
    EXPECT_EQ(souhrnPotvrzen->first.revision, 2u);
}

// Regression: on a full disk the archive was replaced by an empty file and
// the phone still got its acknowledgement, so it never sent the note again.
TEST_F(CompanionEndToEnd, UpdateTheDiskRefusesIsNeitherStoredNorAcknowledged)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    const Date ted = Date::now();
    const std::string dlouhy(12000, 'x');
    struct TableCase {
        const char *nazev;
        MacPayload mala;
        MacPayload velka;
        std::function<QString()> problem;
        std::function<std::size_t()> count;
    };
    const TableCase pripady[] = {
        {"note", MacPayload{MacPayload::NoteUpdate{{Uuid::random(), "Malá", "a", ted, ted, 1, std::nullopt}}},
         MacPayload{MacPayload::NoteUpdate{{Uuid::random(), "Velká", dlouhy, ted, ted, 1, std::nullopt}}},
         [&] { return m_companion->poznamky().potiz(); }, [&] { return m_companion->poznamky().vsechny().size(); }},
        {"summary", MacPayload{MacPayload::SummaryUpdate{{Uuid::random(), "Malý", "a", ted, ted - 60, ted, {}, 1}}},
         MacPayload{MacPayload::SummaryUpdate{{Uuid::random(), "Velký", dlouhy, ted, ted - 60, ted, {}, 1}}},
         [&] { return m_companion->souhrny().potiz(); }, [&] { return m_companion->souhrny().summaries().size(); }},
    };
    for (const TableCase &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        QCoro::waitFor(m_telefon->send(errorCase.mala, "mala"));
        ASSERT_TRUE(errorCase.nazev == std::string("note") ? other<MacPayload::NoteAck>().has_value()
                                                         : other<MacPayload::SummaryAck>().has_value());
        std::map<QString, QByteArray> predtim;
        for (const QString &jmeno : QDir(m_env.environment().dataFolder).entryList(QDir::Files)) {
            QFile soubor(QDir(m_env.environment().dataFolder).filePath(jmeno));
            ASSERT_TRUE(soubor.open(QIODevice::ReadOnly));
            predtim[jmeno] = soubor.readAll();
        }

        bool potvrzeno = false;
        {
            FileSizeLimit limit(4000);
            ASSERT_TRUE(limit.isActive());
            QCoro::waitFor(m_telefon->send(errorCase.velka, "velka"));
            // Payloads are handled in order: once the status call is
            // answered, the update has been handled too.
            const std::string stav = m_telefon->sendToolCall("mac.status", "{}");
            while (auto prijato = mivoratest::run(m_telefon->next(s_limit))) {
                potvrzeno = potvrzeno || std::holds_alternative<MacPayload::NoteAck>(prijato->payload.value)
                    || std::holds_alternative<MacPayload::SummaryAck>(prijato->payload.value);
                if (prijato->requestID == stav)
                    break;
            }
        }
        EXPECT_FALSE(potvrzeno);
        EXPECT_EQ(errorCase.count(), 1u);
        EXPECT_TRUE(errorCase.problem().contains(qt_error_string(EFBIG))) << errorCase.problem().toStdString();
        for (const auto &[jmeno, obsah] : predtim) {
            QFile soubor(QDir(m_env.environment().dataFolder).filePath(jmeno));
            ASSERT_TRUE(soubor.open(QIODevice::ReadOnly));
            EXPECT_EQ(soubor.readAll(), obsah) << jmeno.toStdString();
        }
    }
}

TEST_F(CompanionEndToEnd, ApprovalDecisionFromThePhoneReleasesTheWaitingCall)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    auto calls = m_companion->provedLokalne("mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}});
    auto zadost = other<MacPayload::Approval>();
    ASSERT_TRUE(zadost.has_value());
    EXPECT_EQ(zadost->second, zadost->first.value.id);
    QCoro::waitFor(m_telefon->send(MacPayload{MacPayload::ApprovalDecision{zadost->first.value.id, true, std::nullopt}},
                                   "a-1"));
    const json vysledek = mivoratest::run(std::move(calls));
    EXPECT_EQ(vysledek, (json{{"created", true}, {"title", "Nákup"}, {"ok", true}}));
}

TEST_F(CompanionEndToEnd, SleepClosesTheLinkAndRefusesTheApprovalWakeReconnects)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    auto calls = m_companion->provedLokalne("mac.notes.create", json{{"title", "Nákup"}, {"body", "mléko"}});
    ASSERT_TRUE(waitUntil([&] { return m_companion->schvalovani().zadost().has_value(); }));

    m_companion->priUsnuti();
    EXPECT_EQ(mivoratest::run(std::move(calls)), (json{{"ok", false}, {"error", "Akce nebyla potvrzena."}}));
    EXPECT_TRUE(jeStav<MacAvailability::Spanek>(*m_companion));
    EXPECT_EQ(m_companion->spojeni(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return !m_relay.isOnline(macID()); }));

    m_companion->priProbuzeni();
    EXPECT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Pripraveny>(*m_companion); }));
}

TEST_F(CompanionEndToEnd, RevokedByTheRelayForgetsThePhone)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    m_relay.sendFailure(macID(), RelayFailure::revoked, "revoked");
    ASSERT_TRUE(waitUntil([&] { return jeStav<MacAvailability::NeplatneParovani>(*m_companion); }));
    EXPECT_TRUE(waitUntil([&] { return !m_companion->protejsek().has_value(); }));
    EXPECT_EQ(mivoratest::run(m_pamet->nactiProtejsek()), std::nullopt);
    EXPECT_EQ(m_companion->spojeni(), nullptr);
    // A wake does not bring the forgotten phone back.
    m_companion->priProbuzeni();
    EXPECT_EQ(m_companion->spojeni(), nullptr);
}

// Regression: a second phone introducing itself while the first one's code
// is on screen must not take the first one's place behind that code.
TEST_F(CompanionEndToEnd, DifferentIntroductionWhileTheCodeIsShownEndsThePairing)
{
    m_telefon = std::make_unique<SimulatedPhone>(m_env.environment().spojeni);
    naskenuj(*m_telefon, qr());
    const PairID pair = *m_relay.lastPair();
    int zmeny = 0;
    QObject::connect(m_companion.get(), &Companion::parovaniChanged, [&zmeny] { ++zmeny; });

    // The same introduction again changes nothing; a second genuine phone
    // right after it ends the pairing. Frames are handled in order, so the
    // one change seen is the second one's.
    m_relay.deliver(macID(), predstaveni(m_telefon->identity(), pair, macID()));
    const DeviceIdentity vetrelec;
    m_relay.deliver(macID(), predstaveni(vetrelec, pair, macID()));
    ASSERT_TRUE(waitUntil(
        [&] { return errorCase<Companion::StavParovani::Chyba>(m_companion->parovani()) != nullptr; }));
    EXPECT_EQ(zmeny, 1);
    EXPECT_FALSE(m_companion->rozdelany().has_value());

    // Nothing is left to confirm, nothing was stored, no phone is connected.
    QCoro::waitFor(m_companion->potvrdCislo());
    EXPECT_FALSE(m_companion->protejsek().has_value());
    EXPECT_EQ(mivoratest::run(m_pamet->nactiProtejsek()), std::nullopt);
    EXPECT_EQ(m_companion->spojeni(), nullptr);
}

// Regression: the code went on screen before the pairing link had logged
// in; a phone quick enough had its introduction dropped by the relay as sent
// to an offline device, and both sides waited for good.
TEST_F(CompanionEndToEnd, TheCodeIsShownOnlyOnceThePairingLinkIsLoggedIn)
{
    std::optional<bool> prihlasenPriZobrazeni;
    QObject::connect(m_companion.get(), &Companion::parovaniChanged, [&] {
        if (!prihlasenPriZobrazeni && errorCase<Companion::StavParovani::CekamNaTelefon>(m_companion->parovani()))
            prihlasenPriZobrazeni = m_relay.isOnline(macID());
    });
    ASSERT_FALSE(qr().empty());
    EXPECT_EQ(prihlasenPriZobrazeni, true);
}

TEST(CompanionPairing, APairingLinkThatCannotLogInEndsInTheFailureText)
{
    CompanionTestEnv env;
    TestRelay relay;
    ASSERT_TRUE(relay.listen());
    relay.setSilent(true); // pairs are created, but no login ever completes
    Companion::Environment prostredi = env.environment();
    prostredi.pairingLoginLimit = 300ms;
    Companion companion(std::make_unique<PametoveUloziste>(), prostredi);
    companion.setRelayAdresa(relay.address().toString());
    QCoro::waitFor(companion.spust());
    bool kodZobrazen = false;
    QObject::connect(&companion, &Companion::parovaniChanged, [&] {
        kodZobrazen = kodZobrazen || errorCase<Companion::StavParovani::CekamNaTelefon>(companion.parovani());
    });
    companion.zacniParovani();
    ASSERT_TRUE(waitUntil(
        [&] { return errorCase<Companion::StavParovani::Chyba>(companion.parovani()) != nullptr; }));
    // The address that did not answer is named.
    EXPECT_EQ(errorCase<Companion::StavParovani::Chyba>(companion.parovani())->text,
              formatText(QStringLiteral("Relay na adrese %@ neodpověděl."), {relay.address().toString()}));
    EXPECT_FALSE(kodZobrazen);
}

TEST_F(CompanionEndToEnd, EveryRefusedIntroductionAndAFailedSaveEndInTheirText)
{
    const DeviceIdentity telefon;
    std::array<std::uint8_t, AgreementPublicKey::size> nulovy{}; // a low-order point: no shared key
    struct TableCase {
        const char *nazev;
        std::function<QByteArray(const PairID &)> ramec;
        const char *zacatekTextu;
    };
    const TableCase pripady[] = {
        {"not an introduction", [&](const PairID &pair) { return obalkaParovani(telefon, pair, macID(), "{\"device\": 1}"); },
         "Telefon poslal nekompatibilní párovací zprávu: "},
        {"signed for another pair",
         [&](const PairID &pair) { return predstaveni(telefon, pair, macID(), std::nullopt, PairID{"jiny-pair"}); },
         "Představení telefonu má neplatný podpis. Nic jsem neuložil."},
        {"unusable key", [&](const PairID &pair) { return predstaveni(telefon, pair, macID(), AgreementPublicKey(nulovy)); },
         "Klíč telefonu nejde použít: "},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        ASSERT_FALSE(qr().empty());
        m_relay.deliver(macID(), p.ramec(*m_relay.lastPair()));
        ASSERT_TRUE(waitUntil(
            [&] { return errorCase<Companion::StavParovani::Chyba>(m_companion->parovani()) != nullptr; }));
        const QString text = errorCase<Companion::StavParovani::Chyba>(m_companion->parovani())->text;
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(p.zacatekTextu))) << text.toStdString();
        EXPECT_FALSE(m_companion->rozdelany().has_value());
    }

    SCOPED_TRACE("the keychain refuses to save the phone");
    ASSERT_FALSE(qr().empty());
    m_relay.deliver(macID(), predstaveni(telefon, *m_relay.lastPair(), macID()));
    ASSERT_TRUE(waitUntil(
        [&] { return errorCase<Companion::StavParovani::OverCislo>(m_companion->parovani()) != nullptr; }));
    *m_odmitatUlozeni = true;
    QCoro::waitFor(m_companion->potvrdCislo());
    const auto *chyba = errorCase<Companion::StavParovani::Chyba>(m_companion->parovani());
    ASSERT_NE(chyba, nullptr);
    EXPECT_EQ(chyba->text, QStringLiteral("Párování se nepodařilo uložit: Klíčenka je zamčená."));
    EXPECT_FALSE(m_companion->protejsek().has_value());
    EXPECT_TRUE(m_companion->rozdelany().has_value()) << "confirming again is possible";
    EXPECT_TRUE(m_relay.isOnline(macID())) << "the pairing link stays open";
}

TEST_F(CompanionEndToEnd, CancellingANewPairingReconnectsTheOldPhone)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    qr();
    EXPECT_EQ(m_companion->spojeni(), nullptr);
    m_companion->zrusParovani();
    EXPECT_TRUE(std::holds_alternative<Companion::StavParovani::Necinne>(m_companion->parovani().hodnota));
    EXPECT_NE(m_companion->spojeni(), nullptr);
    EXPECT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Pripraveny>(*m_companion); }));
}

TEST_F(CompanionEndToEnd, UnpairingRevokesAtTheRelayAndForgetsThePhone)
{
    ASSERT_NO_FATAL_FAILURE(sparuj());
    const PairID pair = m_companion->protejsek()->pairID;
    m_companion->zrusSparovani();
    ASSERT_TRUE(waitUntil([&] { return jeStav<MacAvailability::Nesparovano>(*m_companion); }));
    EXPECT_TRUE(m_relay.isRevoked(pair, m_telefon->deviceID()));
    EXPECT_FALSE(m_companion->protejsek().has_value());
    EXPECT_EQ(mivoratest::run(m_pamet->nactiProtejsek()), std::nullopt);
    EXPECT_EQ(m_companion->spojeni(), nullptr);
}
