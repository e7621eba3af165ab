#pragma once

#include "LintrelShared/base/Bytes.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/coding/EnumTexts.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/protocol/ProtocolVersion.h"

#include <cstdint>
#include <string>

namespace lintrel {

/// What an envelope carries.
enum class EnvelopeKind {
    data,        ///< a sealed MacPayload
    keyExchange, ///< an unencrypted handshake record
    ping,
    pong,
};

template <>
struct EnumTexts<EnvelopeKind> {
    static constexpr std::pair<EnvelopeKind, std::string_view> cases[] = {
        {EnvelopeKind::data, "data"},
        {EnvelopeKind::keyExchange, "kex"},
        {EnvelopeKind::ping, "ping"},
        {EnvelopeKind::pong, "pong"},
    };
};

/// One end-to-end message between the two devices of a pair. The relay reads only the
/// outer fields; all of them are authenticated through `overovanaData`. JSON: one
/// object with all thirteen keys required.
struct Envelope {
    ProtocolVersion v;
    PairID pair;
    DeviceID from;
    DeviceID to;
    std::string msgID;
    std::string requestID;
    EnvelopeKind kind = EnvelopeKind::data;
    Date createdAt;
    Date expiresAt;
    std::uint64_t counter = 0;
    Bytes nonce;      ///< 12 bytes in a data envelope, empty in a key exchange
    Bytes ciphertext; ///< sealed payload, or the plain bytes of a key exchange
    Bytes tag;        ///< 16 bytes in a data envelope, empty in a key exchange

    /// Default lifetime (expiresAt − createdAt), seconds.
    static constexpr double vychoziPlatnost = 60.0;
    /// Clock difference allowed between the devices, seconds.
    static constexpr double tolerance = 30.0;

    /// Every field but `expiresAt`, which becomes `createdAt` + `platnost` seconds.
    static Envelope make(ProtocolVersion v, PairID pair, DeviceID from, DeviceID to, std::string msgID,
                         std::string requestID, EnvelopeKind kind, Date createdAt, double platnost,
                         std::uint64_t counter, Bytes nonce, Bytes ciphertext, Bytes tag);

    /// An unencrypted key-exchange envelope: current version, a new upper-case UUID as
    /// message id, kind "kex", created `now` and valid for 60 seconds, counter 0, empty
    /// nonce and tag, `bytes` carried unchanged as the ciphertext.
    static Envelope vymenaKlicu(PairID pair, DeviceID from, DeviceID to, std::string requestID, Bytes bytes,
                                Date now = Date::now());

    /// The associated data the cipher authenticates: the UTF-8 bytes of
    /// "v|pair|from|to|msgID|requestID|kind|createdAt|expiresAt|counter", the dates as
    /// whole Unix seconds truncated toward zero. Texts enter verbatim, without escaping.
    Bytes overovanaData() const;

    /// True when `now` lies within [createdAt − 30 s, expiresAt + 30 s], ends included.
    bool jeCerstva(Date now) const;

    bool operator==(const Envelope&) const = default;
};

nlohmann::json toJson(const Envelope& envelope, const JsonWriter& out);
Envelope fromJson(const JsonReader& in, std::type_identity<Envelope>);

} // namespace lintrel
