/*
 * Compile-time flags that tell whether a type is a std::optional or a std::vector, by partial
 * specialisations of false defaults.
 */
#pragma once

#include <optional>
#include <vector>

namespace lintrel::detail {

template <class T>
inline constexpr bool isOptional = false;
template <class U>
inline constexpr bool isOptional<std::optional<U>> = true;

template <class T>
inline constexpr bool isVector = false;
template <class U>
inline constexpr bool isVector<std::vector<U>> = true;

} // namespace lintrel::detail
