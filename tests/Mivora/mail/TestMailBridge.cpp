// The scripted mail road: the fixed script texts, the error rules, the
// message records, and whole runs against the fake scripting host.
#include "FakeMailHost.h"
#include "MailBridge.h"
#include "RunTask.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;
using mivoratest::run;

// Returns the what() text of any std::exception the action throws. It returns a fixed sentinel
// when nothing is thrown, so an unexpected success shows as a string mismatch.
QString textChyby(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no error)");
}

// This is the text expected whenever a result has the wrong JSON shape.
const QString s_nerozumim = QStringLiteral("Mail vrátil něco, čemu nerozumím.");

// --- Script texts -----------------------------------------------------------

TEST(MailBridgeScripts, HaveTheirFixedLengthsAndEdges)
{
    // bajtu counts UTF-8 bytes, so any edit to a script text must update its number here.
    struct TableCase {
        const char *nazev;
        const QString &text;
        qsizetype bajtu;
    } const pripady[] = {
        {"pomocneFunkce", MailBridge::pomocneFunkce(), 1759},
        {"accountsScript", MailBridge::accountsScript(), 190},
        {"readBody", MailBridge::readBody(), 208},
        {"skriptOdeslani", MailBridge::skriptOdeslani(), 577},
        {"skriptKonceptu", MailBridge::skriptKonceptu(), 581},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        EXPECT_EQ(p.text.toUtf8().size(), p.bajtu);
        EXPECT_FALSE(p.text.endsWith(u'\n'));
    }
    // Bodies follow the shared functions directly, each opening with a line feed.
    for (const QString *telo : {&MailBridge::listBody(), &MailBridge::readBody(), &MailBridge::skriptOdeslani(),
                                &MailBridge::skriptKonceptu()})
        EXPECT_TRUE(telo->startsWith(QStringLiteral("\nconst app = Application('com.apple.mail');\n")));
    // The send script's last steps are sending the message and returning the confirmation text.
    EXPECT_TRUE(MailBridge::skriptOdeslani().endsWith(QStringLiteral("zprava.send();\nreturn 'Odesláno.';")));
}

// Three replacements turn the send script exactly into the draft script: the window becomes
// visible, the send() call is removed, and the return text changes.
TEST(MailBridgeScripts, DraftDiffersFromSendOnlyInVisibilitySendAndAnswer)
{
    QString zOdeslani = MailBridge::skriptOdeslani();
    zOdeslani.replace(QStringLiteral("visible: false"), QStringLiteral("visible: true"));
    zOdeslani.replace(QStringLiteral("zprava.send();\n"), QString());
    zOdeslani.replace(QStringLiteral("'Odesláno.'"), QStringLiteral("'Koncept je otevřený v Mailu.'"));
    EXPECT_EQ(zOdeslani, MailBridge::skriptKonceptu());
}

TEST(MailBridgeScripts, FrameWrapsTheBodyInMainAndPrintsItsValue)
{
    EXPECT_EQ(MailBridge::buildScript(QStringLiteral("return 1;"), json{{"a", "č"}}),
              QStringLiteral("const PARAMS = {\"a\":\"č\"};\nfunction main() {\nreturn 1;\n}\nJSON.stringify(main() ?? null);"));
    // A parameter value the JSON encoder refuses makes buildScript throw, rather than producing a
    // script.
    EXPECT_EQ(textChyby([] { (void)MailBridge::buildScript(QString(), json{{"telo", std::string("\xff\xfe")}}); }),
              QStringLiteral("Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil."));
}

// --- Error rules --------------------------------------------------------------

TEST(MailBridgeErrors, ChoosesTheErrorFromStandardError)
{
    using D = MailBridge::Chyba::Case;
    struct TableCase {
        const char *stderrText;
        bool vyprselCas;
        D kind;
        const char *text;
    } const pripady[] = {
        {"execution error: Error: Not authorized (-1743)", true, D::neodpovedel, "Mail neodpověděl včas. Zkus menší počet zpráv."},
        {"something -1743 somewhere", false, D::nepovoleno, nullptr},
        {"Mail is NOT AUTHORIZED here", false, D::nepovoleno, nullptr},
        {"this is not allowed", false, D::nepovoleno, nullptr},
        {"execution error: Error: Message not understood. (-1708)", false, D::nepodporovaneRozhrani,
         "Apple Mail neposkytl podporované automatizační rozhraní."},
        {"Mail doesn't understand the “send” message.", false, D::nepodporovaneRozhrani, nullptr},
        {"execution error: Error: Zprávu s tímhle číslem jsem nenašel. (-2700)", false, D::selhalo,
         "Error: Zprávu s tímhle číslem jsem nenašel."},
        {"noise\n  Error: first\n\texecution error: Error: second (-10)  \ntrailing note\n\n", false, D::selhalo,
         "Error: second"},
        {"first line\n  last line  \n", false, D::selhalo, "last line"},
        {"", false, D::selhalo, "Mail operaci odmítl."},
        {"execution error:  (-2700)", false, D::selhalo, "Mail operaci odmítl."},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.stderrText);
        const MailBridge::Chyba chyba = MailBridge::chybaZVystupu(QString::fromUtf8(p.stderrText), p.vyprselCas);
        EXPECT_EQ(chyba.errorCase(), p.kind);
        if (p.text)
            EXPECT_STREQ(chyba.what(), p.text);
    }
    EXPECT_STREQ(MailBridge::chybaZVystupu(QStringLiteral("-1743"), false).what(),
                 "macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a zabezpečení → "
                 "Automatizace a povol tam Mivora přístup k Mailu.");
}

// Each form accepts only its exact JSON type. A list with one wrong element is refused as a whole.
TEST(MailBridgeErrors, ResultFormsRefuseOtherValues)
{
    EXPECT_EQ(MailBridge::asText(json("ahoj")), QStringLiteral("ahoj"));
    EXPECT_EQ(MailBridge::asTexts(json::array({"a", "b"})), (QStringList{"a", "b"}));
    EXPECT_EQ(MailBridge::asRecords(json::parse(R"([{"id":"1"}])")).size(), 1u);
    const std::vector<std::function<void()>> spatne = {
        [] { (void)MailBridge::asText(json(nullptr)); },
        [] { (void)MailBridge::asText(json(5)); },
        [] { (void)MailBridge::asTexts(json::array({"a", 1})); },
        [] { (void)MailBridge::asTexts(json::object()); },
        [] { (void)MailBridge::asRecords(json::array({json::object(), "x"})); },
    };
    for (const auto &action : spatne)
        EXPECT_EQ(textChyby(action), s_nerozumim);
}

// A non-string "od" becomes empty and a missing subject becomes "(bez předmětu)". A missing read
// flag counts as read. Whitespace runs in the preview, newlines included, collapse to one space
// and are trimmed.
TEST(MailBridgeZprava, FillsMissingFieldsAndCleansThePreview)
{
    const auto z = MailBridge::Zprava::fromDictionary(
        json::parse(R"({"id":"7","ucet":"Práce","od":5,"ukazka":" \tDobrý den,\nposílám\n"})"));
    EXPECT_EQ(z.id, QStringLiteral("7"));
    EXPECT_EQ(z.ucet, QStringLiteral("Práce"));
    EXPECT_EQ(z.od, QString());
    EXPECT_EQ(z.predmet, QStringLiteral("(bez předmětu)"));
    EXPECT_TRUE(z.precteno);
    EXPECT_EQ(z.ukazka, QStringLiteral("Dobrý den, posílám"));

    // An empty subject that is present stays empty; only a missing one gets the placeholder.
    const auto prazdny = MailBridge::Zprava::fromDictionary(json::parse(R"({"predmet":"","precteno":false})"));
    EXPECT_EQ(prazdny.predmet, QString());
    EXPECT_FALSE(prazdny.precteno);
}

// --- Runs against the fake host ---------------------------------------------------

json zprava(int id, const char *predmet, const char *od, bool precteno, const std::string &obsah = "Text")
{
    // The fake host's field names (subject, sender, readStatus) differ from the bridge record
    // fields, which the scripts map.
    return {{"id", id}, {"subject", predmet}, {"sender", od}, {"content", obsah},
            {"dateReceived", "2025-03-01T09:30:00Z"}, {"readStatus", precteno}};
}

class MailBridgeRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Práce has both INBOX and "Doručená pošta", an Archiv mailbox that fails, and a sent
        // folder. "Bez schránky" has no inbox, and Osobní has no addresses.
        m_host.setAccounts(json::array({
            {{"name", "Práce"},
             {"emailAddresses", {"jana@firma.cz", "info@firma.cz"}},
             {"mailboxes",
              {{{"name", "INBOX"}, {"messages", {zprava(1, "Ze schránky INBOX", "x", false)}}},
               {{"name", "Doručená pošta"},
                {"messages",
                 {zprava(11, "Zpráva od banky", "Banka <b@banka.cz>", false),
                  zprava(12, "Oběd", "ZPRÁVY s.r.o.", true),
                  zprava(13, "Faktura", "Dodavatel", false, std::string(400, 'a'))}}},
               {{"name", "Archiv"}, {"fails", true}},
               {{"name", "Odeslané"}, {"messages", {zprava(21, "Odeslaná", "já", true, "Odeslaný text")}}}}}},
            {{"name", "Bez schránky"}, {"mailboxes", {{{"name", "Koncepty"}}}}},
            {{"name", "Osobní"}, {"emailAddresses", json::array()}, {"mailboxes", {{{"name", "Inbox"},
              {"messages", {zprava(31, "Ahoj", "Petr", false)}}}}}},
        }));
    }

    FakeMailHost m_host;
    MailBridge m_bridge{FakeMailHost::path()};
};

TEST_F(MailBridgeRun, UnreadListsPreferTheCzechInboxAndSkipAccountsWithout)
{
    const auto zpravy = run(m_bridge.neprectene(std::nullopt, 10));
    QStringList ids;
    for (const auto &z : zpravy)
        ids.append(z.ucet + QLatin1Char(':') + z.id);
    // Práce's message 1 from INBOX is absent because "Doručená pošta" is read instead. Message 12
    // is read and left out, and "Bez schránky" adds nothing.
    EXPECT_EQ(ids, (QStringList{"Práce:11", "Práce:13", "Osobní:31"}));
    EXPECT_EQ(zpravy[0].slozka, QStringLiteral("Doručená pošta"));
    EXPECT_EQ(zpravy[0].predmet, QStringLiteral("Zpráva od banky"));
    EXPECT_FALSE(zpravy[0].precteno);
    EXPECT_FALSE(zpravy[0].datum.isEmpty());
    // The 400-character content gives a 300-character preview.
    EXPECT_EQ(zpravy[1].ukazka, QString(300, u'a'));
}

TEST_F(MailBridgeRun, LimitIsClampedAndStopsLaterAccounts)
{
    // Limits of 0 and -5 are both raised to 1.
    EXPECT_EQ(run(m_bridge.neprectene(std::nullopt, 0)).size(), 1u);
    EXPECT_EQ(run(m_bridge.neprectene(std::nullopt, -5)).size(), 1u);
    EXPECT_TRUE(m_host.lastScript().startsWith(QStringLiteral("const PARAMS = ")));

    json mnoho = json::array();
    for (int i = 0; i < 45; ++i)
        mnoho.push_back(zprava(100 + i, "Hromadná", "Robot", false));
    m_host.setAccounts(json::array({{{"name", "A"}, {"mailboxes", {{{"name", "INBOX"}, {"messages", mnoho}}}}}}));
    // 45 unread messages with limit 100 yield 40, the upper clamp.
    EXPECT_EQ(run(m_bridge.neprectene(std::nullopt, 100)).size(), 40u);
}

TEST_F(MailBridgeRun, SearchIgnoresAccentsAndCaseOnSubjectAndSender)
{
    // The leading space is trimmed. "Zpráv" matches subject 11 and sender 12 regardless of accents
    // and case, read or not, and "prace" selects Práce.
    const auto zpravy = run(m_bridge.hledat(QStringLiteral(" Zpráv"), QStringLiteral("prace"), 10));
    ASSERT_EQ(zpravy.size(), 2u);
    EXPECT_EQ(zpravy[0].id, QStringLiteral("11"));
    EXPECT_EQ(zpravy[1].id, QStringLiteral("12"));
    EXPECT_TRUE(zpravy[1].precteno);

    // An empty query lists read and unread alike.
    EXPECT_EQ(run(m_bridge.hledat(QString(), QStringLiteral("Práce"), 10)).size(), 3u);
}

TEST_F(MailBridgeRun, UnknownAccountFailsWithTheAccountNames)
{
    // The error lists every account name in stored order.
    EXPECT_EQ(textChyby([&] { run(m_bridge.hledat(QStringLiteral("x"), QStringLiteral("Škola"), 5)); }),
              QStringLiteral("Error: Účet \"Škola\" neznám. Mám tyhle: Práce, Bez schránky, Osobní."));
}

TEST_F(MailBridgeRun, ReadSearchesAllMailboxesOfTheAllowedAccounts)
{
    // Past the failing Archiv mailbox to the sent messages.
    EXPECT_EQ(run(m_bridge.precist(QStringLiteral("21"), std::nullopt)), QStringLiteral("Odeslaný text"));
    // Leading digits count; allowed names match without accents.
    EXPECT_EQ(run(m_bridge.precist(QStringLiteral("31abc"), QStringList{"osobni"})), QStringLiteral("Text"));
    // Message 31 belongs to Osobní, so restricting to Práce cannot find it.
    EXPECT_EQ(textChyby([&] { run(m_bridge.precist(QStringLiteral("31"), QStringList{"Práce"})); }),
              QStringLiteral("Error: Zprávu s tímhle číslem jsem nenašel."));
}

TEST_F(MailBridgeRun, ReadIsCutToEightThousandCharacters)
{
    // "é" as e + combining accent: two code units, one character.
    QString dlouhy;
    for (int i = 0; i < 10000; ++i)
        dlouhy += QStringLiteral("e\u0301");
    m_host.setAccounts(json::array({{{"name", "A"}, {"mailboxes",
        {{{"name", "INBOX"}, {"messages", {zprava(5, "Dlouhá", "x", false, dlouhy.toStdString())}}}}}}}));
    const QString text = run(m_bridge.precist(QStringLiteral("5"), std::nullopt));
    // 8000 characters of two code units each give 16000 code units.
    EXPECT_EQ(text.size(), 16000);
    EXPECT_TRUE(dlouhy.startsWith(text));
}

TEST_F(MailBridgeRun, SendAndDraftReachMailFromTheAccountsFirstAddress)
{
    EXPECT_EQ(run(m_bridge.send("eva@example.cz", "Ahoj", "Zítra v 9", "prace")), QStringLiteral("Odesláno."));
    EXPECT_EQ(run(m_bridge.createDraft("eva@example.cz", "", "Koncept", "")),
              QStringLiteral("Koncept je otevřený v Mailu."));
    const auto odeslane = m_host.outgoing();
    ASSERT_EQ(odeslane.size(), 2u);
    // "prace" resolves to Práce, and its first address becomes the sender. The draft with no
    // account leaves the sender null, stays visible and is not sent.
    EXPECT_EQ(odeslane[0], json::parse(R"({"subject":"Ahoj","content":"Zítra v 9","visible":false,
        "sender":"jana@firma.cz","to":["eva@example.cz"],"sent":true,"pushed":true})"));
    EXPECT_EQ(odeslane[1], json::parse(R"({"subject":"","content":"Koncept","visible":true,
        "sender":null,"to":["eva@example.cz"],"sent":false,"pushed":true})"));
}

TEST_F(MailBridgeRun, SendFromAnAccountWithoutAddressSendsNothing)
{
    EXPECT_EQ(textChyby([&] { run(m_bridge.send("eva@example.cz", "Ahoj", "Text", "Osobní")); }),
              QStringLiteral("Error: Účet nemá nastavenou adresu."));
    // The failure comes before any message reaches the host.
    EXPECT_TRUE(m_host.outgoing().empty());
}

// Regression: parameters that could not be written used to run the send
// with an empty PARAMS object.
TEST_F(MailBridgeRun, UnwritableParametersRunNothing)
{
    const json params{{"komu", "eva@example.cz"}, {"telo", std::string("\xc3")}};
    EXPECT_EQ(textChyby([&] {
                  run(m_bridge.runMailScript(MailBridge::pomocneFunkce() + MailBridge::skriptOdeslani(), params));
              }),
              QStringLiteral("Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil."));
    // An empty last script shows the host was never started.
    EXPECT_TRUE(m_host.lastScript().isEmpty());
}

TEST_F(MailBridgeRun, HostAnswersBecomeTheirErrors)
{
    struct TableCase {
        const char *mode;
        QString text;
    } const pripady[] = {
        {"refuse", QString::fromUtf8(MailBridge::Chyba::nepovoleno().what())},
        {"unsupported", QString::fromUtf8(MailBridge::Chyba::nepodporovaneRozhrani().what())},
        {"garbage", s_nerozumim},
    };
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.mode);
        // Each mode makes the fake host answer in a way that must map to the listed error.
        FakeMailHost::setMode(p.mode);
        EXPECT_EQ(textChyby([&] { run(m_bridge.neprectene(std::nullopt, 5)); }), p.text);
    }
}

TEST_F(MailBridgeRun, ValuesOfTheWrongFormAreNotUnderstood)
{
    // A raw result is returned untrimmed. A bare "return;" prints null, which asText refuses.
    EXPECT_EQ(run(m_bridge.runMailScript(QStringLiteral("return '  ahoj ';"), json::object())), json("  ahoj "));
    EXPECT_EQ(textChyby([&] { (void)MailBridge::asText(run(m_bridge.runMailScript(QStringLiteral("return;"), json::object()))); }),
              s_nerozumim);
}

TEST_F(MailBridgeRun, AHangingHostTimesOut)
{
    FakeMailHost::setMode("hang");
    QElapsedTimer clock;
    clock.start();
    // The 0.3 passed here overrides the bridge's own time limit.
    EXPECT_EQ(textChyby([&] { run(m_bridge.runMailScript(QStringLiteral("return 1;"), json::object(), 0.3)); }),
              QString::fromUtf8(MailBridge::Chyba::neodpovedel().what()));
    // Ended by the limit given, not by the bridge's own, which is far longer
    // than a loaded machine needs to start the host and end it.
    EXPECT_LT(clock.elapsed(), static_cast<qint64>(MailBridge::s_limit * 1000 / 2));
}

TEST(MailBridgeHost, MissingHostAndOverlongScriptsRunNothing)
{
    FakeMailHost host;
    MailBridge chybi(QStringLiteral("/nonexistent/osascript"));
    // A missing program is reported as unavailable, and running anything fails with the fixed
    // message.
    EXPECT_FALSE(chybi.jeDostupny());
    EXPECT_EQ(textChyby([&] { run(chybi.neprectene(std::nullopt, 5)); }),
              QStringLiteral("Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript)."));

    MailBridge bridge(FakeMailHost::path());
    ASSERT_TRUE(bridge.jeDostupny());
    // A body of exactly the maximum length still overflows once the helper functions and frame are
    // added, so it is refused before running.
    const QString telo(MailBridge::s_maxScriptLength, u'x');
    EXPECT_EQ(textChyby([&] { run(bridge.send("eva@example.cz", "Velká", telo, "")); }),
              QStringLiteral("Zpráva je pro Apple Mail příliš dlouhá."));
    EXPECT_TRUE(host.lastScript().isEmpty());
}

} // namespace
