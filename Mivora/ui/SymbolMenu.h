#pragma once

#include "MacAvailability.h"

#include <QString>

/// The symbol of the tray icon for a link state ("circle.hexagongrid.fill"
/// when the phone is reachable, "exclamationmark.circle" when no pairing
/// holds, and so on).
QString symbolMenu(const lintrel::MacAvailability &stav);

/// The icon drawn for a symbol: a freedesktop theme name where one fits, else
/// a picture of our own in the resources (":/ikony/<name>.svg").
struct IkonaSymbolu {
    QString motiv;  // theme name, tried first; may be empty
    QString soubor; // our own picture, always present
};
IkonaSymbolu ikonaSymbolu(const QString &symbol);
