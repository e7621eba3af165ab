#pragma once

#include <QString>
#include <QUrl>

class QSettings;

/// Where the OpenAI API is reached: one address for every request that goes
/// there (the web search, the voice assistant), set by "openai.baseURL".
class OpenAIService
{
public:
    OpenAIService() = delete;

    /// The settings key of the address.
    static const QString s_addressKey;

    /// The public OpenAI API.
    [[nodiscard]] static QUrl defaultUrl();

    /// The address in the settings when it is usable, else the public API.
    /// Usable means HTTPS with a host, or plain HTTP to this machine (a
    /// local stand-in); no user name, query or fragment.
    [[nodiscard]] static QUrl baseURL(const QSettings &settings);

    /// `path` ("/v1/responses") appended to the base address's own path.
    [[nodiscard]] static QUrl endpoint(const QSettings &settings, const QString &path);
};
