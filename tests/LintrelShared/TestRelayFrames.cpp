// Relay frames: each case's JSON form and the frames the relay link must refuse.
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/KryptoChyba.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/relay/RelayMessage.h"

#include <gtest/gtest.h>

using namespace lintrel;

namespace {

// Every frame is decoded with the wire date coding.
RelayMessage decodeFrame(std::string_view text) { return decodeJson<RelayMessage>(text, DateCoding::wire); }

// Thirty-two bytes of 7, encoded as base64, give Authenticate a key of a size that parses.
const std::string keyBase64 = Base64::encode(Bytes(32, 7));

} // namespace

TEST(RelayFrames, EveryCaseRoundTripsInItsWireForm)
{
    // A data envelope with a 12-byte zero nonce, one ciphertext byte and a 16-byte zero tag,
    // nested unchanged in the Forward frame.
    const Envelope envelope = Envelope::make(ProtocolVersion::aktualni, PairID{"P"}, DeviceID{"A"}, DeviceID{"B"},
                                             "M", "R", EnvelopeKind::data, Date::fromUnix(1000), 60, 1,
                                             Bytes(12, 0), Bytes{9}, Bytes(16, 0));
    // Each frame has one case key. Cases with a single unnamed value wrap it as "_0", and Forward
    // uses the key "envelope". Bytes go as base64, so {1,2,3} becomes "AQID".
    const std::pair<RelayMessage, std::string> cases[] = {
        {{RelayMessage::Challenge{Bytes{1, 2, 3}, ProtocolVersion{1, 4}}}, R"({"challenge":{"nonce":"AQID","v":"1.4"}})"},
        {{RelayMessage::Authenticate{PairID{"P"}, DeviceID{"D"}, SigningPublicKey::fromBase64(keyBase64), Bytes{4}}},
         R"({"authenticate":{"device":"D","key":")" + keyBase64 + R"(","pair":"P","signature":"BA=="}})"},
        {{RelayMessage::Authenticated{false}}, R"({"authenticated":{"peerOnline":false}})"},
        {{RelayMessage::PeerOnline{true}}, R"({"peerOnline":{"_0":true}})"},
        {{RelayMessage::Failure{RelayFailure::revoked, ""}}, R"({"failure":{"code":"revoked","detail":""}})"},
        {{RelayMessage::Forward{envelope}}, R"({"envelope":{"_0":)" + encodeJson(envelope, DateCoding::wire) + "}}"},
    };
    for (const auto& [message, json] : cases) {
        // Encoding must match the text exactly, key order included; Authenticate's fields come out
        // alphabetically.
        EXPECT_EQ(encodeJson(message, DateCoding::wire), json);
        EXPECT_EQ(decodeFrame(json).value, message.value) << json;
    }
}

TEST(RelayFrames, UnknownTopLevelKeysNextToTheCaseAreIgnored)
{
    // A key beside the one case key is skipped, not refused.
    const auto frame = decodeFrame(R"({"peerOnline":{"_0":false},"trace":"x"})");
    EXPECT_EQ(std::get<RelayMessage::PeerOnline>(frame.value).online, false);
}

TEST(RelayFrames, MalformedFramesAreRefused)
{
    // Refused forms: a value without its "_0" wrapper, a wrong inner key, two case keys, an
    // unknown or miscased failure code, a missing version, bad base64, a missing field, no case, a
    // non-object and a miscased case key.
    const char* frames[] = {
        R"({"peerOnline":true})",
        R"({"peerOnline":{"peerOnline":true}})",
        R"({"envelope":{"_0":{}},"failure":{"code":"revoked","detail":""}})",
        R"({"failure":{"code":"gone","detail":"x"}})",
        R"({"failure":{"code":"Revoked","detail":"x"}})",
        R"({"challenge":{"nonce":"AQID"}})",
        R"({"challenge":{"nonce":"AQI","v":"1.4"}})",
        R"({"authenticated":{}})",
        R"({})",
        R"([])",
        R"("challenge")",
        R"({"Challenge":{"nonce":"","v":"1.4"}})",
    };
    for (const char* frame : frames)
        EXPECT_THROW(decodeFrame(frame), CodingError) << frame;

    // Two case keys must fail with this exact description.
    try {
        decodeFrame(R"({"envelope":{"_0":{}},"failure":{"code":"revoked","detail":""}})");
    } catch (const CodingError& e) {
        EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
    }
    // A malformed version and a bad key keep their own errors.
    EXPECT_THROW(decodeFrame(R"({"challenge":{"nonce":"","v":"one"}})"), LintrelError);
    // "AAAA" decodes to only three bytes, which is no usable signing key, so the key parser's
    // KryptoChyba comes through.
    EXPECT_THROW(decodeFrame(R"({"authenticate":{"pair":"P","device":"D","key":"AAAA","signature":""}})"),
                 KryptoChyba);
}

TEST(RelayFrames, FailureCodesAreExactRawTexts)
{
    // Failure codes match their raw text exactly, case included.
    EXPECT_EQ(relayFailureFromRaw("peerOffline"), RelayFailure::peerOffline);
    EXPECT_EQ(relayFailureFromRaw("malformed"), RelayFailure::malformed);
    EXPECT_EQ(relayFailureFromRaw("PeerOffline"), std::nullopt);
    EXPECT_EQ(std::size(EnumTexts<RelayFailure>::cases), 10u);
    // The raw text is the case name in camelCase.
    EXPECT_EQ(rawText(RelayFailure::protocolMismatch), "protocolMismatch");
}
