#include "PlaceSearch.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "PersonalError.h"
#include "LintrelSharedPlatform/web/KeyedRequest.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <cmath>

Q_LOGGING_CATEGORY(lcHledaniMist, "mivora.personal.mista")

namespace {

PersonalError selhani(const QString &duvod)
{
    return PersonalError(QStringLiteral("Místo se nepodařilo vyhledat: %1.").arg(duvod));
}

PersonalError necitelna()
{
    return PersonalError(QStringLiteral("Služba pro hledání míst vrátila nečitelnou odpověď."));
}

// A coordinate as Nominatim writes it (a text) or as a plain number.
std::optional<double> souradnice(const nlohmann::json &objekt, const char *klic, double mez)
{
    const auto it = objekt.find(klic);
    if (it == objekt.end())
        return std::nullopt;
    double hodnota = 0;
    if (it->is_number()) {
        hodnota = it->get<double>();
    } else if (it->is_string()) {
        bool ok = false;
        hodnota = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(hodnota) || std::abs(hodnota) > mez)
        return std::nullopt;
    return hodnota;
}

// A stalled transfer is cut by the transfer timeout, a slow trickle by the
// timer; a body larger than the cap is refused as it streams in, whether or
// not the server announced its length.
void hlidej(QNetworkReply *odpoved, QTimer &casovac, bool &vyprselo, bool &tooLarge)
{
    casovac.setSingleShot(true);
    QObject::connect(&casovac, &QTimer::timeout, odpoved, [&vyprselo, odpoved] {
        vyprselo = true;
        KeyedRequest::abortLater(odpoved);
    });
    const auto zkontroluj = [&tooLarge, odpoved](qint64 prijato, qint64 totalLimit) {
        constexpr qint64 strop = NominatimSearch::s_maxReply;
        if (!tooLarge && (prijato > strop || totalLimit > strop)) {
            tooLarge = true;
            KeyedRequest::abortLater(odpoved);
        }
    };
    QObject::connect(odpoved, &QNetworkReply::downloadProgress, odpoved, zkontroluj);
    QObject::connect(odpoved, &QNetworkReply::readyRead, odpoved,
                     [zkontroluj, odpoved] { zkontroluj(odpoved->bytesAvailable(), -1); });
}

} // namespace

NominatimSearch::NominatimSearch(QUrl adresa, QString verzeAplikace)
    : m_adresa(std::move(adresa)), m_verze(std::move(verzeAplikace))
{
}

NominatimSearch::~NominatimSearch() = default;

QCoro::Task<std::vector<PlaceSearch::Place>> NominatimSearch::search(QString dotaz)
{
    QUrl adresa = m_adresa;
    // Percent-encoded by hand: QUrlQuery leaves '+' as it is, which the
    // server would read as a space.
    QString parametry = adresa.query(QUrl::FullyEncoded);
    if (!parametry.isEmpty())
        parametry += QLatin1Char('&');
    parametry += QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(dotaz))
        + QStringLiteral("&format=jsonv2&limit=5");
    adresa.setQuery(parametry, QUrl::StrictMode);

    QNetworkRequest pozadavek(adresa);
    // Nominatim's usage policy refuses requests without an identifying agent.
    const QString agent = m_verze.isEmpty() ? QStringLiteral("Mivora") : QStringLiteral("Mivora/") + m_verze;
    pozadavek.setHeader(QNetworkRequest::UserAgentHeader, agent);
    pozadavek.setRawHeader("Accept-Language", "cs");
    // A redirect elsewhere would send the typed place to a host nobody chose.
    pozadavek.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    pozadavek.setTransferTimeout(s_limitMs);

    // The manager lives in the coroutine's frame, not in this object, so a
    // search still running when its owner goes away ends cleanly; the reply
    // is declared after it and so destroyed first.
    const KeyedRequest::NetworkManager sit(new QNetworkAccessManager);
    const KeyedRequest::NetworkReply odpoved(sit->get(pozadavek));

    bool vyprselo = false;
    bool tooLarge = false;
    QTimer casovac;
    hlidej(odpoved.get(), casovac, vyprselo, tooLarge);
    casovac.start(s_limitMs);
    co_await odpoved.get();
    casovac.stop();

    const QNetworkReply::NetworkError chyba = odpoved->error();
    const QVariant status = odpoved->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int kod = status.isValid() ? status.toInt() : 0;
    if (chyba != QNetworkReply::NoError || kod < 200 || kod > 299)
        qCInfo(lcHledaniMist) << "place search failed:" << adresa.host() << adresa.path() << chyba << kod;

    if (tooLarge)
        throw selhani(QStringLiteral("odpověď služby je příliš velká"));
    if (vyprselo || chyba == QNetworkReply::OperationCanceledError || chyba == QNetworkReply::TimeoutError)
        throw selhani(QStringLiteral("služba neodpověděla včas"));
    if (chyba == QNetworkReply::InsecureRedirectError || chyba == QNetworkReply::TooManyRedirectsError)
        throw selhani(QStringLiteral("služba přesměrovala dotaz na jinou adresu"));
    if (status.isValid() && (kod < 200 || kod > 299))
        throw selhani(QStringLiteral("služba odpověděla chybou %1").arg(kod));
    if (chyba != QNetworkReply::NoError || !status.isValid())
        throw selhani(QStringLiteral("služba není dostupná"));

    const QByteArray data = odpoved->readAll();
    if (data.size() > s_maxReply)
        throw selhani(QStringLiteral("odpověď služby je příliš velká"));
    co_return read(data);
}

std::vector<PlaceSearch::Place> NominatimSearch::read(const QByteArray &odpoved)
{
    nlohmann::json seznam;
    try {
        seznam = lintrel::parseJson(std::string_view(odpoved.constData(), std::size_t(odpoved.size())),
                                    lintrel::JsonLimits::network());
    } catch (const std::exception &) {
        throw necitelna();
    }
    if (!seznam.is_array())
        throw necitelna();

    std::vector<Place> mista;
    for (const nlohmann::json &polozka : seznam) {
        if (!polozka.is_object())
            continue;
        const std::optional<double> latitude = souradnice(polozka, "lat", 90);
        const std::optional<double> longitude = souradnice(polozka, "lon", 180);
        if (!latitude || !longitude)
            continue;
        Place place;
        place.latitude = *latitude;
        place.longitude = *longitude;
        if (const auto nazev = polozka.find("name"); nazev != polozka.end() && nazev->is_string()) {
            const QString text = QString::fromStdString(nazev->get<std::string>()).trimmed();
            if (!text.isEmpty())
                place.nazev = text;
        }
        mista.push_back(std::move(place));
    }
    return mista;
}
