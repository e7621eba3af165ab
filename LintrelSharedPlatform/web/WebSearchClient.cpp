/*
 * Sends one web-search request per call and turns the reply into a trimmed answer with a short
 * list of distinct sources. search checks the query and key, builds the address from the base URL
 * and posts a JSON body with the hosted search tool through KeyedRequest. It then turns an
 * oversized reply, a status outside 2xx or an unusable body into WebSearchError. The helpers read
 * the reply defensively: a member of the wrong type counts as absent instead of throwing. read
 * walks the "output" items, joins every "output_text" part and collects sources from each item's
 * action and from each part's annotations.
 */
#include "LintrelSharedPlatform/web/WebSearchClient.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelSharedPlatform/web/KeyedRequest.h"
#include "LintrelSharedPlatform/common/TextHelpers.h"

#include <QNetworkRequest>

#include <algorithm>

#include <optional>
#include <string_view>

using nlohmann::json;

namespace WebSearchClient {

namespace {

// The input is one instruction string carrying the language code and the query cut to
// s_longestQuery graphemes, so a 2,000-character query sends only its first 600 user-perceived
// characters.
QByteArray teloPozadavku(const QString &dotaz, const QString &languageCode)
{
    json nastroj = json::object();
    nastroj["type"] = "web_search";
    nastroj["search_context_size"] = "medium";
    json telo = json::object();
    telo["model"] = "gpt-5";
    telo["store"] = false;
    telo["tools"] = json::array({std::move(nastroj)});
    telo["input"] = (QStringLiteral("Answer in language code ") + languageCode
                     + QStringLiteral(". Search the public web for: ") + firstGraphemes(dotaz, s_longestQuery))
                        .toStdString();
    return QByteArray::fromStdString(lintrel::dumpJson(telo));
}

// Trailing slashes are stripped before the path is appended, so "/api/" and "/api" both become
// "/api/v1/responses". The path is read fully encoded and set in tolerant mode, so existing
// percent escapes stay as they are.
QUrl requestUrl(QUrl zaklad)
{
    QString cesta = zaklad.path(QUrl::FullyEncoded);
    while (cesta.endsWith(QLatin1Char('/')))
        cesta.chop(1);
    zaklad.setPath(cesta + s_cesta, QUrl::TolerantMode);
    return zaklad;
}

// Any exception from the parser becomes nullopt, so callers treat text that is not JSON like any
// other unusable body.
std::optional<json> parsuj(const QByteArray &telo)
{
    try {
        return lintrel::parseJson(std::string_view(telo.constData(), static_cast<std::size_t>(telo.size())));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The pointer refers into `objekt` and is valid only while it lives. nlohmann's find yields end()
// on a value that is not an object, so that case also gives nullptr.
const json *clen(const json &objekt, const char *klic)
{
    const auto it = objekt.find(klic);
    return it == objekt.end() ? nullptr : &*it;
}

// A member that is a number, null or object counts as missing.
const std::string *text(const json &objekt, const char *klic)
{
    const json *hodnota = clen(objekt, klic);
    return hodnota && hodnota->is_string() ? &hodnota->get_ref<const std::string &>() : nullptr;
}

/// The member when it is an array of objects only; any other element makes
/// the whole array count as absent.
const json *objectList(const json &objekt, const char *klic)
{
    const json *hodnota = clen(objekt, klic);
    if (!hodnota || !hodnota->is_array())
        return nullptr;
    // An empty array passes and gives an empty list.
    for (const json &prvek : *hodnota) {
        if (!prvek.is_object())
            return nullptr;
    }
    return hodnota;
}

QString toQString(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

/// The text of {"error": {"message": text}}, when the body has one.
std::optional<QString> zpravaSluzby(const QByteArray &telo)
{
    const std::optional<json> dokument = parsuj(telo);
    if (!dokument || !dokument->is_object())
        return std::nullopt;
    const json *chyba = clen(*dokument, "error");
    if (!chyba || !chyba->is_object())
        return std::nullopt;
    const std::string *zprava = text(*chyba, "message");
    if (!zprava)
        return std::nullopt;
    return toQString(*zprava);
}

/// A source or a citation, read from its nested "url_citation" when there
/// is one. Only an HTTPS address with a host counts.
std::optional<WebSearchSource> zdroj(const json &objekt)
{
    // A nested "url_citation" object is preferred; otherwise the entry itself is read for "url"
    // and "title".
    const json *citace = clen(objekt, "url_citation");
    const json &z = citace && citace->is_object() ? *citace : objekt;
    const std::string *url = text(z, "url");
    if (!url)
        return std::nullopt;
    const QString adresaText = toQString(*url);
    // QUrl lower-cases the scheme, so the text itself must say "https".
    const QUrl adresa(adresaText, QUrl::StrictMode);
    if (!adresaText.startsWith(QLatin1String("https:")) || !adresa.isValid() || adresa.host().isEmpty())
        return std::nullopt;
    QString titulek;
    if (const std::string *t = text(z, "title"))
        titulek = toQString(*t).trimmed();
    if (titulek.isEmpty())
        titulek = adresa.host();
    return WebSearchSource{titulek, adresaText};
}

void pridejZdroje(const json *seznam, QList<WebSearchSource> &zdroje)
{
    // A null list adds nothing; this is the case of an absent array or one with a non-object
    // element. Bad entries in a good list are skipped one by one.
    if (!seznam)
        return;
    for (const json &objekt : *seznam) {
        if (std::optional<WebSearchSource> z = zdroj(objekt))
            zdroje.push_back(std::move(*z));
    }
}

WebSearchResult read(const QByteArray &telo)
{
    // The reader's own message is English and names internals; for the
    // user a body that is not JSON is as unreadable as one of another shape.
    const std::optional<json> dokument = parsuj(telo);
    if (!dokument || !dokument->is_object())
        throw WebSearchError(WebSearchError::Case::invalidResponse);
    // A single non-object element in "output" rejects the whole reply.
    const json *vystup = objectList(*dokument, "output");
    if (!vystup)
        throw WebSearchError(WebSearchError::Case::invalidResponse);

    std::string odpoved;
    QList<WebSearchSource> zdroje;
    for (const json &polozka : *vystup) {
        // Sources can also come from an item's action, not only from annotations.
        const json *akce = clen(polozka, "action");
        if (akce && akce->is_object())
            pridejZdroje(objectList(*akce, "sources"), zdroje);
        const json *obsah = objectList(polozka, "content");
        if (!obsah)
            continue;
        for (const json &cast : *obsah) {
            const std::string *typ = text(cast, "type");
            const std::string *chunk = text(cast, "text");
            // Parts of another type, or parts without text, add no text, but their annotations are
            // still read. Text from all items is joined in order with no separator.
            if (typ && *typ == "output_text" && chunk)
                odpoved += *chunk;
            pridejZdroje(objectList(cast, "annotations"), zdroje);
        }
    }

    WebSearchResult vysledek;
    // The answer is trimmed before it is cut, so leading whitespace uses none of the limit. A
    // whitespace-only answer becomes empty and fails even when sources exist.
    vysledek.answer = firstGraphemes(toQString(odpoved).trimmed(), s_longestAnswer);
    if (vysledek.answer.isEmpty())
        throw WebSearchError(WebSearchError::Case::invalidResponse);
    // Duplicates are matched on the exact URL string, and the first one wins. For example, A, B,
    // A, C keeps A, B, C. The loop stops once s_mostSources are kept.
    for (WebSearchSource &z : zdroje) {
        if (vysledek.sources.size() == s_mostSources)
            break;
        const bool uzJe = std::any_of(vysledek.sources.cbegin(), vysledek.sources.cend(),
                                      [&z](const WebSearchSource &k) { return k.url == z.url; });
        if (!uzJe)
            vysledek.sources.push_back(std::move(z));
    }
    return vysledek;
}

} // namespace

QCoro::Task<WebSearchResult> search(QString query, QString apiKey, QString languageCode, QUrl baseURL,
                                    Settings nastaveni)
{
    // The query is checked before the key, so an empty query with no key reports emptyQuery.
    const QString dotaz = query.trimmed();
    const QString klic = apiKey.trimmed();
    if (dotaz.isEmpty())
        throw WebSearchError(WebSearchError::Case::emptyQuery);
    if (klic.isEmpty())
        throw WebSearchError(WebSearchError::Case::missingKey);

    QNetworkRequest pozadavek(requestUrl(std::move(baseURL)));
    pozadavek.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + klic.toUtf8());
    pozadavek.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    KeyedRequest::Settings spojeni;
    spojeni.maxReplySize = s_maxReply;
    spojeni.idleLimit = s_idleLimit;
    // The whole search gets the same 45-second limit as a stall.
    spojeni.totalLimit = s_idleLimit;
    spojeni.extraCAs = std::move(nastaveni.extraCAs);

    KeyedRequest::Response odpoved;
    try {
        QCoro::Task<KeyedRequest::Response> ukol =
            KeyedRequest::send(std::move(pozadavek), teloPozadavku(dotaz, languageCode), std::move(spojeni));
        odpoved = co_await std::move(ukol);
    } catch (const KeyedRequest::Error &chyba) {
        // The other transport failures pass on unchanged.
        if (chyba.errorCase() == KeyedRequest::Error::Case::tooLarge)
            throw WebSearchError::service(QStringLiteral("Webové hledání vrátilo příliš velkou odpověď."));
        throw;
    }

    if (odpoved.status < 200 || odpoved.status > 299) {
        // The service's own error.message is preferred. For example, a 429 whose body is
        // {"error":{"message":"…"}} yields that text; otherwise the Czech text names the status.
        if (std::optional<QString> zprava = zpravaSluzby(odpoved.telo))
            throw WebSearchError::service(std::move(*zprava));
        throw WebSearchError::service(
            QStringLiteral("Webové hledání selhalo (HTTP %1).").arg(odpoved.status));
    }
    // Only 2xx bodies reach read, which may still throw invalidResponse.
    co_return read(odpoved.telo);
}

} // namespace WebSearchClient
