#include "MacRealtimeClient.h"

#include <QSettings>
#include <QWebSocket>

// Placeholder: filled in by the realtime work.

const QString MacRealtimeClient::s_model = QStringLiteral("gpt-realtime-2.1");

MacRealtimeClient::MacRealtimeClient(std::shared_ptr<QSettings> settings, std::unique_ptr<MacAudioSession> audio,
                                     QList<QSslCertificate> dalsiCA, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_dalsiCA(std::move(dalsiCA))
    , m_audio(std::move(audio))
{
}

MacRealtimeClient::~MacRealtimeClient() = default;

QCoro::Task<> MacRealtimeClient::start(QString, QString, QString, nlohmann::json)
{
    co_return;
}

void MacRealtimeClient::stop(bool notify)
{
    if (notify && m_onStopped)
        m_onStopped();
}

void MacRealtimeClient::send(const nlohmann::json &) {}
void MacRealtimeClient::sendSessionUpdate() {}
void MacRealtimeClient::toggleMicrophone() {}
void MacRealtimeClient::handleServerEvent(const QByteArray &) {}

nlohmann::json MacRealtimeClient::sessionConfiguration(const QString &, const QString &, const nlohmann::json &)
{
    return nlohmann::json::object();
}

QString MacRealtimeClient::httpErrorText(int, const QString &)
{
    return {};
}

QByteArray MacRealtimeClient::appendMessage(const QByteArray &)
{
    return {};
}

void MacRealtimeClient::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void MacRealtimeClient::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
}

void MacRealtimeClient::setMicrophoneEnabled(bool enabled)
{
    if (enabled == m_microphoneEnabled)
        return;
    m_microphoneEnabled = enabled;
    Q_EMIT microphoneEnabledChanged();
}

QCoro::Task<QString> MacRealtimeClient::fetchClientSecret(QString, QString, QString, nlohmann::json)
{
    co_return QString();
}

QCoro::Task<> MacRealtimeClient::sendToolOutput(std::string, std::string, std::string)
{
    co_return;
}
