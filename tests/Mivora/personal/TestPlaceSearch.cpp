// The place search against a fake geocoder on 127.0.0.1: the request it
// sends, the answers it reads, and the ones it refuses (errors, an oversized
// body, a redirect to another host).
#include "PlaceSearch.h"
#include "PersonalError.h"

#include "RunTask.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Place = PlaceSearch::Place;

// Seven entries mixing usable and unusable ones. The first test expects three places from them:
// the first, the one with an empty name, and the last, which has numeric coordinates and a name
// that is a number. The entry with the latitude "neni", the latitude of 95, the entry with no
// latitude, and the bare string are all left out.
const QByteArray s_listKind = R"([
  {"place_id": 1, "lat": "50.0875", "lon": "14.4214", "name": "Staroměstské náměstí", "display_name": "Staroměstské náměstí, Praha"},
  {"lat": "49.1951", "lon": "16.6068", "name": "", "display_name": "Brno"},
  {"lat": "neni", "lon": "14.0", "name": "Bad latitude"},
  {"lat": "95", "lon": "14.0", "name": "Off the globe"},
  {"lon": "14.0", "name": "No latitude"},
  "not an object",
  {"lat": 48.5, "lon": -3.25, "name": 7}
])";

// A geocoder answering every request to /search with whatever `respond`
// makes, and remembering the last request.
class FakeGeocoder
{
public:
    // By default the answer is an empty JSON list, which the empty-list test relies on. It is
    // called afresh for each /search request, after the request has been recorded.
    std::function<QHttpServerResponse()> respond = [] { return QHttpServerResponse(QByteArray("[]")); };
    // Each request overwrites this and the two headers below, so they only ever hold the latest
    // request.
    QUrlQuery lastQuestion;
    QByteArray posledniAgent;
    QByteArray posledniJazyk;
    // Counts every /search request, including repeats caused by redirects; the redirect test uses
    // it to prove that the other server was never reached.
    int count = 0;

    FakeGeocoder()
    {
        // The route captures this, so the geocoder must outlive any request its server answers.
        m_server.route("/search", [this](const QHttpServerRequest &pozadavek) {
            ++count;
            lastQuestion = pozadavek.query();
            posledniAgent = pozadavek.value("User-Agent");
            posledniJazyk = pozadavek.value("Accept-Language");
            return respond();
        });
        // Port 0 lets the system pick a free port, and listen returns the port it bound, which
        // adresa then uses.
        m_port = m_server.listen(QHostAddress::LocalHost, 0);
    }

    [[nodiscard]] QUrl adresa(const QString &cesta = QStringLiteral("/search")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(cesta));
    }

private:
    QHttpServer m_server;
    quint16 m_port = 0;
};

// A 302 Found whose Location is the encoded target, used to test how redirects are followed.
QHttpServerResponse presmeruj(const QUrl &kam)
{
    QHttpServerResponse odpoved(QHttpServerResponse::StatusCode::Found);
    odpoved.setHeader("Location", kam.toEncoded());
    return odpoved;
}

// Runs a search for "Praha" to completion and returns the PersonalError text. It returns "(no
// error)" when nothing was thrown, so a missing failure shows up as a text mismatch; any other
// exception passes through.
std::string chybaHledani(PlaceSearch &hledani)
{
    try {
        (void)mivoratest::run(hledani.search(QStringLiteral("Praha")));
    } catch (const PersonalError &e) {
        return e.text().toStdString();
    }
    return "(no error)";
}

TEST(PlaceSearch, sendsTheQueryWithAnAgentAndReadsThePlaces)
{
    FakeGeocoder geokoder;
    geokoder.respond = [] { return QHttpServerResponse("application/json", s_listKind); };
    // The second argument becomes the agent suffix: "1.4 (7)" gives "Mivora/1.4 (7)". Without it,
    // the next test expects the agent to be just "Mivora".
    NominatimSearch hledani(geokoder.adresa(), QStringLiteral("1.4 (7)"));

    // The '+', the '&' and the diacritics check that the query is encoded so the server decodes
    // the exact text back, rather than splitting it at '&' or reading '+' as a space.
    const auto mista = mivoratest::run(hledani.search(QStringLiteral("Náměstí Míru 1 + 2 & spol")));

    EXPECT_EQ(geokoder.lastQuestion.queryItemValue("q", QUrl::FullyDecoded), "Náměstí Míru 1 + 2 & spol");
    EXPECT_EQ(geokoder.lastQuestion.queryItemValue("format"), "jsonv2");
    EXPECT_EQ(geokoder.lastQuestion.queryItemValue("limit"), "5");
    EXPECT_EQ(geokoder.posledniAgent, "Mivora/1.4 (7)");
    EXPECT_EQ(geokoder.posledniJazyk, "cs");

    // Entries without usable coordinates are left out; an empty or missing
    // name is no name.
    ASSERT_EQ(mista.size(), 3u);
    EXPECT_EQ(mista[0].nazev, QStringLiteral("Staroměstské náměstí"));
    EXPECT_DOUBLE_EQ(mista[0].latitude, 50.0875);
    EXPECT_DOUBLE_EQ(mista[0].longitude, 14.4214);
    // The empty name "" and the numeric name 7 both give no name, while the numeric lat and lon of
    // the last entry are still read.
    EXPECT_EQ(mista[1].nazev, std::nullopt);
    EXPECT_DOUBLE_EQ(mista[1].latitude, 49.1951);
    EXPECT_EQ(mista[2].nazev, std::nullopt);
    EXPECT_DOUBLE_EQ(mista[2].latitude, 48.5);
    EXPECT_DOUBLE_EQ(mista[2].longitude, -3.25);
}

TEST(PlaceSearch, anEmptyListIsNoPlaceAndNotAnError)
{
    FakeGeocoder geokoder;
    NominatimSearch hledani(geokoder.adresa());
    EXPECT_TRUE(mivoratest::run(hledani.search(QStringLiteral("Nikde"))).empty());
    EXPECT_EQ(geokoder.posledniAgent, "Mivora");
}

TEST(PlaceSearch, failuresGiveCzechTexts)
{
    // This prefix is shared by the failures of the service itself. The two unreadable-body cases
    // use a different text without it.
    const std::string unavailable = "Místo se nepodařilo vyhledat: ";
    struct Case {
        const char *nazev;
        std::function<QHttpServerResponse()> respond;
        std::string text;
    };
    const std::vector<Case> pripady{
        {"not JSON", [] { return QHttpServerResponse("text/html", QByteArray("<html>busy</html>")); },
         "Služba pro hledání míst vrátila nečitelnou odpověď."},
        {"JSON but no list", [] { return QHttpServerResponse("application/json", QByteArray(R"({"error":"x"})")); },
         "Služba pro hledání míst vrátila nečitelnou odpověď."},
        {"server error",
         [] { return QHttpServerResponse(QByteArray("[]"), QHttpServerResponse::StatusCode::InternalServerError); },
         unavailable + "služba odpověděla chybou 500."},
        {"body over the cap",
         [] {
             // s_maxReply spaces inside brackets is valid JSON, an empty list, two bytes over the
             // cap, so the refusal comes from the size and not from parsing.
             QByteArray velka = "[" + QByteArray(NominatimSearch::s_maxReply, ' ') + "]";
             return QHttpServerResponse("application/json", velka);
         },
         unavailable + "odpověď služby je příliš velká."},
    };
    for (const Case &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        // A new server for each case keeps ports, responders and counts from leaking between
        // cases.
        FakeGeocoder geokoder;
        geokoder.respond = errorCase.respond;
        NominatimSearch hledani(geokoder.adresa());
        EXPECT_EQ(chybaHledani(hledani), errorCase.text);
    }

    // Nothing listening.
    QTcpServer zavreny;
    // Binding and then closing gives a port that was free a moment ago and now has no listener, so
    // the connection is refused.
    ASSERT_TRUE(zavreny.listen(QHostAddress::LocalHost));
    const quint16 port = zavreny.serverPort();
    zavreny.close();
    NominatimSearch nikdo(QUrl(QStringLiteral("http://127.0.0.1:%1/search").arg(port)));
    EXPECT_EQ(chybaHledani(nikdo), unavailable + "služba není dostupná.");
}

TEST(PlaceSearch, followsRedirectsOnlyWithinTheSameOrigin)
{
    // Same host, different port: a redirect there counts as another address and is refused.
    FakeGeocoder jinde;
    jinde.respond = [] { return QHttpServerResponse("application/json", s_listKind); };
    FakeGeocoder geokoder;
    const QUrl cizi = jinde.adresa();
    geokoder.respond = [cizi] { return presmeruj(cizi); };
    NominatimSearch hledani(geokoder.adresa());

    EXPECT_EQ(chybaHledani(hledani), "Místo se nepodařilo vyhledat: služba přesměrovala dotaz na jinou adresu.");
    EXPECT_EQ(jinde.count, 0);

    // The same host moving its own path is followed.
    FakeGeocoder stejny;
    // The first request to stejny is redirected to its own /search?q=Brno and the second gets the
    // list. Three places therefore mean the same-origin redirect was followed once.
    int kolikrat = 0;
    const QUrl tamze = stejny.adresa(QStringLiteral("/search?q=Brno"));
    stejny.respond = [&kolikrat, tamze] {
        return ++kolikrat == 1 ? presmeruj(tamze) : QHttpServerResponse("application/json", s_listKind);
    };
    NominatimSearch presmerovana(stejny.adresa());
    EXPECT_EQ(mivoratest::run(presmerovana.search(QStringLiteral("Brno"))).size(), 3u);
}

TEST(PlaceSearch, readsAnswersOfEveryShape)
{
    // read parses a body directly, with no network involved.
    EXPECT_TRUE(NominatimSearch::read("[]").empty());
    // A leading byte order mark is tolerated, and a single entry with string coordinates is read.
    EXPECT_EQ(NominatimSearch::read("\xEF\xBB\xBF[{\"lat\":\"-33.9\",\"lon\":\"151.2\"}]").size(), 1u);
    // Each of these must throw: an empty body, null, broken JSON, a JSON string rather than a
    // list, and 201 nested arrays. A non-object entry alone is only skipped, so the last one is
    // refused for its nesting.
    for (const QByteArray &vadna : {QByteArray(""), QByteArray("null"), QByteArray("[{]"), QByteArray("\"[]\""),
                                   QByteArray("[" + QByteArray(200, '[') + QByteArray(200, ']') + "]")}) {
        // The first 20 bytes identify which input failed to throw.
        EXPECT_THROW((void)NominatimSearch::read(vadna), PersonalError) << vadna.left(20).constData();
    }
}

} // namespace
