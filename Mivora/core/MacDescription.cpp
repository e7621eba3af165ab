/*
 * Turns a link state into the one-line text the app shows, choosing the wording by the alternative
 * the state's variant holds. Each wording is a Czech key looked up in the user's language and
 * filled through formatText. Reasons carried by the state go through localizeServiceText, so known
 * Czech service texts are translated too.
 */
#include "MacDescription.h"

#include "Localize.h"
#include "LintrelShared/base/Overloaded.h"

#include <cmath>
#include <limits>

using lintrel::MacAvailability;

namespace {

QString vzor(const char *klic)
{
    return lokalizuj(QString::fromUtf8(klic));
}

// Whole minutes since `od`, truncated, at least 1 (also for a future `od`).
qint64 minutSpanku(lintrel::Date od, lintrel::Date now)
{
    // The difference is read as seconds and divided by 60; for example, 150 s gives trunc(2.5) = 2
    // minutes.
    const double minuty = std::trunc((now - od) / 60.0);
    // Written as !(>= 1) so that NaN, a future `od` and anything under a minute all give 1.
    if (!(minuty >= 1))
        return 1;
    // Values from 9e18 up are clamped to the qint64 maximum, since converting a larger double
    // would overflow.
    return minuty >= 9.0e18 ? std::numeric_limits<qint64>::max() : qint64(minuty);
}

} // namespace

QString popisNaMacu(const MacAvailability &stav, const QString &zarizeni, lintrel::Date now)
{
    return std::visit(
        lintrel::Overloaded{
            [](const MacAvailability::NeplatneParovani &s) {
                return formatText(vzor("Párování neplatí — %@"),
                                  {localizeServiceText(QString::fromStdString(s.duvod))});
            },
            [&](const MacAvailability::Spanek &s) {
                return formatText(vzor("%@ spí (%d min)"), {zarizeni, minutSpanku(s.od, now)});
            },
            [](const MacAvailability::Pripojuji &s) {
                // The attempt number appears only from the second try on; the first try shows the
                // bare text.
                if (s.pokus > 1)
                    return formatText(vzor("Připojuji… (%d. pokus)"), {qint64(s.pokus)});
                return vzor("Připojuji…");
            },
            [](const MacAvailability::Preruseno &s) {
                return formatText(vzor("Spojení přerušeno — %@"),
                                  {localizeServiceText(QString::fromStdString(s.duvod))});
            },
            [](const MacAvailability::Zaneprazdneny &s) {
                return formatText(vzor("Pracuje: %@"), {QString::fromStdString(s.cim)});
            },
            [](const MacAvailability::Nesparovano &) { return vzor("Nespárováno"); },
            [&](const MacAvailability::Offline &) { return formatText(vzor("%@ není připojený"), {zarizeni}); },
            [](const MacAvailability::Pripraveny &) { return vzor("Připraven"); },
        },
        stav.value);
}
