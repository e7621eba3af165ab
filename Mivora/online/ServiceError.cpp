/*
 * Builds ServiceError values: a null text means the case's fixed Czech text, which is kept both as
 * the base class's std::string message and as the QString shown to the user.
 */
#include "ServiceError.h"

namespace {

QString fixedText(ServiceError::Case value)
{
    switch (value) {
    case ServiceError::Case::missingName:
        return QStringLiteral("Doplň název vlastní aplikace.");
    case ServiceError::Case::invalidAddress:
        return QStringLiteral("Adresa vlastní aplikace musí být platné HTTPS.");
    case ServiceError::Case::invalidResponse:
        return QStringLiteral("Vlastní aplikace vrátila neplatnou odpověď.");
    case ServiceError::Case::authentication:
        return QStringLiteral("Vlastní aplikace odmítla přístupový token.");
    case ServiceError::Case::http:
    case ServiceError::Case::server:
        // These two cases have no fixed text; their factories supply it.
        break;
    }
    return {};
}

} // namespace

ServiceError::ServiceError(Case errorCase, QString text, int status)
    : ErrorOf(errorCase, (text.isNull() ? fixedText(errorCase) : text).toStdString())
    , m_status(status)
    , m_text(text.isNull() ? fixedText(errorCase) : std::move(text))
{
}

ServiceError ServiceError::http(int status)
{
    // The status is kept for status(); every other case reports 0.
    return ServiceError(Case::http, QStringLiteral("Vlastní aplikace vrátila HTTP %1.").arg(status), status);
}

ServiceError ServiceError::server(QString message)
{
    // An empty message stays empty: it is the server's own text.
    if (message.isNull())
        message = QLatin1String("");
    return ServiceError(Case::server, std::move(message));
}
