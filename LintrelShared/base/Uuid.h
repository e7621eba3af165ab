#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lintrel {

/// A 128-bit universally unique identifier. Its text form is the 36-character
/// 8-4-4-4-12 hexadecimal form, always written in upper case.
class Uuid {
public:
    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}

    /// A new random (version 4) UUID.
    static Uuid random();
    /// Reads the 36-character form in upper or lower case; nothing for any other text.
    static std::optional<Uuid> fromText(std::string_view text);

    /// Upper-case 36-character text.
    std::string text() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    constexpr auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace lintrel

template <>
struct std::hash<lintrel::Uuid> {
    std::size_t operator()(const lintrel::Uuid& id) const noexcept
    {
        std::size_t h = 0;
        for (auto b : id.bytes())
            h = h * 131 + b;
        return h;
    }
};
