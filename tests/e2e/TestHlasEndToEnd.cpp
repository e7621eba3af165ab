// The voice assistant on its whole road: the shortcut pressed on an X
// display opens the overlay and a conversation with the stand-in realtime
// service; the microphone's audio reaches the service and its speech is
// played; the model's function call runs a Mac tool through the approval
// and its result goes back to the model.
#include "CompanionTestEnv.h"
#include "Wait.h"
#include "FakeAudioDevices.h"
#include "FakeRealtimeServer.h"
#include "RelayFixtures.h"
#include "SimulatedPhone.h"
#include "TestRelay.h"
#include "RunTask.h"

#include "MacIntegrationSettings.h"
#include "MacVoiceController.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "PoznamkyStore.h"
#include "Schvalovani.h"
#include "VoiceOverlay.h"
#include "X11ShortcutSource.h"

#include <QProcess>
#include <QQuickView>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Upper bound for each waitUntil poll and each wait on the fake service or the phone in this test;
// the Display constructor uses its own 10 s and 20 s bounds.
constexpr auto s_limit = 20000ms;

/// A virtual X display of the test's own; the app grabs the shortcut there
/// and xdotool presses it as a keyboard would.
class Display
{
public:
    // Starts Xvfb on a display number it picks itself. m_jmeno stays empty if the server does not
    // start within 10 s or reports nothing within 20 s, and the test asserts on that empty value.
    Display()
    {
        // With -displayfd 1, Xvfb writes the display number it chose to its standard output once
        // it is ready, so no fixed number can clash with another display. With -nolisten tcp it
        // takes only local connections.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("640x480x24")});
        // The reported number, for example 5, becomes the name ":5" in the form that DISPLAY and
        // X11ShortcutSource take.
        if (m_xvfb.waitForStarted(10000) && waitUntil([this] { return m_xvfb.canReadLine(); }, 20s))
            m_jmeno = ":" + m_xvfb.readLine().trimmed();
    }
    // Asks Xvfb to exit and waits up to 10 s. The test declares the Display before the Companion,
    // so this runs after the app's shortcut source is gone.
    ~Display()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    [[nodiscard]] const QByteArray &jmeno() const { return m_jmeno; }

    // Presses keys such as "ctrl+alt+space" with xdotool on this display only. DISPLAY is set in
    // the child's environment, not the test's. The result is true only when xdotool finishes
    // within 10 s with exit code 0.
    [[nodiscard]] bool stiskni(const QString &klavesy) const
    {
        QProcess proces;
        QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
        prostredi.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_jmeno));
        proces.setProcessEnvironment(prostredi);
        proces.start(QStringLiteral("xdotool"), {QStringLiteral("key"), klavesy});
        return proces.waitForFinished(10000) && proces.exitCode() == 0;
    }

private:
    QProcess m_xvfb;
    QByteArray m_jmeno;
};

/// 2048 frames of a 440 Hz tone at half scale, 48 kHz float mono.
QByteArray ton()
{
    // 2048 frames of 4-byte floats give 8192 bytes, about 43 ms at 48 kHz. The loop below writes
    // every sample, so the uninitialised buffer ends up fully filled.
    QByteArray data(2048 * 4, Qt::Uninitialized);
    auto *samples = reinterpret_cast<float *>(data.data());
    // Sample i is 0.5·sin(2π·440·i/48000): i = 0 gives 0, and the peaks reach ±0.5.
    for (int i = 0; i < 2048; ++i)
        samples[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 48000.0));
    return data;
}

// Returns false for an empty list.
bool obsahuje(const std::vector<json> &zpravy, const std::function<bool(const json &)> &podminka)
{
    return std::any_of(zpravy.begin(), zpravy.end(), podminka);
}

} // namespace

TEST(HlasEndToEnd, TheShortcutOpensAConversationThatHearsSpeaksAndRunsTools)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        << "xdotool is missing; run scripts/install-deps.sh";
    // Declared first so it is destroyed last. Locals go in reverse order, so Xvfb outlives the
    // fake service, the environment and the Companion that grabbed the shortcut on it.
    const Display displej;
    ASSERT_FALSE(displej.jmeno().isEmpty()) << "Xvfb did not start";

    FakeRealtimeServer sluzba;
    CompanionTestEnv env;
    {
        // The settings object lives only in this block, so its destructor writes the INI file
        // before the Companion reads it.
        QSettings nastaveni(env.settingsFile(), QSettings::IniFormat);
        nastaveni.setValue(QStringLiteral("openai.baseURL"), sluzba.address().toString());
        nastaveni.setValue(QStringLiteral("integration.notes.enabled"), true);
    }
    Companion::Environment prostredi = env.environment();
    // The fake service's CA is handed to the app so it can verify the service that openai.baseURL
    // points at.
    prostredi.openAiCA = FakeRealtimeServer::ca();
    auto audio = std::make_shared<FakeAudioDevices::State>();
    // The one shared State is how the test feeds microphone audio in and sees what was played;
    // every FakeAudioDevices the app creates uses it.
    prostredi.audio = [audio] { return std::make_unique<FakeAudioDevices>(audio); };
    const QByteArray jmenoDispleje = displej.jmeno();
    // Captures the display name by value, so the factory does not depend on how long the local
    // lives.
    prostredi.shortcutSources = [jmenoDispleje] {
        std::vector<std::unique_ptr<ShortcutSource>> zdroje;
        zdroje.push_back(std::make_unique<X11ShortcutSource>(jmenoDispleje));
        return zdroje;
    };

    TestRelay relay;
    ASSERT_TRUE(relay.listen());
    SimulatedPhone telefon(prostredi.spojeni);
    auto companion = std::make_unique<Companion>(RelayFixtures::pairedMac(relay, telefon), prostredi);
    companion->setRelayAdresa(relay.address().toString());
    MacVoiceController &hlas = companion->hlas();
    // Built on the controller before start-up. panel() can be null until the overlay shows, which
    // the wait below allows for.
    const VoiceOverlayController overlay(&hlas);
    QCoro::waitFor(companion->spust());
    telefon.connectSession();
    ASSERT_TRUE(mivoratest::run(telefon.waitReady(s_limit)));

    // The phone hands over the key; the shortcut is armed a moment after start-up.
    QCoro::waitFor(telefon.send(MacPayload{MacPayload::OpenAICredential{"sk-test"}}, "cred-1"));
    // Both must hold: the key delivered from the phone as an OpenAICredential payload, and
    // shortcut monitoring. Only then is hotkeyProblem checked for emptiness.
    ASSERT_TRUE(waitUntil([&hlas] { return hlas.hasApiKey() && hlas.monitoring(); }, s_limit));
    EXPECT_TRUE(hlas.hotkeyProblem().isEmpty()) << hlas.hotkeyProblem().toStdString();

    // The combination goes through the X server as a real keypress, so the app can see it only
    // through the grab its X11ShortcutSource made.
    ASSERT_TRUE(displej.stiskni(QStringLiteral("ctrl+alt+space")));
    ASSERT_TRUE(waitUntil([&overlay] { return overlay.panel() && overlay.panel()->isVisible(); }, s_limit));
    EXPECT_TRUE(hlas.continuous());
    ASSERT_TRUE(sluzba.waitForConnection(s_limit));
    ASSERT_TRUE(waitUntil([&hlas] { return hlas.realtime().state().kind == MacRealtimeClientState::Case::listening; },
                       s_limit));
    // Exactly one request has reached the fake service by the time the client listens. The session
    // object in its JSON body must carry the controller's instructions and a mac_notes_create
    // tool.
    ASSERT_EQ(sluzba.requests().size(), 1U);
    const json &session = sluzba.requests().front().json["session"];
    EXPECT_EQ(session["instructions"], MacVoiceController::s_instructions.toStdString());
    // session["tools"] is copied into a vector so obsahuje can search it by name.
    EXPECT_TRUE(obsahuje(std::vector<json>(session["tools"].begin(), session["tools"].end()),
                         [](const json &t) { return t["name"] == "mac_notes_create"; }));

    // The microphone reaches the service…
    FakeAudioDevices::capture(*audio, ton());
    ASSERT_TRUE(waitUntil(
        [&sluzba] {
            return sluzba.receivedTypes().contains(QStringLiteral("input_audio_buffer.append"));
        },
        s_limit));
    // Once the captured tone has been appended, the client's level must exceed 0.5.
    EXPECT_GT(hlas.realtime().level(), 0.5);

    // …and the service's speech is played.
    QByteArray rec(4800, Qt::Uninitialized);
    // 2400 little-endian 16-bit samples of a 220 Hz tone at 24 kHz with amplitude 8000. That is
    // 4800 bytes and 0.1 s of audio, sent base64-encoded as one delta.
    for (int i = 0; i < 2400; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(8000 * std::sin(2 * M_PI * 220 * i / 24000.0)), rec.data() + 2 * i);
    // response.created comes before the audio delta. After it the state must reach speaking while
    // the fake devices hold played audio.
    sluzba.send(json{{"type", "response.created"}});
    sluzba.send(json{{"type", "response.output_audio.delta"}, {"delta", rec.toBase64().toStdString()}});
    ASSERT_TRUE(waitUntil([&audio] {
        const std::lock_guard zamek(audio->mutex);
        return !audio->played.isEmpty();
    }, s_limit));
    ASSERT_TRUE(waitUntil([&hlas] { return hlas.realtime().state().kind == MacRealtimeClientState::Case::speaking; },
                       s_limit));
    // Playback is marked finished before response.done is sent; the wait below expects listening
    // once both have happened.
    FakeAudioDevices::finishPlayback(*audio);
    sluzba.send(json{{"type", "response.done"}});
    ASSERT_TRUE(waitUntil([&hlas] { return hlas.realtime().state().kind == MacRealtimeClientState::Case::listening; },
                       s_limit));

    // The model writes a note: the change waits for the user's approval,
    // then its result goes back and a new response is asked for.
    sluzba.send(json{{"type", "response.function_call_arguments.done"},
                      {"name", "mac_notes_create"},
                      {"call_id", "call_1"},
                      {"arguments", R"({"title":"Nákup","body":"mléko"})"}});
    // zadost() holding a value is the pending approval, and rozhodnout(true) grants it. The
    // function output is looked for only after that.
    ASSERT_TRUE(waitUntil([&companion] { return companion->schvalovani().zadost().has_value(); }, s_limit));
    companion->schvalovani().rozhodnout(true);
    // Scans every JSON message the service received and returns the first
    // conversation.item.create. It runs on each poll and once more to read the item.
    const auto vystup = [&sluzba]() -> std::optional<json> {
        for (const json &zprava : sluzba.receivedJson())
            if (zprava.value("type", "") == "conversation.item.create")
                return zprava;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&vystup] { return vystup().has_value(); }, s_limit));
    const json polozka = (*vystup())["item"];
    EXPECT_EQ(polozka["type"], "function_call_output");
    EXPECT_EQ(polozka["call_id"], "call_1");
    EXPECT_EQ(json::parse(polozka["output"].get<std::string>())["ok"], true);
    // The last message type the service received must be response.create.
    ASSERT_TRUE(waitUntil([&sluzba] { return sluzba.receivedTypes().endsWith(QStringLiteral("response.create")); },
                       s_limit));
    // The note store must now hold a note with the model's title and body, so the approved call
    // reached it.
    ASSERT_TRUE(std::any_of(companion->poznamky().vsechny().begin(), companion->poznamky().vsechny().end(),
                            [](const MivoraNote &n) { return n.title == "Nákup" && n.body == "mléko"; }));

    // The end button: the conversation closes and the panel goes away.
    hlas.stop();
    // Panel and state are checked right after stop() without waiting, so stop() must change both
    // before it returns. The service sees the socket close later, hence the poll.
    EXPECT_FALSE(overlay.panel()->isVisible());
    EXPECT_EQ(hlas.realtime().state().kind, MacRealtimeClientState::Case::idle);
    EXPECT_TRUE(waitUntil([&sluzba] { return !sluzba.isConnected(); }, s_limit));
}
