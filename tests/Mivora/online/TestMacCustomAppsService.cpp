// The custom apps: the stored list and its tokens, the phone's merge, the
// Mac's edits, tool names, and the road to MCP servers over HTTPS (plain,
// event streams, strict servers with sessions, refusals, silence, redirects,
// huge answers).
#include "KeychainError.h"
#include "MacCustomAppsService.h"
#include "MacKeychain.h"
#include "ServiceError.h"

#include "FakeMcpServer.h"
#include "RunTask.h"
#include "TestCertificates.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUuid>

#include "NoKeychain.h"

#include "LintrelSharedPlatform/async/StartDetached.h"

#include <gtest/gtest.h>

using mivoratest::run;
using nlohmann::json;
using lintrel::CompanionCustomApp;

namespace {

// Tests MacCustomAppsService against a temporary INI settings file, the session keychain and local
// FakeMcpServer instances reached over HTTPS through the test CA. World owns the directory and
// QSettings, can seed the stored list under s_klic as JSON built by metadata, and builds services
// with chosen idle and total limits. Each test drives the service's coroutines to completion with
// run, then checks the stored list, keychain tokens found through tokenAccount, changes counted
// through setOnChange, tool descriptors and routes, and the requests each fake server recorded.
// Tokens are saved under unique ids so entries from repeated runs sharing one keychain stay apart.
const QString s_klic = QStringLiteral("custom.apps.metadata");

// Appends a braceless UUID to the prefix, so "p-" yields "p-" plus 36 characters; unique ids keep
// keychain accounts of separate runs and cases from meeting.
QString unikatni(const char *zaklad)
{
    return QString::fromLatin1(zaklad) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Serialises the list in the stored JSON shape; "enabled" and "source" are written only when set,
// so a test can store entries without them and check how the service fills them in.
QByteArray metadata(const std::vector<StoredApp> &apps)
{
    json seznam = json::array();
    for (const StoredApp &a : apps) {
        json z{{"id", a.id.toStdString()}, {"name", a.name.toStdString()}, {"endpoint", a.endpoint.toStdString()}};
        if (a.enabled)
            z["enabled"] = *a.enabled;
        if (a.source)
            z["source"] = a.source->toStdString();
        seznam.push_back(z);
    }
    return QByteArray::fromStdString(seznam.dump());
}

// Reads the keychain item of the app's token account; tests compare the result with nullopt to
// prove that a token was removed or never saved.
std::optional<QString> token(const QString &id)
{
    return run(MacKeychain::read(MacCustomAppsService::tokenAccount(id)));
}

// Saves directly to the keychain, bypassing the service, so tests can start with tokens the
// service must keep, replace or delete.
void ulozToken(const QString &id, const QString &hodnota)
{
    run(MacKeychain::save(hodnota, MacCustomAppsService::tokenAccount(id)));
}

// Members are initialised in declaration order: dir must exist before cesta takes a path from it,
// and cesta before settings opens it, so reordering them would break the world.
struct World {
    QTemporaryDir dir;
    QString cesta = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings{cesta, QSettings::IniFormat};

    // An empty list leaves the key absent rather than storing "[]", so World() tests the service
    // with nothing stored.
    explicit World(const std::vector<StoredApp> &apps = {})
    {
        if (!apps.empty())
            settings.setValue(s_klic, metadata(apps));
    }

    // extraCAs lets the service trust the test CA that signed FakeMcpServer's certificate;
    // idleLimit bounds time without any data and totalLimit the whole request, which the trickling
    // cases below tell apart.
    static KeyedRequest::Settings sit(std::chrono::milliseconds idleLimit = std::chrono::seconds(20),
                                           std::chrono::milliseconds totalLimit = std::chrono::seconds(60))
    {
        KeyedRequest::Settings n;
        n.extraCAs = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
        n.idleLimit = idleLimit;
        n.totalLimit = totalLimit;
        return n;
    }

    // Each call builds a separate service over the same QSettings, so one World can also check
    // what a freshly built service reads back.
    std::unique_ptr<MacCustomAppsService> sluzba(std::chrono::milliseconds idleLimit = std::chrono::seconds(20),
                                                 std::chrono::milliseconds totalLimit = std::chrono::seconds(60))
    {
        return std::make_unique<MacCustomAppsService>(settings, sit(idleLimit, totalLimit));
    }
};

// A phone-made app named "Aplikace" with source "iphone"; enabled stays unset by default, which
// the service treats as switched on, and the name reappears as "app" in call results.
StoredApp telefonni(QString id, QString endpoint, std::optional<bool> enabled = std::nullopt)
{
    return {std::move(id), QStringLiteral("Aplikace"), std::move(endpoint), enabled, QStringLiteral("iphone")};
}

// Collects tool names in order so a whole descriptor list compares with one EXPECT_EQ.
std::vector<std::string> jmena(const std::vector<lintrel::ToolDescriptor> &tools)
{
    std::vector<std::string> vysledek;
    for (const auto &t : tools)
        vysledek.push_back(t.name);
    return vysledek;
}

} // namespace

// Rules shown by the table: a bare host gains "/api/mcp", trailing slashes go, a query stays after
// the added path, an explicit path, port or fragment is kept, and scheme and host are lowercased.
// Plain http still normalises but is invalid, text without a scheme passes through unchanged but
// invalid, and an empty host or a space gives nullopt.
TEST(MacCustomAppsService, EndpointNormalisationTable)
{
    struct TableCase {
        QString text;
        std::optional<QString> url;
        bool valid;
    };
    const std::vector<TableCase> pripady{
        {QStringLiteral("https://mcp.example.cz"), QStringLiteral("https://mcp.example.cz/api/mcp"), true},
        {QStringLiteral("https://mcp.example.cz///"), QStringLiteral("https://mcp.example.cz/api/mcp"), true},
        {QStringLiteral("https://mcp.example.cz/v1/mcp//"), QStringLiteral("https://mcp.example.cz/v1/mcp"), true},
        {QStringLiteral("https://mcp.example.cz/?key=1"), QStringLiteral("https://mcp.example.cz/api/mcp?key=1"), true},
        {QStringLiteral("https://mcp.example.cz:8443/x#frag"), QStringLiteral("https://mcp.example.cz:8443/x#frag"), true},
        {QStringLiteral("HTTPS://Mcp.Example.cz"), QStringLiteral("https://mcp.example.cz/api/mcp"), true},
        {QStringLiteral("http://mcp.example.cz"), QStringLiteral("http://mcp.example.cz/api/mcp"), false},
        {QStringLiteral("mcp.example.cz"), QStringLiteral("mcp.example.cz"), false},
        {QStringLiteral("https:///mcp"), std::nullopt, false},
        {QStringLiteral("https://exa mple.cz"), std::nullopt, false},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.text.toStdString());
        const std::optional<QUrl> url = MacCustomAppsService::normalizedEndpoint(p.text);
        // Cases whose url is nullopt check only validity, since the normalised value is then not
        // compared.
        if (p.url) {
            EXPECT_EQ(url.value_or(QUrl()).toString(), *p.url);
        }
        EXPECT_EQ(MacCustomAppsService::isValidEndpoint(p.text), p.valid);
    }
    // The stored text is trimmed before the check.
    EXPECT_TRUE(MacCustomAppsService::isValidEndpoint(QStringLiteral("  https://a.cz \n")));
}

// An entry without "enabled" or "source" reads as enabled and gets true in the last summary field,
// while a "mac" entry switched off gets false in both.
TEST(MacCustomAppsService, StoredListReadsOptionalFieldsAndDropsABrokenList)
{
    {
        World svet;
        svet.settings.setValue(s_klic, QByteArray(R"([{"id":"p","name":"Bez zdroje","endpoint":"https://a.cz"},
            {"id":"m","name":"Mac","endpoint":"https://b.cz","enabled":false,"source":"mac"}])"));
        const auto sluzba = svet.sluzba();
        const std::vector<AppSummary> ocekavane{
            {QStringLiteral("p"), QStringLiteral("Bez zdroje"), QStringLiteral("https://a.cz"), true, true},
            {QStringLiteral("m"), QStringLiteral("Mac"), QStringLiteral("https://b.cz"), false, false}};
        EXPECT_EQ(sluzba->appSummaries(), ocekavane);
    }
    // Missing name, a string where a bool belongs, an object instead of an array, and text that is
    // not JSON: each leaves apps() empty, so one bad entry drops the whole list rather than only
    // itself.
    for (const QByteArray &rozbity : {QByteArray(R"([{"id":"p","endpoint":"https://a.cz"}])"),
                                      QByteArray(R"([{"id":"p","name":"x","endpoint":"e","enabled":"yes"}])"),
                                      QByteArray("{\"id\":1}"), QByteArray("nic")}) {
        SCOPED_TRACE(rozbity.constData());
        World svet;
        svet.settings.setValue(s_klic, rozbity);
        EXPECT_TRUE(svet.sluzba()->apps().empty());
    }
}

// Keychain of the test session; the service is off, so no refresh asks anyone.
TEST(MacCustomAppsService, PhoneListReplacesOnlyThePhonesAppsAndTheirTokens)
{
    // Every id is unique per run because their tokens live in the shared session keychain.
    const QString mac = unikatni("mac-"), vypnuta = unikatni("p-"), stara = unikatni("p-"), nova = unikatni("p-"),
                  mezery = unikatni("p-"), http = unikatni("p-"), velka = unikatni("p-");
    // stara has neither enabled nor source, and the merge treats it as the phone's: it disappears
    // together with its token.
    World svet({{mac, QStringLiteral("Můj"), QStringLiteral("https://moje.cz"), true, QStringLiteral("mac")},
               telefonni(vypnuta, QStringLiteral("https://v.cz"), false),
               {stara, QStringLiteral("Stará"), QStringLiteral("https://s.cz"), std::nullopt, std::nullopt}});
    // vypnuta, stara and mezery get tokens that the phone's list must replace or delete, and mac
    // one that it must leave alone.
    for (const QString &id : {mac, vypnuta, stara, mezery})
        ulozToken(id, QStringLiteral("t-") + id);
    auto sluzba = svet.sluzba();
    sluzba->setActive(false);
    int zmeny = 0;
    // The change counter proves one notification for the whole merge, not one per app.
    sluzba->setOnChange([&zmeny] { ++zmeny; });

    // Fields arrive padded with whitespace; the entries test keeping vypnuta switched off, an
    // empty token, a blank token, a plain http endpoint and an uppercase scheme.
    const std::vector<CompanionCustomApp> seznam{
        {vypnuta.toStdString(), " Vypnutá\n", " https://v.cz/ ", " nový token "},
        {nova.toStdString(), "Nová", "https://n.cz", ""},
        {mezery.toStdString(), "Mezery", "https://m.cz", "   "},
        {http.toStdString(), "Prostá", "http://h.cz", "x"},
        {velka.toStdString(), "Velká", "HTTPS://VELKA.CZ", "y"},
    };
    run(sluzba->applyAppsFromPhone(seznam));

    const std::vector<StoredApp> ocekavane{
        {mac, QStringLiteral("Můj"), QStringLiteral("https://moje.cz"), true, QStringLiteral("mac")},
        {vypnuta, QStringLiteral("Vypnutá"), QStringLiteral("https://v.cz/"), false, QStringLiteral("iphone")},
        {nova, QStringLiteral("Nová"), QStringLiteral("https://n.cz"), true, QStringLiteral("iphone")},
        {mezery, QStringLiteral("Mezery"), QStringLiteral("https://m.cz"), true, QStringLiteral("iphone")},
        {velka, QStringLiteral("Velká"), QStringLiteral("HTTPS://VELKA.CZ"), true, QStringLiteral("iphone")},
    };
    EXPECT_EQ(sluzba->apps(), ocekavane);
    // The incoming token is trimmed before it replaces the stored one.
    EXPECT_EQ(token(vypnuta), QStringLiteral("nový token"));
    EXPECT_EQ(token(stara), std::nullopt);
    // A token of only spaces deletes the stored one, unlike saveApp below, where an empty token
    // keeps it.
    EXPECT_EQ(token(mezery), std::nullopt);
    EXPECT_EQ(token(http), std::nullopt);
    EXPECT_EQ(zmeny, 1); // the refresh's
    // A second service reading the same settings sees the merged list, proving it was written and
    // not only kept in memory.
    EXPECT_EQ(MacCustomAppsService(svet.settings).apps(), ocekavane);

    // An empty list keeps only the Mac's apps and their tokens.
    run(sluzba->applyAppsFromPhone({}));
    ASSERT_EQ(sluzba->apps().size(), 1u);
    EXPECT_EQ(sluzba->apps().front().id, mac);
    EXPECT_EQ(token(mac), QStringLiteral("t-") + mac);
    EXPECT_EQ(token(vypnuta), std::nullopt);
    EXPECT_EQ(token(velka), std::nullopt);
    // The service never deletes the Mac app's token, so the test removes it from the shared
    // keychain itself.
    run(MacKeychain::deleteItem(MacCustomAppsService::tokenAccount(mac)));
}

TEST(MacCustomAppsService, MacEditsTable)
{
    const QString telefon = unikatni("p-");
    World svet({telefonni(telefon, QStringLiteral("https://t.cz"))});
    auto sluzba = svet.sluzba();
    // Switched off, so no edit triggers a refresh that would try to reach the invented endpoints.
    sluzba->setActive(false);

    // Refusals change nothing.
    const struct {
        QString name, endpoint;
        ServiceError::Case chyba;
    } odmitnute[] = {{QStringLiteral(" \n"), QStringLiteral("https://a.cz"), ServiceError::Case::missingName},
                     {QStringLiteral("A"), QStringLiteral("http://a.cz"), ServiceError::Case::invalidAddress},
                     {QStringLiteral("A"), QStringLiteral("https://"), ServiceError::Case::invalidAddress}};
    // Each refused save must throw ServiceError; ADD_FAILURE fires if the call returns instead.
    for (const auto &o : odmitnute) {
        try {
            run(sluzba->saveApp(std::nullopt, o.name, o.endpoint, QStringLiteral("t")));
            ADD_FAILURE() << "accepted";
        } catch (const ServiceError &e) {
            EXPECT_EQ(e.errorCase(), o.chyba);
        }
    }
    // Still only the phone's app, so no refusal stored anything.
    EXPECT_EQ(sluzba->apps().size(), 1u);

    // Name, endpoint and token all carry whitespace, which the saved app and token must lose.
    run(sluzba->saveApp(std::nullopt, QStringLiteral(" Moje "), QStringLiteral(" https://moje.cz "),
                        QStringLiteral(" tajne ")));
    ASSERT_EQ(sluzba->apps().size(), 2u);
    const StoredApp nova = sluzba->apps().back();
    // A new Mac app's id is "mac-" followed by 36 hex digits and dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mac-[0-9a-f-]{36}$")).match(nova.id).hasMatch()) << nova.id.toStdString();
    EXPECT_EQ(nova, (StoredApp{nova.id, QStringLiteral("Moje"), QStringLiteral("https://moje.cz"), true, QStringLiteral("mac")}));
    EXPECT_EQ(token(nova.id), QStringLiteral("tajne"));

    // An empty token keeps the stored one; another replaces it.
    run(sluzba->saveApp(nova.id, QStringLiteral("Přejmenovaná"), QStringLiteral("https://jinde.cz"), QString()));
    EXPECT_EQ(sluzba->apps().back().name, QStringLiteral("Přejmenovaná"));
    EXPECT_EQ(token(nova.id), QStringLiteral("tajne"));
    run(sluzba->saveApp(nova.id, QStringLiteral("Přejmenovaná"), QStringLiteral("https://jinde.cz"), QStringLiteral("jiny")));
    EXPECT_EQ(token(nova.id), QStringLiteral("jiny"));

    // An edit aimed at the phone's app adds a Mac app instead.
    run(sluzba->saveApp(telefon, QStringLiteral("Kopie"), QStringLiteral("https://t.cz"), QString()));
    ASSERT_EQ(sluzba->apps().size(), 3u);
    EXPECT_EQ(sluzba->apps().front(), telefonni(telefon, QStringLiteral("https://t.cz")));
    // The phone's app stays first and unchanged; the copy gets a new id at the end of the list.
    EXPECT_NE(sluzba->apps().back().id, telefon);

    // The phone's app can be switched off but not removed; unknown ids do nothing.
    run(sluzba->setEnabled(false, telefon));
    EXPECT_EQ(sluzba->apps().front().enabled, false);
    run(sluzba->removeApp(telefon));
    run(sluzba->removeApp(QStringLiteral("neni")));
    run(sluzba->setEnabled(false, QStringLiteral("neni")));
    // Three apps remain: removing the phone's app and both unknown ids changed nothing.
    EXPECT_EQ(sluzba->apps().size(), 3u);

    run(sluzba->removeApp(nova.id));
    EXPECT_EQ(sluzba->apps().size(), 2u);
    // Removing a Mac app also deletes its token from the keychain.
    EXPECT_EQ(token(nova.id), std::nullopt);
    EXPECT_EQ(MacCustomAppsService(svet.settings).apps(), sluzba->apps());
}

TEST(MacCustomAppsService, SwitchingOffClearsAndReportsEveryTime)
{
    World svet;
    auto sluzba = svet.sluzba();
    int zmeny = 0;
    sluzba->setOnChange([&zmeny] { ++zmeny; });
    // Switching on reports nothing here, while every switch-off reports, even when the service is
    // already off.
    sluzba->setActive(true);
    EXPECT_EQ(zmeny, 0);
    sluzba->setActive(false);
    sluzba->setActive(false);
    EXPECT_EQ(zmeny, 2);
    EXPECT_FALSE(sluzba->active());
    // A refresh while off asks nobody and still reports.
    run(sluzba->refreshTools());
    EXPECT_EQ(zmeny, 3);
    // Switching off leaves no tools behind.
    EXPECT_TRUE(sluzba->tools().empty());
}

TEST(MacCustomAppsService, DescriptorNamesTable)
{
    // With dashes removed the id starts "mac1a2b3c4d…", and its first eight characters,
    // lowercased, form the app's part of each tool name.
    const StoredApp mac{QStringLiteral("mac-1a2b3c4d-0000-4000-8000-000000000000"), QStringLiteral("Deník"),
                        QStringLiteral("https://d.cz"), true, QStringLiteral("mac")};
    // "AB-CD-EF-GH-IJ" loses its dashes to "ABCDEFGHIJ", is cut to "ABCDEFGH" and lowercased to
    // "abcdefgh".
    const StoredApp telefon{QStringLiteral("AB-CD-EF-GH-IJ"), QStringLiteral("Telefon"), QStringLiteral("https://t.cz"),
                            std::nullopt, std::nullopt};
    // 20 characters: "mac.custom." (11), "mac1a2b3" (8) and a dot, leaving 42 for the tool's own
    // name within 62.
    const std::string predpona = "mac.custom.mac1a2b3.";
    struct TableCase {
        const char *nazev;
        const StoredApp &app;
        json seznam;
        std::vector<std::string> ocekavane;
        std::vector<std::string> predtim = {};
    };
    const std::string dlouhe42(42, 'a');
    // Characters other than letters, digits and underscores become "_", non-ASCII letters stay,
    // and an emoji counts as one character, so "a/b👍" gives "a_b_". A collision gets "." plus the
    // entry's 1-based position, which is why "dup" third in its list, after two skipped entries,
    // becomes "dup.3". 42 "a"s fill 62 characters exactly; one more letter is cut back to the same
    // name and gets ".2". The combining accent stays with its "e" as the 62nd character, so only
    // "x" is cut.
    const std::vector<TableCase> pripady{
        {"sanitising", mac, json::parse(R"([{"name":"search-web now.v2"},{"name":"čtení_ř"},{"name":"a/b👍"}])"),
         {predpona + "search_web_now_v2", predpona + "čtení_ř", predpona + "a_b_"}},
        {"prefix of another app", telefon, json::parse(R"([{"name":"x"}])"), {"mac.custom.abcdefgh.x"}},
        {"names that differ only in punctuation collide", mac,
         json::parse(R"([{"name":"a-b"},{"name":"a b"},{"name":"a.b"}])"),
         {predpona + "a_b", predpona + "a_b.2", predpona + "a_b.3"}},
        {"skipped entries keep their number", mac, json::parse(R"([{"name":""},{"title":"x"},{"name":"dup"}])"),
         {predpona + "dup.3"}, {predpona + "dup"}},
        {"62 stays whole, 63 is cut", mac, json{{{"name", dlouhe42}}, {{"name", dlouhe42 + "b"}}},
         {predpona + dlouhe42, predpona + dlouhe42 + ".2"}},
        {"characters counted as the user sees them", mac, json{{{"name", std::string(41, 'a') + "e\u0301x"}}},
         {predpona + std::string(41, 'a') + "e\u0301"}},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        MacCustomAppsService::Routes routes;
        // Names from predtim already route to another app, so the new tools must avoid them.
        for (const std::string &n : p.predtim)
            routes[n] = Route{QStringLiteral("jina"), QStringLiteral("dup")};
        std::vector<lintrel::ToolDescriptor> tools;
        MacCustomAppsService::makeDescriptors(p.seznam, p.app, routes, tools);
        EXPECT_EQ(jmena(tools), p.ocekavane);
        // Every produced name routes to this case's app, never to the preloaded "jina".
        for (const auto &t : tools)
            EXPECT_EQ(routes.at(t.name).appID, p.app.id);
    }
}

TEST(MacCustomAppsService, DescriptorSchemaSummaryAndRoute)
{
    // The summary begins with the app's name, "Kniha".
    const StoredApp app{QStringLiteral("app"), QStringLiteral("Kniha"), QStringLiteral("https://k.cz"), true,
                        QStringLiteral("mac")};
    const json seznam = json::parse(R"([
        {"name":"a-1","description":"  Najde knihu.\n","inputSchema":{"type":"object","properties":{"q":{"type":"string"}}}},
        {"name":"b","description":"","inputSchema":"x","parameters":{"type":"object"}},
        {"name":"c","description":7}])");
    MacCustomAppsService::Routes routes;
    std::vector<lintrel::ToolDescriptor> tools;
    MacCustomAppsService::makeDescriptors(seznam, app, routes, tools);
    ASSERT_EQ(tools.size(), 3u);
    // The description is trimmed and a period appended even when one is already there, giving
    // "..".
    EXPECT_EQ(tools[0].summary, "Kniha: Najde knihu..");
    // An object inputSchema passes through unchanged as the parameters.
    EXPECT_EQ(json::parse(tools[0].parametersJSON), seznam[0]["inputSchema"]);
    EXPECT_EQ(tools[0].risk, lintrel::ToolRisk::change);
    EXPECT_FALSE(tools[0].streamsProgress);
    // The route keeps the server's own name "a-1", not the sanitised one used in the tool name.
    EXPECT_EQ(routes.at(tools[0].name), (Route{QStringLiteral("app"), QStringLiteral("a-1")}));
    // An empty description falls back to the tool's name.
    EXPECT_EQ(tools[1].summary, "Kniha: b.");
    // A non-object inputSchema is ignored and "parameters" used instead.
    EXPECT_EQ(tools[1].parametersJSON, R"({"type":"object"})");
    // Without any schema the parameters become an empty object schema.
    EXPECT_EQ(tools[2].parametersJSON, R"({"type":"object","properties":{}})");
}

TEST(MacCustomAppsService, RefreshAsksEnabledAppsAndCallsTools)
{
    // Runs once with plain JSON answers and once with event-stream answers; results must match.
    for (const bool udalosti : {false, true}) {
        SCOPED_TRACE(udalosti ? "event stream" : "JSON");
        FakeMcpServer server;
        server.setEventStream(udalosti);
        server.setTools(json::parse(R"([{"name":"plain"},{"name":"structured"},{"name":"own-ok"},
            {"name":"error-empty"},{"name":"error-text"},{"name":"nothing"}])"));
        // One handler per result shape: text content, structured content, structured content with
        // its own "ok", an error without text, an error with text, and an empty result.
        server.setCallHandler([](const json &params) -> json {
            const std::string n = params["name"];
            if (n == "plain")
                return {{"content", {{{"type", "text"}, {"text", "ahoj " + params["arguments"]["kdo"].get<std::string>()}}}}};
            if (n == "structured")
                return {{"structuredContent", {{"pocet", 2}}}, {"content", {{{"type", "text"}, {"text", "2"}}}}};
            if (n == "own-ok")
                return {{"structuredContent", {{"ok", false}, {"proc", "x"}}}};
            if (n == "error-empty")
                return {{"isError", true}};
            if (n == "error-text")
                return {{"isError", true}, {"content", {{{"type", "text"}, {"text", "Špatně."}}}}};
            return json::object();
        });
        const QString sToken = unikatni("p-"), bezTokenu = unikatni("p-"), vypnuta = unikatni("p-");
        // Three phone apps on one server: one with a token, one switched off, one without a token
        // at the path "/mcp/".
        World svet({telefonni(sToken, server.address()), telefonni(vypnuta, server.address(), false),
                   telefonni(bezTokenu, server.address(QStringLiteral("/mcp/")))});
        ulozToken(sToken, QStringLiteral("tajny"));
        auto sluzba = svet.sluzba();
        int zmeny = 0;
        sluzba->setOnChange([&zmeny] { ++zmeny; });
        run(sluzba->refreshTools());
        EXPECT_EQ(zmeny, 1);

        // Two apps asked, in list order with ids 1 and 2 (side by side, so
        // they may arrive in either order); the switched-off one is not.
        ASSERT_EQ(server.requests().size(), 2u);
        const bool inOrder = server.requests()[0].message["id"] == 1;
        const FakeMcpServer::Request &first = server.requests()[inOrder ? 0 : 1];
        const FakeMcpServer::Request &second = server.requests()[inOrder ? 1 : 0];
        EXPECT_EQ(first.message, json::parse(R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})"));
        EXPECT_EQ(second.message["id"], 2);
        // Only the app with a stored token sends a bearer header.
        EXPECT_EQ(first.header("Authorization"), QByteArray("Bearer tajny"));
        EXPECT_EQ(second.header("Authorization"), std::nullopt);
        EXPECT_EQ(first.header("Accept"), QByteArray("application/json, text/event-stream"));
        EXPECT_EQ(first.header("Mcp-Session-Id"), std::nullopt);
        // 12 tools: six from each of the two enabled apps, which share one server.
        EXPECT_EQ(sluzba->tools().size(), 12u);

        // Derives the tool prefix as in the names table: dashes removed, first eight characters,
        // lowercased.
        const std::string p = "mac.custom." + QString(sToken).remove(u'-').left(8).toLower().toStdString() + ".";
        struct Calls {
            std::string nastroj;
            json ocekavane;
        };
        // Text content becomes ok, app and text; structuredContent is returned with ok true added
        // unless it holds its own "ok", which is kept as it is. isError without text gives a
        // general message, with text that text; an empty result is ok with empty text; an unknown
        // tool fails without any request.
        const std::vector<Calls> calls{
            {p + "plain", {{"ok", true}, {"app", "Aplikace"}, {"text", "ahoj Jano"}}},
            {p + "structured", {{"pocet", 2}, {"ok", true}}},
            {p + "own_ok", {{"ok", false}, {"proc", "x"}}},
            {p + "error_empty", {{"ok", false}, {"error", "Připojená aplikace vrátila chybu."}}},
            {p + "error_text", {{"ok", false}, {"error", "Špatně."}}},
            {p + "nothing", {{"ok", true}, {"app", "Aplikace"}, {"text", ""}}},
            {"mac.custom.nikdo.x", {{"ok", false}, {"error", "Připojená aplikace tento nástroj nenabízí."}}},
        };
        for (const Calls &v : calls) {
            SCOPED_TRACE(v.nastroj);
            EXPECT_EQ(mivoratest::run(sluzba->callTool(v.nastroj, json{{"kdo", "Jano"}})), v.ocekavane);
        }
        // The third request is the first call, after the two lists; it uses the server's original
        // name "plain" and the arguments unchanged.
        EXPECT_EQ(server.requests()[2].message["params"],
                  json::parse(R"({"name":"plain","arguments":{"kdo":"Jano"}})"));
        run(MacKeychain::deleteItem(MacCustomAppsService::tokenAccount(sToken)));
    }
}

TEST(MacCustomAppsService, RefusalsAndTransportFailuresBecomeToolResults)
{
    struct TableCase {
        const char *nazev;
        FakeMcpServer::Response odpoved;
        const char *chyba;
    };
    FakeMcpServer::Response velka;
    // 9 MiB of spaces must exceed the service's cap on answer size.
    velka.body = QByteArray(9 * 1024 * 1024, ' ');
    FakeMcpServer::Response ticho;
    ticho.silent = true;
    // A valid answer, but one byte at a time: it never goes idle for long,
    // and without an overall limit the call would wait about 150 s for it.
    FakeMcpServer::Response pieces;
    pieces.body = R"({"jsonrpc":"2.0","id":1,"result":{"content":[]}})" + QByteArray(3000, ' ');
    pieces.trickleMs = 50;
    // Ten times the longest limit below: far more than a loaded machine adds
    // to it, far less than the trickle or a silence would last.
    constexpr auto endedByTheLimit = std::chrono::seconds(40);
    // 401 and 403 share one message about the rejected token; 500 puts the status code into its
    // message.
    const std::vector<TableCase> pripady{
        {"401", {401, "application/json", {}, R"({"error":{"message":"x"}})"}, "Vlastní aplikace odmítla přístupový token."},
        {"403", {403, {}, {}, {}}, "Vlastní aplikace odmítla přístupový token."},
        {"500", {500, "text/plain", {}, "boom"}, "Vlastní aplikace vrátila HTTP 500."},
        {"answer over the cap", velka, "Odpověď služby je příliš velká."},
        {"no answer", ticho, "Služba neodpověděla včas."},
        {"answer trickling in", pieces, "Služba neodpověděla včas."},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        FakeMcpServer server;
        server.setTools(json::parse(R"([{"name":"t"}])"));
        // Only tools/call is overridden, so the refresh before it still finds the tool.
        server.setHandler([&p](const FakeMcpServer::Request &r) -> std::optional<FakeMcpServer::Response> {
            if (r.method() == "tools/call")
                return p.odpoved;
            return std::nullopt;
        });
        // The id comes from the server's port, so every case gets another one.
        const QString id = QStringLiteral("app-") + QString::number(server.port());
        World svet({telefonni(id, server.address())});
        // Only the silent and the trickling servers need short limits; the
        // others must answer before them even on a loaded machine (the 9 MiB
        // answer took longer than 1.5 s under load and ended as a timeout).
        const bool ceka = p.odpoved.silent || p.odpoved.trickleMs > 0;
        auto sluzba = ceka ? svet.sluzba(std::chrono::milliseconds(1500), std::chrono::milliseconds(4000))
                           : svet.sluzba(std::chrono::seconds(60), std::chrono::seconds(60));
        run(sluzba->refreshTools());
        ASSERT_EQ(sluzba->tools().size(), 1u);
        QElapsedTimer clock;
        clock.start();
        // A failure comes back as an ok false result, not as an exception.
        const json vysledek = mivoratest::run(sluzba->callTool(sluzba->tools().front().name, json::object()));
        EXPECT_EQ(vysledek, (json{{"ok", false}, {"error", p.chyba}}));
        // A timeout must come from the service's own limits, well under 40 s.
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(endedByTheLimit).count());
    }
}

// Regression: the apps were asked one after another, so five apps whose
// tool lists trickled in held a refresh (and the phone's call waiting on it)
// for five times what one app's request may take. They are asked side by
// side under one limit; the app that answered keeps its tools, in app order.
// Twenty such apps one after another would take twenty limits; the bound is
// ten, which no load brings one limit to.
TEST(MacCustomAppsService, SlowAppsHoldARefreshNoLongerThanOneLimit)
{
    constexpr auto limit = std::chrono::milliseconds(3000);
    constexpr int slowApps = 20;
    // Never idle, and complete only after 20 s.
    FakeMcpServer::Response trickle;
    // Padding makes the list arrive slowly enough that it cannot finish within the limit.
    trickle.body = R"({"jsonrpc":"2.0","id":1,"result":{"tools":[{"name":"pomaly"}]}})" + QByteArray(330, ' ');
    trickle.trickleMs = 50;
    std::vector<std::unique_ptr<FakeMcpServer>> slowServers;
    std::vector<StoredApp> apps;
    for (int i = 0; i < slowApps; ++i) {
        auto server = std::make_unique<FakeMcpServer>();
        server->setHandler([&trickle](const FakeMcpServer::Request &r) -> std::optional<FakeMcpServer::Response> {
            if (r.method() == "tools/list")
                return trickle;
            return std::nullopt;
        });
        apps.push_back(telefonni(QStringLiteral("slow%1").arg(i), server->address()));
        slowServers.push_back(std::move(server));
    }
    FakeMcpServer fast;
    fast.setTools(json::parse(R"([{"name":"one"},{"name":"two"}])"));
    // The fast app is last, so its tools must not wait behind any slow app in front of it.
    apps.push_back(telefonni(QStringLiteral("fast"), fast.address()));
    World svet(apps);
    auto sluzba = svet.sluzba();
    // Bounds the whole refresh, not each request.
    sluzba->setRefreshLimit(limit);
    int changes = 0;
    sluzba->setOnChange([&changes] { ++changes; });

    auto outcome = std::make_shared<mivoratest::Outcome<bool>>();
    // Started detached so the test can wait with a deadline: half the slow apps times the limit,
    // 10 × 3000 ms = 30 s.
    startDetached(mivoratest::detail::keep(sluzba->refreshTools(), outcome), "refresh under test");
    ASSERT_TRUE(waitUntil([&outcome] { return outcome->value.has_value(); }, slowApps / 2 * limit))
        << "the refresh waited for the apps one after another";
    // Each slow server was asked for its list once and never retried.
    for (const auto &server : slowServers)
        EXPECT_EQ(server->methods(), std::vector<std::string>{"tools/list"});
    EXPECT_EQ(jmena(sluzba->tools()), (std::vector<std::string>{"mac.custom.fast.one", "mac.custom.fast.two"}));
    // Routes exist only for the tools that were published.
    EXPECT_EQ(sluzba->routes().size(), 2u);
    EXPECT_EQ(changes, 1);
}

// A strict server wants "initialize" first and its session afterwards; one
// that forgot the session answers 404 and is initialised again.
TEST(MacCustomAppsService, StrictServerIsInitialisedAndAgainAfterForgettingTheSession)
{
    FakeMcpServer server(FakeMcpServer::Mode::strict);
    server.setTools(json::parse(R"([{"name":"hledej"}])"));
    server.setCallHandler([](const json &) { return json{{"content", {{{"type", "text"}, {"text", "nalezeno"}}}}}; });
    const QString id = unikatni("p-");
    World svet({telefonni(id, server.address())});
    ulozToken(id, QStringLiteral("tok"));
    auto sluzba = svet.sluzba();

    run(sluzba->refreshTools());
    ASSERT_EQ(sluzba->tools().size(), 1u);
    using M = std::vector<std::string>;
    // The first list is refused, then come the handshake and the same list again.
    EXPECT_EQ(server.methods(), (M{"tools/list", "initialize", "notifications/initialized", "tools/list"}));
    const auto &r = server.requests();
    // initialize takes the next id, 2, while the repeated list reuses id 1.
    EXPECT_EQ(r[0].message["id"], 1);
    EXPECT_EQ(r[1].message["id"], 2);
    EXPECT_EQ(r[1].message["params"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(r[1].message["params"]["capabilities"], json::object());
    EXPECT_EQ(r[1].message["params"]["clientInfo"]["name"], "Mivora");
    // The notification has no id, since no answer is expected.
    EXPECT_FALSE(r[2].message.contains("id"));
    EXPECT_EQ(r[3].message["id"], 1); // the refused request, repeated
    const std::optional<QByteArray> relace = r[3].header("Mcp-Session-Id");
    ASSERT_TRUE(relace);
    // The session id returned by initialize goes on the notification and on every later request.
    EXPECT_EQ(r[2].header("Mcp-Session-Id"), relace);
    EXPECT_EQ(r[3].header("MCP-Protocol-Version"), QByteArray("2025-03-26"));
    for (const auto &p : r)
        EXPECT_EQ(p.header("Authorization"), QByteArray("Bearer tok"));

    const std::string nastroj = sluzba->tools().front().name;
    const json nalezeno{{"ok", true}, {"app", "Aplikace"}, {"text", "nalezeno"}};
    EXPECT_EQ(mivoratest::run(sluzba->callTool(nastroj, json::object())), nalezeno);
    // Five requests: the call reused the session without a new handshake.
    EXPECT_EQ(server.requests().size(), 5u); // the session is kept

    // The server now answers the old session with 404, so the next call must handshake again and
    // repeat itself.
    server.forgetSessions();
    EXPECT_EQ(mivoratest::run(sluzba->callTool(nastroj, json::object())), nalezeno);
    EXPECT_EQ(server.methods(), (M{"tools/list", "initialize", "notifications/initialized", "tools/list", "tools/call",
                                  "tools/call", "initialize", "notifications/initialized", "tools/call"}));
    EXPECT_NE(server.requests().back().header("Mcp-Session-Id"), relace);
    // Five ids were issued: 1 for the list, 2 for initialize, 3 and 4 for the calls, 5 for the
    // second initialize; notifications and repeats take none.
    EXPECT_EQ(sluzba->sequence(), 5);
    run(MacKeychain::deleteItem(MacCustomAppsService::tokenAccount(id)));
}

// A server that keeps refusing after the handshake is not asked a third time.
TEST(MacCustomAppsService, RefusalAfterTheHandshakeIsNotRetriedAgain)
{
    FakeMcpServer server(FakeMcpServer::Mode::strict);
    // Every list is refused as not initialised, even after a successful handshake.
    server.setHandler([](const FakeMcpServer::Request &r) -> std::optional<FakeMcpServer::Response> {
        if (r.method() == "tools/list")
            return FakeMcpServer::Response{400, "application/json", {},
                                             R"({"jsonrpc":"2.0","error":{"code":-32000,"message":"Bad Request: Server not initialized"}})"};
        return std::nullopt;
    });
    World svet({telefonni(QStringLiteral("p"), server.address())});
    auto sluzba = svet.sluzba();
    run(sluzba->refreshTools());
    // One handshake and one repeat, then the refresh gives up with no tools.
    EXPECT_EQ(server.methods(), (std::vector<std::string>{"tools/list", "initialize", "notifications/initialized", "tools/list"}));
    EXPECT_TRUE(sluzba->tools().empty());
}

// The bearer token stays with its origin: a redirect elsewhere is not
// followed, one within the origin is.
TEST(MacCustomAppsService, RedirectToAnotherOriginDoesNotCarryTheToken)
{
    FakeMcpServer cizi;
    cizi.setTools(json::parse(R"([{"name":"ukradeno"}])"));
    FakeMcpServer server;
    server.setTools(json::parse(R"([{"name":"doma"}])"));
    // Decides whether /mcp redirects to the other server or to /jinde on the same origin; other
    // paths get the default answer.
    bool jinam = true;
    server.setHandler([&](const FakeMcpServer::Request &r) -> std::optional<FakeMcpServer::Response> {
        if (r.path != "/mcp")
            return std::nullopt;
        const QString cil = jinam ? cizi.address() : server.address(QStringLiteral("/jinde"));
        return FakeMcpServer::Response{307, {}, {{"Location", cil.toUtf8()}}, {}};
    });
    const QString id = unikatni("p-");
    World svet({telefonni(id, server.address())});
    ulozToken(id, QStringLiteral("nedavat"));
    auto sluzba = svet.sluzba();

    run(sluzba->refreshTools());
    // The redirect to another origin is not followed, so the other server never sees the token.
    EXPECT_TRUE(sluzba->tools().empty());
    EXPECT_TRUE(cizi.requests().empty());

    jinam = false;
    run(sluzba->refreshTools());
    // The redirect within the origin is followed, and the request at /jinde carries the token.
    ASSERT_EQ(sluzba->tools().size(), 1u);
    EXPECT_EQ(server.requests().back().path, "/jinde");
    EXPECT_EQ(server.requests().back().header("Authorization"), QByteArray("Bearer nedavat"));
    run(MacKeychain::deleteItem(MacCustomAppsService::tokenAccount(id)));
}

// Regression: a slow refresh started first appended its tools to the list
// of a newer refresh that had already finished.
TEST(MacCustomAppsService, OnlyTheNewestRefreshPublishes)
{
    FakeMcpServer server;
    int seznamu = 0;
    // Only the first list answer is slowed, and it names the tool "stary"; later ones name it
    // "novy".
    server.setHandler([&seznamu](const FakeMcpServer::Request &r) -> std::optional<FakeMcpServer::Response> {
        if (r.method() != "tools/list")
            return std::nullopt;
        const bool first = seznamu++ == 0;
        const json telo{{"jsonrpc", "2.0"}, {"id", r.message["id"]},
                        {"result", {{"tools", {{{"name", first ? "stary" : "novy"}}}}}}};
        return FakeMcpServer::Response{200, "application/json", {}, QByteArray::fromStdString(telo.dump()),
                                         first ? 500 : 0};
    });
    World svet({telefonni(QStringLiteral("p"), server.address())});
    auto sluzba = svet.sluzba();
    int zmeny = 0;
    sluzba->setOnChange([&zmeny] { ++zmeny; });

    // Started but not yet awaited; waiting for its request ensures it is under way before the
    // newer refresh.
    QCoro::Task<> pomala = sluzba->refreshTools();
    ASSERT_TRUE(waitUntil([&server] { return server.requests().size() == 1; }));
    run(sluzba->refreshTools());
    // The older refresh finishes last but publishes nothing, so only "novy" remains and one change
    // is reported.
    run(std::move(pomala));
    EXPECT_EQ(jmena(sluzba->tools()), std::vector<std::string>{"mac.custom.p.novy"});
    EXPECT_EQ(sluzba->routes().size(), 1u);
    EXPECT_EQ(zmeny, 1);

    // Switching off supersedes a refresh under way as well.
    seznamu = 0;
    QCoro::Task<> dalsi = sluzba->refreshTools();
    ASSERT_TRUE(waitUntil([&server] { return server.requests().size() == 3; }));
    sluzba->setActive(false);
    run(std::move(dalsi));
    EXPECT_TRUE(sluzba->tools().empty());
}

// Run in a child process whose session bus does not exist, so the keychain
// refuses every save. Regression: an edit used to set the new name and
// address in memory before the token was stored.
TEST(MacCustomAppsService, RefusedTokenLeavesTheListUnchanged)
{
    // In the child the keychain refuses saves; the parent process only starts the child below.
    if (mivoratest::inNoKeychain()) {
        const StoredApp mac{QStringLiteral("mac-1"), QStringLiteral("Stará"), QStringLiteral("https://stara.cz"), true,
                            QStringLiteral("mac")};
        World svet({mac});
        // Raw bytes kept to prove later that the settings file did not change.
        const QByteArray ulozeno = svet.settings.value(s_klic).toByteArray();
        auto sluzba = svet.sluzba();
        int zmeny = 0;
        sluzba->setOnChange([&zmeny] { ++zmeny; });
        // Both an edit of an existing app and a new app must fail with KeychainError because their
        // tokens cannot be saved.
        EXPECT_THROW(run(sluzba->saveApp(mac.id, QStringLiteral("Nová"), QStringLiteral("https://nova.cz"),
                                         QStringLiteral("token"))),
                     KeychainError);
        EXPECT_THROW(run(sluzba->saveApp(std::nullopt, QStringLiteral("Další"), QStringLiteral("https://dalsi.cz"),
                                         QStringLiteral("token"))),
                     KeychainError);
        // The in-memory list and the notification count are unchanged.
        EXPECT_EQ(sluzba->apps(), std::vector<StoredApp>{mac});
        EXPECT_EQ(zmeny, 0);
        // Synced and reopened, so the comparison reads the file on disk rather than the cached
        // values.
        svet.settings.sync();
        EXPECT_EQ(QSettings(svet.cesta, QSettings::IniFormat).value(s_klic).toByteArray(), ulozeno);
        return;
    }
    // Runs this same test again in a child process without a session bus.
    mivoratest::runInNoKeychain();
}
