#pragma once

#include <cstdint>
#include <vector>

namespace lintrel {

/// A byte string of the protocol model (the "Data" type on the wire): ciphertexts,
/// nonces, tags, signatures. Never used for private key material, which lives in
/// wiped, non-copyable types instead.
using Bytes = std::vector<std::uint8_t>;

} // namespace lintrel
