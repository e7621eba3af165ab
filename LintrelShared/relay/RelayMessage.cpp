/*
 * Encodes and decodes the relay's tagged-union frames. caseNames gives each variant alternative
 * its tag by index. toJson builds the alternative's inner object with std::visit and wraps it
 * under that tag. fromJson asks the reader for the tag's index and builds the matching
 * alternative. The order of caseNames must match the order of the variant's alternatives.
 */
#include "LintrelShared/relay/RelayMessage.h"

#include "LintrelShared/base/Overloaded.h"

namespace lintrel {

namespace {

// The position of each name equals the index of its alternative in RelayMessage::value. Reordering
// either list without the other pairs frames with the wrong tags.
constexpr std::string_view caseNames[] = {"challenge", "authenticate", "authenticated",
                                          "peerOnline", "envelope", "failure"};

} // namespace

nlohmann::json toJson(const RelayMessage& message, const JsonWriter& out)
{
    using M = RelayMessage;
    // index() picks the tag. For example, a Forward is at index 4 and gets the tag "envelope".
    const std::string_view name = caseNames[message.value.index()];
    // The visited object is wrapped under the tag. For example, PeerOnline{true} gives the inner
    // object {"_0":true} under the tag "peerOnline".
    return JsonWriter::taggedCase(
        name, std::visit(Overloaded{
                             [&](const M::Challenge& c) { return out.object().put("nonce", c.nonce).put("v", c.v).take(); },
                             [&](const M::Authenticate& c) {
                                 return out.object()
                                     .put("pair", c.pair)
                                     .put("device", c.device)
                                     .put("key", c.key)
                                     .put("signature", c.signature)
                                     .take();
                             },
                             [&](const M::Authenticated& c) { return out.object().put("peerOnline", c.peerOnline).take(); },
                             [&](const M::PeerOnline& c) { return out.object().put("_0", c.online).take(); },
                             [&](const M::Forward& c) { return out.object().put("_0", c.envelope).take(); },
                             [&](const M::Failure& c) { return out.object().put("code", c.code).put("detail", c.detail).take(); },
                         },
                         message.value));
}

RelayMessage fromJson(const JsonReader& in, std::type_identity<RelayMessage>)
{
    using M = RelayMessage;
    // The tag is looked up in the same caseNames table, and the returned index drives the switch
    // below.
    const auto c = in.taggedCase(caseNames);
    const JsonReader& v = c.value;
    // Each case number must equal the index of that name in caseNames.
    switch (c.index) {
    case 0:
        return {M::Challenge{v.field<Bytes>("nonce"), v.field<ProtocolVersion>("v")}};
    case 1:
        return {M::Authenticate{v.field<PairID>("pair"), v.field<DeviceID>("device"), v.field<SigningPublicKey>("key"),
                                v.field<Bytes>("signature")}};
    case 2:
        return {M::Authenticated{v.field<bool>("peerOnline")}};
    case 3:
        return {M::PeerOnline{v.field<bool>("_0")}};
    case 4:
        return {M::Forward{v.field<Envelope>("_0")}};
    // Index 5, "failure", is handled by the default branch. An unknown code text fails inside the
    // RelayFailure read.
    default:
        return {M::Failure{v.field<RelayFailure>("code"), v.field<std::string>("detail")}};
    }
}

} // namespace lintrel
