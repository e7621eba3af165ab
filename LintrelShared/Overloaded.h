#pragma once

namespace lintrel {

/// Combines lambdas into one visitor for std::visit over the tagged unions.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

} // namespace lintrel
