#pragma once

#include "AgentSandbox.h"

#include <ostream>

namespace mivoratest {

/// The two roads an agent's sandbox takes, for tests run on each.
struct Road {
    const char *name;
    AgentSandbox::Mode mode;
};

inline void PrintTo(const Road &road, std::ostream *out)
{
    *out << road.name;
}

inline constexpr Road s_roads[] = {
    {"Bubblewrap", AgentSandbox::Mode::Automatic},
    {"Landlock", AgentSandbox::Mode::WithoutBubblewrap},
};

} // namespace mivoratest
