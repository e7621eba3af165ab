/*
 * Implements the two queries on the user-visible link state. jeDostupny picks out the busy and
 * ready states, and popis renders a short Czech line for any state. Only the sleep and offline
 * texts use the device name.
 */
#include "LintrelShared/protocol/MacAvailability.h"

#include "LintrelShared/base/Overloaded.h"

#include <cmath>
#include <cstdint>

namespace lintrel {

bool MacAvailability::jeDostupny() const
{
    // Only Zaneprazdneny and Pripraveny count as reachable. Offline and every connecting or error
    // state return false.
    return std::holds_alternative<Zaneprazdneny>(value) || std::holds_alternative<Pripraveny>(value);
}

std::string MacAvailability::popis(std::string_view zarizeni, Date now) const
{
    const std::string device(zarizeni);
    return std::visit(
        Overloaded{
            [](const NeplatneParovani& c) { return "Párování neplatí — " + c.duvod; },
            [&](const Spanek& c) {
                // Truncated toward zero, at least one minute (also for a time in the future).
                const double minutes = std::trunc((now - c.od) / 60.0);
                // The result is at least 1. For example, 150 s of sleep gives 2.5, which truncates
                // to 2, so the text reads "Mac spí (2 min)". Under a minute, a wake time in the
                // future, or NaN all leave 1, because both comparisons fail.
                std::int64_t shown = 1;
                // The cap stays below the int64 limit, so the cast is only reached for values that
                // fit.
                if (minutes >= 9.0e18)
                    shown = INT64_MAX;
                else if (minutes >= 1.0)
                    shown = static_cast<std::int64_t>(minutes);
                return device + " spí (" + std::to_string(shown) + " min)";
            },
            [](const Pripojuji& c) {
                // Attempt 1 shows a plain "Připojuji…". Attempt 3 shows "Připojuji… (3. pokus)".
                return c.pokus < 2 ? std::string("Připojuji…") : "Připojuji… (" + std::to_string(c.pokus) + ". pokus)";
            },
            [](const Preruseno& c) { return "Spojení přerušeno — " + c.duvod; },
            [](const Zaneprazdneny& c) { return "Pracuje: " + c.cim; },
            [](const Nesparovano&) { return std::string("Nespárováno"); },
            [&](const Offline&) { return device + " není připojený"; },
            [](const Pripraveny&) { return std::string("Připraven"); },
        },
        value);
}

} // namespace lintrel
