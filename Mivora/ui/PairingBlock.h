#pragma once

#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "PairingState.h"

#include <QDateTime>
#include <QString>

#include <optional>

/// Which block the pairing card shows and what goes into it, decided from the
/// pairing state and the stored phone alone.
struct PairingBlock {
    enum class Kind { paired, unpaired, zakladam, waiting, verification, potiz };
    Kind kind = Kind::unpaired;
    QString zkraceneId;  // paired: the phone's short id
    QDateTime potvrzeno; // paired
    QString qr;          // waiting: the text the QR code carries
    QDateTime platiDo;   // waiting
    QString cislo;       // verification: shown exactly as given
    QString potiz;       // potiz: shown verbatim

    bool operator==(const PairingBlock &) const = default;
};

PairingBlock pairingBlock(const StavParovani &stav, const std::optional<lintrel::PairedPeer> &protejsek);

/// A protocol date as a local point in time.
QDateTime naQDateTime(const lintrel::Date &datum);
