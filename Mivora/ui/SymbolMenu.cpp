/*
 * Maps the link state to a symbol name, then a symbol name to the tray icon's theme names and
 * resource picture. `symbolMenu` chooses by the alternative that the availability variant holds.
 * `symbolIcon` looks the name up in a fixed table.
 */
#include "SymbolMenu.h"

#include "LintrelShared/base/Overloaded.h"

#include <QHash>

using lintrel::MacAvailability;

QString symbolMenu(const MacAvailability &stav)
{
    // Several states share a symbol. Spanek, Preruseno and Offline all give
    // "circle.hexagongrid.circle", and NeplatneParovani and Nesparovano both give the warning.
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

SymbolIcon symbolIcon(const QString &symbol)
{
    // The four hexagon states stay distinguishable; only the warning has a
    // fitting stock icon, used where ours is not installed.
    struct Picture {
        const char *stav;
        const char *stock;
    };
    static const QHash<QString, Picture> s_obrazy{
        {QStringLiteral("circle.hexagongrid.fill"), {"ready", nullptr}},
        {QStringLiteral("circle.hexagongrid"), {"connecting", nullptr}},
        {QStringLiteral("circle.hexagongrid.circle"), {"offline", nullptr}},
        {QStringLiteral("circle.hexagongrid.circle.fill"), {"busy", nullptr}},
        {QStringLiteral("exclamationmark.circle"), {"problem", "dialog-warning"}},
    };
    // Any name outside the table draws as the problem picture with the warning stock icon.
    const Picture obraz = s_obrazy.value(symbol, Picture{"problem", "dialog-warning"});
    SymbolIcon ikona;
    // For "circle.hexagongrid", this gives the theme name app.mivora.Mivora-connecting-symbolic
    // and the file :/tray/connecting.svg, with no stock name.
    ikona.theme << QStringLiteral("app.mivora.Mivora-%1-symbolic").arg(QLatin1String(obraz.stav));
    if (obraz.stock)
        ikona.theme << QLatin1String(obraz.stock);
    ikona.soubor = QStringLiteral(":/tray/%1.svg").arg(QLatin1String(obraz.stav));
    return ikona;
}
