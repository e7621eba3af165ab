#pragma once

#include "LintrelShared/base/UserFacingError.h"

#include <QString>

#include <exception>
#include <string>

/// Why a web search gave no answer, with the Czech text reported to the
/// caller. A transport failure is not one of these: it arrives as the
/// request's own error.
class WebSearchError : public std::exception, public lintrel::UserFacingError
{
public:
    enum class Case { service, missingKey, emptyQuery, invalidResponse };

    /// One of the cases with a fixed text (not `service`).
    explicit WebSearchError(Case value);
    /// The service refused, in its own words or with the HTTP status.
    [[nodiscard]] static WebSearchError service(QString text);

    [[nodiscard]] Case value() const { return m_case; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    WebSearchError(Case value, QString text);

    Case m_case;
    QString m_text;
    std::string m_utf8;
};
