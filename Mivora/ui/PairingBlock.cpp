/*
 * Converts the pairing state into the flat PairingBlock the card shows. std::visit picks one field
 * set per alternative, and the stored phone is read only in the idle state. naQDateTime converts
 * protocol dates for this file and for the list models.
 */
#include "PairingBlock.h"

#include "LintrelShared/base/Overloaded.h"

#include <QTimeZone>

using Stav = StavParovani;
using Kind = PairingBlock::Kind;

QDateTime naQDateTime(const lintrel::Date &datum)
{
    // Seconds become milliseconds through a double, then are truncated to qint64; for example, 1.5
    // s gives 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(datum.unixSeconds() * 1000.0), Qt::UTC);
}

PairingBlock pairingBlock(const Stav &stav, const std::optional<lintrel::PairedPeer> &protejsek)
{
    PairingBlock blok;
    // Each alternative sets kind and only its own fields, so the others keep their defaults, which
    // keeps operator== comparisons stable.
    std::visit(lintrel::Overloaded{
                   [&](const Stav::Necinne &) {
                       // While a pairing runs the stored phone is not shown.
                       if (protejsek) {
                           blok.kind = Kind::paired;
                           blok.zkraceneId = QString::fromStdString(protejsek->deviceID.zkracene());
                           blok.potvrzeno = naQDateTime(protejsek->potvrzeno);
                       } else {
                           blok.kind = Kind::unpaired;
                       }
                   },
                   [&](const Stav::Zakladam &) { blok.kind = Kind::zakladam; },
                   [&](const Stav::CekamNaTelefon &c) {
                       blok.kind = Kind::waiting;
                       blok.qr = c.qr;
                       blok.platiDo = naQDateTime(c.platiDo);
                   },
                   [&](const Stav::OverCislo &o) {
                       blok.kind = Kind::verification;
                       blok.cislo = o.cislo;
                   },
                   [&](const Stav::Chyba &c) {
                       blok.kind = Kind::potiz;
                       blok.potiz = c.text;
                   },
               },
               stav.hodnota);
    return blok;
}
