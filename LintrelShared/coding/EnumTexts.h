#pragma once

#include <optional>
#include <string_view>
#include <utility>

namespace lintrel {

/// The raw texts of an enumeration without values. Specialise it next to the enum:
///
///     template <> struct EnumTexts<DeviceRole> {
///         static constexpr std::pair<DeviceRole, std::string_view> cases[] = {
///             {DeviceRole::phone, "phone"}, {DeviceRole::mac, "mac"}};
///     };
///
/// The JSON codec then writes such an enum as its raw text and reads only those texts,
/// compared exactly (no case folding, no fallback).
template <class E>
struct EnumTexts;

template <class E>
concept HasEnumTexts = requires { EnumTexts<E>::cases; };

/// The raw text of a case.
template <HasEnumTexts E>
constexpr std::string_view rawText(E value)
{
    for (const auto& [candidate, text] : EnumTexts<E>::cases)
        if (candidate == value)
            return text;
    return {};
}

/// The case with exactly this raw text, or nothing.
template <HasEnumTexts E>
constexpr std::optional<E> fromRawText(std::string_view text)
{
    for (const auto& [candidate, raw] : EnumTexts<E>::cases)
        if (raw == text)
            return candidate;
    return std::nullopt;
}

} // namespace lintrel
