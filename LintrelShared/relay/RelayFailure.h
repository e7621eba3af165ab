#pragma once

#include "LintrelShared/coding/EnumTexts.h"

#include <optional>
#include <string_view>

namespace lintrel {

/// The relay's failure codes; the raw text of each is its name.
enum class RelayFailure {
    protocolMismatch,
    badSignature,
    unknownPair,
    revoked,
    notAuthenticated,
    expired,
    tooLarge,
    rateLimited,
    peerOffline,
    malformed,
};

template <>
struct EnumTexts<RelayFailure> {
    static constexpr std::pair<RelayFailure, std::string_view> cases[] = {
        {RelayFailure::protocolMismatch, "protocolMismatch"},
        {RelayFailure::badSignature, "badSignature"},
        {RelayFailure::unknownPair, "unknownPair"},
        {RelayFailure::revoked, "revoked"},
        {RelayFailure::notAuthenticated, "notAuthenticated"},
        {RelayFailure::expired, "expired"},
        {RelayFailure::tooLarge, "tooLarge"},
        {RelayFailure::rateLimited, "rateLimited"},
        {RelayFailure::peerOffline, "peerOffline"},
        {RelayFailure::malformed, "malformed"},
    };
};

/// The code with exactly this raw text, or nothing.
constexpr std::optional<RelayFailure> relayFailureFromRaw(std::string_view text)
{
    return fromRawText<RelayFailure>(text);
}

} // namespace lintrel
