/*
 * Runs a voice conversation in three steps: fetchClientSecret posts the session configuration with
 * the user's key and gets a short-lived secret, pripoj opens a WebSocket with that secret and
 * wires the audio session's callbacks to it, and start then opens the microphone. Captured blocks
 * go from the audio thread through the shared Spojeni handle straight to the socket. Server text
 * messages come back through handleServerEvent, which plays audio, updates transcripts, moves the
 * state and hands function calls to sendToolOutput. start and stop both renew m_generation, so a
 * coroutine or queued callback that finds a different value knows its attempt is over and drops
 * its result. stop, spojeniSkoncilo and the destructor all go through zavriSocket, which detaches
 * the handle before closing the socket.
 */
#include "MacRealtimeClient.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "OpenAIService.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/web/KeyedRequest.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <chrono>
#include <mutex>
#include <optional>

using nlohmann::json;

// Sent both as the query parameter of the WebSocket address and inside the session configuration,
// so the secret and the connection name the same model.
const QString MacRealtimeClient::s_model = QStringLiteral("gpt-realtime-2.1");

namespace {

/// The client-secret answer is a small object; anything larger is not it.
constexpr qint64 s_nejvetsiOdpovedTajemstvi = 1024 * 1024;
// Bounds the client-secret request (idle and total) and the WebSocket handshake: a socket still
// not connected 60 seconds after pripoj ends the conversation.
constexpr std::chrono::seconds s_casovyLimit{60};
/// The error body shown in a failure text is cut to this many bytes.
constexpr qsizetype s_delkaChyboveOdpovedi = 400;

// Server-side turn detection that answers each finished turn by itself (create_response) but does
// not cut a response off when the user speaks (interrupt_response false); sent in the initial
// configuration and again in each sendSessionUpdate.
json turnDetection()
{
    return {{"type", "semantic_vad"}, {"eagerness", "low"}, {"create_response", true}, {"interrupt_response", false}};
}

// Raw PCM at 24000 Hz, declared alike for microphone input and for played output.
json audioFormat()
{
    return {{"type", "audio/pcm"}, {"rate", 24000}};
}

// Returns a pointer into the object's own string, or null when the key is missing or not a string,
// so callers check presence and type at once without copying; the pointer lives only as long as
// objekt.
const std::string *retezec(const json &objekt, const char *klic)
{
    const auto it = objekt.find(klic);
    if (it == objekt.end() || !it->is_string())
        return nullptr;
    return it->get_ptr<const std::string *>();
}

/// Runs `prace` on the main thread's event loop; from any thread.
template<typename Prace>
void naHlavnimVlakne(Prace prace)
{
    // Without an application object the work is silently dropped; with one, the queued connection
    // makes it run later on the application's thread even when called from that same thread.
    if (QCoreApplication *aplikace = QCoreApplication::instance())
        QMetaObject::invokeMethod(aplikace, std::move(prace), Qt::QueuedConnection);
}

// Converts by explicit byte length, so a string holding a null byte is not cut short at it.
QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

/// The connection as the audio thread sees it. Captured blocks are posted
/// to the socket's own thread, so they leave in capture order without
/// waiting for anything the client does. The socket pointer is cleared under
/// the lock before the socket is closed and deleted: a block racing `stop` is
/// dropped instead of reaching a deleted socket, and a block already posted
/// dies with the socket's pending events. Messages sent before the handshake
/// has finished wait for it (the first words of the user included), up to a cap.
struct MacRealtimeClient::Spojeni
{
    /// About a minute of captured audio as messages.
    static constexpr qsizetype s_nejviceCekajicich = 8 * 1024 * 1024;

    // Held only while the socket pointer is read or cleared and a block is posted, never while a
    // message is sent, so the audio thread waits at most for a pointer check.
    std::mutex zamek;
    /// Written on the main thread under `zamek`, read on the audio thread under it.
    QWebSocket *socket = nullptr;
    /// Main thread only.
    QList<QString> cekajici;
    // Running total of characters in cekajici, kept beside it so the cap check in send needs no
    // pass over the list; vyprazdni resets it together with the list.
    qsizetype cekajiciZnaku = 0;

    /// From any thread.
    static void sendFromAnyThread(const std::shared_ptr<Spojeni> &spojeni, QString zprava)
    {
        // The check and the post happen under one lock, so once odpoj has returned no further
        // block can be queued on this socket.
        const std::lock_guard zamceno(spojeni->zamek);
        if (!spojeni->socket)
            return;
        // The lambda holds the shared handle, keeping Spojeni alive until the posted event runs
        // even if the client has already reset m_spojeni; send then finds socket null and drops
        // the block.
        QMetaObject::invokeMethod(
            spojeni->socket, [spojeni, zprava = std::move(zprava)] { spojeni->send(zprava); }, Qt::QueuedConnection);
    }

    /// On the main thread.
    void send(const QString &zprava)
    {
        // Null after odpoj, so messages arriving after zavriSocket are dropped.
        if (!socket)
            return;
        if (socket->state() == QAbstractSocket::ConnectedState) {
            socket->sendTextMessage(zprava);
            return;
        }
        // A message that would take the queue past s_nejviceCekajicich characters is dropped, not
        // the queue trimmed: with 8388600 characters waiting, a 9-character message is discarded
        // (8388609 > 8388608) while an 8-character one still fits.
        if (cekajiciZnaku + zprava.size() > s_nejviceCekajicich)
            return;
        cekajici.append(zprava);
        cekajiciZnaku += zprava.size();
    }

    /// On the main thread, once the handshake is done.
    void vyprazdni()
    {
        // The list is taken out first because send appends to cekajici when not connected; if the
        // socket has left the connected state, messages re-queue instead of changing the list
        // being iterated.
        const QList<QString> zpravy = std::exchange(cekajici, {});
        cekajiciZnaku = 0;
        for (const QString &zprava : zpravy)
            send(zprava);
    }

    // Called before the socket is closed so the audio thread stops posting to it; cekajici is left
    // to zavriSocket, which clears it on the main thread.
    void odpoj()
    {
        const std::lock_guard zamceno(zamek);
        socket = nullptr;
    }
};

// Only stores the collaborators; nothing connects until start.
MacRealtimeClient::MacRealtimeClient(std::shared_ptr<QSettings> settings, std::unique_ptr<MacAudioSession> audio,
                                     QList<QSslCertificate> extraCAs, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_dalsiCA(std::move(extraCAs))
    , m_audio(std::move(audio))
{
}

MacRealtimeClient::~MacRealtimeClient()
{
    // The audio thread may still hold the connection's handle.
    zavriSocket();
    // Audio stops after zavriSocket, so any block the audio thread still captures finds a null
    // socket and is dropped.
    if (m_audio)
        m_audio->stop();
}

// With a socket already open, start only re-enables the microphone and capture, re-sends turn
// detection and clears the server's input buffer, so earlier audio is not taken as the user's
// turn; the key, voice, instructions and tools are then not used.
QCoro::Task<> MacRealtimeClient::start(QString apiKey, QString voice, QString instructions, nlohmann::json tools)
{
    if (m_socket) {
        m_shouldCapture = true;
        setMicrophoneEnabled(true);
        m_audio->setCaptureEnabled(true);
        sendSessionUpdate();
        send({{"type", "input_audio_buffer.clear"}});
        setState({State::Case::listening, {}});
        co_return;
    }

    // A blank or whitespace-only key fails before any network work and without renewing the
    // generation.
    const QString klic = apiKey.trimmed();
    if (klic.isEmpty()) {
        setState(State::failed(QStringLiteral("Nejdřív vlož OpenAI API klíč.")));
        co_return;
    }

    setState({State::Case::connecting, {}});
    m_shouldCapture = true;
    setMicrophoneEnabled(true);
    // A fresh generation marks this attempt; stop and any later start replace it, which the checks
    // after each await rely on.
    m_generation = QUuid::createUuid();
    const QUuid pokus = m_generation;
    const QPointer<MacRealtimeClient> self(this);

    std::optional<QString> secret;
    QString chyba;
    try {
        QCoro::Task<QString> ziskani = fetchClientSecret(klic, std::move(voice), std::move(instructions), std::move(tools));
        const QString ziskano = co_await std::move(ziskani);
        secret = ziskano;
    } catch (const std::exception &e) {
        chyba = describeError(e);
    }
    // The client may have been destroyed while the request ran; self is the only thing that may be
    // read then.
    if (!self)
        co_return;
    // stop(false) resets capture, audio and level without calling onStopped, then the error text
    // becomes the failed state.
    if (!secret) {
        stop(false);
        setState(State::failed(chyba));
        co_return;
    }
    // Stopped or restarted while the secret was on its way.
    if (m_generation != pokus)
        co_return;

    // Capture is switched on before the audio session starts; blocks produced while the handshake
    // runs wait in Spojeni's queue.
    pripoj(*secret);
    m_audio->setCaptureEnabled(true);

    std::optional<QString> chybaZvuku;
    try {
        QCoro::Task<> spusteni = m_audio->start();
        co_await std::move(spusteni);
    } catch (const std::exception &e) {
        chybaZvuku = describeError(e);
    }
    if (!self)
        co_return;
    if (chybaZvuku) {
        stop(false);
        setState(State::failed(*chybaZvuku));
        co_return;
    }
    // Three outcomes: the attempt is still current and becomes listening; it was stopped (no
    // socket) and the microphone just opened is closed again; or a newer start owns a socket and
    // the audio session is left running for it.
    if (m_generation == pokus)
        setState({State::Case::listening, {}});
    else if (!m_socket)
        // Stopped while the microphone was opening, and nothing newer uses it.
        m_audio->stop();
}

// Every handler below captures the raw socket and compares it with m_socket, so events from a
// socket that zavriSocket has replaced are ignored even if already queued.
void MacRealtimeClient::pripoj(const QString &secret)
{
    QUrl adresa = OpenAIService::endpoint(*m_settings, QStringLiteral("/v1/realtime"));
    // A plain-HTTP base is only ever this machine's stand-in.
    adresa.setScheme(adresa.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
    QUrlQuery dotaz;
    dotaz.addQueryItem(QStringLiteral("model"), s_model);
    adresa.setQuery(dotaz);
    QNetworkRequest pozadavek(adresa);
    // The short-lived secret, not the user's key, authorises the socket; the key only goes to the
    // client-secrets request.
    pozadavek.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + secret.toUtf8());

    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Both caps use s_maxMessage (16 MiB); larger input makes Qt close the socket, which the
    // disconnected handler tells apart by its close code.
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(s_maxMessage));
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(s_maxMessage));
    // Extra CAs are added to a copy of the default configuration, so the default roots stay
    // trusted as well.
    if (!m_dalsiCA.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_dalsiCA);
        socket->setSslConfiguration(tls);
    }

    // Messages queued before the handshake are flushed here, in order, ahead of anything sent
    // later.
    connect(socket, &QWebSocket::connected, this, [this, socket] {
        if (socket == m_socket && m_spojeni)
            m_spojeni->vyprazdni();
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString &zprava) {
        if (socket == m_socket)
            handleServerEvent(zprava.toUtf8());
    });
    // Any socket error ends the conversation; zavriSocket then disconnects the socket's signals,
    // so a following disconnected is not reported a second time.
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        spojeniSkoncilo(socket, QStringLiteral("Spojení s hlasovou službou selhalo."));
    });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        // Qt closes the connection itself on a message over the cap.
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            spojeniSkoncilo(socket, QStringLiteral("Hlasová služba poslala příliš velkou zprávu."));
        else
            spojeniSkoncilo(socket, QStringLiteral("Hlasová služba ukončila spojení."));
    });
    // The timer is parented to the socket and dies with it; firing after a successful connect, it
    // does nothing.
    QTimer::singleShot(s_casovyLimit, socket, [this, socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            spojeniSkoncilo(socket, QStringLiteral("Spojení s hlasovou službou selhalo."));
    });

    // Set before open so that signals emitted during opening already pass the socket == m_socket
    // checks.
    m_socket = socket;
    m_spojeni = std::make_shared<Spojeni>();
    m_spojeni->socket = socket;

    // Captured audio goes straight from the audio thread to this connection;
    // it never touches the client.
    m_audio->setOnCapture([spojeni = m_spojeni](const QByteArray &blok) {
        // fromLatin1 is exact here: the message is fixed ASCII JSON around base64 text.
        Spojeni::sendFromAnyThread(spojeni, QString::fromLatin1(appendMessage(blok)));
    });
    // Level and playback reports come from audio or system threads; they are
    // applied on the main thread, and only while this attempt is the current one.
    const QPointer<MacRealtimeClient> slaby(this);
    // The attempt's generation is captured so reports from an audio session that outlives this
    // attempt are ignored once stop or start renews it.
    const QUuid pokus = m_generation;
    m_audio->setOnLevel([slaby, pokus](double uroven) {
        naHlavnimVlakne([slaby, pokus, uroven] {
            if (slaby && slaby->m_generation == pokus)
                slaby->setLevel(uroven);
        });
    });
    m_audio->setOnPlaybackState([slaby, pokus](bool hraje) {
        naHlavnimVlakne([slaby, pokus, hraje] {
            // Playback reports change the state only while a socket exists; when playback ends the
            // state returns to listening, or to idle with capture unwanted.
            if (!slaby || !slaby->m_socket || slaby->m_generation != pokus)
                return;
            if (hraje)
                slaby->setState({State::Case::speaking, {}});
            else
                slaby->setState({slaby->m_shouldCapture ? State::Case::listening : State::Case::idle, {}});
        });
    });

    // Opening is asynchronous; connected, error or the timeout decides the outcome.
    socket->open(pozadavek);
}

void MacRealtimeClient::zavriSocket()
{
    // The handle is detached under its lock before the socket is closed, and its queue is emptied
    // because those messages belong to the closed connection.
    if (m_spojeni) {
        m_spojeni->odpoj();
        m_spojeni->cekajici.clear();
        m_spojeni.reset();
    }
    QWebSocket *socket = std::exchange(m_socket, nullptr);
    if (!socket)
        return;
    // Its closing is ours, not a failure to report.
    disconnect(socket, nullptr, this, nullptr);
    socket->close(QWebSocketProtocol::CloseCodeNormal);
    // deleteLater rather than delete, since this can run inside one of the socket's own signal
    // handlers via spojeniSkoncilo and stop.
    socket->deleteLater();
}

void MacRealtimeClient::spojeniSkoncilo(QWebSocket *socket, const QString &text)
{
    // Late signals from a socket already replaced or closed are ignored, so a stale failure cannot
    // end a newer conversation.
    if (socket != m_socket)
        return;
    stop(false);
    setState(State::failed(text));
}

// Renewing the generation first makes pending start coroutines and queued level or playback
// reports of this attempt drop their results. The microphone flag is set back to on so the next
// conversation begins with it enabled, while capture itself is off.
void MacRealtimeClient::stop(bool notify)
{
    m_generation = QUuid::createUuid();
    m_shouldCapture = false;
    setMicrophoneEnabled(true);
    m_audio->stop();
    zavriSocket();
    setLevel(0);
    if (notify && m_onStopped)
        m_onStopped();
    // Only active states fall back to idle; a failed state keeps its text, so a failure already
    // shown survives the stop.
    switch (m_state.kind) {
    case State::Case::connecting:
    case State::Case::listening:
    case State::Case::thinking:
    case State::Case::speaking:
        setState({State::Case::idle, {}});
        break;
    case State::Case::idle:
    case State::Case::failed:
        break;
    }
}

// If serialisation throws, the message is dropped silently; otherwise it goes through Spojeni,
// which holds it until the handshake completes.
void MacRealtimeClient::send(const nlohmann::json &message)
{
    if (!m_socket)
        return;
    std::string text;
    try {
        text = lintrel::dumpJson(message);
    } catch (const std::exception &) {
        return;
    }
    // m_spojeni is set and cleared together with m_socket, so it is non-null here.
    m_spojeni->send(toQString(text));
}

void MacRealtimeClient::sendSessionUpdate()
{
    // Only turn detection is re-sent; voice, instructions and tools stay as the client secret
    // fixed them.
    send({{"type", "session.update"},
          {"session", {{"type", "realtime"}, {"audio", {{"input", {{"turn_detection", turnDetection()}}}}}}}});
}

// Turning the microphone off stops capture, zeroes the level and moves listening to idle while a
// running response goes on. Turning it on clears the server's input buffer so held partial input
// is discarded, and leaves speaking untouched while the assistant talks.
void MacRealtimeClient::toggleMicrophone()
{
    if (!m_socket)
        return;
    setMicrophoneEnabled(!m_microphoneEnabled);
    m_shouldCapture = m_microphoneEnabled;
    m_audio->setCaptureEnabled(m_microphoneEnabled);
    if (!m_microphoneEnabled) {
        setLevel(0);
        if (m_state.kind == State::Case::listening)
            setState({State::Case::idle, {}});
        return;
    }
    send({{"type", "input_audio_buffer.clear"}});
    if (m_state.kind != State::Case::speaking)
        setState({State::Case::listening, {}});
}

void MacRealtimeClient::handleServerEvent(const QByteArray &text)
{
    json udalost;
    try {
        // Parsing is bounded, starting with s_maxMessage bytes; an unparsable message is ignored
        // rather than ending the conversation.
        udalost = lintrel::parseJson(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                                     {static_cast<size_t>(s_maxMessage), 64, 256u * 1024u});
    } catch (const std::exception &) {
        return;
    }
    if (!udalost.is_object() || udalost.empty())
        return;
    const std::string *typ = retezec(udalost, "type");
    if (!typ)
        return;

    // Two event names are accepted for audio deltas, and likewise for the assistant's transcript.
    if (*typ == "response.output_audio.delta" || *typ == "response.audio.delta") {
        const std::string *delta = retezec(udalost, "delta");
        if (!delta)
            return;
        // Strict decoding: a delta with any invalid base64 is dropped whole rather than played in
        // part.
        const auto dekodovano = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(delta->data(), static_cast<qsizetype>(delta->size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (dekodovano)
            m_audio->play(*dekodovano);
    } else if (*typ == "response.created") {
        setState({State::Case::thinking, {}});
    } else if (*typ == "response.done" || *typ == "response.cancelled") {
        // A finished or cancelled response returns to listening with capture switched back on.
        m_shouldCapture = true;
        m_audio->setCaptureEnabled(true);
        setState({State::Case::listening, {}});
    } else if (*typ == "conversation.item.input_audio_transcription.completed") {
        // The signal fires only when the transcript differs from the last one, so a repeated
        // identical transcript emits nothing.
        if (const std::string *prepis = retezec(udalost, "transcript"); prepis && toQString(*prepis) != m_lastUserText) {
            m_lastUserText = toQString(*prepis);
            Q_EMIT lastUserTextChanged();
        }
    } else if (*typ == "response.output_audio_transcript.done" || *typ == "response.audio_transcript.done") {
        if (const std::string *prepis = retezec(udalost, "transcript");
            prepis && toQString(*prepis) != m_lastAssistantText) {
            m_lastAssistantText = toQString(*prepis);
            Q_EMIT lastAssistantTextChanged();
        }
    } else if (*typ == "response.function_call_arguments.done") {
        const std::string *nazev = retezec(udalost, "name");
        const std::string *idVolani = retezec(udalost, "call_id");
        const std::string *argumenty = retezec(udalost, "arguments");
        // A missing name or call_id becomes an empty string and missing arguments become "{}"; the
        // tool runs detached, so further server events are handled while it works.
        startDetached(sendToolOutput(nazev ? *nazev : std::string(), idVolani ? *idVolani : std::string(),
                                     argumenty ? *argumenty : std::string("{}")),
                      "voice tool call");
    } else if (*typ == "error") {
        // The service's own message replaces the generic text when error.message is a string; the
        // socket stays open and only the state becomes failed.
        QString zprava = QStringLiteral("Hlasová služba vrátila chybu.");
        const auto chyba = udalost.find("error");
        if (chyba != udalost.end() && chyba->is_object()) {
            if (const std::string *text = retezec(*chyba, "message"))
                zprava = toQString(*text);
        }
        setState(State::failed(zprava));
    }
}

// Arguments that are not a JSON object become an empty object. Unless the client was destroyed
// meanwhile, the result goes back as a function_call_output item for callID followed by
// response.create so the model continues; send drops both if the connection closed during the
// call.
QCoro::Task<> MacRealtimeClient::sendToolOutput(std::string name, std::string callID, std::string arguments)
{
    const QPointer<MacRealtimeClient> self(this);
    json argumentyObjekt = json::object();
    try {
        json rozebrane = lintrel::parseJson(arguments);
        if (rozebrane.is_object())
            argumentyObjekt = std::move(rozebrane);
    } catch (const std::exception &) {
        // Unreadable arguments run the tool with none.
    }

    json vysledek;
    if (!m_onToolCall) {
        vysledek = {{"ok", false}, {"error", "Tool unavailable"}};
    } else {
        // A copy: the callback may be replaced while the call runs.
        const ToolCall volani = m_onToolCall;
        try {
            QCoro::Task<json> beh = volani(std::move(name), std::move(argumentyObjekt));
            json hotovo = co_await std::move(beh);
            vysledek = std::move(hotovo);
        } catch (const std::exception &e) {
            // The model is always answered; a tool that throws answers with its failure.
            vysledek = {{"ok", false}, {"error", describeError(e).toStdString()}};
        }
    }
    if (!self)
        co_return;

    // The result travels as a JSON string in the output field, not as a nested object; if it
    // cannot be serialised the model gets "{}".
    std::string vystup;
    try {
        vystup = lintrel::dumpJson(vysledek);
    } catch (const std::exception &) {
        vystup = "{}";
    }
    send({{"type", "conversation.item.create"},
          {"item", {{"type", "function_call_output"}, {"call_id", callID}, {"output", vystup}}}});
    send({{"type", "response.create"}});
}

// The whole session is fixed in the client-secret request: model, instructions, PCM formats in
// both directions, input transcription, turn detection, voice, and tools chosen automatically.
nlohmann::json MacRealtimeClient::sessionConfiguration(const QString &instructions, const QString &voice,
                                                       const nlohmann::json &tools)
{
    return {
        {"type", "realtime"},
        {"model", s_model.toStdString()},
        {"instructions", instructions.toStdString()},
        {"audio",
         {{"input",
           {{"format", audioFormat()},
            {"transcription", {{"model", "gpt-4o-mini-transcribe"}}},
            {"turn_detection", turnDetection()}}},
          {"output", {{"format", audioFormat()}, {"voice", voice.toStdString()}}}}},
        {"tools", tools},
        {"tool_choice", "auto"},
    };
}

// 401 and 403 both mean a bad or unauthorised key; 429 is singled out only when the body names
// insufficient_quota; anything else shows the status and the body, which the caller has cut to 400
// bytes.
QString MacRealtimeClient::httpErrorText(int status, const QString &body)
{
    if (status == 401 || status == 403)
        return QStringLiteral("OpenAI API klíč je neplatný nebo nemá oprávnění.");
    if (status == 429 && body.contains(QLatin1String("insufficient_quota")))
        return QStringLiteral("Na OpenAI účtu došly API kredity.");
    return QStringLiteral("OpenAI HTTP ") + QString::number(status) + QStringLiteral(": ") + body;
}

// Example: the block bytes 0x00 0x01 become base64 "AAE=", giving
// {"type":"input_audio_buffer.append","audio":"AAE="}. Base64 holds no quotes or backslashes, so
// no escaping is needed.
QByteArray MacRealtimeClient::appendMessage(const QByteArray &blok)
{
    static constexpr char zacatek[] = R"({"type":"input_audio_buffer.append","audio":")";
    static constexpr char end[] = R"("})";
    const QByteArray base64 = blok.toBase64();
    QByteArray zprava;
    // sizeof counts each literal's terminating null, hence the minus one; reserving first lets the
    // three appends allocate once.
    zprava.reserve(qsizetype(sizeof(zacatek) - 1 + base64.size() + sizeof(end) - 1));
    zprava.append(zacatek, qsizetype(sizeof(zacatek) - 1));
    zprava.append(base64);
    zprava.append(end, qsizetype(sizeof(end) - 1));
    return zprava;
}

void MacRealtimeClient::setState(State state)
{
    // Uses the state equality, so a change of failure text alone still signals while a repeated
    // identical state does not.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void MacRealtimeClient::setLevel(double level)
{
    // Exact comparison, so repeated zero levels after stop emit nothing.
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

// Throws MacRealtimeError when there is no valid reply (status zero or below), on any status other
// than 200, and when the answer holds no string secret; a parse error of the body propagates from
// parseJson. start catches all of them.
QCoro::Task<QString> MacRealtimeClient::fetchClientSecret(QString apiKey, QString voice, QString instructions,
                                                          nlohmann::json tools)
{
    const json telo = {{"session", sessionConfiguration(instructions, voice, tools)}};
    QNetworkRequest pozadavek(OpenAIService::endpoint(*m_settings, QStringLiteral("/v1/realtime/client_secrets")));
    pozadavek.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + apiKey.toUtf8());
    pozadavek.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    KeyedRequest::Settings nastaveni;
    nastaveni.maxReplySize = s_nejvetsiOdpovedTajemstvi;
    nastaveni.idleLimit = s_casovyLimit;
    nastaveni.totalLimit = s_casovyLimit;
    nastaveni.extraCAs = m_dalsiCA;

    QCoro::Task<KeyedRequest::Response> beh = KeyedRequest::send(
        std::move(pozadavek), QByteArray::fromStdString(lintrel::dumpJson(telo)), std::move(nastaveni));
    const KeyedRequest::Response odpoved = co_await std::move(beh);

    if (odpoved.status <= 0)
        throw MacRealtimeError(QStringLiteral("OpenAI nevrátilo platnou odpověď."));
    if (odpoved.status != 200)
        throw MacRealtimeError(httpErrorText(odpoved.status, QString::fromUtf8(odpoved.telo.left(s_delkaChyboveOdpovedi))));

    const json hodnota =
        lintrel::parseJson(std::string_view(odpoved.telo.constData(), static_cast<size_t>(odpoved.telo.size())));
    // Only a top-level string field named value is taken as the secret.
    const std::string *secret = hodnota.is_object() && !hodnota.empty() ? retezec(hodnota, "value") : nullptr;
    if (!secret)
        throw MacRealtimeError(QStringLiteral("OpenAI nevrátilo krátkodobý hlasový token."));
    co_return toQString(*secret);
}
