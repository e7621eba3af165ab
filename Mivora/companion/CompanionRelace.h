#pragma once

#include "Companion.h"

/// One connection's listening session: the link it reads (held weakly, so a
/// link being stopped can go), the flag that ends it and the queue of events
/// waiting for their turn in the handler.
struct Companion::Relace {
    std::weak_ptr<PeerLink> spojeni;
    CancelFlag zruseni;
    EventQueue<SecureLinkUdalost> fronta;
};
