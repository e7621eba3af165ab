#pragma once

#include "LintrelShared/base/Date.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace lintrel {

/// The state of the link to the Mac as the user sees it. Never sent over the wire.
struct MacAvailability {
    /// The stored pairing is not valid.
    struct NeplatneParovani {
        std::string duvod;
        bool operator==(const NeplatneParovani&) const = default;
    };
    /// The Mac is asleep since `od`.
    struct Spanek {
        Date od;
        bool operator==(const Spanek&) const = default;
    };
    /// The link is being built: attempt `pokus` (from 1) after waiting `dalsiZa` seconds.
    struct Pripojuji {
        std::int64_t pokus = 1;
        double dalsiZa = 0;
        bool operator==(const Pripojuji&) const = default;
    };
    /// The connection was interrupted.
    struct Preruseno {
        std::string duvod;
        bool operator==(const Preruseno&) const = default;
    };
    /// The Mac is busy with what `cim` names.
    struct Zaneprazdneny {
        std::string cim;
        bool operator==(const Zaneprazdneny&) const = default;
    };
    /// No phone is paired.
    struct Nesparovano {
        bool operator==(const Nesparovano&) const = default;
    };
    /// The relay answers, but no encrypted channel with the peer is up.
    struct Offline {
        bool operator==(const Offline&) const = default;
    };
    /// The encrypted channel with the peer is up.
    struct Pripraveny {
        bool operator==(const Pripraveny&) const = default;
    };

    std::variant<NeplatneParovani, Spanek, Pripojuji, Preruseno, Zaneprazdneny, Nesparovano, Offline, Pripraveny> value;

    /// Whether the Mac can be reached for work now: busy or ready.
    bool jeDostupny() const;

    /// The shared module's short Czech text of the state. `now` is read for the
    /// minutes of sleep (at least 1).
    std::string popis(std::string_view zarizeni = "Mac", Date now = Date::now()) const;

    bool operator==(const MacAvailability&) const = default;
};

} // namespace lintrel
