// Mail on the phone's whole road against real servers on 127.0.0.1: the
// simulated phone searches and reads through a direct account served by
// Dovecot, and sends through aiosmtpd once the user confirms the send in the
// main window's approval card.
#include "CompanionTestEnv.h"
#include "RelayFixtures.h"
#include "RunTask.h"
#include "SimulatedPhone.h"
#include "TestCertificates.h"
#include "TestDovecot.h"
#include "TestRelay.h"
#include "Wait.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "MacIntegrationSettings.h"
#include "MacSMTPService.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "LintrelSharedPlatform/link/PeerLink.h"
#include "LintrelSharedPlatform/link/SecureLink.h"
#include "Schvalovani.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lintrel;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Bound for each poll, tool call and phone wait in these tests.
constexpr auto s_limit = 20000ms;

// True only when /usr/bin/python3 is executable and can import aiosmtpd. Together with
// TestDovecot::available, it turns a missing server into a skip rather than a failure.
bool maAiosmtpd()
{
    return QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
        && QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")})
        == 0;
}

// A tool result the Mac sent, or tried to send, to the phone.
struct SentResult {
    // The phone's call id, used to pick out the answer to one call among all recorded results.
    std::string requestID;
    bool ok = false;
    // The result's JSON body, which the test compares whole.
    json result;
};

// The Mac's real link to the phone, noting every tool result handed to it:
// a result for a link that has ended is lost on the way, but the test still
// sees what the phone would have got.
class RecordingLink : public PeerLink
{
public:
    // Takes ownership of the real link and shares the result list with the test, which keeps its
    // own pointer to read it.
    RecordingLink(std::unique_ptr<PeerLink> link, std::shared_ptr<std::vector<SentResult>> sent)
        : m_link(std::move(link))
        , m_sent(std::move(sent))
    {}

    // Every member except sendToolResult forwards unchanged to the wrapped link, so the app sees
    // the same events and security state as it would without the wrapper.
    EventQueue<SecureLinkEvent> &udalosti() override { return m_link->udalosti(); }
    void spust() override { m_link->spust(); }
    QCoro::Task<> zastav() override { return m_link->zastav(); }
    bool jeZabezpeceno() const override { return m_link->jeZabezpeceno(); }
    QCoro::Task<> posli(MacPayload payload, std::string requestID) override
    {
        return m_link->posli(std::move(payload), std::move(requestID));
    }
    QCoro::Task<> sendToolResult(bool ok, json result, std::string requestID) override
    {
        // The record is taken first, because requestID and result are then moved into the wrapped
        // link's call and would no longer hold their values.
        m_sent->push_back({requestID, ok, result});
        return m_link->sendToolResult(ok, std::move(result), std::move(requestID));
    }

private:
    std::unique_ptr<PeerLink> m_link;
    std::shared_ptr<std::vector<SentResult>> m_sent;
};

TEST(MailEndToEnd, ThePhoneSearchesReadsAndSendsThroughADirectAccount)
{
    if (!TestDovecot::available() || !maAiosmtpd())
        GTEST_SKIP() << "dovecot-imapd or python3-aiosmtpd is not installed";
    // One shared set of test certificates: the localhost certificate and key serve the SMTP
    // server, and the CA goes to the app.
    const auto &certifikaty = TestCertificates::instance();

    TestDovecot dovecot;
    // A single seeded message with no flags. Its Subject is a MIME encoded word, and the search
    // below must return it decoded.
    dovecot.addMessage("From: Petr <petr@example.org>\r\nTo: jana@example.org\r\nSubject: =?UTF-8?Q?Sch=C5=AFzka?=\r\n"
                       "Date: Mon, 3 Mar 2025 10:00:00 +0100\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                       + QStringLiteral("Uvidíme se zítra v devět.\r\n").toUtf8());
    // The message is added before Dovecot starts. If the start fails, error() gives the reason in
    // the failure output.
    ASSERT_TRUE(dovecot.start()) << dovecot.error().toStdString();

    // Directory the SMTP script writes received mail into; the test reads it after the send below.
    QTemporaryDir dorucene;
    QProcess smtp;
    // The script's stderr goes to the test's own, while stdout stays readable for the ready line.
    smtp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Arguments in order: the script, then the certificate, key, delivery directory, user and
    // password.
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(MIVORA_SMTP_SERVER_SCRIPT), certifikaty.localhost.certificateFile,
                certifikaty.localhost.keyFile, dorucene.path(), TestDovecot::user(), TestDovecot::password()});
    // The first line must read "READY <port>". mid(6) cuts off the six characters of "READY ", so
    // "READY 2525" gives port 2525.
    ASSERT_TRUE(smtp.waitForReadyRead(15000));
    const QByteArray pripraven = smtp.readLine().trimmed();
    ASSERT_TRUE(pripraven.startsWith("READY ")) << pripraven.constData();

    CompanionTestEnv env;
    TestRelay relay;
    ASSERT_TRUE(relay.listen());
    SimulatedPhone telefon(env.environment().spojeni);
    // The paired identity is built from the relay and phone before the Companion exists, because
    // its constructor takes it.
    auto uloziste = RelayFixtures::pairedMac(relay, telefon);

    Companion::Environment prostredi = env.environment();
    // IMAP goes to Dovecot's port and SMTP to the script's port, checked against the test CA.
    prostredi.mailServers = MacSMTPService::Servers{dovecot.port(), pripraven.mid(6).toUShort(), certifikaty.ca, 10.0};
    auto companion = std::make_unique<Companion>(std::move(uloziste), prostredi);
    companion->setRelayAdresa(relay.address().toString());
    // The SMTP integration is switched on and the account saved with its password before spust(),
    // so both are in place when the Companion starts.
    companion->integrations().setSmtp(true);
    const MacSMTPAccount ucet{QStringLiteral("prace"), QStringLiteral("Práce"), TestDovecot::user(),
                              QStringLiteral("Jana Nováková"), QStringLiteral("localhost"), QStringLiteral("localhost")};
    QCoro::waitFor(companion->smtpMail().saveAccount(ucet, TestDovecot::password()));
    QCoro::waitFor(companion->spust());
    telefon.connectSession();
    ASSERT_TRUE(mivoratest::run(telefon.waitReady(s_limit)));

    // The user confirms sends in the main window's approval card.
    QObject::connect(&companion->schvalovani(), &Schvalovani::zadostChanged, &companion->schvalovani(),
                     [&companion] {
                         // Because the connection is queued, this runs after zadostChanged has
                         // returned, and it approves only if a request is waiting at that moment.
                         if (companion->schvalovani().waiting())
                             companion->schvalovani().rozhodnout(true);
                     },
                     Qt::QueuedConnection);

    // Each call waits up to s_limit and returns the tool's ok flag together with its JSON answer.
    const auto zavolej = [&telefon](const std::string &nazev, const json &argumenty) {
        return callTool(telefon, nazev, argumenty, s_limit);
    };

    // The mailbox holds one message, so a search with an empty argument object must return count
    // 1.
    auto [ok, nalezene] = zavolej("mac.mail.search", json::object());
    ASSERT_TRUE(ok) << nalezene.dump();
    ASSERT_EQ(nalezene["count"], 1);
    const json &zprava = nalezene["messages"][0];
    EXPECT_EQ(zprava["subject"], "Schůzka");
    EXPECT_EQ(zprava["account"], "Práce");
    EXPECT_EQ(zprava["unread"], true);
    // Ids carry the id of the saved account, "prace".
    EXPECT_TRUE(zprava["id"].get<std::string>().starts_with("smtp:prace:"));

    // The id from the search is passed back unchanged.
    auto [precteno, obsah] = zavolej("mac.mail.read", json{{"id", zprava["id"]}});
    ASSERT_TRUE(precteno) << obsah.dump();
    EXPECT_NE(obsah["body"].get<std::string>().find("Uvidíme se zítra v devět."), std::string::npos);

    auto [odeslano, odpoved] = zavolej(
        "mac.mail.send", json{{"to", "petr@example.org"}, {"subject", "Re: Schůzka"}, {"body", "Platí, budu tam."}});
    ASSERT_TRUE(odeslano) << odpoved.dump();
    // The confirmation names the account by its display name "Práce", not by its id.
    EXPECT_EQ(odpoved, (json{{"sent", true}, {"message", "E-mail byl odeslán z účtu Práce."}}));
    QFile dorucena(dorucene.filePath(QStringLiteral("1.json")));
    // Waits for 1.eml and then reads 1.json, so it relies on the JSON record being written by the
    // time the .eml file exists.
    ASSERT_TRUE(waitUntil([&dorucene] { return QFileInfo::exists(dorucene.filePath("1.eml")); }));
    ASSERT_TRUE(dorucena.open(QIODevice::ReadOnly));
    const QJsonObject prijata = QJsonDocument::fromJson(dorucena.readAll()).object();
    EXPECT_EQ(prijata.value(QStringLiteral("subject")).toString(), QStringLiteral("Re: Schůzka"));
    EXPECT_EQ(prijata.value(QStringLiteral("body")).toString().trimmed(), QStringLiteral("Platí, budu tam."));

    // The Companion goes first, then the phone's session, then the SMTP process, which is killed
    // and given up to 3 s to exit.
    companion.reset();
    QCoro::waitFor(telefon.disconnectSession());
    smtp.kill();
    smtp.waitForFinished(3000);
}

// Regression: a phone's send waiting for approval outlived the link it came
// on. The link's last state waited behind the very call, and a link the app
// dropped itself (a new pairing, unpairing) never had its end read at all;
// the window kept offering "Odeslat mail", and approving it sent a mail the
// phone never heard of.
TEST(MailEndToEnd, EveryEndOfTheLinkRefusesAPhoneSendWaitingForApproval)
{
    // One way the link can end: a name shown by SCOPED_TRACE and the action that ends it.
    struct Case {
        const char *nazev;
        std::function<void(Companion &, TestRelay &, const DeviceID &telefon)> endLink;
    };
    // Two cases drop a connection at the relay, one for each side; the other two are ends the app
    // causes itself.
    const Case pripady[] = {
        {"the Mac's relay connection drops",
         [](Companion &c, TestRelay &r, const DeviceID &) { r.drop(c.identita()->deviceID()); }},
        {"the phone goes away", [](Companion &, TestRelay &r, const DeviceID &telefon) { r.drop(telefon); }},
        {"the user starts a new pairing", [](Companion &c, TestRelay &, const DeviceID &) { c.zacniParovani(); }},
        {"the user unpairs", [](Companion &c, TestRelay &, const DeviceID &) { c.zrusSparovani(); }},
    };
    // Each case builds its own server, environment, relay, phone and Companion, so no state
    // carries from one case to the next.
    for (const Case &errorCase : pripady) {
        SCOPED_TRACE(errorCase.nazev);
        // Stands in for the mail server: a send would connect here.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        int spojeniSeServerem = 0;
        // Every accepted connection counts, and the check at the end requires zero.
        QObject::connect(&server, &QTcpServer::newConnection, [&spojeniSeServerem] { ++spojeniSeServerem; });

        CompanionTestEnv env;
        TestRelay relay;
        ASSERT_TRUE(relay.listen());
        SimulatedPhone telefon(env.environment().spojeni);
        Companion::Environment prostredi = env.environment();
        // Both mail ports point at the counting server and no CA is given, so even an attempt to
        // send shows up as a connection.
        prostredi.mailServers = MacSMTPService::Servers{server.serverPort(), server.serverPort(), {}, 10.0};
        auto sent = std::make_shared<std::vector<SentResult>>();
        // Every link the app asks this factory for is a SecureLink wrapped in RecordingLink, all
        // writing into the one shared list. The connection settings are captured by value.
        prostredi.newLink = [sent, settings = prostredi.spojeni](DeviceIdentity identity, PairedPeer peer) {
            return std::make_unique<RecordingLink>(
                std::make_unique<SecureLink>(identity, peer, DeviceRole::mac, settings), sent);
        };
        auto companion = std::make_unique<Companion>(RelayFixtures::pairedMac(relay, telefon), prostredi);
        companion->setRelayAdresa(relay.address().toString());
        companion->integrations().setSmtp(true);
        const MacSMTPAccount ucet{
            QStringLiteral("prace"), QStringLiteral("Práce"),     QStringLiteral("jana@example.org"),
            QStringLiteral("Jana"),  QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")};
        QCoro::waitFor(companion->smtpMail().saveAccount(ucet, QStringLiteral("heslo")));
        QCoro::waitFor(companion->spust());
        telefon.connectSession();
        ASSERT_TRUE(mivoratest::run(telefon.waitReady(s_limit)));
        // The call goes out only once the Companion reports itself ready, so it reaches the mail
        // tool.
        ASSERT_TRUE(waitUntil(
            [&] { return std::holds_alternative<MacAvailability::Pripraveny>(companion->dostupnost().value); }));

        // sendToolCall returns the request id that the Mac's answer must carry.
        const std::string callID =
            telefon.sendToolCall("mac.mail.send", json{{"to", "petr@example.org"}, {"body", "Platí."}}.dump());
        ASSERT_TRUE(waitUntil([&] { return companion->schvalovani().waiting(); }));
        EXPECT_EQ(companion->schvalovani().nadpis(), QStringLiteral("Odeslat mail"));

        errorCase.endLink(*companion, relay, telefon.deviceID());
        // The new pairing and the unpairing reach the relay first.
        EXPECT_TRUE(waitUntil([&] { return !companion->schvalovani().waiting(); }, s_limit))
            << "the window no longer offers the send";
        // Approval is given after the link has ended. The call must still get exactly the refusal
        // checked below, and the server must see no connection.
        companion->schvalovani().rozhodnout(true);
        // Returns the recorded result whose requestID is this call's, or null while no such result
        // has been handed to a link.
        const auto answer = [&]() -> const SentResult * {
            for (const SentResult &r : *sent) {
                if (r.requestID == callID)
                    return &r;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return answer() != nullptr; }, s_limit)) << "the call was answered";
        EXPECT_FALSE(answer()->ok);
        // The refusal is compared as the exact error object, not just a false ok flag.
        EXPECT_EQ(answer()->result, (json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno."}}));
        EXPECT_EQ(spojeniSeServerem, 0) << "nothing was sent";

        // The Companion is destroyed before the next case begins, so no Companion from this case
        // is still alive in it.
        companion.reset();
        QCoro::waitFor(telefon.disconnectSession());
    }
}

} // namespace
