#pragma once

namespace lintrel {

/// Combines lambdas into one visitor for std::visit over the tagged unions.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// GCC deduces the aggregate's arguments itself; clang (and so clang-tidy)
// needs the guide before version 17.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

} // namespace lintrel
