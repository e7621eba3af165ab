// The web search tool group: when it is offered, and one call through it to
// the OpenAI address named in the settings.
#include "FakeOpenAI.h"
#include "MacIntegrationSettings.h"
#include "NastrojeWebu.h"
#include "OpenAIService.h"
#include "RunTask.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using nlohmann::json;

namespace {

class Environment
{
public:
    Environment()
        : m_settings(std::make_shared<QSettings>(m_slozka.filePath(QStringLiteral("s.ini")), QSettings::IniFormat))
        , m_switches(*m_settings)
    {
    }

    NastrojeWebu skupina()
    {
        return NastrojeWebu(m_switches, m_settings, [this] { return udaje; });
    }

    QTemporaryDir m_slozka;
    std::shared_ptr<QSettings> m_settings;
    MacIntegrationSettings m_switches;
    NastrojeWebu::Credentials udaje{QStringLiteral("sk-1"), QStringLiteral("cs")};
};

ToolGroup::Outcome zavolej(NastrojeWebu &skupina, json argumenty)
{
    return mivoratest::run(skupina.run("mac.web.search", std::move(argumenty), "r1"));
}

} // namespace

struct Gateway {
    const char *popis;
    bool toggle;
    QString klic;
    bool nabizi;
};

class NastrojeWebuGate : public ::testing::TestWithParam<Gateway> {};

TEST_P(NastrojeWebuGate, OffersTheToolOnlyWithTheSwitchOnAndAKey)
{
    Environment p;
    p.m_switches.setWebSearch(GetParam().toggle);
    p.udaje.apiKey = GetParam().klic;
    NastrojeWebu skupina = p.skupina();
    EXPECT_EQ(skupina.offer(), GetParam().nabizi ? NastrojeWebu::descriptors() : std::vector<lintrel::ToolDescriptor>{});
    EXPECT_TRUE(skupina.handles("mac.web.search"));
}

INSTANTIATE_TEST_SUITE_P(Table, NastrojeWebuGate,
                         ::testing::Values(Gateway{"OffWithoutKey", false, {}, false},
                                           Gateway{"OffWithKey", false, QStringLiteral("sk-1"), false},
                                           Gateway{"OnWithoutKey", true, {}, false},
                                           Gateway{"OnWithKey", true, QStringLiteral("sk-1"), true}),
                         [](const auto &info) { return std::string(info.param.popis); });

TEST(NastrojeWebu, SearchesAtTheConfiguredAddressWithTheKeyAndLanguageOfTheMoment)
{
    FakeOpenAI server;
    server.setBody(R"({"output":[
        {"type":"web_search_call","action":{"type":"search","sources":[{"type":"url","url":"https://meteo.example/","title":"Meteo"}]}},
        {"type":"message","content":[{"type":"output_text","text":"Slunečno.","annotations":[]}]}]})");
    Environment p;
    p.m_settings->setValue(OpenAIService::s_addressKey, server.address().toString());
    NastrojeWebu skupina = p.skupina();
    // Changed after the group was made: the call reads them when it runs.
    p.udaje = {QStringLiteral("sk-2"), QStringLiteral("fr")};

    const ToolGroup::Outcome vysledek = zavolej(skupina, json{{"query", "počasí"}});

    EXPECT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.object,
              (json{{"answer", "Slunečno."}, {"sources", json::array({{{"title", "Meteo"}, {"url", "https://meteo.example/"}}})}}));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, QStringLiteral("/v1/responses"));
    EXPECT_EQ(server.requests()[0].authorization, QByteArray("Bearer sk-2"));
    EXPECT_EQ(json::parse(server.requests()[0].body.toStdString())["input"],
              "Answer in language code fr. Search the public web for: počasí");
}

struct Refusal {
    const char *popis;
    json argumenty;
    QString klic;
    std::string text;
};

class NastrojeWebuRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(NastrojeWebuRefusal, AnswersWithAnErrorObject)
{
    FakeOpenAI server;
    server.setResponse({401, R"({"error":{"message":"Incorrect API key provided."}})", "application/json", {}});
    Environment p;
    p.m_settings->setValue(OpenAIService::s_addressKey, server.address().toString());
    p.udaje.apiKey = GetParam().klic;
    NastrojeWebu skupina = p.skupina();

    const ToolGroup::Outcome vysledek = zavolej(skupina, GetParam().argumenty);

    EXPECT_FALSE(vysledek.ok);
    EXPECT_EQ(vysledek.object, (json{{"error", GetParam().text}}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NastrojeWebuRefusal,
    ::testing::Values(Refusal{"NoQuery", json::object(), QStringLiteral("sk-1"), "Chybí vyhledávací dotaz."},
                      Refusal{"QueryNotText", json{{"query", 5}}, QStringLiteral("sk-1"), "Chybí vyhledávací dotaz."},
                      Refusal{"EmptyQuery", json{{"query", ""}}, QStringLiteral("sk-1"), "Chybí vyhledávací dotaz."},
                      // The key was withdrawn after the catalog offered the tool.
                      Refusal{"KeyGone", json{{"query", "q"}}, {}, "Chybí OpenAI API klíč."},
                      Refusal{"ServiceRefuses", json{{"query", "q"}}, QStringLiteral("sk-1"),
                                "Incorrect API key provided."}),
    [](const auto &info) { return std::string(info.param.popis); });
