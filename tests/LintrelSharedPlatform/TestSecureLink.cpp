// The secure link between a Mac and the simulated phone through the test
// relay: handshake, payloads both ways, the wire form of what it sends, and
// the refusal of replayed, duplicated, reordered and tampered envelopes and
// introductions, and its recovery after relay failures.
#include "LintrelShared/coding/Base64.h"
#include "EventRecorder.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "RelayFixtures.h"
#include "LintrelSharedPlatform/link/SecureLink.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

using namespace lintrel;
using namespace std::chrono_literals;
using S = SecureLinkEvent;

namespace {

// True when the event's variant holds alternative T, usable as a `nextMatching` predicate.
template<class T>
bool je(const S &u)
{
    return std::holds_alternative<T>(u.hodnota);
}

// Only the type of `errorCase` matters, not its value. A default-built `MacAvailability`
// alternative therefore serves as a tag to match any `Stav` event in that state.
bool jeStav(const S &u, auto errorCase)
{
    const auto *stav = std::get_if<S::Stav>(&u.hodnota);
    return stav && std::holds_alternative<decltype(errorCase)>(stav->stav.value);
}

// Catches whatever the send throws into `*chyba`, so `waitFor` always sees a normal completion.
[[nodiscard]] QCoro::Task<> sendOn(PeerLink *link, MacPayload payload, std::string requestID, std::exception_ptr *chyba)
{
    try {
        co_await link->posli(std::move(payload), std::move(requestID));
    } catch (...) {
        *chyba = std::current_exception();
    }
}

// Awaits a send and hands back what it threw (waitFor must not see a throw).
std::exception_ptr posli(PeerLink &link, MacPayload payload, std::string requestID)
{
    std::exception_ptr chyba;
    QCoro::waitFor(sendOn(&link, std::move(payload), std::move(requestID), &chyba));
    return chyba;
}

// Wraps the JSON text in a successful `ToolResult`, the payload the tests send from the Mac.
MacPayload vysledek(const std::string &json)
{
    return MacPayload{MacPayload::ToolResult{true, json}};
}

class SecureLinkTest : public ::testing::Test {
protected:
    // Each side gets the other's peer record for the same pair. The recorder is attached before
    // `spust`, so the first state events are not missed.
    void SetUp() override
    {
        ASSERT_TRUE(relay.listen());
        nastaveni.timing = RelayFixtures::fastTimings();
        phone = std::make_unique<SimulatedPhone>(nastaveni);
        pair = RelayFixtures::createPair(relay, mac, phone->identity());
        phone->setMac(RelayFixtures::peer(relay, pair, mac, DeviceRole::mac));
        link = std::make_unique<SecureLink>(mac, RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone),
                                            DeviceRole::mac, nastaveni);
        udalosti = std::make_unique<EventRecorder<S>>(link->udalosti());
    }

    // Both sides up, the Mac first.
    void spojObe()
    {
        // The Mac reports `Offline` first because the phone is not connected yet. `Pripraveno`
        // then means the Mac accepted the phone's introduction, and `waitReady` that the phone
        // accepted the Mac's.
        link->spust();
        ASSERT_TRUE(udalosti->nextMatching([](const S &u) { return jeStav(u, MacAvailability::Offline{}); }));
        phone->connectSession();
        ASSERT_TRUE(udalosti->nextMatching(je<S::Pripraveno>));
        ASSERT_TRUE(QCoro::waitFor(phone->waitReady(5000ms)));
    }

    // Stops at the first message or error. On an error it returns nullopt, so a refused envelope
    // fails the test instead of being skipped.
    std::optional<S::Zprava> zprava()
    {
        auto u = udalosti->nextMatching([](const S &e) { return je<S::Zprava>(e) || je<S::Chyba>(e); });
        if (!u || !je<S::Zprava>(*u))
            return std::nullopt;
        return std::get<S::Zprava>(u->hodnota);
    }

    TestRelay relay;
    DeviceIdentity mac;
    SecureLinkSettings nastaveni;
    std::unique_ptr<SimulatedPhone> phone;
    PairID pair;
    std::unique_ptr<SecureLink> link;
    std::unique_ptr<EventRecorder<S>> udalosti;
};

TEST_F(SecureLinkTest, HandshakeThenPayloadsBothWaysWithTheExactWireForm)
{
    link->spust();
    auto first = udalosti->next();
    // First attempt, no wait.
    ASSERT_TRUE(first && jeStav(*first, MacAvailability::Pripojuji{}));
    EXPECT_EQ(std::get<MacAvailability::Pripojuji>(std::get<S::Stav>(first->hodnota).stav.value),
              (MacAvailability::Pripojuji{1, 0}));
    auto druha = udalosti->next();
    ASSERT_TRUE(druha && jeStav(*druha, MacAvailability::Offline{}));
    // The only frame so far is the login.
    EXPECT_EQ(relay.framesFrom(mac.deviceID()).size(), 1u) << "no introduction while the phone is away";

    phone->connectSession();
    auto pripraveny = udalosti->next();
    ASSERT_TRUE(pripraveny && jeStav(*pripraveny, MacAvailability::Pripraveny{}));
    auto pripraveno = udalosti->next();
    ASSERT_TRUE(pripraveno && je<S::Pripraveno>(*pripraveno));
    EXPECT_FALSE(std::get<S::Pripraveno>(pripraveno->hodnota).renewed) << "a new session";
    ASSERT_TRUE(QCoro::waitFor(phone->waitReady(5000ms)));

    // A null exception pointer means the send succeeded.
    ASSERT_FALSE(posli(*link, vysledek(R"({"a":1})"), "r-1"));
    auto prijato = QCoro::waitFor(phone->next(5000ms));
    ASSERT_TRUE(prijato);
    EXPECT_EQ(prijato->requestID, "r-1");
    EXPECT_EQ(prijato->payload.value, vysledek(R"({"a":1})").value);

    const std::string id = phone->sendToolCall("mac.status", "{}");
    auto calls = zprava();
    ASSERT_TRUE(calls);
    EXPECT_EQ(calls->requestID, id);
    EXPECT_EQ(calls->payload.value, (MacPayload{MacPayload::ToolCall{"mac.status", "{}"}}).value);

    // The Mac's frames as the relay saw them: its introduction, then the
    // first sealed envelope with counter 1, nonce 0…01 and the header that
    // the cipher authenticates, written out by hand here.
    const auto ramce = relay.framesFrom(mac.deviceID());
    // The frames are login, introduction, then the one data envelope.
    ASSERT_EQ(ramce.size(), 3u);
    const auto kex = nlohmann::json::parse(ramce[1].toStdString()).at("envelope").at("_0");
    EXPECT_EQ(kex.at("kind"), "kex");
    EXPECT_EQ(kex.at("requestID"), "session");
    EXPECT_EQ(kex.at("counter"), 0);
    // The introduction is not sealed: counter 0, empty nonce and empty tag.
    EXPECT_EQ(kex.at("nonce"), "");
    EXPECT_EQ(kex.at("tag"), "");
    const auto data = nlohmann::json::parse(ramce[2].toStdString()).at("envelope").at("_0");
    // Exactly 13 fields, so any added or missing field on the wire fails here.
    EXPECT_EQ(data.size(), 13u);
    EXPECT_EQ(data.at("kind"), "data");
    EXPECT_EQ(data.at("counter"), 1);
    EXPECT_EQ(data.at("nonce"), "AAAAAAAAAAAAAAAB");
    EXPECT_EQ(data.at("from"), mac.deviceID().rawValue);
    EXPECT_EQ(data.at("to"), phone->deviceID().rawValue);
    EXPECT_EQ(Base64::decode(data.at("tag").get<std::string>())->size(), 16u);
    // Parses an ISO date and gives whole seconds since the epoch, the precision used in the
    // authenticated text.
    const auto sekundy = [](const nlohmann::json &datum) {
        return QDateTime::fromString(QString::fromStdString(datum.get<std::string>()), Qt::ISODate).toSecsSinceEpoch();
    };
    // Fields joined by `|`: version, pair, from, to, message id, request id, kind, created and
    // expiry seconds, counter.
    const std::string overovana = "1.4|" + pair.rawValue + "|" + mac.deviceID().rawValue + "|"
        + phone->deviceID().rawValue + "|" + data.at("msgID").get<std::string>() + "|r-1|data|"
        + std::to_string(sekundy(data.at("createdAt"))) + "|" + std::to_string(sekundy(data.at("expiresAt"))) + "|1";
    const auto obalka = decodeJsonValue<Envelope>(data, DateCoding::wire);
    const Bytes ad = obalka.overovanaData();
    EXPECT_EQ(std::string(ad.begin(), ad.end()), overovana);
    // The envelope is valid for 60 s after creation.
    EXPECT_EQ(sekundy(data.at("expiresAt")) - sekundy(data.at("createdAt")), 60);
}

TEST_F(SecureLinkTest, PayloadsReachTheWireInCounterOrder)
{
    spojObe();
    // Sends started back to back, none awaited before the next: each seals
    // and hands its frame over inside its call, so the phone (which drops a
    // late lower counter as a replay) gets every one.
    std::vector<QCoro::Task<>> odeslani;
    for (int i = 0; i < 20; ++i)
        odeslani.push_back(link->posli(vysledek("{}"), "p-" + std::to_string(i)));
    for (int i = 0; i < 20; ++i) {
        auto prijato = QCoro::waitFor(phone->next(5000ms));
        ASSERT_TRUE(prijato) << i;
        EXPECT_EQ(prijato->requestID, "p-" + std::to_string(i));
    }
    // The data counters of the Mac's frames as the relay received them must run 1 to 20 with no
    // gap or swap.
    std::vector<std::uint64_t> citace;
    for (const QByteArray &ramec : relay.framesFrom(mac.deviceID())) {
        const auto obalka = nlohmann::json::parse(ramec.toStdString());
        if (obalka.contains("envelope") && obalka["envelope"]["_0"]["kind"] == "data")
            citace.push_back(obalka["envelope"]["_0"]["counter"].get<std::uint64_t>());
    }
    ASSERT_EQ(citace.size(), 20u);
    for (std::size_t i = 0; i < citace.size(); ++i)
        EXPECT_EQ(citace[i], i + 1);
}

TEST_F(SecureLinkTest, DuplicatedReorderedTamperedAndReplayedEnvelopesAreRefused)
{
    std::vector<QByteArray> held;
    std::vector<QByteArray> videne;
    enum class Mode { projdi, zdvoj, zadrz, prohod, zmen } mode = Mode::projdi;
    // Only the phone's data envelopes pass through the mode; logins and introductions are
    // forwarded unchanged. The returned frames are what the relay forwards: an empty list drops
    // the frame, two entries send two.
    relay.setEnvelopeHook([&](const Envelope &obalka, const QByteArray &ramec) -> std::vector<QByteArray> {
        if (obalka.from != phone->deviceID() || obalka.kind != EnvelopeKind::data)
            return {ramec};
        videne.push_back(ramec);
        switch (mode) {
        case Mode::zdvoj:
            return {ramec, ramec};
        case Mode::zadrz:
            held.push_back(ramec);
            return {};
        case Mode::prohod:
            // The current envelope goes first, then the held older one. The older one arrives
            // after a higher counter.
            return {ramec, held.back()};
        case Mode::zmen: {
            QByteArray zmeneny = ramec;
            // The request id is part of the authenticated data, so changing one byte of it makes
            // the tag check fail.
            zmeneny.replace(QByteArrayLiteral("\"requestID\":\"phone-"), QByteArrayLiteral("\"requestID\":\"phonX-"));
            return {zmeneny};
        }
        case Mode::projdi:
            break;
        }
        return {ramec};
    });
    spojObe();

    // The hook runs when the relay gets the frame: wait for it before the
    // next mode.
    auto volej = [&](Mode r) {
        mode = r;
        const auto pred = videne.size();
        const auto id = phone->sendToolCall("mac.status", "{}");
        EXPECT_TRUE(waitUntil([&] { return videne.size() > pred; }, 2000ms));
        return id;
    };
    const auto first = volej(Mode::zdvoj);
    // The duplicate yields neither a second message nor an error; otherwise the swap check below
    // would see the wrong id or an error.
    ASSERT_TRUE(zprava());
    volej(Mode::zadrz);
    const auto treti = volej(Mode::prohod);
    auto prohozena = zprava();
    ASSERT_TRUE(prohozena);
    EXPECT_EQ(prohozena->requestID, treti); // the held older one arrives late and is dropped
    volej(Mode::zmen);
    auto chyba = udalosti->nextMatching(je<S::Chyba>);
    ASSERT_TRUE(chyba);
    // The tampered envelope becomes an error event with this prefix.
    EXPECT_TRUE(std::get<S::Chyba>(chyba->hodnota).text.startsWith(QStringLiteral("Zprávu nejde ověřit: ")));

    mode = Mode::projdi;
    relay.deliver(mac.deviceID(), videne.front()); // an old envelope replayed later
    const auto posledni = phone->sendToolCall("mac.status", "{}");
    // Within 200 ms only the last message arrives and no error appears: the replay is dropped
    // silently and the session survives the earlier tampered envelope.
    const auto zbytek = udalosti->drainFor(200ms);
    std::vector<std::string> ids;
    for (const auto &u : zbytek) {
        EXPECT_FALSE(je<S::Chyba>(u)) << std::get<S::Chyba>(u.hodnota).text.toStdString();
        if (je<S::Zprava>(u))
            ids.push_back(std::get<S::Zprava>(u.hodnota).requestID);
    }
    EXPECT_EQ(ids, std::vector<std::string>{posledni}) << "the tampered envelope did not break the session";
    EXPECT_NE(first, posledni);
}

TEST_F(SecureLinkTest, ReplayedOrForeignIntroductionIsIgnored)
{
    QByteArray predstaveni;
    relay.setEnvelopeHook([&](const Envelope &obalka, const QByteArray &ramec) -> std::vector<QByteArray> {
        if (obalka.from == phone->deviceID() && obalka.kind == EnvelopeKind::keyExchange)
            predstaveni = ramec;
        return {ramec};
    });
    spojObe();
    ASSERT_FALSE(predstaveni.isEmpty());
    // The channel pointer is kept to show afterwards that neither delivery rebuilt it.
    const auto kanal = link->kanal();
    ASSERT_TRUE(kanal);

    // Rebuilding the channel from the same keys would restart its counters
    // under the same key; the repeat must change nothing.
    relay.deliver(mac.deviceID(), predstaveni);
    QByteArray cizi = predstaveni;
    // The same introduction with another pair id in it.
    cizi.replace(QByteArray::fromStdString(pair.rawValue), QByteArrayLiteral("jiny-par"));
    relay.deliver(mac.deviceID(), cizi);
    for (const auto &u : udalosti->drainFor(150ms))
        EXPECT_FALSE(je<S::Pripraveno>(u) || je<S::Chyba>(u));
    EXPECT_EQ(link->kanal(), kanal);

    const auto id = phone->sendToolCall("mac.status", "{}");
    auto dalsi = zprava();
    ASSERT_TRUE(dalsi);
    EXPECT_EQ(dalsi->requestID, id);
}

TEST_F(SecureLinkTest, StaleIntroductionIsIgnored)
{
    // The Mac's clock runs two minutes ahead: the phone's introduction is
    // past its window when it arrives and must not make a channel.
    nastaveni.clock = [] { return Date::now() + 120.0; };
    // The old recorder is dropped before the link it reads from is replaced.
    udalosti.reset();
    link = std::make_unique<SecureLink>(mac, RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone),
                                        DeviceRole::mac, nastaveni);
    udalosti = std::make_unique<EventRecorder<S>>(link->udalosti());
    link->spust();
    ASSERT_TRUE(udalosti->nextMatching([](const S &u) { return jeStav(u, MacAvailability::Offline{}); }));
    phone->connectSession();
    // Waiting for at least two frames from the phone means its introduction has reached the relay.
    ASSERT_TRUE(waitUntil([&] { return relay.framesFrom(phone->deviceID()).size() >= 2; }, 2000ms));
    for (const auto &u : udalosti->drainFor(150ms))
        EXPECT_FALSE(je<S::Pripraveno>(u));
    EXPECT_FALSE(link->jeZabezpeceno());
}

TEST_F(SecureLinkTest, RecoversAtOnceAfterARelayFailureThenOnTheBackOff)
{
    spojObe();
    for (int kolo = 0; kolo < 2; ++kolo) {
        // A rate-limit failure mid-session reports the relay's detail and is followed at once by
        // `Pripraveny`, with no `Pripojuji` or `Offline` between them.
        relay.sendFailure(mac.deviceID(), RelayFailure::rateLimited, "Zpomal.");
        auto chyba = udalosti->next();
        ASSERT_TRUE(chyba && je<S::Chyba>(*chyba));
        EXPECT_EQ(std::get<S::Chyba>(chyba->hodnota).text, QStringLiteral("Zpomal."));
        auto stav = udalosti->next();
        ASSERT_TRUE(stav && jeStav(*stav, MacAvailability::Pripraveny{})) << "round " << kolo;
        // Marked as a renewal, so the application neither clears the failure
        // it just showed nor resends everything at each step.
        auto pripraveno = udalosti->next();
        ASSERT_TRUE(pripraveno && je<S::Pripraveno>(*pripraveno));
        EXPECT_TRUE(std::get<S::Pripraveno>(pripraveno->hodnota).renewed);

        // The phone accepting a send after each round shows the Mac's renewed introduction was
        // taken.
        ASSERT_FALSE(posli(*link, vysledek("{}"), "po-obnove"));
        auto prijato = QCoro::waitFor(phone->next(5000ms));
        ASSERT_TRUE(prijato) << "the phone took the Mac's new introduction";
        EXPECT_EQ(prijato->requestID, "po-obnove");
    }
    // After two rounds the phone-to-Mac direction still works.
    const auto id = phone->sendToolCall("mac.status", "{}");
    auto zpet = zprava();
    ASSERT_TRUE(zpet);
    EXPECT_EQ(zpet->requestID, id);
}

TEST_F(SecureLinkTest, ExhaustedCounterStartsANewSession)
{
    spojObe();
    // The outgoing counter is moved near its maximum. The first send below goes out on the old
    // channel and the second on a new one.
    link->kanal()->advanceOutgoingCounter(std::numeric_limits<std::uint64_t>::max() - 1);
    ASSERT_FALSE(posli(*link, vysledek("{}"), "posledni"));
    ASSERT_FALSE(posli(*link, vysledek("{}"), "nova-relace"));
    auto first = QCoro::waitFor(phone->next(5000ms));
    auto druhy = QCoro::waitFor(phone->next(5000ms));
    ASSERT_TRUE(first && druhy);
    EXPECT_EQ(first->requestID, "posledni");
    EXPECT_EQ(druhy->requestID, "nova-relace");
    // After one send on the new channel its outgoing counter reads 1.
    EXPECT_EQ(link->kanal()->odchoziPocitadlo(), 1u);
}

TEST_F(SecureLinkTest, RelayFailuresBecomeStates)
{
    spojObe();
    // `peerOffline` turns into the `Offline` state and drops the secured channel.
    relay.sendFailure(mac.deviceID(), RelayFailure::peerOffline, "");
    EXPECT_TRUE(udalosti->nextMatching([](const S &u) { return jeStav(u, MacAvailability::Offline{}); }));
    EXPECT_FALSE(link->jeZabezpeceno());
    // `revoked` turns into the invalid-pairing state with a fixed text. After that, sending throws
    // `macOffline`.
    relay.sendFailure(mac.deviceID(), RelayFailure::revoked, "");
    auto stav = udalosti->nextMatching([](const S &u) { return je<S::Stav>(u); });
    ASSERT_TRUE(stav);
    EXPECT_EQ(std::get<S::Stav>(stav->hodnota).stav, (MacAvailability{MacAvailability::NeplatneParovani{"Zařízení bylo odvoláno."}}));
    try {
        std::rethrow_exception(posli(*link, vysledek("{}"), "x"));
    } catch (const LintrelError &chyba) {
        EXPECT_EQ(chyba, LintrelError::macOffline());
    }
}

TEST_F(SecureLinkTest, UnusableStoredRelayAddressRefusesConstruction)
{
    auto peer = RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone);
    // An empty string, text that is not a URL and a URL without scheme are all refused in the
    // constructor with the same `notPaired` text.
    for (const std::string adresa : {"", "not a url", "//host-only"}) {
        peer.relayURL = adresa;
        try {
            SecureLink spatny(mac, peer, DeviceRole::mac, nastaveni);
            FAIL() << adresa;
        } catch (const LintrelError &chyba) {
            EXPECT_EQ(chyba.errorDescription(), LintrelError::notPaired("Uložená adresa relaye nedává smysl.").errorDescription());
        }
    }
}

TEST_F(SecureLinkTest, FloodOfUnreadEventsDropsTheRelayConnection)
{
    // With the recorder gone, the link's events pile up unread.
    udalosti.reset(); // nobody reads the Mac's events
    // Eight payloads of 2048 characters are enough to pass this limit, as the test expects.
    nastaveni.maxUdalosti = 8 * 1024;
    link = std::make_unique<SecureLink>(mac, RelayFixtures::peer(relay, pair, phone->identity(), DeviceRole::phone),
                                        DeviceRole::mac, nastaveni);
    link->spust();
    phone->connectSession();
    ASSERT_TRUE(QCoro::waitFor(phone->waitReady(5000ms)));
    const std::string velky(2048, 'x');
    // The loop stops once the phone is no longer ready. Send errors are swallowed, since the Mac's
    // connection may drop mid-flood.
    for (int i = 0; i < 8 && phone->isReady(); ++i)
        QCoro::waitFor([](SimulatedPhone *phone, MacPayload payload) -> QCoro::Task<> {
            try {
                co_await phone->send(std::move(payload), "zaplava");
            } catch (...) {
            }
        }(phone.get(), vysledek("\"" + velky + "\"")));
    // A second accepted login shows the Mac dropped the relay connection and reconnected.
    EXPECT_TRUE(waitUntil([&] { return relay.acceptedLogins(mac.deviceID()) >= 2; }, 3000ms));
}

} // namespace
