#include "SymbolMenu.h"

#include "Overloaded.h"

#include <QHash>

using lintrel::MacAvailability;

QString symbolMenu(const MacAvailability &stav)
{
    const char *symbol = std::visit(
        lintrel::Overloaded{
            [](const MacAvailability::NeplatneParovani &) { return "exclamationmark.circle"; },
            [](const MacAvailability::Spanek &) { return "circle.hexagongrid.circle"; },
            [](const MacAvailability::Pripojuji &) { return "circle.hexagongrid"; },
            [](const MacAvailability::Preruseno &) { return "circle.hexagongrid.circle"; },
            [](const MacAvailability::Zaneprazdneny &) { return "circle.hexagongrid.circle.fill"; },
            [](const MacAvailability::Nesparovano &) { return "exclamationmark.circle"; },
            [](const MacAvailability::Offline &) { return "circle.hexagongrid.circle"; },
            [](const MacAvailability::Pripraveny &) { return "circle.hexagongrid.fill"; },
        },
        stav.value);
    return QString::fromLatin1(symbol);
}

IkonaSymbolu ikonaSymbolu(const QString &symbol)
{
    // Only a warning has a fitting theme icon; the hexagon states are our
    // own pictures so that the four of them stay distinguishable.
    static const QHash<QString, QString> s_motiv{
        {QStringLiteral("exclamationmark.circle"), QStringLiteral("dialog-warning")},
    };
    return {s_motiv.value(symbol), QStringLiteral(":/ikony/%1.svg").arg(symbol)};
}
