#pragma once

#include <cstdint>
#include <span>

namespace lintrel {

/// True when `signature` is a valid Ed25519 signature (RFC 8032, no prehash) of
/// `message` under the raw public key `key`. Never throws: a key or signature of the
/// wrong length, or bytes that are no usable public key, give false.
bool overPodpis(std::span<const std::uint8_t> signature, std::span<const std::uint8_t> message,
                std::span<const std::uint8_t> key);

} // namespace lintrel
