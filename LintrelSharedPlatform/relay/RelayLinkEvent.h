#pragma once

#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/relay/RelayFailure.h"

#include <QString>

#include <cstdint>
#include <variant>

/// One event of a relay link, in the order the link publishes them.
struct RelayLinkEvent {
    /// An attempt begins: `pokus` counts from 1, `za` is the wait before it in seconds.
    struct Pripojuji {
        std::int64_t pokus = 1;
        double za = 0;
    };
    /// The relay accepted the login; whether the peer device is connected now.
    struct Prihlaseno {
        bool protejsekOnline = false;
    };
    /// During a connection the peer came online or went offline.
    struct Protejsek {
        bool online = false;
    };
    /// An envelope forwarded from the peer, unopened.
    struct Obalka {
        lintrel::Envelope obalka;
    };
    /// A failure frame, in answer to the login or during a connection.
    struct Selhalo {
        lintrel::RelayFailure kod;
        QString detail;
    };
    /// A connection ended other than by stopping; why.
    struct Odpojeno {
        QString duvod;
    };

    std::variant<Pripojuji, Prihlaseno, Protejsek, Obalka, Selhalo, Odpojeno> hodnota;

    /// Roughly how much memory the event holds, for the byte bound of the queue.
    [[nodiscard]] std::size_t size() const
    {
        if (const auto *obalka = std::get_if<Obalka>(&hodnota))
            return obalka->obalka.ciphertext.size() + 512;
        return 128;
    }
};
