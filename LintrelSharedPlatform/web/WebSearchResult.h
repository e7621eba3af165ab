#pragma once

#include "LintrelSharedPlatform/web/WebSearchSource.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

/// An answer from the public web and the sources it rests on.
struct WebSearchResult {
    /// Trimmed, never empty, at most WebSearchClient::s_longestAnswer
    /// user-perceived characters.
    QString answer;
    /// At most WebSearchClient::s_mostSources, no two with the same url, in
    /// the service's order.
    QList<WebSearchSource> sources;

    friend bool operator==(const WebSearchResult &, const WebSearchResult &) = default;
};

/// {"answer", "sources": [{"title", "url"}...]}.
[[nodiscard]] inline nlohmann::json toJson(const WebSearchResult &vysledek)
{
    nlohmann::json zdroje = nlohmann::json::array();
    for (const WebSearchSource &zdroj : vysledek.sources)
        zdroje.push_back(toJson(zdroj));
    return nlohmann::json{{"answer", vysledek.answer.toStdString()}, {"sources", std::move(zdroje)}};
}
