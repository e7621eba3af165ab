// The secure channel: key derivation, sealing, the opening checks in their
// order, the replay window and the counter's upper end.
//
// The golden values (pair key, ephemeral keys, the sealed envelope) were
// generated once with Debian's python3-cryptography by
// tests/fixtures/make_pairing_golden.py and are committed here; the test does
// not need Python.

#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/channel/SecureChannel.h"

#include "Hex.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <variant>

using namespace lintrel;
using testhex::fromHex;
using testhex::toHex;

namespace {

const char *const pairKeyHex = "41edb43c20cbf40b426b668ea32bf09addeef3c7dc23b14197fb2075814f5664";
const DeviceID macID{"MW3AM46W5WEEX4A4FQRC3AVNUA"};
const DeviceID phoneID{"XKARF6SLUPLPSNFSVUVKA2LGAI"};
const PairID pairID{"PAIR-1"};
const Date start = Date::fromUnix(1700000000);

// Returns count bytes counting up from from, wrapping through the uint8_t cast; range(0x81, 32)
// gives 0x81 to 0xa0.
std::vector<std::uint8_t> range(int from, int count)
{
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::uint8_t>(from + i));
    return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Both ends of one session over a shared, settable clock.
struct Session {
    // Both channels read this one Date through their clock, so writing *now moves time for the
    // whole session.
    std::shared_ptr<Date> now = std::make_shared<Date>(start);
    std::unique_ptr<SecureChannel> mac;
    std::unique_ptr<SecureChannel> phone;

    Session()
    {
        // These keys only supply each side's public key; each channel below gets its own private
        // key rebuilt from the same bytes.
        const auto macEphemeral = AgreementPrivateKey::fromRaw(range(0x81, 32));
        const auto phoneEphemeral = AgreementPrivateKey::fromRaw(range(0xa1, 32));
        const auto macPublic = macEphemeral.publicKeyRaw();
        const auto phonePublic = phoneEphemeral.publicKeyRaw();
        // Captures a copy of the shared_ptr, so the clock stays valid as long as either channel
        // holds it.
        auto clock = [now = now] { return *now; };
        // The Mac pairs its own private key with the phone's public key, and sends from macID to
        // phoneID.
        mac = std::make_unique<SecureChannel>(SymmetricKey::fromBytes(fromHex(pairKeyHex)),
                                              AgreementPrivateKey::fromRaw(range(0x81, 32)), phonePublic,
                                              DeviceRole::mac, pairID, macID, phoneID, clock);
        phone = std::make_unique<SecureChannel>(SymmetricKey::fromBytes(fromHex(pairKeyHex)),
                                                AgreementPrivateKey::fromRaw(range(0xa1, 32)), macPublic,
                                                DeviceRole::phone, pairID, phoneID, macID, clock);
    }

    // Seals with request id "req-1", kind data and a 60-second lifetime.
    Envelope sealFromMac(std::string_view text = "payload")
    {
        return mac->zasifruj(bytesOf(text), "req-1", EnvelopeKind::data, 60);
    }
};

// What opening gave: the plaintext, a channel error or a primitive's error.
using Outcome = std::variant<Bytes, SecureChannel::Chyba, CryptoError>;

// Turns the two expected error types into values so rows can compare outcomes; any other exception
// still propagates.
Outcome openOn(SecureChannel &channel, const Envelope &envelope)
{
    try {
        return channel.rozsifruj(envelope);
    } catch (const SecureChannel::Chyba &e) {
        return e;
    } catch (const CryptoError &e) {
        return e;
    }
}

// Builds a comparable string: a channel error gives its case number and text, and a CryptoError
// only its case number.
std::string describe(const Outcome &outcome)
{
    if (std::holds_alternative<Bytes>(outcome))
        return "opened";
    if (const auto *chyba = std::get_if<SecureChannel::Chyba>(&outcome))
        return "Chyba " + std::to_string(static_cast<int>(chyba->errorCase())) + " " + chyba->text();
    return "CryptoError " + std::to_string(static_cast<int>(std::get<CryptoError>(outcome).errorCase()));
}

} // namespace

TEST(SecureChannel, OpensTheGoldenEnvelopeAndSealsTheSameCiphertext)
{
    Session s;
    // The fields of the fixed envelope are filled in one by one, and each of them must match for
    // it to open.
    Envelope golden;
    golden.v = ProtocolVersion::aktualni;
    golden.pair = pairID;
    golden.from = macID;
    golden.to = phoneID;
    golden.msgID = "00000000-0000-4000-8000-000000000001";
    golden.requestID = "status";
    golden.kind = EnvelopeKind::data;
    golden.createdAt = start;
    golden.expiresAt = start + 60;
    golden.counter = 1;
    golden.nonce = fromHex("000000000000000000000001");
    golden.ciphertext = fromHex("fb7b8b0cc5c49cae9b7ad2fd8d55ae4a01");
    golden.tag = fromHex("7824745c6d766ea92a2e74f99544c768");

    // The phone must open the stored envelope with the fixed keys and the fixed clock start.
    const Bytes opened = s.phone->rozsifruj(golden);
    EXPECT_EQ(std::string(opened.begin(), opened.end()), R"({"hello":"phone"})");

    // The ciphertext does not depend on the (random) message id, the tag does.
    const Envelope sealed = s.mac->zasifruj(bytesOf(R"({"hello":"phone"})"), "status", EnvelopeKind::data, 60);
    // A fresh session's first seal uses counter 1 and so the same nonce as the stored envelope,
    // which makes the ciphertexts comparable.
    EXPECT_EQ(toHex(sealed.ciphertext), "fb7b8b0cc5c49cae9b7ad2fd8d55ae4a01");
}

TEST(SecureChannel, SealsWithRisingCountersAndFreshIds)
{
    Session s;
    const Envelope first = s.sealFromMac();
    const Envelope second = s.sealFromMac();
    EXPECT_EQ(first.counter, 1u);
    // The nonce is the counter in big-endian order in 12 bytes, so counter 2 gives ...02.
    EXPECT_EQ(toHex(first.nonce), "000000000000000000000001");
    EXPECT_EQ(second.counter, 2u);
    EXPECT_EQ(toHex(second.nonce), "000000000000000000000002");
    EXPECT_NE(first.msgID, second.msgID);
    // A message id is 36 characters long and differs on every seal.
    EXPECT_EQ(first.msgID.size(), 36u);
    EXPECT_EQ(first.v, ProtocolVersion::aktualni);
    EXPECT_EQ(first.pair, pairID);
    EXPECT_EQ(first.from, macID);
    EXPECT_EQ(first.to, phoneID);
    EXPECT_EQ(first.requestID, "req-1");
    // The lifetime passed to zasifruj becomes expiresAt minus createdAt, in seconds.
    EXPECT_EQ(first.expiresAt - first.createdAt, 60.0);
    EXPECT_EQ(first.tag.size(), 16u);
}

TEST(SecureChannel, MacAndPhoneOpenEachOthersEnvelopesOnly)
{
    Session s;
    const Bytes fromMac = s.phone->rozsifruj(s.sealFromMac("to the phone"));
    EXPECT_EQ(std::string(fromMac.begin(), fromMac.end()), "to the phone");
    const Bytes fromPhone = s.mac->rozsifruj(s.phone->zasifruj(bytesOf("to the Mac"), "r", EnvelopeKind::data, 60));
    EXPECT_EQ(std::string(fromPhone.begin(), fromPhone.end()), "to the Mac");

    // Its own envelope comes from the wrong device.
    EXPECT_EQ(describe(openOn(*s.mac, s.sealFromMac())), describe(SecureChannel::Chyba::cizi(SecureChannel::otherDevice)));

    // A second channel with the Mac's role, whose ids would let the envelope
    // through, still derives the wrong key.
    const auto phoneEphemeral = AgreementPrivateKey::fromRaw(range(0xa1, 32));
    // This channel uses the phone's private bytes and the Mac's public key, as the phone does, but
    // has the Mac's role, so the role must enter the derived key for opening to fail as
    // neoveritelna.
    SecureChannel sameRole(SymmetricKey::fromBytes(fromHex(pairKeyHex)), AgreementPrivateKey::fromRaw(range(0xa1, 32)),
                           AgreementPrivateKey::fromRaw(range(0x81, 32)).publicKeyRaw(), DeviceRole::mac, pairID,
                           phoneID, macID, [&] { return *s.now; });
    EXPECT_EQ(describe(openOn(sameRole, s.sealFromMac())), describe(SecureChannel::Chyba::neoveritelna()));
}

// One row per opening check, each breaking exactly what it names (and, where
// the order matters, something checked later too). After every failure the
// channel's state is unchanged and the genuine envelope still opens.
TEST(SecureChannel, OpeningChecksRunInOrderAndAFailureChangesNothing)
{
    using Chyba = SecureChannel::Chyba;
    // One opening check under test: what to alter, when to open, and the outcome expected.
    struct Row {
        const char *name;
        // Replay rows open the genuine envelope first, so an altered copy is checked against
        // recorded state.
        bool acceptOriginalFirst; // opens the genuine envelope before the altered one
        double clockOffset;       // seconds added to the clock when opening
        std::function<void(Envelope &)> alter;
        Outcome expected;
    };
    const Bytes ok = bytesOf("payload");
    // The rows encode the check order: pair before sender before recipient, the time window before
    // nonce and tag checks, replay checks, then authentication. A 30-second tolerance applies on
    // both sides of the envelope's lifetime.
    const Row rows[] = {
        {"genuine", false, 0, [](Envelope &) {}, ok},
        {"other pair", false, 0, [](Envelope &e) { e.pair = PairID{"PAIR-2"}; }, Chyba::cizi(SecureChannel::otherPair)},
        {"pair, sender and recipient all wrong", false, 0,
         [](Envelope &e) {
             // With all three ids wrong, the pair check reports first.
             e.pair = PairID{"X"};
             e.from = DeviceID{"Y"};
             e.to = DeviceID{"Z"};
         },
         Chyba::cizi(SecureChannel::otherPair)},
        {"other sender", false, 0, [](Envelope &e) { e.from = DeviceID{"Y"}; },
         Chyba::cizi(SecureChannel::otherDevice)},
        {"other sender and recipient", false, 0,
         [](Envelope &e) {
             // With both devices wrong, the sender check reports first.
             e.from = DeviceID{"Y"};
             e.to = DeviceID{"Z"};
         },
         Chyba::cizi(SecureChannel::otherDevice)},
        {"other recipient", false, 0, [](Envelope &e) { e.to = DeviceID{"Z"}; }, Chyba::cizi(SecureChannel::notForMe)},
        {"expired 29 s ago", false, 60 + 29, [](Envelope &) {}, ok},
        {"expired exactly 30 s ago", false, 60 + 30, [](Envelope &) {}, ok},
        {"expired 31 s ago", false, 60 + 31, [](Envelope &) {}, Chyba::prosla()},
        {"created 29 s ahead", false, -29, [](Envelope &) {}, ok},
        {"created 31 s ahead", false, -31, [](Envelope &) {}, Chyba::prosla()},
        {"expired beats a bad nonce", false, 60 + 31, [](Envelope &e) { e.nonce.pop_back(); }, Chyba::prosla()},
        {"counter replayed with a new id", true, 0,
         [](Envelope &e) { e.msgID = "00000000-0000-4000-8000-00000000000F"; }, Chyba::prehrani()},
        {"id replayed with a higher counter", true, 0, [](Envelope &e) { e.counter += 5; }, Chyba::prehrani()},
        {"tampered request id", false, 0, [](Envelope &e) { e.requestID = "req-2"; }, Chyba::neoveritelna()},
        {"tampered kind", false, 0, [](Envelope &e) { e.kind = EnvelopeKind::ping; }, Chyba::neoveritelna()},
        {"tampered counter", false, 0, [](Envelope &e) { e.counter += 1; }, Chyba::neoveritelna()},
        {"tampered message id", false, 0, [](Envelope &e) { e.msgID[0] = e.msgID[0] == 'A' ? 'B' : 'A'; },
         Chyba::neoveritelna()},
        {"tampered creation second", false, 0, [](Envelope &e) { e.createdAt = e.createdAt - 1; },
         Chyba::neoveritelna()},
        {"tampered version", false, 0,
         [](Envelope &e) {
             // The version is covered by the authentication, so changing it is caught there.
             e.v = ProtocolVersion{1, 5};
         },
         Chyba::neoveritelna()},
        {"tampered ciphertext", false, 0, [](Envelope &e) { e.ciphertext[0] ^= 0x80; }, Chyba::neoveritelna()},
        {"11-byte nonce", false, 0, [](Envelope &e) { e.nonce.pop_back(); }, Chyba::neoveritelna()},
        {"11-byte nonce beats a 15-byte tag", false, 0,
         [](Envelope &e) {
             // An 11-byte nonce is reported as neoveritelna before the tag's wrong size can raise
             // a CryptoError.
             e.nonce.pop_back();
             e.tag.pop_back();
         },
         Chyba::neoveritelna()},
        {"15-byte tag", false, 0, [](Envelope &e) { e.tag.pop_back(); },
         CryptoError(CryptoError::Case::incorrectParameterSize)},
        {"17-byte tag", false, 0, [](Envelope &e) { e.tag.push_back(0); },
         CryptoError(CryptoError::Case::incorrectParameterSize)},
    };

    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh session per row, so counters and seen ids never carry over from one row to the
        // next.
        Session s;
        const Envelope genuine = s.sealFromMac();
        if (row.acceptOriginalFirst) {
            ASSERT_EQ(describe(openOn(*s.phone, genuine)), "opened");
        }
        // The counter and window are recorded before opening, to prove that a failed opening
        // changes neither.
        const auto counterBefore = s.phone->poslednPrichozi();
        const auto windowBefore = s.phone->videneZpravy().poradi;

        Envelope altered = genuine;
        row.alter(altered);
        *s.now = start + row.clockOffset;
        const Outcome outcome = openOn(*s.phone, altered);
        EXPECT_EQ(describe(outcome), describe(row.expected));
        if (const auto *plain = std::get_if<Bytes>(&outcome)) {
            EXPECT_EQ(*plain, ok);
            continue;
        }
        EXPECT_EQ(s.phone->poslednPrichozi(), counterBefore);
        EXPECT_EQ(s.phone->videneZpravy().poradi, windowBefore);
        // The genuine envelope is reopened at the seal time to show nothing was used up; replay
        // rows skip this, since there it was already accepted and would count as a replay.
        if (!row.acceptOriginalFirst) {
            *s.now = start;
            EXPECT_EQ(describe(openOn(*s.phone, genuine)), "opened");
        }
    }
}

TEST(SecureChannel, AnOlderCounterAfterANewerOneIsAReplay)
{
    Session s;
    const Envelope first = s.sealFromMac();
    const Envelope second = s.sealFromMac();
    ASSERT_EQ(describe(openOn(*s.phone, second)), "opened");
    // Counter 1 is below the last accepted 2, so it is refused even though its id is new, and the
    // counter stays at 2.
    EXPECT_EQ(describe(openOn(*s.phone, first)), describe(SecureChannel::Chyba::prehrani()));
    EXPECT_EQ(s.phone->poslednPrichozi(), 2u);
}

TEST(SecureChannel, TheWindowKeepsTheLast512Ids)
{
    Session s;
    std::string firstID, secondID;
    // 513 openings, one more than the window holds.
    for (int i = 0; i < 513; ++i) {
        const Envelope e = s.sealFromMac();
        if (i == 0)
            firstID = e.msgID;
        if (i == 1)
            secondID = e.msgID;
        ASSERT_EQ(describe(openOn(*s.phone, e)), "opened") << i;
    }
    const VideneZpravy window = s.phone->videneZpravy();
    // The ordered list and the set stay the same size, capped at 512; the oldest id is dropped
    // first.
    EXPECT_EQ(window.poradi.size(), 512u);
    EXPECT_EQ(window.mnozina.size(), 512u);
    EXPECT_FALSE(window.obsahuje(firstID));
    EXPECT_TRUE(window.obsahuje(secondID));
    EXPECT_EQ(window.poradi.front(), secondID);
    // The counter keeps rising past the window's size.
    EXPECT_EQ(s.phone->poslednPrichozi(), 513u);
}

TEST(SecureChannel, RecordingAnIdTwiceKeepsOneCopy)
{
    VideneZpravy window;
    window.zapamatuj("A");
    // A repeated id goes into neither the list nor the set a second time.
    window.zapamatuj("A");
    EXPECT_EQ(window.poradi.size(), 1u);
    EXPECT_EQ(window.mnozina.size(), 1u);
}

TEST(SecureChannel, RefusesToSealPastTheLargestCounter)
{
    Session s;
    const auto largest = std::numeric_limits<std::uint64_t>::max();
    // Jumps to one below the largest value, so the next seal takes the very last counter.
    s.mac->advanceOutgoingCounter(largest - 1);
    const Envelope last = s.sealFromMac();
    EXPECT_EQ(last.counter, largest);
    // The nonce holds the counter in its last 8 bytes, behind 4 zero bytes.
    EXPECT_EQ(toHex(last.nonce), "00000000ffffffffffffffff");
    try {
        (void)s.sealFromMac();
        FAIL() << "sealed past the largest counter";
    } catch (const SecureChannel::Chyba &e) {
        EXPECT_EQ(e.errorCase(), SecureChannel::Chyba::Case::exhausted);
    }
    EXPECT_EQ(s.mac->odchoziPocitadlo(), largest);
    // Moving the counter to 5 when it already stands at the largest value is refused with
    // std::invalid_argument.
    EXPECT_THROW(s.mac->advanceOutgoingCounter(5), std::invalid_argument);
    // The envelope with the largest counter still opens on the other side.
    EXPECT_EQ(describe(openOn(*s.phone, last)), "opened");
}

TEST(SecureChannel, ConcurrentSealsNeverShareACounter)
{
    Session s;
    std::vector<std::uint64_t> a, b;
    auto seal = [&](std::vector<std::uint64_t> &out) {
        for (int i = 0; i < 500; ++i)
            out.push_back(s.sealFromMac().counter);
    };
    // Two threads seal 500 times each on the same channel.
    std::thread t1(seal, std::ref(a));
    std::thread t2(seal, std::ref(b));
    t1.join();
    t2.join();
    std::set<std::uint64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // 1000 distinct counters whose largest is 1000 means exactly 1 through 1000 were handed out,
    // none twice and none skipped.
    EXPECT_EQ(all.size(), 1000u);
    EXPECT_EQ(*all.rbegin(), 1000u);
}

TEST(SecureChannel, RefusesAnUnusablePeerKey)
{
    // A 31-byte key has the wrong size, and a key of 32 zero bytes is refused as well, both with
    // CryptoError.
    for (const auto &peer : {std::vector<std::uint8_t>(31, 7), std::vector<std::uint8_t>(32, 0)}) {
        EXPECT_THROW(SecureChannel(SymmetricKey::fromBytes(fromHex(pairKeyHex)), AgreementPrivateKey::generate(), peer,
                                   DeviceRole::mac, pairID, macID, phoneID),
                     CryptoError);
    }
}

TEST(SecureChannel, ErrorsCarryNoReasonInTheirDescription)
{
    const auto chyba = SecureChannel::Chyba::cizi(SecureChannel::otherPair);
    // what() must leave out the reason, which is only available through text().
    EXPECT_EQ(std::string(chyba.what()).find("páru"), std::string::npos);
    EXPECT_EQ(chyba.text(), "Obálka patří jinému páru.");
    // Errors compare by their reason as well as their case.
    EXPECT_NE(chyba, SecureChannel::Chyba::cizi(SecureChannel::notForMe));
    EXPECT_EQ(SecureChannel::Chyba::prosla(), SecureChannel::Chyba::prosla());
}
