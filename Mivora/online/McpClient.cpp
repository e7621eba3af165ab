#include "McpClient.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "ServiceError.h"

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <string_view>

Q_LOGGING_CATEGORY(lcMcp, "mivora.online.mcp")

using nlohmann::json;
using KeyedRequest::Response;

struct McpClient::Stav {
    KeyedRequest::Settings nastaveni;
    QString verzeAplikace;
    std::function<qint64()> dalsiId;
    QHash<QString, Relace> relace;
    /// One network manager per origin (scheme, host, port): a manager pools
    /// connections per origin anyway, and a token never reaches another
    /// origin's connection. A handful of apps; past the cap it starts over.
    QHash<QString, std::shared_ptr<QNetworkAccessManager>> managers;
    static constexpr qsizetype s_maxManagers = 32;

    std::shared_ptr<QNetworkAccessManager> managerFor(const QUrl &url)
    {
        const QString origin = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                           | QUrl::RemoveUserInfo)
                                  .toString();
        auto it = managers.find(origin);
        if (it == managers.end()) {
            if (managers.size() >= s_maxManagers)
                managers.clear();
            it = managers.insert(origin, KeyedRequest::makeSharedManager());
        }
        return *it;
    }
};

namespace {

// A header value we are willing to send back: visible ASCII, bounded.
bool platnaHodnota(const QByteArray &hodnota, qsizetype nejvic)
{
    if (hodnota.isEmpty() || hodnota.size() > nejvic)
        return false;
    return std::all_of(hodnota.begin(), hodnota.end(), [](char c) { return c >= 0x21 && c <= 0x7e; });
}

json parseBody(const QByteArray &telo)
{
    json hodnota = lintrel::parseJson(std::string_view(telo.constData(), std::size_t(telo.size())));
    // Like the platform's reader, a document must be an object or an array.
    if (!hodnota.is_object() && !hodnota.is_array())
        throw lintrel::CodingError(lintrel::CodingError::Case::dataCorrupted, {}, "The given data was not valid JSON.");
    return hodnota;
}

} // namespace

McpClient::McpClient(KeyedRequest::Settings nastaveni, QString verzeAplikace, std::function<qint64()> dalsiId)
    : m_stav(std::make_shared<Stav>(Stav{std::move(nastaveni), std::move(verzeAplikace), std::move(dalsiId), {}, {}}))
{
}

void McpClient::forget(const QString &appID)
{
    m_stav->relace.remove(appID);
}

QByteArray McpClient::parseEventStream(const QByteArray &body, const std::optional<QString> &contentType)
{
    if (!contentType || !contentType->toLower().contains(QLatin1String("text/event-stream")))
        return body;
    QStringDecoder dekoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = dekoder.decode(body);
    if (dekoder.hasError())
        return body;
    // CR LF, a lone LF and a lone CR each end a line; the last data line wins.
    qsizetype end = text.size();
    while (end > 0) {
        qsizetype zacatek = end;
        while (zacatek > 0 && text[zacatek - 1] != u'\n' && text[zacatek - 1] != u'\r')
            --zacatek;
        const QStringView radek = QStringView(text).mid(zacatek, end - zacatek);
        if (radek.startsWith(QLatin1String("data:"))) {
            QStringView zbytek = radek.mid(5);
            while (!zbytek.isEmpty() && (zbytek.front() == u' ' || zbytek.front() == u'\t'))
                zbytek = zbytek.mid(1);
            while (!zbytek.isEmpty() && (zbytek.back() == u' ' || zbytek.back() == u'\t'))
                zbytek.chop(1);
            return zbytek.toUtf8();
        }
        end = zacatek > 0 ? zacatek - 1 : 0;
    }
    return body;
}

json McpClient::decodeResponse(const Response &odpoved)
{
    if (odpoved.status <= 0)
        throw ServiceError::invalidResponse();
    if (odpoved.status == 401 || odpoved.status == 403)
        throw ServiceError::authentication();
    if (odpoved.status < 200 || odpoved.status > 299)
        throw ServiceError::http(odpoved.status);
    const std::optional<QString> typ =
        odpoved.contentType.isEmpty() ? std::nullopt : std::optional<QString>(odpoved.contentType);
    json hodnota = parseBody(parseEventStream(odpoved.telo, typ));
    if (!hodnota.is_object())
        throw ServiceError::invalidResponse();
    const auto chyba = hodnota.find("error");
    if (chyba != hodnota.end() && chyba->is_object()) {
        const auto zprava = chyba->find("message");
        throw ServiceError::server(zprava != chyba->end() && zprava->is_string()
                                       ? QString::fromStdString(zprava->get<std::string>())
                                       : QStringLiteral("Neznámá chyba."));
    }
    const auto vysledek = hodnota.find("result");
    if (vysledek != hodnota.end() && vysledek->is_object())
        return std::move(*vysledek);
    throw ServiceError::invalidResponse();
}

std::optional<McpClient::Relace> McpClient::ulozenaRelace(const Stav &stav, const Target &cil)
{
    // A session belongs to the endpoint it was opened with.
    const auto it = stav.relace.constFind(cil.appID);
    if (it == stav.relace.cend() || it->url != cil.url)
        return std::nullopt;
    return *it;
}

bool McpClient::odmitnutoBezRelace(const Response &odpoved, bool poslanaRelace)
{
    // A session the server has forgotten.
    if (odpoved.status == 404)
        return poslanaRelace;
    if (odpoved.status != 400)
        return false;
    // "Server not initialized", "Bad Request: No valid session ID provided",
    // "Mcp-Session-Id header is required": the JSON-RPC error's message, or
    // the body itself when it is not JSON.
    QString text;
    try {
        const std::optional<QString> typ =
            odpoved.contentType.isEmpty() ? std::nullopt : std::optional<QString>(odpoved.contentType);
        const json hodnota = parseBody(parseEventStream(odpoved.telo, typ));
        if (hodnota.is_object() && hodnota.contains("error") && hodnota["error"].is_object()
            && hodnota["error"].contains("message") && hodnota["error"]["message"].is_string())
            text = QString::fromStdString(hodnota["error"]["message"].get<std::string>());
    } catch (const std::exception &) {
        text = QString::fromUtf8(odpoved.telo.left(4096));
    }
    text = text.toLower();
    return text.contains(QLatin1String("not initialized")) || text.contains(QLatin1String("session"));
}

QCoro::Task<Response> McpClient::post(Target cil, QByteArray telo, std::optional<Relace> relace,
                                      std::shared_ptr<Stav> stav, QDeadlineTimer deadline)
{
    KeyedRequest::Settings settings = stav->nastaveni;
    if (!deadline.isForever()) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (remaining <= std::chrono::milliseconds::zero())
            throw KeyedRequest::Error(KeyedRequest::Error::Case::idleLimit,
                                      QStringLiteral("Služba neodpověděla včas."));
        settings.idleLimit = std::min(settings.idleLimit, remaining);
        settings.totalLimit = std::min(settings.totalLimit, remaining);
    }
    QNetworkRequest pozadavek(cil.url);
    pozadavek.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    pozadavek.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json, text/event-stream"));
    if (cil.token && !cil.token->isEmpty())
        pozadavek.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + cil.token->toUtf8());
    if (relace) {
        if (!relace->sessionId.isEmpty())
            pozadavek.setRawHeader(QByteArrayLiteral("Mcp-Session-Id"), relace->sessionId);
        pozadavek.setRawHeader(QByteArrayLiteral("MCP-Protocol-Version"), relace->protocolVersion);
    }
    std::shared_ptr<QNetworkAccessManager> manager = stav->managerFor(cil.url);
    QCoro::Task<Response> beh = KeyedRequest::send(std::move(pozadavek), std::move(telo), std::move(settings),
                                                   QByteArrayLiteral("POST"), std::move(manager));
    Response odpoved = co_await std::move(beh);
    co_return odpoved;
}

QCoro::Task<McpClient::Relace> McpClient::inicializuj(Target cil, std::shared_ptr<Stav> stav, QDeadlineTimer deadline)
{
    const json pozadavek{
        {"jsonrpc", "2.0"},
        {"id", stav->dalsiId()},
        {"method", "initialize"},
        {"params",
         {{"protocolVersion", s_verzeProtokolu},
          {"capabilities", json::object()},
          {"clientInfo", {{"name", "Mivora"}, {"version", stav->verzeAplikace.toStdString()}}}}},
    };
    QCoro::Task<Response> uvod =
        post(cil, QByteArray::fromStdString(lintrel::dumpJson(pozadavek)), std::nullopt, stav, deadline);
    const Response odpoved = co_await std::move(uvod);
    const json vysledek = decodeResponse(odpoved);

    Relace relace{cil.url, {}, QByteArray(s_verzeProtokolu)};
    const std::optional<QByteArray> session = odpoved.header(QByteArrayLiteral("Mcp-Session-Id"));
    if (session && platnaHodnota(session->trimmed(), 1024))
        relace.sessionId = session->trimmed();
    const auto verze = vysledek.find("protocolVersion");
    if (verze != vysledek.end() && verze->is_string()) {
        const QByteArray text = QByteArray::fromStdString(verze->get<std::string>());
        if (platnaHodnota(text, 64))
            relace.protocolVersion = text;
    }

    const json oznameni{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}};
    QCoro::Task<Response> potvrzeni =
        post(cil, QByteArray::fromStdString(lintrel::dumpJson(oznameni)), relace, stav, deadline);
    const Response prijato = co_await std::move(potvrzeni);
    if (prijato.status == 401 || prijato.status == 403)
        throw ServiceError::authentication();
    if (prijato.status < 200 || prijato.status > 299)
        throw ServiceError::http(prijato.status);
    qCInfo(lcMcp) << "initialised a session with custom app" << cil.appID;
    co_return relace;
}

QCoro::Task<json> McpClient::send(Target cil, qint64 id, QString method, json params, QDeadlineTimer deadline)
{
    // Nothing of `this` is touched after the first wait: the state is shared.
    std::shared_ptr<Stav> stav = m_stav;
    const QByteArray telo = QByteArray::fromStdString(lintrel::dumpJson(
        json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method.toStdString()}, {"params", std::move(params)}}));

    std::optional<Relace> relace = ulozenaRelace(*stav, cil);
    QCoro::Task<Response> first = post(cil, telo, relace, stav, deadline);
    Response odpoved = co_await std::move(first);
    if (odmitnutoBezRelace(odpoved, relace.has_value())) {
        // Another request may have opened a new session meanwhile; otherwise
        // open one. Either way the request is repeated once.
        std::optional<Relace> nova = ulozenaRelace(*stav, cil);
        if (!nova || (relace && nova->sessionId == relace->sessionId)) {
            stav->relace.remove(cil.appID);
            QCoro::Task<Relace> uvod = inicializuj(cil, stav, deadline);
            Relace otevrena = co_await std::move(uvod);
            stav->relace.insert(cil.appID, otevrena);
            nova = std::move(otevrena);
        }
        QCoro::Task<Response> znovu = post(cil, telo, nova, stav, deadline);
        odpoved = co_await std::move(znovu);
    }
    co_return decodeResponse(odpoved);
}
