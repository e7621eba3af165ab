#pragma once

#include "LintrelShared/protocol/MacAvailability.h"
#include "LintrelShared/protocol/MacPayload.h"

#include <QString>

#include <cstddef>
#include <string>
#include <variant>

/// One event of a secure link.
struct SecureLinkEvent {
    /// The link state changed: pripojuji, offline, neplatneParovani,
    /// preruseno or pripraveny.
    struct Stav {
        lintrel::MacAvailability stav;
    };
    /// A payload from the peer, opened and decoded, with its envelope's request id.
    struct Zprava {
        lintrel::MacPayload payload;
        std::string requestID;
        /// Size of the opened plaintext; only for the queue's byte bound.
        std::size_t byteCount = 0;
    };
    /// A problem to show to the user; the link goes on.
    struct Chyba {
        QString text;
    };
    /// The secure channel has just come up; always right after Stav pripraveny.
    struct Pripraveno {
        /// The link renewed the channel of a running session by itself (after
        /// a relay failure frame or an exhausted counter) rather than through
        /// a handshake the peer started: the peer keeps what it received.
        bool renewed = false;
    };

    std::variant<Stav, Zprava, Chyba, Pripraveno> hodnota;

    /// What the event holds, roughly, for the byte bound of the queue.
    [[nodiscard]] std::size_t size() const
    {
        if (const auto *zprava = std::get_if<Zprava>(&hodnota))
            return zprava->byteCount + 256;
        return 256;
    }
};
