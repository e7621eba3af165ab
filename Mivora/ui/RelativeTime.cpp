/*
 * Words the gap between two instants as "time ago" in Czech, English, German, French or Spanish,
 * and in Czech for any other code. relativeTime picks a single unit by truncating division, and
 * then a function for each language puts the count into a singular or plural form. Gaps under a
 * minute, future times and invalid instants give the language's "just now".
 */
#include "RelativeTime.h"

#include <array>

namespace {

// The order must match the rows of each table below, since the value is cast to the index.
enum class Unit { minuta, hodina, den, mesic, rok };

// Czech has three number forms after "před" (instrumental case): 1, 2–4 is
// the same plural as 5+, so two forms suffice there.
QString cesky(Unit j, qint64 n)
{
    // In the day row the singular is "včera", so a count of 1 reads as "yesterday".
    static const std::array<std::array<const char *, 2>, 5> s_tvary{{
        {"před minutou", "před %1 minutami"},
        {"před hodinou", "před %1 hodinami"},
        {"včera", "před %1 dny"},
        {"před měsícem", "před %1 měsíci"},
        {"před rokem", "před %1 lety"},
    }};
    const auto &tvar = s_tvary[static_cast<std::size_t>(j)];
    // For example, (hodina, 3) gives "před 3 hodinami".
    return n == 1 ? QString::fromUtf8(tvar[0]) : QString::fromUtf8(tvar[1]).arg(n);
}

QString anglicky(Unit j, qint64 n)
{
    static const std::array<const char *, 5> s_jednotky{"minute", "hour", "day", "month", "year"};
    if (j == Unit::den && n == 1)
        return QStringLiteral("yesterday");
    // (hodina, 1) gives "1 hour ago"; (den, 3) gives "3 days ago".
    return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(s_jednotky[static_cast<std::size_t>(j)]),
                                               n == 1 ? QString() : QStringLiteral("s"));
}

QString nemecky(Unit j, qint64 n)
{
    // Dative after "vor": "vor 1 Minute", "vor 5 Minuten", "vor 2 Tagen".
    static const std::array<std::array<const char *, 2>, 5> s_tvary{{
        {"Minute", "Minuten"},
        {"Stunde", "Stunden"},
        {"Tag", "Tagen"},
        {"Monat", "Monaten"},
        {"Jahr", "Jahren"},
    }};
    if (j == Unit::den && n == 1)
        return QStringLiteral("gestern");
    const auto &tvar = s_tvary[static_cast<std::size_t>(j)];
    return QStringLiteral("vor %1 %2").arg(n).arg(QLatin1String(n == 1 ? tvar[0] : tvar[1]));
}

QString francouzsky(Unit j, qint64 n)
{
    static const std::array<std::array<const char *, 2>, 5> s_tvary{{
        {"minute", "minutes"},
        {"heure", "heures"},
        {"jour", "jours"},
        {"mois", "mois"},
        {"an", "ans"},
    }};
    if (j == Unit::den && n == 1)
        return QStringLiteral("hier");
    const auto &tvar = s_tvary[static_cast<std::size_t>(j)];
    return QStringLiteral("il y a %1 %2").arg(n).arg(QLatin1String(n == 1 ? tvar[0] : tvar[1]));
}

QString spanelsky(Unit j, qint64 n)
{
    static const std::array<std::array<const char *, 2>, 5> s_tvary{{
        {"minuto", "minutos"},
        {"hora", "horas"},
        {"día", "días"},
        {"mes", "meses"},
        {"año", "años"},
    }};
    if (j == Unit::den && n == 1)
        return QStringLiteral("ayer");
    const auto &tvar = s_tvary[static_cast<std::size_t>(j)];
    // fromUtf8 is used here because "día" and "año" are not ASCII and would be garbled as Latin-1.
    return QStringLiteral("hace %1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? tvar[0] : tvar[1]));
}

QString prave(const QString &jazyk)
{
    if (jazyk == QLatin1String("en"))
        return QStringLiteral("just now");
    if (jazyk == QLatin1String("de"))
        return QStringLiteral("gerade eben");
    if (jazyk == QLatin1String("fr"))
        return QStringLiteral("à l’instant");
    if (jazyk == QLatin1String("es"))
        return QStringLiteral("ahora mismo");
    return QStringLiteral("právě teď");
}

} // namespace

QString relativeTime(const QDateTime &kdy, const QDateTime &ted, const QString &jazyk)
{
    const qint64 sekundy = kdy.secsTo(ted);
    // A negative gap (kdy after ted) is also under 60, so future times read as "just now".
    if (!kdy.isValid() || !ted.isValid() || sekundy < 60)
        return prave(jazyk);
    const qint64 minuty = sekundy / 60;
    // Holds whole hours: 90 minutes gives 1, so the result is "1 hour ago".
    const qint64 clock = minuty / 60;
    const qint64 dny = clock / 24;
    Unit jednotka = Unit::minuta;
    qint64 pocet = minuty;
    // A month is 30 days and a year 365: 400 days gives 1 year, 59 days 1 month, 29 days 29 days.
    if (dny >= 365) {
        jednotka = Unit::rok;
        pocet = dny / 365;
    } else if (dny >= 30) {
        jednotka = Unit::mesic;
        pocet = dny / 30;
    } else if (dny >= 1) {
        jednotka = Unit::den;
        pocet = dny;
    } else if (clock >= 1) {
        jednotka = Unit::hodina;
        pocet = clock;
    }
    if (jazyk == QLatin1String("en"))
        return anglicky(jednotka, pocet);
    if (jazyk == QLatin1String("de"))
        return nemecky(jednotka, pocet);
    if (jazyk == QLatin1String("fr"))
        return francouzsky(jednotka, pocet);
    if (jazyk == QLatin1String("es"))
        return spanelsky(jednotka, pocet);
    // Any language code not matched above falls back to Czech.
    return cesky(jednotka, pocet);
}
