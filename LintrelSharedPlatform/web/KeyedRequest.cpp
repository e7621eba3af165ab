#include "LintrelSharedPlatform/web/KeyedRequest.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <memory>

namespace KeyedRequest {

std::optional<QByteArray> Response::header(const QByteArray &nazev) const
{
    for (const auto &[klic, hodnota] : headers) {
        if (klic.compare(nazev, Qt::CaseInsensitive) == 0)
            return hodnota;
    }
    return std::nullopt;
}

void DeleteLater::operator()(QObject *objekt) const
{
    objekt->deleteLater();
}

void abortLater(QNetworkReply *odpoved)
{
    QMetaObject::invokeMethod(odpoved, &QNetworkReply::abort, Qt::QueuedConnection);
}

namespace {

// The answer is collected as it arrives and refused once it passes the cap,
// instead of being buffered whole first.
void sbirej(QNetworkReply *reply, std::shared_ptr<QByteArray> prijato, std::shared_ptr<bool> tooLarge,
            qint64 strop)
{
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, prijato, tooLarge, strop] {
        if (*tooLarge)
            return;
        if (prijato->size() + reply->bytesAvailable() > strop) {
            *tooLarge = true;
            abortLater(reply);
            return;
        }
        prijato->append(reply->readAll());
    });
}

} // namespace

std::shared_ptr<QNetworkAccessManager> makeSharedManager()
{
    return std::shared_ptr<QNetworkAccessManager>(new QNetworkAccessManager, DeleteLater());
}

QCoro::Task<Response> send(QNetworkRequest pozadavek, QByteArray telo, Settings nastaveni, QByteArray metoda,
                           std::shared_ptr<QNetworkAccessManager> manager)
{
    // Qt's default follows a redirect to any host with every header the
    // request carries, Authorization included.
    pozadavek.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    pozadavek.setTransferTimeout(static_cast<int>(nastaveni.idleLimit.count()));
    pozadavek.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!nastaveni.extraCAs.isEmpty()) {
        QSslConfiguration tls = pozadavek.sslConfiguration();
        tls.addCaCertificates(nastaveni.extraCAs);
        pozadavek.setSslConfiguration(tls);
    }

    // Held by this frame until the reply is gone: the reply is deleted from
    // the event loop first, its manager (when this was its last holder) after it.
    const std::shared_ptr<QNetworkAccessManager> kept = manager ? std::move(manager) : makeSharedManager();
    const NetworkReply odpoved(metoda == "GET" ? kept->get(pozadavek) : kept->sendCustomRequest(pozadavek, metoda, telo));

    auto prijato = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    sbirej(odpoved.get(), prijato, tooLarge, nastaveni.maxReplySize);
    QTimer lhuta;
    lhuta.setSingleShot(true);
    QObject::connect(&lhuta, &QTimer::timeout, odpoved.get(), [reply = odpoved.get()] { abortLater(reply); });
    lhuta.start(nastaveni.totalLimit);
    co_await odpoved.get();
    lhuta.stop();
    if (*tooLarge)
        throw Error(Error::Case::tooLarge, QStringLiteral("Odpověď služby je příliš velká."));
    if (odpoved->error() == QNetworkReply::OperationCanceledError || odpoved->error() == QNetworkReply::TimeoutError)
        throw Error(Error::Case::idleLimit, QStringLiteral("Služba neodpověděla včas."));
    const QVariant status = odpoved->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw Error(Error::Case::spojeni,
                    QStringLiteral("Službu se nepodařilo zastihnout: %1").arg(odpoved->errorString()));
    }
    // A redirect that was not followed (another origin) is an answer of its
    // own status; its target is never contacted.
    if (prijato->size() + odpoved->bytesAvailable() > nastaveni.maxReplySize)
        throw Error(Error::Case::tooLarge, QStringLiteral("Odpověď služby je příliš velká."));
    prijato->append(odpoved->readAll());

    Response vysledek;
    vysledek.status = status.toInt();
    vysledek.telo = std::move(*prijato);
    vysledek.contentType = QString::fromUtf8(odpoved->rawHeader(QByteArrayLiteral("Content-Type")));
    for (const auto &par : odpoved->rawHeaderPairs())
        vysledek.headers.push_back({par.first, par.second});
    co_return vysledek;
}

} // namespace KeyedRequest
