/*
 * Keeps message ids in a set for lookup and in a deque in arrival order, and drops the oldest ones
 * beyond strop.
 */
#include "LintrelShared/channel/VideneZpravy.h"

namespace lintrel {

void VideneZpravy::zapamatuj(const std::string &id)
{
    // A duplicate is neither added again nor moved, so it keeps its first arrival position.
    if (!mnozina.insert(id).second)
        return;
    poradi.push_back(id);
    while (static_cast<std::int64_t>(poradi.size()) > strop) {
        mnozina.erase(poradi.front());
        poradi.pop_front();
    }
}

} // namespace lintrel
