// The conversation half of the voice controller: readiness, starting and
// stopping, the tools offered to the model and the calls it makes.
#include "FakeAudioDevices.h"
#include "MacKeychain.h"
#include "MacRealtimeClient.h"
#include "MacVoiceController.h"

#include <QSettings>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace lintrel;
using json = nlohmann::json;

namespace {

// Builds a descriptor with the summary Souhrn, the given risk and an empty object schema by
// default; the last field is false in every test here.
ToolDescriptor nastroj(std::string nazev, ToolRisk risk = ToolRisk::safeRead,
                       std::string parametry = R"({"type":"object","properties":{}})")
{
    return ToolDescriptor{std::move(nazev), "Souhrn", risk, std::move(parametry), false};
}

// Executor body that records each name and argument set in the caller's vector and answers with
// one fixed success result, so tests can check both what reached it and what came back.
QCoro::Task<json> zaznamenej(std::vector<std::pair<std::string, json>> *calls, std::string nazev, json argumenty)
{
    calls->emplace_back(std::move(nazev), std::move(argumenty));
    co_return json{{"ok", true}, {"events", json::array()}};
}

// Fixture building a controller whose realtime client runs over fake audio devices, with every
// overlay show or hide recorded in m_panel.
class MacVoiceConversationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_slozka.isValid());
        m_settings = std::make_shared<QSettings>(m_slozka.filePath("s.ini"), QSettings::IniFormat);
        // Readiness tests rely on starting with no stored key.
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
        m_hlas = std::make_unique<MacVoiceController>(
            m_settings, std::make_unique<MacRealtimeClient>(
                            m_settings, std::make_unique<MacAudioSession>(std::make_unique<FakeAudioDevices>())));
        // Each visibility change is appended, so tests can check both order and count.
        m_hlas->setOverlayVisibleCallback([this](bool viditelny) { m_panel.push_back(viditelny); });
    }
    // What a test stored leaves with it.
    void TearDown() override
    {
        // Members are destroyed in reverse order, so m_panel and m_catalog would go before m_hlas;
        // releasing the controller here keeps the callbacks that capture the fixture from
        // outliving them.
        m_hlas.reset();
        QCoro::waitFor(MacKeychain::deleteItem(QStringLiteral("openai.apiKey")));
    }

    // configure takes a catalog reader, an executor and a pairing check; the reader returns
    // m_catalog, so a test can change the catalog after configuring.
    void nastav(bool paired, std::vector<ToolDescriptor> catalog = {}, MacVoiceController::ToolExecutor vykonavac = {})
    {
        m_catalog = std::move(catalog);
        // paired is captured by value, so the pairing answer stays fixed until the next call to
        // nastav.
        m_hlas->configure([this] { return m_catalog; }, std::move(vykonavac), [paired] { return paired; });
    }

    QTemporaryDir m_slozka;
    std::shared_ptr<QSettings> m_settings;
    std::unique_ptr<MacVoiceController> m_hlas;
    std::vector<ToolDescriptor> m_catalog;
    std::vector<bool> m_panel;
};

} // namespace

TEST(VoiceInstructions, AreFiveExactLinesInComposedForm)
{
    const QString &text = MacVoiceController::s_instructions;
    // The length is checked in UTF-8 bytes, so every accented letter counts by its encoded size.
    EXPECT_EQ(text.toUtf8().size(), 539);
    EXPECT_EQ(text.split(QLatin1Char('\n')).size(), 5);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    // The comparison fails if any accented letter is stored as a base letter plus a combining
    // mark.
    EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Jsi hlasová asistentka Mivora na Macu.")));
}

TEST(VoiceTools, DescriptorsBecomeFunctionToolsTheModelAccepts)
{
    struct TableCase {
        ToolDescriptor descriptor;
        std::optional<std::string> nazev;
    };
    // mac.custom. has 11 characters, so 53 more make exactly 64; the next case adds one more for
    // 65, which is refused.
    const std::string dlouhy64 = "mac.custom." + std::string(53, 'a');
    // Dots become underscores, while hyphens and underscores pass unchanged. Forbidden risk,
    // parameters that are not JSON or not an object, a non-ASCII letter, a space or a name over 64
    // characters give no tool.
    const TableCase pripady[] = {
        {nastroj("mac.calendar.list"), "mac_calendar_list"},
        {nastroj("mac.web.search", ToolRisk::change), "mac_web_search"},
        {nastroj("mac.files.delete", ToolRisk::forbidden), std::nullopt},
        {nastroj("mac.notes.list", ToolRisk::safeRead, "not json"), std::nullopt},
        {nastroj("mac.notes.list", ToolRisk::safeRead, "[1,2]"), std::nullopt},
        // Names the model would refuse would fail the whole session.
        {nastroj("mac.custom.čtení"), std::nullopt},
        {nastroj("mac.custom.a b"), std::nullopt},
        {nastroj(dlouhy64), std::string(dlouhy64).replace(3, 1, "_").replace(10, 1, "_")},
        {nastroj(dlouhy64 + "a"), std::nullopt},
        {nastroj("mac.custom.app-1.tool_2"), "mac_custom_app-1_tool_2"},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.descriptor.name + " " + p.descriptor.parametersJSON);
        // A descriptor that cannot be offered comes back as nullopt instead of a tool.
        const std::optional<json> tool = MacVoiceController::realtimeTool(p.descriptor);
        ASSERT_EQ(tool.has_value(), p.nazev.has_value());
        if (!tool)
            continue;
        // An offered tool carries the underscore name, the summary as its description and the
        // parameters parsed from the descriptor's JSON.
        EXPECT_EQ(*tool, (json{{"type", "function"},
                               {"name", *p.nazev},
                               {"description", "Souhrn"},
                               {"parameters", json::parse(p.descriptor.parametersJSON)}}));
    }
}

TEST_F(MacVoiceConversationTest, ModelCallsRunTheDottedToolThroughTheExecutor)
{
    std::vector<std::pair<std::string, json>> calls;
    nastav(true, {nastroj("mac.calendar.list")}, [&calls](std::string nazev, json argumenty) {
        return zaznamenej(&calls, std::move(nazev), std::move(argumenty));
    });

    // The model uses the underscore name; the executor receives the dotted one with the arguments
    // unchanged, and its result is returned as is.
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_calendar_list", json{{"from", "2026-01-01"}})),
              (json{{"ok", true}, {"events", json::array()}}));
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].first, "mac.calendar.list");
    EXPECT_EQ(calls[0].second, (json{{"from", "2026-01-01"}}));

    const json neznamy{{"ok", false}, {"error", "Unknown tool"}};
    // The dotted name is not accepted from the model, and a name missing from the catalog is
    // unknown too; neither reaches the executor, as the unchanged count shows.
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac.calendar.list", json::object())), neznamy);
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_calendar_create", json::object())), neznamy);
    EXPECT_EQ(calls.size(), 1U);

    // Configuring again without an executor keeps the tool known but answers that it is
    // unavailable.
    nastav(true, {nastroj("mac.calendar.list")});
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_calendar_list", json::object())),
              (json{{"ok", false}, {"error", "Tool unavailable"}}));
}

TEST_F(MacVoiceConversationTest, RepeatedCallsReadTheCatalogOnlyForANameNotSeenBefore)
{
    std::vector<std::pair<std::string, json>> calls;
    int reads = 0;
    m_catalog = {nastroj("mac.calendar.list")};
    // Counting catalog reads shows whether lookups are cached between calls.
    m_hlas->configure([this, &reads] { ++reads; return m_catalog; },
                      [&calls](std::string nazev, json argumenty) {
                          return zaznamenej(&calls, std::move(nazev), std::move(argumenty));
                      },
                      [] { return true; });

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_calendar_list", json::object()))["ok"], true);
    // Three calls with the same name needed one read.
    EXPECT_EQ(reads, 1);

    // A tool that joined the catalog later is found by reading it again.
    m_catalog.push_back(nastroj("mac.notes.list"));
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_notes_list", json::object()))["ok"], true);
    // Only the new name caused a second read.
    EXPECT_EQ(reads, 2);
    // A name it never held is still unknown.
    EXPECT_EQ(QCoro::waitFor(m_hlas->handleToolCall("mac_mail_send", json::object())),
              (json{{"ok", false}, {"error", "Unknown tool"}}));
    // Three calendar calls and one notes call; the unknown name never reached the executor.
    ASSERT_EQ(calls.size(), 4U);
    EXPECT_EQ(calls[3].first, "mac.notes.list");
}

TEST_F(MacVoiceConversationTest, StartIsRefusedWithTheReasonUntilPairedAndKeyed)
{
    // Nothing configured: no pairing check means no phone.
    m_hlas->toggle();
    EXPECT_FALSE(m_hlas->continuous());
    // The pairing check is refused before the key is looked at.
    EXPECT_EQ(m_hlas->credentialProblem(), MacVoiceController::noPhoneText());

    nastav(false);
    m_hlas->trigger();
    EXPECT_FALSE(m_hlas->continuous());
    EXPECT_EQ(m_hlas->credentialProblem(), MacVoiceController::noPhoneText());

    nastav(true);
    m_hlas->toggle();
    EXPECT_FALSE(m_hlas->continuous());
    // Once pairing passes, the missing key becomes the reason.
    EXPECT_EQ(m_hlas->credentialProblem(), MacVoiceController::noApiKeyText());
    // No refused start showed the panel.
    EXPECT_TRUE(m_panel.empty());

    QCoro::waitFor(m_hlas->setApiKeyFromPhone(QStringLiteral("  sk-test  ")));
    // After the trimmed key is stored, the readiness check passes and the problem text is cleared.
    EXPECT_TRUE(m_hlas->checkReady());
    EXPECT_TRUE(m_hlas->credentialProblem().isEmpty());
}

TEST_F(MacVoiceConversationTest, TriggerOnlyBringsThePanelBackAndToggleEnds)
{
    nastav(true);
    QCoro::waitFor(m_hlas->setApiKeyFromPhone(QStringLiteral("sk-test")));

    // The first trigger starts a continuous conversation and shows the panel.
    m_hlas->trigger();
    EXPECT_TRUE(m_hlas->continuous());
    EXPECT_EQ(m_panel, std::vector<bool>{true});

    // A trigger while running does not stop it; it only shows the panel again.
    m_hlas->trigger();
    EXPECT_TRUE(m_hlas->continuous());
    EXPECT_EQ(m_panel, (std::vector<bool>{true, true}));

    // toggle ends the conversation, hides the panel and returns the realtime client to idle.
    m_hlas->toggle();
    EXPECT_FALSE(m_hlas->continuous());
    EXPECT_EQ(m_panel.back(), false);
    EXPECT_EQ(m_hlas->realtime().state().kind, MacRealtimeClientState::Case::idle);

    m_hlas->toggle();
    EXPECT_TRUE(m_hlas->continuous());
    // stop ends a running conversation and hides the panel as toggle does.
    m_hlas->stop();
    EXPECT_FALSE(m_hlas->continuous());
    EXPECT_EQ(m_panel.back(), false);
}
