// The envelope record: its JSON form, the authenticated data and the freshness window.
#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"

#include <gtest/gtest.h>

using namespace lintrel;

namespace {

Envelope sampleEnvelope()
{
    // Version 1.4, created at 100.9 with a lifetime of 60, counter 7, a 12-byte nonce, a 3-byte
    // ciphertext and a 16-byte tag. The other tests here refer to these numbers.
    return Envelope::make(ProtocolVersion{1, 4}, PairID{"P1"}, DeviceID{"A"}, DeviceID{"B"}, "M", "R",
                          EnvelopeKind::data, Date::fromUnix(100.9), 60.0, 7, Bytes(12, 1), Bytes{1, 2, 3},
                          Bytes(16, 2));
}

// Bytes as a string, so that a failing comparison prints readable text.
std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

TEST(Envelope, AssociatedDataOfTheWorkedExample)
{
    const Envelope e = sampleEnvelope();
    EXPECT_EQ(e.expiresAt, Date::fromUnix(160.9));
    // The fields are joined by '|' and both dates are cut to whole seconds: created 100.9 becomes
    // 100 and expires 160.9 becomes 160.
    EXPECT_EQ(text(e.overovanaData()), "1.4|P1|A|B|M|R|data|100|160|7");
    // After the wire coding the dates are whole seconds, and the associated data is unchanged.
    const auto back = decodeJson<Envelope>(encodeJson(e, DateCoding::wire), DateCoding::wire);
    EXPECT_EQ(back.createdAt, Date::fromUnix(100));
    EXPECT_EQ(back.overovanaData(), e.overovanaData());
}

TEST(Envelope, AssociatedDataTakesFieldsVerbatim)
{
    Envelope e = sampleEnvelope();
    // Fields are not escaped, so a '|' inside requestID shows up as is. The kind is written as
    // "kex", and the largest counter is printed in full decimal.
    e.requestID = "a|b";
    e.kind = EnvelopeKind::keyExchange;
    // -1.5 truncates toward zero to -1, not down to -2.
    e.createdAt = Date::fromUnix(-1.5); // truncated toward zero
    e.expiresAt = Date::fromUnix(-61.5);
    e.counter = UINT64_MAX;
    EXPECT_EQ(text(e.overovanaData()), "1.4|P1|A|B|M|a|b|kex|-1|-61|18446744073709551615");
}

TEST(Envelope, WireFormHasAllThirteenKeys)
{
    const Envelope e = sampleEnvelope();
    const auto json = nlohmann::json::parse(encodeJson(e, DateCoding::wire));
    // Exactly 13 keys, with no extras. The ciphertext bytes 1, 2, 3 are written in base64 as
    // "AQID", and createdAt is 100 seconds in the wire timestamp form.
    EXPECT_EQ(json.size(), 13u);
    EXPECT_EQ(json["v"], "1.4");
    EXPECT_EQ(json["kind"], "data");
    EXPECT_EQ(json["createdAt"], "1970-01-01T00:01:40Z");
    EXPECT_EQ(json["counter"], 7);
    EXPECT_EQ(json["ciphertext"], "AQID");

    // Each key in turn is removed, or set to null. Both must make the whole envelope fail with a
    // CodingError.
    for (const char* key : {"v", "pair", "from", "to", "msgID", "requestID", "kind", "createdAt", "expiresAt",
                            "counter", "nonce", "ciphertext", "tag"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decodeJsonValue<Envelope>(missing, DateCoding::wire), CodingError) << key;
        auto null = json;
        null[key] = nullptr;
        EXPECT_THROW(decodeJsonValue<Envelope>(null, DateCoding::wire), CodingError) << key;
    }
}

TEST(Envelope, MalformedFieldsMakeTheWholeEnvelopeUnreadable)
{
    const auto good = nlohmann::json::parse(encodeJson(sampleEnvelope(), DateCoding::wire));
    // Kind names are case-sensitive and closed. A 2-letter nonce is not a whole base64 group, the
    // wire date takes no fraction, the counter must be a non-negative integer and the pair must be
    // a string.
    const std::pair<const char*, nlohmann::json> bad[] = {
        {"kind", "DATA"}, {"kind", "Kex"}, {"kind", "exchange"}, {"nonce", "AA"}, {"tag", 5},
        {"createdAt", "1970-01-01T00:01:40.5Z"}, {"counter", -1}, {"counter", 1.5}, {"pair", 1},
    };
    for (const auto& [key, value] : bad) {
        auto json = good;
        json[key] = value;
        EXPECT_THROW(decodeJsonValue<Envelope>(json, DateCoding::wire), CodingError) << key << " " << value;
    }
    auto version = good;
    version["v"] = "1.4.0";
    // A malformed version fails with LintrelError, not CodingError, so callers can tell the two
    // apart.
    EXPECT_THROW(decodeJsonValue<Envelope>(version, DateCoding::wire), LintrelError);
}

TEST(Envelope, KeyExchangeEnvelope)
{
    const Bytes hello{'{', '}'};
    const Date now = Date::fromUnix(1740830400.25);
    // The key-exchange envelope carries the hello bytes unencrypted: counter 0, empty nonce and
    // tag, and a lifetime of 60 seconds from now.
    const Envelope e = Envelope::vymenaKlicu(PairID{"P"}, DeviceID{"MAC"}, DeviceID{"PHONE"}, "session", hello, now);
    EXPECT_EQ(e.v, ProtocolVersion::aktualni);
    EXPECT_EQ(e.kind, EnvelopeKind::keyExchange);
    EXPECT_EQ(e.counter, 0u);
    EXPECT_EQ(e.createdAt, now);
    EXPECT_EQ(e.expiresAt, now + 60.0);
    EXPECT_TRUE(Uuid::fromText(e.msgID).has_value());
    // The message ID must be in the same case the UUID type prints it.
    EXPECT_EQ(e.msgID, Uuid::fromText(e.msgID)->text()); // upper case
    const auto json = nlohmann::json::parse(encodeJson(e, DateCoding::wire));
    EXPECT_EQ(json["kind"], "kex");
    EXPECT_EQ(json["nonce"], "");
    EXPECT_EQ(json["tag"], "");
    // The hello bytes "{}" go straight into ciphertext, base64-encoded.
    EXPECT_EQ(json["ciphertext"], "e30=");
    EXPECT_EQ(json["requestID"], "session");
    // Each call draws a new message ID, even with the same date.
    EXPECT_NE(Envelope::vymenaKlicu(PairID{"P"}, DeviceID{"A"}, DeviceID{"B"}, "r", {}, now).msgID, e.msgID);
}

TEST(Envelope, FreshnessWindowIncludesBothEnds)
{
    const Envelope e = sampleEnvelope(); // created 100.9, expires 160.9
    const struct {
        double unix;
        bool fresh;
    } cases[] = {
        {160.9 + 30.0, true},  {160.9 + 30.001, false}, {100.9 - 30.0, true},
        {100.9 - 30.001, false}, {130.0, true},
    };
    // Each probe is built as the creation date plus an offset. The window is [created - 30,
    // expires + 30] and includes both ends: 70.9 and 190.9 are fresh, but 70.899 and 190.901 are
    // not.
    for (const auto& c : cases)
        EXPECT_EQ(e.jeCerstva(Date::fromUnix(100.9) + (c.unix - 100.9)), c.fresh) << c.unix;
}
