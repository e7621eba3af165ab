#pragma once

#include "LintrelShared/base/Bytes.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/coding/JsonReader.h"
#include "LintrelShared/coding/JsonWriter.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelShared/relay/RelayFailure.h"
#include "LintrelShared/crypto/SigningPublicKey.h"

#include <string>
#include <variant>

namespace lintrel {

/// One frame between a device and the relay, sent as one WebSocket text message in the
/// wire coding. A tagged union: {"challenge":{...}}, {"envelope":{"_0":{...}}} and so on.
struct RelayMessage {
    /// Relay → device: random bytes to sign, and the relay's protocol version.
    struct Challenge {
        Bytes nonce;
        ProtocolVersion v;
        bool operator==(const Challenge&) const = default;
    };
    /// Device → relay: the login answer, signed over the challenge's nonce bytes.
    struct Authenticate {
        PairID pair;
        DeviceID device;
        SigningPublicKey key;
        Bytes signature;
        bool operator==(const Authenticate&) const = default;
    };
    /// Relay → device: login accepted; whether the other device is connected now.
    struct Authenticated {
        bool peerOnline = false;
        bool operator==(const Authenticated&) const = default;
    };
    /// Relay → device: the other device connected (true) or went away (false). "_0".
    struct PeerOnline {
        bool online = false;
        bool operator==(const PeerOnline&) const = default;
    };
    /// Both ways: an envelope to forward or forwarded. "_0".
    struct Forward {
        Envelope envelope;
        bool operator==(const Forward&) const = default;
    };
    /// Relay → device: a failure report with a human-readable detail.
    struct Failure {
        RelayFailure code = RelayFailure::malformed;
        std::string detail;
        bool operator==(const Failure&) const = default;
    };

    /// The cases in declared order: challenge, authenticate, authenticated, peerOnline,
    /// envelope, failure.
    std::variant<Challenge, Authenticate, Authenticated, PeerOnline, Forward, Failure> value;
};

nlohmann::json toJson(const RelayMessage& message, const JsonWriter& out);
RelayMessage fromJson(const JsonReader& in, std::type_identity<RelayMessage>);

} // namespace lintrel
