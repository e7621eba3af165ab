// The web search client against a stand-in for the Responses API: what it
// sends, how it reads answers, sources and refusals, and what it refuses to
// follow or accept.
#include "FakeOpenAI.h"
#include "LintrelSharedPlatform/web/KeyedRequest.h"
#include "RunTask.h"
#include "TestCertificates.h"
#include "LintrelSharedPlatform/web/WebSearchClient.h"

#include <QSslCertificate>

#include <gtest/gtest.h>

#include <variant>

using nlohmann::json;

namespace {

// The result, or the text the caller would report.
std::variant<WebSearchResult, QString> search(const QUrl &zaklad, QString dotaz = QStringLiteral("Kdo vyhrál?"),
                                              QString klic = QStringLiteral("sk-test"),
                                              WebSearchClient::Settings nastaveni = {})
{
    // The task from WebSearchClient::search is handed to mivoratest::run, and its value becomes
    // the result alternative. Anything thrown that derives from std::exception is caught and
    // turned into its what() text, so each test can compare the exact message the caller would
    // report. Exceptions of other types are not caught here.
    try {
        return mivoratest::run(
            WebSearchClient::search(std::move(dotaz), std::move(klic), QStringLiteral("cs"), zaklad, std::move(nastaveni)));
    } catch (const std::exception &e) {
        // what() is read as UTF-8 so that the Czech diacritics in the client's messages compare
        // equal with the QStringLiteral expectations.
        return QString::fromUtf8(e.what());
    }
}

QString chyba(const std::variant<WebSearchResult, QString> &vysledek)
{
    // When a result came back, this returns a fixed marker instead of calling std::get. A test
    // that wrongly succeeds then prints a readable mismatch rather than throwing
    // std::bad_variant_access.
    return std::holds_alternative<QString>(vysledek) ? std::get<QString>(vysledek) : QStringLiteral("(no error)");
}

QByteArray odpoved(json output)
{
    // This wraps the output items in the smallest body the reader accepts. For example,
    // odpoved(json::array()) gives {"id":"resp_1","output":[]}.
    return QByteArray::fromStdString(json{{"id", "resp_1"}, {"output", std::move(output)}}.dump());
}

// Without a title the "title" key is left out entirely rather than set to null. This drives the
// path where the host stands in as the title.
json zdroj(std::string url, std::optional<std::string> titulek = std::nullopt)
{
    json z{{"type", "url"}, {"url", std::move(url)}};
    if (titulek)
        z["title"] = *titulek;
    return z;
}

json hledani(json zdroje)
{
    // This is a web_search_call item whose action carries the given sources. It is the first of
    // the two places sources are read from, the other being citations in text parts.
    return json{{"type", "web_search_call"}, {"action", {{"type", "search"}, {"sources", std::move(zdroje)}}}};
}

json text(std::string t, json anotace = json::array())
{
    // Annotations default to an empty array, so a part without citations still has the key.
    return json{{"type", "output_text"}, {"text", std::move(t)}, {"annotations", std::move(anotace)}};
}

json zprava(json obsah)
{
    return json{{"type", "message"}, {"role", "assistant"}, {"content", std::move(obsah)}};
}

// This concatenates the chunk kolikrat times. Zero or a negative count gives an empty string.
std::string opakuj(const std::string &chunk, int kolikrat)
{
    std::string s;
    for (int i = 0; i < kolikrat; ++i)
        s += chunk;
    return s;
}

// "e" with a combining acute: one user-perceived character, two UTF-16 units.
const std::string s_e = "e\xcc\x81";

} // namespace

// Each row holds the test name, the query, the key and the exact text expected back.
struct Refusal {
    const char *popis;
    QString dotaz;
    QString klic;
    QString text;
};

class WebSearchRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(WebSearchRefusal, RefusesBeforeAnyRequest)
{
    FakeOpenAI server;
    // The exact refusal text is checked together with an empty request log. This shows that input
    // is rejected before any connection is made.
    EXPECT_EQ(chyba(search(server.address(), GetParam().dotaz, GetParam().klic)), GetParam().text);
    EXPECT_TRUE(server.requests().empty());
}

// When both the query and the key are blank, the query message is the one reported, so the query
// is checked first.
INSTANTIATE_TEST_SUITE_P(
    Table, WebSearchRefusal,
    ::testing::Values(Refusal{"BothBlank_QueryFirst", QStringLiteral("  \t"), QStringLiteral(" \n "),
                                QStringLiteral("Chybí vyhledávací dotaz.")},
                      Refusal{"BlankQuery", QStringLiteral("\n"), QStringLiteral("sk-test"),
                                QStringLiteral("Chybí vyhledávací dotaz.")},
                      Refusal{"BlankKey", QStringLiteral("počasí"), QStringLiteral(" \t"),
                                QStringLiteral("Chybí OpenAI API klíč.")}),
    [](const auto &info) { return std::string(info.param.popis); });

TEST(WebSearchClient, SendsOneRequestWithTheTrimmedKeyAndTheQueryCutAfterTrimming)
{
    FakeOpenAI server;
    server.setBody(odpoved(json::array({zprava(json::array({text("Ano.")}))})));
    QUrl zaklad = server.address();
    // A base with a path keeps it: "/proxy/" becomes "/proxy/v1/responses" in the request checked
    // below, with no doubled slash.
    zaklad.setPath(QStringLiteral("/proxy/"));
    // This builds 700 pairs of "e" plus an accent with whitespace on both sides. After trimming,
    // the cut leaves 600 pairs (1200 UTF-16 units), and it never leaves an "e" without its accent.
    const QString dotaz = QStringLiteral("  ") + QString::fromStdString(opakuj(s_e, 700)) + QStringLiteral(" \n");

    // The key carries a leading space and a trailing tab. The Authorization header below shows
    // them trimmed.
    const auto vysledek = search(zaklad, dotaz, QStringLiteral(" sk-test\t"));

    ASSERT_TRUE(std::holds_alternative<WebSearchResult>(vysledek)) << chyba(vysledek).toStdString();
    ASSERT_EQ(server.requests().size(), 1u);
    const FakeOpenAI::Request &p = server.requests().front();
    EXPECT_TRUE(p.post);
    EXPECT_EQ(p.path, QStringLiteral("/proxy/v1/responses"));
    EXPECT_EQ(p.authorization, QByteArray("Bearer sk-test"));
    EXPECT_EQ(p.contentType, QByteArray("application/json"));
    // The whole body is fixed: the model, store false, one web_search tool with medium context,
    // and an input that puts the language code before the query.
    const json ocekavane{
        {"model", "gpt-5"},
        {"store", false},
        {"tools", json::array({json{{"type", "web_search"}, {"search_context_size", "medium"}}})},
        {"input", "Answer in language code cs. Search the public web for: " + opakuj(s_e, 600)}};
    // Both sides are compared as parsed JSON, so key order and whitespace in the sent body do not
    // matter.
    EXPECT_EQ(json::parse(p.body.toStdString()), ocekavane);
}

struct Reading {
    const char *popis;
    json output;
    QString answer;
    // Each source is given as a (title, url) pair, in the order the result must list them.
    std::vector<std::pair<const char *, const char *>> sources;
};

class WebSearchReading : public ::testing::TestWithParam<Reading> {};

TEST_P(WebSearchReading, ReducesTheReplyToAnswerAndSources)
{
    FakeOpenAI server;
    server.setBody(odpoved(GetParam().output));
    const auto vysledek = search(server.address());
    ASSERT_TRUE(std::holds_alternative<WebSearchResult>(vysledek)) << chyba(vysledek).toStdString();
    // Sources are pushed in table order. WebSearchResult's equality therefore checks the order as
    // well as the content.
    WebSearchResult ocekavany{GetParam().answer, {}};
    for (const auto &[titulek, url] : GetParam().sources)
        ocekavany.sources.push_back({QString::fromUtf8(titulek), QString::fromUtf8(url)});
    EXPECT_EQ(std::get<WebSearchResult>(vysledek), ocekavany);
}

namespace {

std::vector<Reading> cteni()
{
    json deset = json::array();
    for (int i = 0; i < 10; ++i)
        deset.push_back(zdroj("https://s" + std::to_string(i) + ".example/", "S" + std::to_string(i)));
    json dvanact = json::array();
    // These 12 entries hold 8 distinct hosts, first seen as 0 through 7. Capping before removing
    // repeats would keep only 0, 1, 2, 3 and 4, so matching prvnichOsm shows that repeats are
    // dropped first.
    for (int i : {0, 1, 0, 2, 1, 3, 4, 2, 5, 6, 3, 7})
        dvanact.push_back(zdroj("https://s" + std::to_string(i) + ".example/", "S" + std::to_string(i)));
    const std::vector<std::pair<const char *, const char *>> prvnichOsm{
        {"S0", "https://s0.example/"}, {"S1", "https://s1.example/"}, {"S2", "https://s2.example/"},
        {"S3", "https://s3.example/"}, {"S4", "https://s4.example/"}, {"S5", "https://s5.example/"},
        {"S6", "https://s6.example/"}, {"S7", "https://s7.example/"}};

    // In the first row, B's citation repeats its URL under another title and is dropped, so the
    // first title wins. C's citation has no "type" and sits under an "url_citation" key, yet it is
    // still read.
    return {
        {"ActionSourcesThenCitationsWithoutRepeats",
         json::array({hledani(json::array({zdroj("https://a.example/1", "A"), zdroj("https://b.example/2", "B")})),
                      zprava(json::array({text(
                          "Odpověď.",
                          json::array({json{{"type", "url_citation"},
                                            {"start_index", 0},
                                            {"end_index", 3},
                                            {"url", "https://b.example/2"},
                                            {"title", "B znovu"}},
                                       json{{"url_citation", {{"url", "https://c.example/3"}, {"title", "C"}}}}}))}))}),
         QStringLiteral("Odpověď."),
         {{"A", "https://a.example/1"}, {"B", "https://b.example/2"}, {"C", "https://c.example/3"}}},
        // Another part's text is not answer, but its citations count.
        {"TextPartsJoinedWithoutSeparator",
         json::array({zprava(json::array(
             {text("  Praha"),
              json{{"type", "refusal"}, {"text", "ne"}, {"annotations", json::array({zdroj("https://r.example/")})}},
              text("má metro.\n")}))}),
         QStringLiteral("Prahamá metro."),
         {{"r.example", "https://r.example/"}}},
        {"SourceRules",
         json::array(
             {hledani(json::array({zdroj("http://plain.example/", "HTTP"), zdroj("https:///bez-hostu", "Bez hostu"),
                                   json{{"title", "Bez adresy"}}, json{{"url", 42}, {"title", "Číslo"}},
                                   zdroj("HTTPS://velka.example/", "Velká"), zdroj(" https://mezera.example/", "Mezera"),
                                   zdroj("https://bez-titulku.example/a?b=1"), zdroj("https://mezery.example/", " \t"),
                                   json{{"url", "https://cislo.example/"}, {"title", 7}},
                                   zdroj("https://ok.example/x", "  Titulek \n")})),
              zprava(json::array({text("ok")}))}),
         QStringLiteral("ok"),
         {{"bez-titulku.example", "https://bez-titulku.example/a?b=1"},
          {"mezery.example", "https://mezery.example/"},
          {"cislo.example", "https://cislo.example/"},
          {"Titulek", "https://ok.example/x"}}},
        {"TenSourcesKeepTheFirstEight", json::array({hledani(deset), zprava(json::array({text("ok")}))}),
         QStringLiteral("ok"), prvnichOsm},
        {"TwelveWithFourRepeatsKeepEightInFirstSeenOrder",
         json::array({hledani(dvanact), zprava(json::array({text("ok")}))}), QStringLiteral("ok"), prvnichOsm},
        {"LongAnswerCutByCharacters", json::array({zprava(json::array({text(" " + opakuj(s_e, 20000))}))}),
         QString::fromStdString(opakuj(s_e, 16000)),
         {}},
        // An array holding anything but objects counts as absent as a whole.
        {"OtherShapesPassedOver",
         json::array({json{{"type", "reasoning"}}, json{{"action", "x"}, {"content", "y"}},
                      json{{"action", {{"sources", json::array({zdroj("https://x.example/"), 1})}}},
                           {"content", json::array({text("ztraceno"), 1})}},
                      zprava(json::array({json{{"type", "output_text"}, {"text", 5}}, text("zůstalo")}))}),
         QStringLiteral("zůstalo"),
         {}},
    };
}

} // namespace

// Each instance is named after the row's popis, so a failing row shows up by name.
INSTANTIATE_TEST_SUITE_P(Table, WebSearchReading, ::testing::ValuesIn(cteni()),
                         [](const auto &info) { return std::string(info.param.popis); });

struct Failure {
    const char *popis;
    int status;
    QByteArray telo;
    QByteArray contentType;
    QString text;
};

class WebSearchFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(WebSearchFailure, ReportsAClearText)
{
    FakeOpenAI server;
    // The fields are the status, the body, the content type and no extra headers.
    server.setResponse({GetParam().status, GetParam().telo, GetParam().contentType, {}});
    EXPECT_EQ(chyba(search(server.address())), GetParam().text);
    // Even 429 and 5xx statuses produce exactly one request.
    EXPECT_EQ(server.requests().size(), 1u) << "nothing is retried";
}

namespace {

// 401 and 429 bodies carry a string error.message, which is passed on as is. Error bodies without
// that shape fall back to the status text. Success bodies of any wrong shape, or with a blank
// answer, give the single unreadable-reply text.
std::vector<Failure> selhani()
{
    const QString necitelna = QStringLiteral("Webové hledání vrátilo nečitelnou odpověď.");
    const QByteArray typ = "application/json";
    // NestedTooDeep sends 100000 opening brackets and must end in the unreadable-reply text.
    // OverTheCap is all 'x' and so not JSON, yet it gets the size message, which shows that the
    // size limit is checked before parsing.
    return {
        {"RefusedKeyGivesTheServiceMessage", 401,
         R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","code":"invalid_api_key"}})",
         typ, QStringLiteral("Incorrect API key provided.")},
        {"ExhaustedQuotaGivesTheServiceMessage", 429,
         R"({"error":{"message":"You exceeded your current quota.","type":"insufficient_quota","code":"insufficient_quota"}})",
         typ, QStringLiteral("You exceeded your current quota.")},
        {"HtmlErrorPageGivesTheStatus", 502, "<html><body>Bad gateway</body></html>", "text/html",
         QStringLiteral("Webové hledání selhalo (HTTP 502).")},
        {"ErrorWithoutObjectGivesTheStatus", 500, R"({"error":"boom"})", typ,
         QStringLiteral("Webové hledání selhalo (HTTP 500).")},
        {"ErrorMessageNotTextGivesTheStatus", 400, R"({"error":{"message":42}})", typ,
         QStringLiteral("Webové hledání selhalo (HTTP 400).")},
        // The JSON reader's own message names internals; the user gets ours.
        {"SuccessNotJson", 200, "<html>ok</html>", "text/html", necitelna},
        {"SuccessNotAnObject", 200, "[]", typ, necitelna},
        {"OutputNotAnArray", 200, R"({"output":{}})", typ, necitelna},
        {"OutputWithANonObject", 200, R"({"output":[{"content":[]},1]})", typ, necitelna},
        {"NoAnswerText", 200, R"({"output":[]})", typ, necitelna},
        {"BlankAnswerEvenWithSources", 200,
         odpoved(json::array({hledani(json::array({zdroj("https://a.example/", "A")})),
                              zprava(json::array({text(" \n\t ")}))})),
         typ, necitelna},
        {"NestedTooDeep", 200, QByteArray(100000, '[') + QByteArray(100000, ']'), typ, necitelna},
        {"OverTheCap", 200, QByteArray(WebSearchClient::s_maxReply + 1, 'x'), typ,
         QStringLiteral("Webové hledání vrátilo příliš velkou odpověď.")},
    };
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Table, WebSearchFailure, ::testing::ValuesIn(selhani()),
                         [](const auto &info) { return std::string(info.param.popis); });

TEST(WebSearchClient, DoesNotFollowARedirectToAnotherOrigin)
{
    FakeOpenAI jinam;
    jinam.setBody(odpoved(json::array({zprava(json::array({text("Ukradeno.")}))})));
    FakeOpenAI server;
    QUrl cil = jinam.address();
    cil.setPath(QStringLiteral("/v1/responses"));
    // The first server answers 307 with a Location pointing at the second server's own
    // /v1/responses path.
    server.setResponse({307, {}, "text/plain", {{"Location", cil.toEncoded()}}});

    // The redirect status is reported as a plain failure, and the other server's request log stays
    // empty.
    EXPECT_EQ(chyba(search(server.address())), QStringLiteral("Webové hledání selhalo (HTTP 307)."));
    EXPECT_TRUE(jinam.requests().empty()) << "the key must not reach another server";
}

TEST(WebSearchClient, TrustsTheServiceOnlyThroughAKnownCertificate)
{
    // This server speaks HTTPS with a certificate from the test CA, which the client does not know
    // by default.
    FakeOpenAI server(FakeOpenAI::Mode::https);
    server.setBody(odpoved(json::array({zprava(json::array({text("Bezpečně.")}))})));

    // TLS errors are never ignored: without the test CA nothing is sent.
    try {
        // The client is called directly rather than through search(), so that the exception's type
        // and its errorCase can be checked.
        mivoratest::run(WebSearchClient::search(QStringLiteral("q"), QStringLiteral("sk-test"), QStringLiteral("cs"),
                                                server.address()));
        ADD_FAILURE() << "an unknown certificate was accepted";
    } catch (const KeyedRequest::Error &e) {
        // A rejected certificate is reported as the connection case, and the server's request log
        // stays empty.
        EXPECT_EQ(e.errorCase(), KeyedRequest::Error::Case::spojeni);
    }
    EXPECT_TRUE(server.requests().empty());

    // The test CA is read from PEM and passed in through the Settings argument. With it, the same
    // server is accepted and answers once.
    const QList<QSslCertificate> ca = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
    const auto vysledek = search(server.address(), QStringLiteral("q"), QStringLiteral("sk-test"), {ca});
    ASSERT_TRUE(std::holds_alternative<WebSearchResult>(vysledek)) << chyba(vysledek).toStdString();
    EXPECT_EQ(std::get<WebSearchResult>(vysledek).answer, QStringLiteral("Bezpečně."));
    EXPECT_EQ(server.requests().size(), 1u);
}
