#pragma once

#include "LintrelShared/protocol/MacAvailability.h"

#include <QString>
#include <QStringList>

/// The symbol of the tray icon for a link state ("circle.hexagongrid.fill"
/// when the phone is reachable, "exclamationmark.circle" when no pairing
/// holds, and so on).
QString symbolMenu(const lintrel::MacAvailability &stav);

/// The tray icon drawn for a symbol: theme names, tried in order, then a
/// picture of our own in the resources. The first name is the symbolic icon
/// installed with the app ("app.mivora.Mivora-ready-symbolic"), which the
/// panel recolours to its own text colour; the picture, dark on a light halo
/// so it reads on dark and light panels, gives every pixel the tray draws or
/// sends (see TrayIconEngine).
struct SymbolIcon {
    QStringList theme; // theme names, best first
    QString soubor;    // our own picture (":/tray/<state>.svg"), always present
};
SymbolIcon symbolIcon(const QString &symbol);
