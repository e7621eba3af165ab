/*
 * Resolves the OpenAI base address from the settings and builds endpoint URLs on it; anything
 * unusable falls back to the public API.
 */
#include "OpenAIService.h"

#include <QHostAddress>
#include <QSettings>

const QString OpenAIService::s_addressKey = QStringLiteral("openai.baseURL");

QUrl OpenAIService::defaultUrl()
{
    return QUrl(QStringLiteral("https://api.openai.com"));
}

QUrl OpenAIService::baseURL(const QSettings &settings)
{
    const QVariant hodnota = settings.value(s_addressKey);
    // An unset or non-string value also falls back.
    if (hodnota.typeId() != QMetaType::QString)
        return defaultUrl();
    const QUrl adresa(hodnota.toString().trimmed(), QUrl::StrictMode);
    if (!adresa.isValid() || adresa.host().isEmpty() || !adresa.userInfo().isEmpty() || adresa.hasQuery()
        || adresa.hasFragment())
        return defaultUrl();
    if (adresa.scheme() == QLatin1String("https"))
        return adresa;
    // The API key travels with every request: in the clear only to this machine.
    const bool mistni =
        QHostAddress(adresa.host()).isLoopback() || adresa.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0;
    if (adresa.scheme() == QLatin1String("http") && mistni)
        return adresa;
    return defaultUrl();
}

QUrl OpenAIService::endpoint(const QSettings &settings, const QString &path)
{
    QUrl adresa = baseURL(settings);
    QString cesta = adresa.path(QUrl::FullyEncoded);
    // Every trailing slash goes, so a base path "/proxy//" plus "/v1/responses" becomes
    // "/proxy/v1/responses".
    while (cesta.endsWith(QLatin1Char('/')))
        cesta.chop(1);
    adresa.setPath(cesta + path, QUrl::TolerantMode);
    return adresa;
}
