#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

namespace lintrel {

/// The window of message ids a secure channel has accepted: the most recent
/// `strop` ids, evicted first in, first out. The ordered list and the set
/// always hold the same ids, each once; the set makes the replay test a
/// lookup.
struct VideneZpravy {
    std::deque<std::string> poradi;          ///< accepted ids, oldest first
    std::unordered_set<std::string> mnozina; ///< the same ids, for lookup
    std::int64_t strop = 512;                ///< the most ids kept

    /// Records an accepted id; an id already held changes nothing.
    void zapamatuj(const std::string &id);

    [[nodiscard]] bool obsahuje(const std::string &id) const { return mnozina.contains(id); }
};

} // namespace lintrel
