#pragma once

#include "LintrelSharedPlatform/web/WebSearchError.h"
#include "LintrelSharedPlatform/web/WebSearchResult.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>

/// Answers a question from the public web through the OpenAI Responses API
/// with its hosted web search tool. No state: one request per search, and
/// searches may overlap.
namespace WebSearchClient {

/// The path of the Responses API, appended to the service's base address.
inline const QString s_cesta = QStringLiteral("/v1/responses");
/// The longest wait without any data moving, and for the whole search.
inline constexpr std::chrono::seconds s_idleLimit{45};
/// The largest reply read. An answer is at most 16,000 characters with a few
/// dozen sources around it, tens of kilobytes even with the service's
/// search steps included; 4 MiB leaves ample room for a wordy reply while a
/// broken or hostile service cannot fill memory.
inline constexpr qint64 s_maxReply = 4 * 1024 * 1024;
/// How much of the query is sent, in user-perceived characters.
inline constexpr qsizetype s_longestQuery = 600;
/// How much of the answer is kept, in user-perceived characters.
inline constexpr qsizetype s_longestAnswer = 16000;
inline constexpr qsizetype s_mostSources = 8;

struct Settings {
    /// Extra trusted CAs beside the system's, for tests only.
    QList<QSslCertificate> extraCAs;
};

/// Asks the service at `baseURL` for an answer to `query` in the language
/// `languageCode`. Query and key are trimmed; an empty query fails with
/// `emptyQuery`, then an empty key with `missingKey`. Fails with
/// WebSearchError for a refusal or a reply it cannot use, and with
/// KeyedRequest::Error when no reply arrives.
[[nodiscard]] QCoro::Task<WebSearchResult> search(QString query, QString apiKey, QString languageCode, QUrl baseURL,
                                                  Settings nastaveni = {});

} // namespace WebSearchClient
