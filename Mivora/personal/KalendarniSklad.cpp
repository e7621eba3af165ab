#include "KalendarniSklad.h"

struct KalendarniSklad::Pamet {
};

KalendarniSklad::Chyba KalendarniSklad::Chyba::rangeTooLong()
{
    return {Case::rangeTooLong, QStringLiteral("Období kalendáře je delší než čtyři roky. Zkrať ho.")};
}

KalendarniSklad::Chyba KalendarniSklad::Chyba::tooManyOccurrences()
{
    return {Case::tooManyOccurrences, QStringLiteral("V tomto období je víc než 10 000 událostí. Zkrať ho.")};
}

KalendarniSklad::Chyba KalendarniSklad::Chyba::endBeforeStart()
{
    return {Case::endBeforeStart, QStringLiteral("Konec události nesmí být před jejím začátkem.")};
}

KalendarniSklad::KalendarniSklad() : m_pamet(std::make_unique<Pamet>()) {}
KalendarniSklad::~KalendarniSklad() = default;

std::vector<KalendarniSklad::Udalost> KalendarniSklad::udalosti(const std::vector<Kolekce> &, const QDateTime &,
                                                                const QDateTime &)
{
    return {};
}

std::optional<KalendarniSklad::NalezenaUdalost> KalendarniSklad::najdiUdalost(const std::vector<Kolekce> &,
                                                                             const QString &)
{
    return std::nullopt;
}

QString KalendarniSklad::vytvorUdalost(const Kolekce &, const NovaUdalost &) { throw PersonalError(QStringLiteral("Nehotovo.")); }
QString KalendarniSklad::zmenUdalost(const std::vector<Kolekce> &, const QString &, const ZmenaUdalosti &) { throw PersonalError(QStringLiteral("Nehotovo.")); }
QString KalendarniSklad::smazUdalost(const std::vector<Kolekce> &, const QString &) { throw PersonalError(QStringLiteral("Nehotovo.")); }
std::vector<KalendarniSklad::Ukol> KalendarniSklad::ukoly(const std::vector<Kolekce> &, bool) { return {}; }
std::optional<KalendarniSklad::Ukol> KalendarniSklad::najdiUkol(const std::vector<Kolekce> &, const QString &) { return std::nullopt; }
QString KalendarniSklad::vytvorUkol(const Kolekce &, const NovyUkol &) { throw PersonalError(QStringLiteral("Nehotovo.")); }
KalendarniSklad::Ukol KalendarniSklad::dokonciUkol(const std::vector<Kolekce> &, const QString &) { throw PersonalError(QStringLiteral("Nehotovo.")); }
std::size_t KalendarniSklad::vPameti() const { return 0; }
