/*
 * Implements the relay's pair create, pair join and device revoke calls as JSON POSTs. Each public
 * call builds its finished request body at once from the signing key, then hands the bytes to a
 * private coroutine that awaits posliJSON and decodes the answer with JsonReader. posliJSON runs
 * one POST under a single timer and a response-size cap, and turns timeouts, transport failures,
 * oversized answers and non-2xx statuses into RelayChyba. relayUrl joins each endpoint path onto
 * the base address.
 */
#include "LintrelSharedPlatform/relay/RelayParovani.h"

#include "LintrelSharedPlatform/web/KeyedRequest.h"

#include "LintrelShared/coding/Base64.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/crypto/Otisk.h"
#include "LintrelSharedPlatform/relay/RelayLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

using namespace lintrel;

namespace RelayParovani {

// m_utf8 is built from m_zprava, which is declared before it, so what() returns a pointer that
// stays valid for the exception's lifetime.
RelayChyba::RelayChyba(int kod, QString zprava)
    : m_kod(kod)
    , m_zprava(std::move(zprava))
    , m_utf8(m_zprava.toUtf8())
{
}

namespace {

struct RelayDuvod {
    std::optional<std::string> reason;
};

// Reads the relay's error body; the reason is read as optional, so a body without one still
// decodes.
RelayDuvod fromJson(const JsonReader &in, std::type_identity<RelayDuvod>)
{
    return {in.field<std::optional<std::string>>("reason")};
}

QByteArray telo(const nlohmann::json &json)
{
    return QByteArray::fromStdString(dumpJson(json));
}

std::string klicText(const SigningPrivateKey &klic)
{
    const auto verejny = klic.publicKeyRaw();
    return Base64::encode(verejny);
}

DeviceID mojeID(const SigningPrivateKey &klic)
{
    const auto verejny = klic.publicKeyRaw();
    return otisk(verejny);
}

// The relay's own reason wins; a body that fails to decode, or has no reason, gets the generic
// text, e.g. a 502 with an HTML body gives the sentence ending "(502).".
QString zpravaOdmitnuti(int status, const QByteArray &odpoved)
{
    try {
        const auto duvod = decodeJson<RelayDuvod>(std::string_view(odpoved.constData(), std::size_t(odpoved.size())),
                                                  DateCoding::wire);
        if (duvod.reason)
            return QString::fromStdString(*duvod.reason);
    } catch (const std::exception &) {
        // A body that is not the relay's error form gets the generic text.
    }
    return QStringLiteral("Relay odmítl požadavek (%1).").arg(status);
}

// URL and body are taken by value so the coroutine frame owns them across the await; an answer
// missing a field throws out of the task.
[[nodiscard]] QCoro::Task<Zalozeni> zalozTelo(QUrl relay, QByteArray body)
{
    const QByteArray odpoved = co_await posliJSON(relayUrl(relay, QStringLiteral("v1/pair/create")), std::move(body));
    const auto json = parseJson(std::string_view(odpoved.constData(), std::size_t(odpoved.size())));
    const JsonReader in(json, DateCoding::wire);
    co_return Zalozeni{in.field<PairID>("pairID"), in.field<std::string>("pairingToken"), in.field<Date>("expiresAt")};
}

[[nodiscard]] QCoro::Task<PairID> pripojTelo(QUrl relay, QByteArray body)
{
    // Only the pair id is read from the join answer.
    const QByteArray odpoved = co_await posliJSON(relayUrl(relay, QStringLiteral("v1/pair/join")), std::move(body));
    const auto json = parseJson(std::string_view(odpoved.constData(), std::size_t(odpoved.size())));
    co_return JsonReader(json, DateCoding::wire).field<PairID>("pairID");
}

[[nodiscard]] QCoro::Task<void> odvolejTelo(QUrl relay, QByteArray body)
{
    // Any 2xx answer counts as done, so the body is ignored.
    co_await posliJSON(relayUrl(relay, QStringLiteral("v1/device/revoke")), std::move(body));
}

} // namespace

// The slash keeps the base path as a directory: base path "/api" with "v1/pair/join" gives
// "/api/v1/pair/join" instead of "/apiv1/pair/join". Query and fragment of the base are kept.
QUrl relayUrl(const QUrl &relay, const QString &cesta)
{
    QUrl url = relay;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + cesta);
    return url;
}

std::string signedText(const PairID &pair, const DeviceID &cil, const DeviceID &kdo, Date kdy)
{
    // E.g. 12.7 seconds becomes "12", matching the floored signedAt that odvolej sends for times
    // after 1970.
    const auto sekundy = static_cast<std::int64_t>(kdy.unixSeconds()); // truncated toward zero
    return "revoke|" + pair.rawValue + "|" + cil.rawValue + "|" + kdo.rawValue + "|" + std::to_string(sekundy);
}

// The key is only used before the first suspension: the coroutines below take
// finished request bodies, so no reference to key material outlives the call.
[[nodiscard]] QCoro::Task<Zalozeni> zaloz(QUrl relay, const SigningPrivateKey &klic, DeviceRole role)
{
    const JsonWriter out(DateCoding::wire);
    // The device id and the key text both come from the same raw public key.
    const auto json = out.object().put("deviceID", mojeID(klic)).put("key", klicText(klic)).put("role", role).take();
    return zalozTelo(std::move(relay), telo(json));
}

[[nodiscard]] QCoro::Task<PairID> pripoj(QUrl relay, std::string pairingToken, const SigningPrivateKey &klic, DeviceRole role)
{
    const JsonWriter out(DateCoding::wire);
    const auto json = out.object()
                          .put("pairingToken", pairingToken)
                          .put("deviceID", mojeID(klic))
                          .put("key", klicText(klic))
                          .put("role", role)
                          .take();
    return pripojTelo(std::move(relay), telo(json));
}

[[nodiscard]] QCoro::Task<void> odvolej(QUrl relay, PairID pair, DeviceID cil, const SigningPrivateKey &klic)
{
    // The time is taken once so the signed text and the signedAt field describe the same instant.
    const Date ted = Date::now();
    const DeviceID kdo = mojeID(klic);
    const std::string text = signedText(pair, cil, kdo, ted);
    // The signature covers the signedText bytes; the relay must rebuild the same text from the
    // sent fields.
    const auto podpis = klic.sign(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
    const JsonWriter out(DateCoding::wire);
    const auto json = out.object()
                          .put("pairID", pair)
                          .put("target", cil)
                          .put("by", kdo)
                          .put("signedAt", Date::fromUnix(std::floor(ted.unixSeconds())))
                          .put("signature", Bytes(podpis.begin(), podpis.end()))
                          .take();
    return odvolejTelo(std::move(relay), telo(json));
}

[[nodiscard]] QCoro::Task<QByteArray> posliJSON(QUrl relayUrl, QByteArray body, std::chrono::milliseconds limit)
{
    // Each call has its own manager, deleted from the event loop with the reply.
    const KeyedRequest::NetworkManager spravce(new QNetworkAccessManager);
    QNetworkRequest pozadavek(relayUrl);
    pozadavek.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const KeyedRequest::NetworkReply odpoved(spravce->post(pozadavek, body));

    // The whole exchange has one limit, and a body larger than the cap is
    // refused as it streams in instead of being buffered.
    bool vyprselo = false;
    bool tooLarge = false;
    QTimer casovac;
    casovac.setSingleShot(true);
    // The reply is the connection's context, and the abort is queued, so the timeout cannot resume
    // the coroutine while it is still inside the timer's signal.
    QObject::connect(&casovac, &QTimer::timeout, odpoved.get(), [&vyprselo, reply = odpoved.get()] {
        vyprselo = true;
        KeyedRequest::abortLater(reply);
    });
    QObject::connect(odpoved.get(), &QNetworkReply::downloadProgress, odpoved.get(),
                     [&tooLarge, reply = odpoved.get()](qint64 prijato, qint64 totalLimit) {
                         // The announced total is checked too, so a 2 MiB Content-Length aborts
                         // before those bytes arrive; an unknown total does not trip this check.
                         if (prijato > s_maxResponse || totalLimit > s_maxResponse) {
                             tooLarge = true;
                             KeyedRequest::abortLater(reply);
                         }
                     });
    casovac.start(limit);
    co_await odpoved.get();
    casovac.stop();

    const QVariant status = odpoved->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int kod = status.isValid() ? status.toInt() : 0;
    // Checked before the time-out, since both paths abort the reply; the status is kept because
    // headers may already have arrived.
    if (tooLarge)
        throw RelayChyba(kod, QStringLiteral("Odpověď relaye je příliš velká."));
    if (vyprselo) {
        qCInfo(lcRelay) << "relay call timed out:" << relayUrl.path();
        throw RelayChyba(0, QStringLiteral("Relay neodpověděl."));
    }
    if (!status.isValid()) {
        // No HTTP answer at all: the transport failed (refused, reset, TLS).
        qCInfo(lcRelay) << "relay call failed:" << relayUrl.path() << odpoved->errorString();
        throw RelayChyba(0, QStringLiteral("Relay neodpověděl."));
    }
    const QByteArray data = odpoved->readAll();
    // Any 2xx returns the body, even an empty one; other statuses become RelayChyba with the
    // relay's reason when it gives one.
    if (kod >= 200 && kod <= 299)
        co_return data;
    throw RelayChyba(kod, zpravaOdmitnuti(kod, data));
}

} // namespace RelayParovani
