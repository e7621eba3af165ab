#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace lintrel {

/// The SHA-256 digest of the bytes.
[[nodiscard]] std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes);

} // namespace lintrel
