#include "Vdir.h"

namespace Vdir {

QString nazevUctu(const QString &) { return {}; }
std::vector<Kolekce> kolekce(const QString &) { return {}; }
QStringList soubory(const QString &, const QString &) { return {}; }
QString novaCesta(const Kolekce &, const QString &) { return {}; }
std::optional<QString> zapis(const QString &, const QByteArray &) { return QStringLiteral("Nehotovo."); }
std::optional<QString> smaz(const QString &) { return QStringLiteral("Nehotovo."); }
std::optional<QString> zalozKolekci(const QString &, const QString &, const QString &) { return QStringLiteral("Nehotovo."); }

} // namespace Vdir
