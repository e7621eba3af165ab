#pragma once

#include "MacAudioSession.h"
#include "MacRealtimeClientState.h"
#include "LintrelShared/base/UserFacingError.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUuid>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>

class QSettings;
class QWebSocket;

/// The realtime client's own failure; its text is shown as it is.
class MacRealtimeError : public std::exception, public lintrel::UserFacingError
{
public:
    explicit MacRealtimeError(QString text) : m_text(std::move(text)), m_utf8(m_text.toStdString()) {}
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_text;
    std::string m_utf8;
};

/// One spoken conversation with the OpenAI Realtime API: a short-lived
/// client secret fetched over HTTPS with the user's key, then a WebSocket
/// opened with that secret, then the microphone. Server events move the
/// conversation state; the model's function calls go to `onToolCall` and
/// their results go back. Main thread only, apart from captured audio,
/// which is turned into its message text on the audio thread.
class MacRealtimeClient : public QObject
{
    Q_OBJECT
    /// `MacRealtimeClientState::Case` as int.
    Q_PROPERTY(int stav READ stateNumber NOTIFY stateChanged)
    /// The failure text while `stav` is failed; empty otherwise.
    Q_PROPERTY(QString stavText READ stavText NOTIFY stateChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString lastUserText READ lastUserText NOTIFY lastUserTextChanged)
    Q_PROPERTY(QString lastAssistantText READ lastAssistantText NOTIFY lastAssistantTextChanged)
    Q_PROPERTY(bool microphoneEnabled READ microphoneEnabled NOTIFY microphoneEnabledChanged)

public:
    using State = MacRealtimeClientState;
    /// Runs one function call of the model: (tool name, arguments object) → result object.
    using ToolCall = std::function<QCoro::Task<nlohmann::json>(std::string, nlohmann::json)>;

    /// The realtime model, fixed.
    static const QString s_model;
    /// The largest server message read; a longer one ends the conversation.
    static constexpr qint64 s_maxMessage = 16 * 1024 * 1024;

    /// `settings` gives the OpenAI address ("openai.baseURL"); `extraCAs`
    /// are extra trusted CAs, for tests only.
    MacRealtimeClient(std::shared_ptr<QSettings> settings, std::unique_ptr<MacAudioSession> audio,
                      QList<QSslCertificate> extraCAs = {}, QObject *parent = nullptr);
    ~MacRealtimeClient() override;

    [[nodiscard]] const State &state() const { return m_state; }
    [[nodiscard]] int stateNumber() const { return static_cast<int>(m_state.kind); }
    [[nodiscard]] QString stavText() const { return m_state.kind == State::Case::failed ? m_state.text : QString(); }
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] const QString &lastUserText() const { return m_lastUserText; }
    [[nodiscard]] const QString &lastAssistantText() const { return m_lastAssistantText; }
    [[nodiscard]] bool microphoneEnabled() const { return m_microphoneEnabled; }
    /// A conversation is open exactly while its socket exists.
    [[nodiscard]] bool isOpen() const { return m_socket != nullptr; }
    [[nodiscard]] MacAudioSession &audio() { return *m_audio; }

    void setOnToolCall(ToolCall callback) { m_onToolCall = std::move(callback); }
    void setOnStopped(std::function<void()> callback) { m_onStopped = std::move(callback); }

    /// Opens a conversation, or refreshes the open one. Never fails to the
    /// caller: failures end in the failed state.
    [[nodiscard]] QCoro::Task<> start(QString apiKey, QString voice, QString instructions, nlohmann::json tools);
    /// Closes the conversation; with `notify` also tells `onStopped`.
    void stop(bool notify);
    /// Sends one message on the open connection; nothing without one.
    void send(const nlohmann::json &message);
    /// Sends the turn-detection settings on the open connection.
    void sendSessionUpdate();
    /// Switches the open conversation's microphone off or on.
    Q_INVOKABLE void toggleMicrophone();

    /// Handles one received text message (public for tests).
    void handleServerEvent(const QByteArray &text);

    /// The object sent with the client-secret request.
    [[nodiscard]] static nlohmann::json sessionConfiguration(const QString &instructions, const QString &voice,
                                                             const nlohmann::json &tools);
    /// The text of a failed client-secret request.
    [[nodiscard]] static QString httpErrorText(int status, const QString &body);
    /// {"type":"input_audio_buffer.append","audio":"<base64>"}, built without
    /// a JSON writer because it runs for every captured block.
    [[nodiscard]] static QByteArray appendMessage(const QByteArray &blok);

Q_SIGNALS:
    void stateChanged();
    void levelChanged();
    void lastUserTextChanged();
    void lastAssistantTextChanged();
    void microphoneEnabledChanged();

private:
    struct Spojeni;

    void setState(State state);
    void setLevel(double level);
    void setMicrophoneEnabled(bool enabled);
    [[nodiscard]] QCoro::Task<QString> fetchClientSecret(QString apiKey, QString voice, QString instructions,
                                                         nlohmann::json tools);
    [[nodiscard]] QCoro::Task<> sendToolOutput(std::string name, std::string callID, std::string arguments);
    /// Opens the WebSocket with the client secret and wires the audio
    /// session's callbacks to it.
    void pripoj(const QString &secret);
    /// Closes the current socket, if any, without touching the state.
    void zavriSocket();
    /// The current socket failed or closed: ends the conversation.
    void spojeniSkoncilo(QWebSocket *socket, const QString &text);

    const std::shared_ptr<QSettings> m_settings;
    const QList<QSslCertificate> m_dalsiCA;
    std::unique_ptr<MacAudioSession> m_audio;
    State m_state;
    double m_level = 0;
    QString m_lastUserText;
    QString m_lastAssistantText;
    bool m_microphoneEnabled = true;
    ToolCall m_onToolCall;
    std::function<void()> m_onStopped;
    QWebSocket *m_socket = nullptr;
    /// The audio thread's handle on `m_socket`, shared with the capture callback.
    std::shared_ptr<Spojeni> m_spojeni;
    bool m_shouldCapture = false;
    QUuid m_generation = QUuid::createUuid();
};
