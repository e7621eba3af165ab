#pragma once

#include <QString>

#include <nlohmann/json.hpp>

/// One source behind a web search answer.
struct WebSearchSource {
    /// Trimmed; the host of `url` when the service gave no title.
    QString title;
    /// Exactly as the service gave it; always an HTTPS address with a host.
    QString url;

    friend bool operator==(const WebSearchSource &, const WebSearchSource &) = default;
};

/// {"title", "url"}.
[[nodiscard]] inline nlohmann::json toJson(const WebSearchSource &zdroj)
{
    return nlohmann::json{{"title", zdroj.title.toStdString()}, {"url", zdroj.url.toStdString()}};
}
