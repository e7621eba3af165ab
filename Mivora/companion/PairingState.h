#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"

#include <QString>

#include <variant>

/// The pairing state shown by the pairing screen.
struct StavParovani {
    struct Necinne {
        bool operator==(const Necinne &) const = default;
    };
    struct Zakladam {
        bool operator==(const Zakladam &) const = default;
    };
    struct CekamNaTelefon {
        QString qr;
        lintrel::Date platiDo;
        bool operator==(const CekamNaTelefon &) const = default;
    };
    struct OverCislo {
        QString cislo;
        bool operator==(const OverCislo &) const = default;
    };
    struct Chyba {
        QString text;
        bool operator==(const Chyba &) const = default;
    };
    std::variant<Necinne, Zakladam, CekamNaTelefon, OverCislo, Chyba> hodnota;
    bool operator==(const StavParovani &) const = default;
};

/// A pairing accepted by the phone's introduction and waiting for the user
/// to confirm the code.
struct PendingPairing {
    lintrel::PairID pair;
    lintrel::PairedPeer protejsek;
};
