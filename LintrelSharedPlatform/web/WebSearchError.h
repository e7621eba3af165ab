#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QString>

/// The cases of WebSearchError.
enum class WebSearchErrorCase { service, missingKey, emptyQuery, invalidResponse };

/// Why a web search gave no answer, with the Czech text reported to the
/// caller. A transport failure is not one of these: it arrives as the
/// request's own error.
class WebSearchError : public lintrel::ErrorOf<WebSearchErrorCase>
{
public:
    /// One of the cases with a fixed text (not `service`).
    explicit WebSearchError(Case errorCase);
    /// The service refused, in its own words or with the HTTP status.
    [[nodiscard]] static WebSearchError service(QString text);

    [[nodiscard]] const QString &text() const { return m_text; }

private:
    WebSearchError(Case errorCase, QString text);

    QString m_text;
};
