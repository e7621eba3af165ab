#include "LintrelSharedPlatform/web/WebSearchError.h"

namespace {

QString textPro(WebSearchError::Case value)
{
    switch (value) {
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

WebSearchError::WebSearchError(Case value)
    : WebSearchError(value, textPro(value))
{
}

WebSearchError::WebSearchError(Case value, QString text)
    : m_case(value)
    , m_text(std::move(text))
    , m_utf8(m_text.toStdString())
{
}

WebSearchError WebSearchError::service(QString text)
{
    return WebSearchError(Case::service, std::move(text));
}
