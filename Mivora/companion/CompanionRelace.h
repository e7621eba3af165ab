#pragma once

#include "Companion.h"
#include "LintrelSharedPlatform/async/OneShot.h"

#include <cstddef>
#include <optional>
#include <variant>

/// One connection's listening session: the link it reads (held weakly, so a
/// link being stopped can go), the flag that ends it and the queue of events
/// waiting for their turn in the handler.
///
/// The queue is bounded in bytes like the link's own: when it is full the
/// listener stops reading ahead until the handler takes an event, so what
/// the phone sends meanwhile waits in the link's queue, whose overflow drops
/// the relay connection instead of growing memory.
struct Companion::Relace {
    explicit Relace(std::size_t maxBajtu)
        : fronta(maxBajtu, [](const SecureLinkUdalost &u) { return u.velikost(); })
        , maxBajtu(maxBajtu)
    {
    }

    /// Wakes a listener waiting for room in the queue.
    void uvolni()
    {
        if (auto cekajici = std::exchange(misto, std::nullopt))
            cekajici->resolve(std::monostate{});
    }

    std::weak_ptr<PeerLink> spojeni;
    CancelFlag zruseni;
    EventQueue<SecureLinkUdalost> fronta;
    const std::size_t maxBajtu;
    /// Set while the listener waits for room in the queue.
    std::optional<OneShot<std::monostate>> misto;
};
