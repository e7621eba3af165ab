#pragma once

#include <array>
#include <chrono>
#include <cstdint>

/// The timings of a relay link. The defaults are the protocol's; tests pass
/// milliseconds so reconnects and heartbeats run quickly.
struct RelayLinkTiming {
    using ms = std::chrono::milliseconds;

    /// Wait before an attempt, by the attempt counter capped at the last entry.
    std::array<ms, 7> backoff{ms{0}, ms{1000}, ms{2000}, ms{5000}, ms{10000}, ms{20000}, ms{30000}};
    /// Pause between pings of a logged-in connection.
    ms pingEvery{20000};
    /// How long a pong may take before the connection is dropped.
    ms pongLimit{10000};
    /// Opening the socket, the challenge and the answer to the login must all
    /// come within this time, so a relay that accepts and stays silent does
    /// not hold the link.
    ms signInLimit{15000};

    /// The wait before the attempt after `pokus` earlier ones.
    [[nodiscard]] ms backoffFor(std::int64_t pokus) const
    {
        if (pokus < 0)
            pokus = 0;
        const auto index = pokus < std::int64_t(backoff.size()) ? std::size_t(pokus) : backoff.size() - 1;
        return backoff[index];
    }
};
