// The realtime client against a stand-in OpenAI service over TLS on this
// machine and scripted sound devices: opening and refreshing a
// conversation, the client-secret failures, server events, the microphone
// toggle, captured audio, function calls and the ways a conversation ends.
#include "MacRealtimeClient.h"

#include "Wait.h"
#include "FakeAudioDevices.h"
#include "FakeRealtimeServer.h"
#include "Localize.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "RunTask.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using nlohmann::json;
using Case = MacRealtimeClientState::Case;

namespace {

// Mono 16-bit integer samples at the session's wire rate. The fixture gives this format to both
// fake devices.
const AudioDevices::Format s_dratovy{MacAudioSession::wireRate, 1, AudioDevices::Format::SampleType::int16};

struct Calls {
    std::string nazev;
    json argumenty;
};

// Tool callback used by the tests: it records the call, then returns a fixed object. The
// function-call test expects that object back as a string with its keys sorted, count before ok.
QCoro::Task<json> zaznamenej(std::shared_ptr<std::vector<Calls>> calls, std::string nazev, json argumenty)
{
    calls->push_back({std::move(nazev), std::move(argumenty)});
    co_return json{{"ok", true}, {"count", 2}};
}

// One function tool with empty parameters. start receives it, and it must appear verbatim under
// "tools" in the session configuration.
json toolsSeznam()
{
    return json::array({{{"type", "function"}, {"name", "calendar_list"}, {"description", "Lists events."},
                         {"parameters", {{"type", "object"}, {"properties", json::object()}}}}});
}

/// Whether the sound session behind the client really runs on the scripted
/// devices. Tests of playback, capture and the microphone's refusal need it.
bool zvukBezi()
{
    // A throwaway session on fresh fake devices. Either a throw or a session that does not report
    // running means the audio tests are skipped.
    auto stav = std::make_shared<FakeAudioDevices::State>();
    MacAudioSession zkouska(std::make_unique<FakeAudioDevices>(stav));
    try {
        mivoratest::run(zkouska.start());
    } catch (const std::exception &) {
        return false;
    }
    const bool bezi = zkouska.running();
    zkouska.stop();
    return bezi;
}

// The if has no braces and the GTEST_SKIP statement follows it, so the macro must be used as a
// statement at the top of a test body. It returns from the test when audio cannot run.
#define POTREBUJE_ZVUK()                                                                                             \
    if (!zvukBezi())                                                                                                 \
    GTEST_SKIP() << "the audio session does not run on the scripted devices"

// Each test gets a temporary settings file that points openai.baseURL at its own test server, fake
// devices whose state m_audio shares with the test, and a client that trusts the server's CA.
// m_zastaveni counts the onStopped callbacks.
class MacRealtimeClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_slozka.isValid());
        m_settings = std::make_shared<QSettings>(m_slozka.filePath("s.ini"), QSettings::IniFormat);
        // The client takes the base URL from these settings, so both the secret request and the
        // socket go to m_server.
        m_settings->setValue(QStringLiteral("openai.baseURL"), m_server.address().toString());
        // Both directions in the wire format, so what is played and sent is the data itself.
        m_audio->input = s_dratovy;
        m_audio->output = s_dratovy;
        // The client owns the session and its devices. The test keeps only m_audio, through which
        // it scripts permission, capture and playback.
        m_klient = std::make_unique<MacRealtimeClient>(
            m_settings, std::make_unique<MacAudioSession>(std::make_unique<FakeAudioDevices>(m_audio)),
            FakeRealtimeServer::ca());
        m_klient->setOnStopped([this] { ++m_zastaveni; });
    }

    // Runs start to completion on the test's loop. The default key is one the server accepts.
    void spust(const QString &klic = QStringLiteral("sk-test"))
    {
        mivoratest::run(m_klient->start(klic, QStringLiteral("sage"), QStringLiteral("Buď stručná."), toolsSeznam()));
    }

    /// An open conversation whose connection the server has accepted.
    void otevri()
    {
        spust();
        ASSERT_EQ(m_klient->state().kind, Case::listening) << m_klient->state().text.toStdString();
        ASSERT_TRUE(m_server.waitForConnection());
    }

    // Feeds an event straight into handleServerEvent and bypasses the socket, so its effect is
    // visible at once without waiting.
    void udalost(const json &u) { m_klient->handleServerEvent(QByteArray::fromStdString(u.dump())); }

    QTemporaryDir m_slozka;
    std::shared_ptr<QSettings> m_settings;
    FakeRealtimeServer m_server;
    std::shared_ptr<FakeAudioDevices::State> m_audio = std::make_shared<FakeAudioDevices::State>();
    // Declared last, so it is destroyed first, while the server, device state and settings it uses
    // still exist.
    std::unique_ptr<MacRealtimeClient> m_klient;
    int m_zastaveni = 0;
};

} // namespace

// Model, transcription model and the semantic VAD settings are fixed. Only the instructions, voice
// and tools come from the arguments.
TEST(MacRealtimeClientPure, SessionConfigurationHasExactlyTheseKeys)
{
    const json vad = {{"type", "semantic_vad"}, {"eagerness", "low"}, {"create_response", true},
                      {"interrupt_response", false}};
    const json format = {{"type", "audio/pcm"}, {"rate", 24000}};
    const json ocekavano = {
        {"type", "realtime"},
        {"model", "gpt-realtime-2.1"},
        {"instructions", "Řádek 1\nŘádek 2"},
        {"audio",
         {{"input", {{"format", format}, {"transcription", {{"model", "gpt-4o-mini-transcribe"}}}, {"turn_detection", vad}}},
          {"output", {{"format", format}, {"voice", "marin"}}}}},
        {"tools", toolsSeznam()},
        {"tool_choice", "auto"},
    };
    const json real =
        MacRealtimeClient::sessionConfiguration(QStringLiteral("Řádek 1\nŘádek 2"), QStringLiteral("marin"), toolsSeznam());
    EXPECT_EQ(real, ocekavano) << real.dump(2);
    // json equality treats 24000 and 24000.0 as equal, so the integer type of the rate needs its
    // own check.
    EXPECT_TRUE(real["audio"]["input"]["format"]["rate"].is_number_integer());
}

// 401 and 403 always give the invalid-key text, whatever the body. 429 gives the credits text only
// when the body's error.code is insufficient_quota; otherwise it falls to the generic form "OpenAI
// HTTP <status>: <body>". That form inserts the body literally: a "%1" in it stays as written, and
// an empty body leaves nothing after the colon.
TEST(MacRealtimeClientPure, HttpErrorTextByStatusAndBody)
{
    const QString neplatny = lokalizuj(QStringLiteral("OpenAI API klíč je neplatný nebo nemá oprávnění."));
    const QString kredity = lokalizuj(QStringLiteral("Na OpenAI účtu došly API kredity."));
    struct TableCase {
        int status;
        const char *telo;
        QString ocekavano;
    };
    const TableCase pripady[] = {
        {401, "{}", neplatny},
        {403, "insufficient_quota", neplatny},
        {429, R"({"error":{"code":"insufficient_quota"}})", kredity},
        {429, "rate limit", QStringLiteral("OpenAI HTTP 429: rate limit")},
        {500, "%1 boom", QStringLiteral("OpenAI HTTP 500: %1 boom")},
        {200, "", QStringLiteral("OpenAI HTTP 200: ")},
    };
    for (const TableCase &p : pripady)
        EXPECT_EQ(MacRealtimeClient::httpErrorText(p.status, QString::fromUtf8(p.telo)), p.ocekavano) << p.status << p.telo;
}

TEST(MacRealtimeClientPure, AppendMessageIsExactlyThisText)
{
    // The message is the fixed type plus the base64 of the raw bytes. Empty input gives an empty
    // audio string.
    EXPECT_EQ(MacRealtimeClient::appendMessage(QByteArray("\x00\x01\xff\xfe", 4)),
              QByteArray(R"({"type":"input_audio_buffer.append","audio":"AAH//g=="})"));
    EXPECT_EQ(MacRealtimeClient::appendMessage({}), QByteArray(R"({"type":"input_audio_buffer.append","audio":""})"));
    // A whole block of 2048 frames is one line of base64.
    const QByteArray block(4096, '\x7f');
    const QByteArray zprava = MacRealtimeClient::appendMessage(block);
    EXPECT_FALSE(zprava.contains('\n'));
    EXPECT_EQ(json::parse(zprava.toStdString())["audio"].get<std::string>(), block.toBase64().toStdString());
}

// start trims the key, and a key left empty fails before any request. The server therefore sees
// nothing, and no conversation opens.
TEST_F(MacRealtimeClientTest, KeyOfOnlySpacesFailsAndOpensNothing)
{
    spust(QStringLiteral("  \n\t "));
    EXPECT_EQ(m_klient->state(), MacRealtimeClientState::failed(lokalizuj(QStringLiteral("Nejdřív vlož OpenAI API klíč."))));
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_FALSE(m_klient->isOpen());
}

// Opening takes two steps. First comes a POST to client_secrets with the trimmed key as bearer and
// the session configuration as its body. Then comes a socket to /v1/realtime with the model,
// authorized by the issued secret rather than the key. State goes from connecting straight to
// listening, and onStopped is not called.
TEST_F(MacRealtimeClientTest, StartFetchesSecretAndOpensTheSocketWithIt)
{
    std::vector<Case> stavy;
    QObject::connect(m_klient.get(), &MacRealtimeClient::stateChanged,
                     [&] { stavy.push_back(m_klient->state().kind); });
    spust(QStringLiteral(" sk-test\n"));
    EXPECT_EQ(stavy, (std::vector<Case>{Case::connecting, Case::listening}));
    EXPECT_TRUE(m_klient->isOpen());
    EXPECT_TRUE(m_klient->microphoneEnabled());

    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto &pozadavek = m_server.requests().front();
    EXPECT_EQ(pozadavek.path, QStringLiteral("/v1/realtime/client_secrets"));
    EXPECT_EQ(pozadavek.authorization, QByteArray("Bearer sk-test"));
    EXPECT_EQ(pozadavek.contentType, QByteArray("application/json"));
    EXPECT_EQ(pozadavek.json,
              (json{{"session", MacRealtimeClient::sessionConfiguration(QStringLiteral("Buď stručná."),
                                                                        QStringLiteral("sage"), toolsSeznam())}}));

    ASSERT_TRUE(m_server.waitForConnection());
    ASSERT_EQ(m_server.connections().size(), 1u);
    const auto &spojeni = m_server.connections().front();
    EXPECT_EQ(spojeni.path, QStringLiteral("/v1/realtime"));
    EXPECT_EQ(spojeni.model, QStringLiteral("gpt-realtime-2.1"));
    EXPECT_EQ(spojeni.authorization, QByteArray("Bearer ek_test_1"));
    EXPECT_EQ(m_zastaveni, 0);
}

// A start on an open conversation reuses it. The empty key is not even checked, and no new secret
// is fetched. Only a session.update carrying turn detection and an input_audio_buffer.clear are
// sent, which turns the microphone back on and returns to listening from thinking.
TEST_F(MacRealtimeClientTest, StartWhileOpenSendsUpdateAndClearOnly)
{
    otevri();
    udalost({{"type", "response.created"}});
    m_klient->toggleMicrophone();
    ASSERT_FALSE(m_klient->microphoneEnabled());

    spust(QStringLiteral(""));
    EXPECT_EQ(m_klient->state().kind, Case::listening);
    EXPECT_TRUE(m_klient->microphoneEnabled());
    ASSERT_TRUE(m_server.waitForMessages(2));
    // The short wait shows that no third message follows. The earlier toggle-off sent nothing.
    EXPECT_FALSE(m_server.waitForMessages(3, std::chrono::milliseconds(100)));
    const json vad = {{"type", "semantic_vad"}, {"eagerness", "low"}, {"create_response", true},
                      {"interrupt_response", false}};
    EXPECT_EQ(m_server.receivedJson(),
              (std::vector<json>{
                  {{"type", "session.update"},
                   {"session", {{"type", "realtime"}, {"audio", {{"input", {{"turn_detection", vad}}}}}}}},
                  {{"type", "input_audio_buffer.clear"}}}));
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// isOpen is true as soon as start returns, even though the server may not have completed the
// connection. Messages sent then must still arrive in order. Turning the microphone off and on
// sends only the clear.
TEST_F(MacRealtimeClientTest, MessagesSentBeforeTheHandshakeWaitForIt)
{
    spust();
    ASSERT_TRUE(m_klient->isOpen());
    m_klient->toggleMicrophone();
    m_klient->toggleMicrophone();
    m_klient->send({{"type", "response.create"}});
    ASSERT_TRUE(m_server.waitForMessages(2));
    EXPECT_EQ(m_server.receivedTypes(),
              (QStringList{QStringLiteral("input_audio_buffer.clear"), QStringLiteral("response.create")}));
}

// Before each row a response.done brings the state back to listening. An empty expected transcript
// in a row means the previous one stays. Events that are not objects with a string type, and
// unknown types, change nothing. An error event fails with error.message when that is a string and
// with the default text otherwise, and the socket stays open.
TEST_F(MacRealtimeClientTest, ServerEventsMoveStateAndTranscripts)
{
    otevri();
    const QString vychoziChyba = lokalizuj(QStringLiteral("Hlasová služba vrátila chybu."));
    struct TableCase {
        const char *udalost;
        MacRealtimeClientState stav;
        const char *uzivatel;
        const char *asistent;
    };
    const MacRealtimeClientState nasloucha{Case::listening, {}};
    const TableCase pripady[] = {
        {R"({"type":"response.created"})", {Case::thinking, {}}, "", ""},
        {R"({"type":"response.cancelled"})", nasloucha, "", ""},
        {R"({"type":"conversation.item.input_audio_transcription.completed","transcript":"Ahoj"})", nasloucha, "Ahoj", ""},
        {R"({"type":"conversation.item.input_audio_transcription.completed"})", nasloucha, "", ""},
        {R"({"type":"response.output_audio_transcript.done","transcript":"Dobrý den"})", nasloucha, "", "Dobrý den"},
        {R"({"type":"response.audio_transcript.done","transcript":"Jiný"})", nasloucha, "", "Jiný"},
        {R"({"type":"response.audio_transcript.done","transcript":7})", nasloucha, "", ""},
        {R"({"type":"error","error":{"message":"Session expired"}})", MacRealtimeClientState::failed("Session expired"), "", ""},
        {R"({"type":"error"})", MacRealtimeClientState::failed(vychoziChyba), "", ""},
        {R"({"type":"error","error":{"message":5}})", MacRealtimeClientState::failed(vychoziChyba), "", ""},
        {R"({"type":"error","error":"text"})", MacRealtimeClientState::failed(vychoziChyba), "", ""},
        {R"(not json)", nasloucha, "", ""},
        {R"([{"type":"response.created"}])", nasloucha, "", ""},
        {R"({})", nasloucha, "", ""},
        {R"({"type":5})", nasloucha, "", ""},
        {R"({"typ":"response.created"})", nasloucha, "", ""},
        {R"({"type":"response.something_new"})", nasloucha, "", ""},
    };
    for (const TableCase &p : pripady) {
        udalost({{"type", "response.done"}});
        const QString uzivatel = m_klient->lastUserText();
        const QString asistent = m_klient->lastAssistantText();
        m_klient->handleServerEvent(QByteArray(p.udalost));
        EXPECT_EQ(m_klient->state(), p.stav) << p.udalost << " → " << m_klient->state().text.toStdString();
        EXPECT_EQ(m_klient->lastUserText(), *p.uzivatel ? QString::fromUtf8(p.uzivatel) : uzivatel) << p.udalost;
        EXPECT_EQ(m_klient->lastAssistantText(), *p.asistent ? QString::fromUtf8(p.asistent) : asistent) << p.udalost;
        EXPECT_TRUE(m_klient->isOpen()) << p.udalost;
    }

    // The transcripts outlive the conversation.
    m_klient->stop(true);
    otevri();
    EXPECT_EQ(m_klient->lastUserText(), QStringLiteral("Ahoj"));
    EXPECT_EQ(m_klient->lastAssistantText(), QStringLiteral("Jiný"));
}

// Only text frames are parsed, so the binary frame holding a valid response.created changes
// nothing, and failed is the only recorded state. A later event still moves the state, because an
// error event does not close the socket.
TEST_F(MacRealtimeClientTest, EventsArriveOverTheSocketAndBinaryIsIgnored)
{
    otevri();
    std::vector<Case> stavy;
    QObject::connect(m_klient.get(), &MacRealtimeClient::stateChanged,
                     [&] { stavy.push_back(m_klient->state().kind); });
    m_server.sendBinary(QByteArray(R"({"type":"response.created"})"));
    m_server.send({{"type", "error"}, {"error", {{"message", "Slow down"}}}});
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::failed; }));
    EXPECT_EQ(m_klient->state().text, QStringLiteral("Slow down"));
    EXPECT_EQ(stavy, std::vector<Case>{Case::failed}) << "the binary message did nothing";
    m_server.send({{"type", "response.created"}});
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::thinking; }));
    EXPECT_TRUE(m_klient->isOpen());
}

// The arguments string is parsed and passed on only when it is a JSON object. A missing,
// non-string, malformed or array value gives an empty object. Each call gets a
// conversation.item.create with the call_id and the tool result as a string, followed by a
// response.create.
TEST_F(MacRealtimeClientTest, FunctionCallRunsTheToolAndAsksForAResponse)
{
    auto calls = std::make_shared<std::vector<Calls>>();
    m_klient->setOnToolCall([calls](std::string nazev, json argumenty) {
        return zaznamenej(calls, std::move(nazev), std::move(argumenty));
    });
    otevri();
    struct TableCase {
        json udalost;
        json argumenty;
    };
    const std::vector<TableCase> pripady = {
        {{{"arguments", R"({"day":"today","n":3})"}}, {{"day", "today"}, {"n", 3}}},
        {json::object(), json::object()},
        {{{"arguments", "[1,2]"}}, json::object()},
        {{{"arguments", "{not json"}}, json::object()},
        {{{"arguments", 5}}, json::object()},
    };
    int cislo = 0;
    for (const TableCase &p : pripady) {
        // The message wait counts from zero, so both the calls and the received messages are
        // cleared for each row.
        calls->clear();
        m_server.clearReceived();
        const std::string id = "call_" + std::to_string(++cislo);
        json u = p.udalost;
        u["type"] = "response.function_call_arguments.done";
        u["name"] = "calendar_list";
        u["call_id"] = id;
        udalost(u);
        ASSERT_TRUE(m_server.waitForMessages(2)) << u.dump();
        ASSERT_EQ(calls->size(), 1u);
        EXPECT_EQ(calls->front().nazev, "calendar_list");
        EXPECT_EQ(calls->front().argumenty, p.argumenty) << u.dump();
        EXPECT_EQ(m_server.received(),
                  (QStringList{QString::fromStdString(
                                   json{{"type", "conversation.item.create"},
                                        {"item", {{"type", "function_call_output"}, {"call_id", id},
                                                  {"output", R"({"count":2,"ok":true})"}}}}
                                       .dump()),
                               QStringLiteral(R"({"type":"response.create"})")}));
    }
}

// With no tool callback the call is still answered, with a fixed error output. A missing call_id
// becomes an empty string.
TEST_F(MacRealtimeClientTest, FunctionCallWithoutCallbackAnswersToolUnavailable)
{
    otevri();
    udalost({{"type", "response.function_call_arguments.done"}, {"name", "x"}, {"arguments", "{}"}});
    ASSERT_TRUE(m_server.waitForMessages(2));
    const std::vector<json> prijate = m_server.receivedJson();
    EXPECT_EQ(prijate.at(0), (json{{"type", "conversation.item.create"},
                                   {"item",
                                    {{"type", "function_call_output"},
                                     {"call_id", ""},
                                     {"output", R"({"error":"Tool unavailable","ok":false})"}}}}));
    EXPECT_EQ(prijate.at(1), (json{{"type", "response.create"}}));
}

// Holding the secret request keeps start suspended while stop runs. stop(true) goes to idle and
// calls onStopped once. When the held answer arrives, start must neither open a socket nor change
// the state.
TEST_F(MacRealtimeClientTest, StopWhileTheSecretIsFetchedDropsIt)
{
    m_server.setHold(true);
    QCoro::Task<> start =
        m_klient->start(QStringLiteral("sk-test"), QStringLiteral("sage"), QStringLiteral("i"), json::array());
    ASSERT_TRUE(waitUntil([&] { return m_server.requests().size() == 1; }));
    EXPECT_EQ(m_klient->state().kind, Case::connecting);
    m_klient->stop(true);
    EXPECT_EQ(m_klient->state().kind, Case::idle);
    EXPECT_EQ(m_zastaveni, 1);

    m_server.release();
    mivoratest::run(std::move(start));
    // The secret was issued but never used.
    EXPECT_EQ(m_server.issued().size(), 1);
    EXPECT_EQ(m_klient->state().kind, Case::idle);
    EXPECT_FALSE(m_klient->isOpen());
    EXPECT_FALSE(m_server.waitForConnection(std::chrono::milliseconds(200)));
    EXPECT_TRUE(m_server.connections().empty());
}

// Without a conversation the toggle does nothing. Switching off while listening goes to idle,
// zeroes the level and sends nothing. Switching on sends input_audio_buffer.clear and listens,
// even from thinking.
TEST_F(MacRealtimeClientTest, MicrophoneToggleOffAndOn)
{
    m_klient->toggleMicrophone();
    EXPECT_TRUE(m_klient->microphoneEnabled()) << "no conversation, nothing to switch";

    otevri();
    m_klient->toggleMicrophone();
    EXPECT_FALSE(m_klient->microphoneEnabled());
    EXPECT_EQ(m_klient->state().kind, Case::idle);
    EXPECT_EQ(m_klient->level(), 0);
    EXPECT_FALSE(m_server.waitForMessages(1, std::chrono::milliseconds(100)));

    udalost({{"type", "response.created"}});
    m_klient->toggleMicrophone();
    EXPECT_TRUE(m_klient->microphoneEnabled());
    EXPECT_EQ(m_klient->state().kind, Case::listening);
    ASSERT_TRUE(m_server.waitForMessages(1));
    EXPECT_EQ(m_server.receivedTypes(), QStringList{QStringLiteral("input_audio_buffer.clear")});

    // Off while thinking keeps thinking; on again listens.
    udalost({{"type", "response.created"}});
    m_klient->toggleMicrophone();
    EXPECT_EQ(m_klient->state().kind, Case::thinking);
    m_klient->toggleMicrophone();
    EXPECT_EQ(m_klient->state().kind, Case::listening);
}

// Turning the microphone off stops capture. A response.done turns capture back on, yet
// microphoneEnabled stays false and the state becomes listening.
TEST_F(MacRealtimeClientTest, ResponseDoneTurnsCaptureBackOn)
{
    POTREBUJE_ZVUK();
    otevri();
    EXPECT_TRUE(m_klient->audio().captureEnabled());
    m_klient->toggleMicrophone();
    EXPECT_FALSE(m_klient->audio().captureEnabled());
    udalost({{"type", "response.done"}});
    EXPECT_TRUE(m_klient->audio().captureEnabled());
    EXPECT_FALSE(m_klient->microphoneEnabled());
    EXPECT_EQ(m_klient->state().kind, Case::listening);
}

// Both delta event names are played. A delta that is not a string or not valid base64 is dropped.
// An odd byte count is cut to whole 16-bit frames, so three bytes play as two.
TEST_F(MacRealtimeClientTest, AudioDeltaPlaysWholeFramesOfValidBase64)
{
    POTREBUJE_ZVUK();
    otevri();
    udalost({{"type", "response.audio.delta"}, {"delta", QByteArray("\x01\x02\x03").toBase64().toStdString()}});
    udalost({{"type", "response.output_audio.delta"}, {"delta", "not base64!"}});
    udalost({{"type", "response.output_audio.delta"}, {"delta", 12}});
    udalost({{"type", "response.output_audio.delta"}, {"delta", QByteArray("\x04\x05").toBase64().toStdString()}});
    // The fake devices share played with their own thread, so it is read under their mutex.
    const std::lock_guard zamceno(m_audio->mutex);
    EXPECT_EQ(m_audio->played, (QList<QByteArray>{QByteArray("\x01\x02"), QByteArray("\x04\x05")}));
}

// speaking follows a delta only after a delay, hence the waits. When playback ends, the microphone
// decides the next state: idle when off, listening when on. Toggling during speaking never ends
// it.
TEST_F(MacRealtimeClientTest, PlaybackDrivesSpeakingAndTheMicrophoneDecidesWhatFollows)
{
    POTREBUJE_ZVUK();
    otevri();
    const json delta = {{"type", "response.output_audio.delta"}, {"delta", "AAAAAA=="}};
    udalost(delta);
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::speaking; }));

    // Switched on while speaking: the buffer is cleared, speaking goes on.
    m_klient->toggleMicrophone();
    m_klient->toggleMicrophone();
    EXPECT_EQ(m_klient->state().kind, Case::speaking);
    ASSERT_TRUE(m_server.waitForMessages(1));
    EXPECT_EQ(m_server.receivedTypes(), QStringList{QStringLiteral("input_audio_buffer.clear")});

    // Switched off while speaking: speaking goes on, then idle.
    m_klient->toggleMicrophone();
    EXPECT_EQ(m_klient->state().kind, Case::speaking);
    FakeAudioDevices::finishPlayback(*m_audio);
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::idle; }));

    // With the microphone on, the end of playback listens again.
    m_klient->toggleMicrophone();
    udalost(delta);
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::speaking; }));
    FakeAudioDevices::finishPlayback(*m_audio);
    ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::listening; }));
}

// Capture happens on a separate thread. Every block must reach the socket as an append message, in
// capture order, and the level meter must come to about 1 from the last block.
TEST_F(MacRealtimeClientTest, CapturedAudioReachesTheServerInOrder)
{
    POTREBUJE_ZVUK();
    otevri();
    QList<QByteArray> bloky;
    // Twenty blocks of 64 samples, each block filled with its own byte value, so the order of the
    // messages can be checked.
    for (int i = 0; i < 20; ++i)
        bloky.append(QByteArray(2 * 64, char(i)));
    // Full scale last, so the meter ends at 1.
    bloky.append(QByteArray("\x00\x80", 2).repeated(64));
    // Delivered from a thread of its own, as the sound server does.
    std::thread zvukovyVlakno([&] {
        for (const QByteArray &block : bloky)
            FakeAudioDevices::capture(*m_audio, block);
    });
    zvukovyVlakno.join();
    ASSERT_TRUE(m_server.waitForMessages(int(bloky.size())));
    QStringList ocekavane;
    for (const QByteArray &block : bloky)
        ocekavane.append(QString::fromLatin1(MacRealtimeClient::appendMessage(block)));
    EXPECT_EQ(m_server.received(), ocekavane);
    EXPECT_TRUE(waitUntil([&] { return m_klient->level() > 0.99; })) << "the level of full-scale samples";
}

// Each way the socket can end must fail with a non-empty text, close the conversation and zero the
// level, without calling onStopped. The ways are a clean close, an abnormal close, a dropped
// connection and a message one byte over s_maxMessage. Only the clean close and the oversized
// message have fixed texts.
TEST_F(MacRealtimeClientTest, EndOfTheConnectionFailsTheConversation)
{
    struct TableCase {
        const char *nazev;
        std::function<void(FakeRealtimeServer &)> end;
        QString text;
    };
    const std::vector<TableCase> pripady = {
        {"closed", [](FakeRealtimeServer &s) { s.close(); },
         lokalizuj(QStringLiteral("Hlasová služba ukončila spojení."))},
        {"closed with an error", [](FakeRealtimeServer &s) { s.close(QWebSocketProtocol::CloseCodeAbnormalDisconnection); },
         {}},
        {"dropped", [](FakeRealtimeServer &s) { s.drop(); }, {}},
        {"message over the cap", [](FakeRealtimeServer &s) { s.sendLarge(MacRealtimeClient::s_maxMessage + 1); },
         lokalizuj(QStringLiteral("Hlasová služba poslala příliš velkou zprávu."))},
    };
    for (const TableCase &p : pripady) {
        // Each row opens again after the previous row's failure, so start must work from a failed
        // state.
        otevri();
        p.end(m_server);
        // The long timeout leaves room for a dropped connection to be noticed.
        ASSERT_TRUE(waitUntil([&] { return m_klient->state().kind == Case::failed; }, std::chrono::seconds(20))) << p.nazev;
        if (!p.text.isEmpty())
            EXPECT_EQ(m_klient->state().text, p.text) << p.nazev;
        EXPECT_FALSE(m_klient->state().text.isEmpty()) << p.nazev;
        EXPECT_FALSE(m_klient->isOpen()) << p.nazev;
        EXPECT_EQ(m_klient->level(), 0) << p.nazev;
        EXPECT_EQ(m_zastaveni, 0) << p.nazev << ": the controller keeps its conversation";
    }
}

// Each secret answer maps to a text, and a failed start can be followed by another start. The
// server error shows the status with the first 400 bytes of the long body. The size check confirms
// that those bytes decode as whole UTF-8 characters.
TEST_F(MacRealtimeClientTest, SecretRequestFailuresShowTheirText)
{
    const QString dlouhe = QString::fromUtf8(FakeRealtimeServer::longBody().left(400));
    struct TableCase {
        FakeRealtimeServer::SecretAnswer odpoved;
        const char *klic;
        QString text;
    };
    const TableCase pripady[] = {
        {FakeRealtimeServer::SecretAnswer::invalidKey, "sk-test",
         lokalizuj(QStringLiteral("OpenAI API klíč je neplatný nebo nemá oprávnění."))},
        {FakeRealtimeServer::SecretAnswer::issue, "sk-wrong",
         lokalizuj(QStringLiteral("OpenAI API klíč je neplatný nebo nemá oprávnění."))},
        {FakeRealtimeServer::SecretAnswer::noCredit, "sk-test", lokalizuj(QStringLiteral("Na OpenAI účtu došly API kredity."))},
        {FakeRealtimeServer::SecretAnswer::serverError, "sk-test", QStringLiteral("OpenAI HTTP 500: ") + dlouhe},
        {FakeRealtimeServer::SecretAnswer::noValue, "sk-test",
         lokalizuj(QStringLiteral("OpenAI nevrátilo krátkodobý hlasový token."))},
    };
    for (const TableCase &p : pripady) {
        m_server.setSecretAnswer(p.odpoved);
        spust(QString::fromUtf8(p.klic));
        EXPECT_EQ(m_klient->state(), MacRealtimeClientState::failed(p.text)) << m_klient->state().text.toStdString();
        EXPECT_FALSE(m_klient->isOpen());
    }
    EXPECT_EQ(dlouhe.toUtf8().size(), 400);
    EXPECT_TRUE(m_server.connections().empty());
    EXPECT_EQ(m_zastaveni, 0);

    // No service at the address at all: the transport's own text.
    FakeRealtimeServer jinde;
    const QUrl adresa = jinde.address();
    jinde.stopListening();
    m_settings->setValue(QStringLiteral("openai.baseURL"), adresa.toString());
    spust();
    EXPECT_EQ(m_klient->state().kind, Case::failed);
    EXPECT_FALSE(m_klient->state().text.isEmpty());
}

// When the fake devices refuse permission, start fails with the microphone-denied text. With no
// input format it fails with the unavailable text. In both cases the conversation is closed and
// onStopped is not called.
TEST_F(MacRealtimeClientTest, AudioStartFailureClosesTheConversation)
{
    POTREBUJE_ZVUK();
    {
        const std::lock_guard zamceno(m_audio->mutex);
        m_audio->allowed = false;
    }
    spust();
    EXPECT_EQ(m_klient->state(),
              MacRealtimeClientState::failed(MacAudioError(MacAudioError::Case::microphoneDenied).text()));
    EXPECT_FALSE(m_klient->isOpen());

    {
        const std::lock_guard zamceno(m_audio->mutex);
        m_audio->allowed = true;
        m_audio->input.reset();
    }
    spust();
    EXPECT_EQ(m_klient->state(),
              MacRealtimeClientState::failed(MacAudioError(MacAudioError::Case::microphoneUnavailable).text()));
    EXPECT_FALSE(m_klient->isOpen());
    EXPECT_EQ(m_zastaveni, 0);
}

// stop(true) after a failure keeps the failed state and its text, turns the microphone back on,
// zeroes the level and still calls onStopped. stop(false) on an open conversation with the
// microphone off goes to idle and turns the microphone back on, but does not call onStopped.
TEST_F(MacRealtimeClientTest, StopAfterFailureKeepsItsText)
{
    m_server.setSecretAnswer(FakeRealtimeServer::SecretAnswer::noCredit);
    spust();
    const MacRealtimeClientState selhani = m_klient->state();
    ASSERT_EQ(selhani.kind, Case::failed);
    m_klient->stop(true);
    EXPECT_EQ(m_klient->state(), selhani);
    EXPECT_TRUE(m_klient->microphoneEnabled());
    EXPECT_EQ(m_klient->level(), 0);
    EXPECT_EQ(m_zastaveni, 1);

    m_server.setSecretAnswer(FakeRealtimeServer::SecretAnswer::issue);
    otevri();
    m_klient->toggleMicrophone();
    m_klient->stop(false);
    EXPECT_EQ(m_klient->state().kind, Case::idle);
    EXPECT_TRUE(m_klient->microphoneEnabled());
    EXPECT_FALSE(m_klient->isOpen());
    EXPECT_EQ(m_zastaveni, 1);
}
