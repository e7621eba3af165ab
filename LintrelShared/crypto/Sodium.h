#pragma once

namespace lintrel {

/// Initialises libsodium once per process; every primitive calls it before
/// its first use, so callers never need to. Throws CryptoError when the
/// library cannot start (no usable random source).
void ensureSodium();

} // namespace lintrel
