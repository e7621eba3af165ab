/*
 * Builds envelopes, turns their header into the associated data the cipher authenticates, checks
 * their time window, and maps them to and from a JSON object. make and vymenaKlicu derive
 * expiresAt from a lifetime. overovanaData joins the header fields with '|' and reduces dates to
 * whole seconds. Both devices must therefore produce identical bytes from the same field values,
 * or authentication fails.
 */
#include "LintrelShared/channel/Envelope.h"

#include "LintrelShared/base/Uuid.h"

#include <cmath>
#include <limits>

namespace lintrel {

namespace {

// Whole seconds since 1970 truncated toward zero. Dates read from the wire always fit;
// a date made in code that does not is saturated instead of overflowing.
std::int64_t wholeUnixSeconds(Date date)
{
    // NaN gives 0. The range checks run before the cast because casting a double outside the int64
    // range is undefined. For example, 1e19 saturates to the maximum, and -2.5 gives -2.
    const double seconds = date.unixSeconds();
    if (std::isnan(seconds))
        return 0;
    if (seconds >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(seconds);
}

} // namespace

// For example, createdAt at 1000 s with platnost 60 gives expiresAt at 1060 s.
Envelope Envelope::make(ProtocolVersion v, PairID pair, DeviceID from, DeviceID to, std::string msgID,
                        std::string requestID, EnvelopeKind kind, Date createdAt, double platnost,
                        std::uint64_t counter, Bytes nonce, Bytes ciphertext, Bytes tag)
{
    return Envelope{v,
                    std::move(pair),
                    std::move(from),
                    std::move(to),
                    std::move(msgID),
                    std::move(requestID),
                    kind,
                    createdAt,
                    createdAt + platnost,
                    counter,
                    std::move(nonce),
                    std::move(ciphertext),
                    std::move(tag)};
}

Envelope Envelope::vymenaKlicu(PairID pair, DeviceID from, DeviceID to, std::string requestID, Bytes bytes, Date now)
{
    // Counter 0 with an empty nonce and tag marks this envelope as unsealed; its bytes travel in
    // ciphertext as given.
    return make(ProtocolVersion::aktualni, std::move(pair), std::move(from), std::move(to), Uuid::random().text(),
                std::move(requestID), EnvelopeKind::keyExchange, now, vychoziPlatnost, 0, {}, std::move(bytes), {});
}

Bytes Envelope::overovanaData() const
{
    std::string text;
    text.reserve(128 + pair.rawValue.size() + msgID.size() + requestID.size());
    text += v.description();
    // The field order is part of the format: a different order on either side yields different
    // bytes and a failed open.
    for (const std::string* field : {&pair.rawValue, &from.rawValue, &to.rawValue, &msgID, &requestID}) {
        text += '|';
        text += *field;
    }
    text += '|';
    // kind enters as its wire text, for example "kex" for keyExchange, not as its enumerator
    // value.
    text += rawText(kind);
    text += '|';
    // Sub-second parts are dropped, so a createdAt of 1700000000.75 enters as "1700000000".
    text += std::to_string(wholeUnixSeconds(createdAt));
    text += '|';
    text += std::to_string(wholeUnixSeconds(expiresAt));
    text += '|';
    text += std::to_string(counter);
    return Bytes(text.begin(), text.end());
}

// The negated comparisons keep both ends inclusive. With createdAt 1000 and expiresAt 1060, any
// now from 970 to 1090 counts as fresh.
bool Envelope::jeCerstva(Date now) const
{
    return !(now > expiresAt + tolerance) && !(now < createdAt - tolerance);
}

nlohmann::json toJson(const Envelope& e, const JsonWriter& out)
{
    return out.object()
        .put("v", e.v)
        .put("pair", e.pair)
        .put("from", e.from)
        .put("to", e.to)
        .put("msgID", e.msgID)
        .put("requestID", e.requestID)
        .put("kind", e.kind)
        .put("createdAt", e.createdAt)
        .put("expiresAt", e.expiresAt)
        .put("counter", e.counter)
        .put("nonce", e.nonce)
        .put("ciphertext", e.ciphertext)
        .put("tag", e.tag)
        .take();
}

// expiresAt is read as stored rather than recomputed, so an envelope whose lifetime differs from
// vychoziPlatnost round-trips unchanged.
Envelope fromJson(const JsonReader& in, std::type_identity<Envelope>)
{
    return Envelope{in.field<ProtocolVersion>("v"),
                    in.field<PairID>("pair"),
                    in.field<DeviceID>("from"),
                    in.field<DeviceID>("to"),
                    in.field<std::string>("msgID"),
                    in.field<std::string>("requestID"),
                    in.field<EnvelopeKind>("kind"),
                    in.field<Date>("createdAt"),
                    in.field<Date>("expiresAt"),
                    in.field<std::uint64_t>("counter"),
                    in.field<Bytes>("nonce"),
                    in.field<Bytes>("ciphertext"),
                    in.field<Bytes>("tag")};
}

} // namespace lintrel
