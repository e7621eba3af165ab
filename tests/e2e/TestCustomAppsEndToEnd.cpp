// Custom apps on the phone's whole road: the phone hands over its apps,
// the Mac adds one of its own; the status names only the Mac's app's tools,
// the phone still calls any offered tool, and the switch takes them away.
#include "CompanionTestEnv.h"
#include "FakeMcpServer.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestCertificates.h"
#include "TestRelay.h"
#include "Wait.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "MacCustomAppsService.h"
#include "MacIntegrationSettings.h"
#include "MacKeychain.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"

#include <gtest/gtest.h>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

TEST(CustomAppsEndToEnd, StatusNamesTheMacsAppsAndThePhoneCallsThroughTheDispatcher)
{
    FakeMcpServer server;
    server.setTools(json::parse(R"([{"name":"hledej","description":"Hledá."}])"));
    server.setCallHandler([](const json &) { return json{{"content", {{{"type", "text"}, {"text", "nalezeno"}}}}}; });

    CompanionTestEnv env;
    TestRelay relay;
    ASSERT_TRUE(relay.listen());
    SimulatedPhone telefon(env.environment().spojeni);
    Companion::Environment prostredi = env.environment();
    prostredi.customAppsCA = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
    auto companion = std::make_unique<Companion>(RelayFixtures::pairedMac(relay, telefon), prostredi);
    companion->setRelayAdresa(relay.address().toString());
    QCoro::waitFor(companion->spust());
    telefon.connectSession();
    ASSERT_TRUE(mivoratest::run(telefon.waitReady(20s)));

    MacCustomAppsService &aplikace = companion->customApps();
    mivoratest::run(aplikace.saveApp(std::nullopt, QStringLiteral("Moje"), server.address(), QString()));
    const QString macId = aplikace.apps().back().id;
    const std::string telefonId = "telefon";
    mivoratest::run(telefon.send(
        MacPayload{MacPayload::CustomApps{{{telefonId, "Z telefonu", server.address(QStringLiteral("/t")).toStdString(), "tok"}}}},
        "apps"));

    // The status after the phone's list: the Mac's app's tool only.
    std::vector<std::string> vlastni;
    while (auto zprava = mivoratest::run(telefon.next(20s))) {
        const auto *stav = std::get_if<MacPayload::Status>(&zprava->payload.value);
        if (!stav || aplikace.apps().size() < 2 || aplikace.tools().size() < 2)
            continue;
        vlastni.clear();
        for (const ToolDescriptor &t : stav->value.tools)
            if (t.name.starts_with("mac.custom."))
                vlastni.push_back(t.name);
        break;
    }
    const std::string macNastroj = "mac.custom." + QString(macId).remove(u'-').left(8).toStdString() + ".hledej";
    EXPECT_EQ(vlastni, std::vector<std::string>{macNastroj});

    // The phone's app's tool is offered and runs, though the status omits it.
    const std::string telefonNastroj = "mac.custom.telefon.hledej";
    ASSERT_TRUE(aplikace.handles(telefonNastroj));
    const auto zavolej = [&telefon](const std::string &nazev) {
        return callTool(telefon, nazev, json::object());
    };
    auto [ok, odpoved] = zavolej(telefonNastroj);
    EXPECT_TRUE(ok);
    EXPECT_EQ(odpoved, (json{{"ok", true}, {"app", "Z telefonu"}, {"text", "nalezeno"}}));
    EXPECT_EQ(server.requests().back().header("Authorization"), QByteArray("Bearer tok"));

    companion->integrations().setCustomApps(false);
    ASSERT_TRUE(waitUntil([&aplikace] { return !aplikace.active() && aplikace.tools().empty(); }));
    std::tie(ok, odpoved) = zavolej(macNastroj);
    EXPECT_FALSE(ok);
    EXPECT_EQ(odpoved["error"], "Nástroj " + macNastroj + " tenhle Mac nemá.");

    mivoratest::run(MacKeychain::deleteItem(MacCustomAppsService::tokenAccount(QString::fromStdString(telefonId))));
}
