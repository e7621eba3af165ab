/*
 * Maps each error case to its Czech text and keeps that text twice: in the base class as a
 * std::string, and as a QString for callers.
 */
#include "LintrelSharedPlatform/web/WebSearchError.h"

namespace {

QString textPro(WebSearchError::Case value)
{
    switch (value) {
    // `service` breaks to the generic text, which is what the one-argument constructor gives it.
    case WebSearchError::Case::service:
        break;
    case WebSearchError::Case::missingKey:
        return QStringLiteral("Chybí OpenAI API klíč.");
    case WebSearchError::Case::emptyQuery:
        return QStringLiteral("Chybí vyhledávací dotaz.");
    case WebSearchError::Case::invalidResponse:
        return QStringLiteral("Webové hledání vrátilo nečitelnou odpověď.");
    }
    return QStringLiteral("Webové hledání selhalo.");
}

} // namespace

WebSearchError::WebSearchError(Case errorCase) : WebSearchError(errorCase, textPro(errorCase)) {}

WebSearchError::WebSearchError(Case errorCase, QString text)
    : ErrorOf(errorCase, text.toStdString())
    , m_text(std::move(text))
{
}

WebSearchError WebSearchError::service(QString text)
{
    return WebSearchError(Case::service, std::move(text));
}
