#pragma once

#include "LintrelShared/base/DeviceID.h"

#include <cstdint>
#include <span>

namespace lintrel {

/// The key fingerprint: Base32 of the first 16 bytes of the SHA-256 digest of the
/// bytes, 26 characters. Applied to a device's raw Ed25519 public key it gives the
/// device's id.
DeviceID otisk(std::span<const std::uint8_t> bytes);

} // namespace lintrel
