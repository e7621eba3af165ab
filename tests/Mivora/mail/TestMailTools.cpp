// The mail tools' routing and approvals, with a scripted stand-in for the
// mail application's scripting host and a direct account in the keychain.
#include "CompanionTestEnv.h"
#include "RunTask.h"

#include "MacIntegrationSettings.h"
#include "MacMailAccounts.h"
#include "MacSMTPService.h"
#include "MailBridge.h"
#include "MailTools.h"
#include "Schvalovani.h"
#include "TestCertificates.h"
#include "TestDovecot.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// Answers like the real host would for the scripts the tools run: the
// account list, an empty search, a read, a send and a draft; both recorded.
const char *const s_hostitel = R"SH(#!/bin/sh
PATH=/usr/bin:/bin
d="$(dirname "$0")"
s="$4"
case "$s" in
  *"visible: true"*)
    if [ -f "$d/draft-fails" ]; then echo "execution error: Error: Mail is busy (-2700)" >&2; exit 1; fi
    printf '%s' "$s" > "$d/draft"; echo '"Koncept je otevřený v Mailu."';;
  *"visible: false"*)
    printf '%s' "$s" > "$d/sent"; echo '"Odesláno."';;
  *hledat*) echo '[]';;
  *"ucty"*) echo '"Text zprávy."';;
  *) echo '["Osobní","Práce"]';;
esac
)SH";

class MailToolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file the tests use lives in this temporary directory, so a failed directory stops
        // the test before anything is written.
        ASSERT_TRUE(m_slozka.isValid());
        // The bridge is given this path, so the script written here answers every script the tools
        // run.
        m_host = m_slozka.filePath("osascript");
        QFile soubor(m_host);
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write(s_hostitel);
        soubor.close();
        // The bridge runs the file directly, so its owner must be able to execute it.
        QFile::setPermissions(m_host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // Settings go to an INI file in the test's own directory, so each test starts with no
        // enabled accounts, switches or direct accounts left over from another test.
        m_settings = std::make_unique<QSettings>(m_slozka.filePath("nastaveni.ini"), QSettings::IniFormat);
        m_switches = std::make_unique<MacIntegrationSettings>(*m_settings);
        m_most = std::make_unique<MailBridge>(m_host);
        m_ucty = std::make_unique<MacMailAccounts>(*m_settings, *m_most);
        m_prima = std::make_unique<MacSMTPService>(*m_settings);
        m_schvalovani = std::make_unique<Schvalovani>();
        // The last argument reports whether the mail application can be used; here it always can.
        // The search table shows that with false, application accounts give no results.
        m_posta = std::make_unique<MailTools>(*m_switches, *m_ucty, *m_prima, *m_most, *m_schvalovani,
                                                  [] { return true; });
        // The refresh asks the host for the account list, which falls to the script's last branch,
        // so exactly the two names in that order must come back.
        QCoro::waitFor(m_ucty->refresh());
        ASSERT_EQ(m_ucty->available(), (QStringList{"Osobní", "Práce"}));
        m_switches->setAppleMail(true);
        m_switches->setSmtp(true);
    }

    void pridejPrimy(const QString &id, const QString &label)
    {
        QCoro::waitFor(m_prima->saveAccount(
            MacSMTPAccount{id, label, id + "@example.test", {}, "imap.example.test", "smtp.example.test"},
            QStringLiteral("heslo-") + id));
    }

    // Runs a call; `odpoved` answers the approval request when one comes.
    ToolGroup::Outcome zavolej(const std::string &nazev, json argumenty, std::optional<bool> odpoved = {})
    {
        // With no answer given, this stays an empty connection, and the disconnect after the call
        // does nothing.
        QMetaObject::Connection spojeni;
        if (odpoved) {
            // Queued, so the slot runs later from the event loop rather than inside the emit. The
            // request is answered while the call is still waiting for it.
            spojeni = QObject::connect(m_schvalovani.get(), &Schvalovani::zadostChanged, m_schvalovani.get(),
                                       [this, odpoved] {
                                           // The slot answers only when a request is pending. It
                                           // copies the request first so the test can inspect it
                                           // after the call ends.
                                           if (m_schvalovani->zadost()) {
                                               m_zadost = m_schvalovani->zadost();
                                               m_schvalovani->dokoncit(*odpoved);
                                           }
                                       },
                                       Qt::QueuedConnection);
        }
        // The call runs to completion here; any approval has already been answered by the slot
        // above.
        ToolGroup::Outcome vysledek = mivoratest::run(m_posta->run(nazev, std::move(argumenty), "req"));
        // Disconnecting keeps this answer from also answering requests raised by later calls that
        // pass a different answer or none.
        QObject::disconnect(spojeni);
        return vysledek;
    }

    // Tells whether the host left a marker file, such as "sent" or "draft", in the test directory.
    bool record(const char *nazev) const { return QFile::exists(m_slozka.filePath(nazev)); }

    QTemporaryDir m_slozka;
    QString m_host;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<MacIntegrationSettings> m_switches;
    std::unique_ptr<MailBridge> m_most;
    std::unique_ptr<MacMailAccounts> m_ucty;
    std::unique_ptr<MacSMTPService> m_prima;
    std::unique_ptr<Schvalovani> m_schvalovani;
    std::unique_ptr<MailTools> m_posta;
    // Holds the last approval request seen. It is not cleared between calls within one test.
    std::optional<lintrel::ApprovalRequest> m_zadost;
};

TEST_F(MailToolsTest, TheRouteOfASendPrefersDirectAccounts)
{
    // Two mail-application accounts enabled, no direct account, no default.
    EXPECT_THROW(static_cast<void>(m_posta->mailTarget(std::nullopt)), MacMailAccounts::Error);
    // The message text is checked in a second call, since EXPECT_THROW only checks the type.
    try {
        static_cast<void>(m_posta->mailTarget(std::nullopt));
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Vyber v nastavení Mivora výchozí účet pro odesílání.");
    }
    // A name the mail application knows, with no direct account of that name, resolves to the
    // plain account name.
    EXPECT_EQ(std::get<QString>(m_posta->mailTarget(QStringLiteral("Práce"))), QStringLiteral("Práce"));

    pridejPrimy("prace", "Práce");
    // The same name on both roads goes direct; the only direct account is the default road.
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(QStringLiteral("prace"))).id, QStringLiteral("prace"));
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(std::nullopt)).id, QStringLiteral("prace"));
    // An empty name resolves like no name at all.
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(QStringLiteral(""))).id, QStringLiteral("prace"));

    // With the application road off, an unknown name is reported as a missing SMTP account.
    m_switches->setAppleMail(false);
    try {
        static_cast<void>(m_posta->mailTarget(QStringLiteral("Neznámý")));
        ADD_FAILURE() << "an unknown name has no route";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "SMTP účet „Neznámý“ není připojený.");
    }
    // With both roads off, no name ends in the same message as when nothing could be chosen at the
    // start.
    m_switches->setSmtp(false);
    try {
        static_cast<void>(m_posta->mailTarget(std::nullopt));
        ADD_FAILURE() << "no road is on";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Vyber v nastavení Mivora výchozí účet pro odesílání.");
    }
}

// One row of the send table: the answer given to the approval request, whether the draft script
// should fail, the expected outcome, and which marker files the host should leave.
struct SendCase {
    const char *nazev;
    bool schvaleno;
    bool konceptSelze;
    bool ok;
    json vysledek;
    bool odeslano;
    bool koncept;
};

// Each row runs against a fresh fixture, so marker files from one row never reach another.
class Sending : public MailToolsTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sending, WaitsForTheUserAndLeavesADraftWhenRefused)
{
    const SendCase &p = GetParam();
    // The host's draft branch sees this file and exits with status 1 and an error on stderr,
    // making the draft after a refusal fail.
    if (p.konceptSelze) {
        QFile marker(m_slozka.filePath("draft-fails"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    // "Osobní" is an application account and no direct account exists, so both the send and the
    // draft go through the host.
    const auto vysledek = zavolej("mac.mail.send",
                                  json{{"to", "jana@example.test"}, {"subject", "Ahoj"}, {"body", "Zítra v 9"},
                                       {"account", "Osobní"}},
                                  p.schvaleno);
    EXPECT_EQ(vysledek.ok, p.ok);
    EXPECT_EQ(vysledek.object, p.vysledek);
    EXPECT_EQ(record("sent"), p.odeslano);
    EXPECT_EQ(record("draft"), p.koncept);
    // A request is raised in every row, including the approved one, before anything is sent.
    ASSERT_TRUE(m_zadost);
    EXPECT_EQ(m_zadost->tool, "mac.mail.send");
    EXPECT_EQ(m_zadost->title, "Odeslat mail");
    // The body is followed directly by the question, with no full stop between them.
    EXPECT_EQ(m_zadost->spoken,
              "Chystám se odeslat mail pro jana@example.test. Předmět: Ahoj. Text: Zítra v 9 Mám to poslat?");
    EXPECT_EQ(m_zadost->detail, "Odesílatel: Osobní\nKomu: jana@example.test\nPředmět: Ahoj\n\nZítra v 9");
}

// Rows are named by `nazev`, so those names must be valid gtest test names.
INSTANTIATE_TEST_SUITE_P(
    Table, Sending,
    ::testing::Values(
        SendCase{"approved", true, false, true, json{{"sent", true}, {"message", "Odesláno."}}, true, false},
        SendCase{"refused_draft_left", false, false, false,
                     json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno. Nechal jsem to jako koncept."}}, false,
                     true},
        SendCase{"refused_draft_fails", false, true, false,
                     json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno."}}, false, false}),
    [](const auto &info) { return std::string(info.param.nazev); });

TEST_F(MailToolsTest, RefusalsBeforeAnythingIsSent)
{
    // With the application road off, "Nikdo" can only be a direct account, and there is none.
    m_switches->setAppleMail(false);
    // Unknown account: refused before "to" and "body" are looked at.
    auto vysledek = zavolej("mac.mail.send", json{{"account", "Nikdo"}});
    EXPECT_FALSE(vysledek.ok);
    EXPECT_EQ(vysledek.object, (json{{"sent", false}, {"error", "SMTP účet „Nikdo“ není připojený."}}));

    m_switches->setAppleMail(true);
    // A missing body gives an error object without a "sent" key, unlike the account refusal above.
    vysledek = zavolej("mac.mail.send", json{{"account", "Osobní"}, {"to", "x@example.test"}});
    EXPECT_EQ(vysledek.object, (json{{"error", "Chybí příjemce nebo text."}}));
    // The draft checks the recipient first: the unknown account "Nikdo" is never reported because
    // "to" is missing.
    vysledek = zavolej("mac.mail.createDraft", json{{"account", "Nikdo"}});
    EXPECT_EQ(vysledek.object, (json{{"error", "Chybí příjemce."}}));

    pridejPrimy("prima", "Přímý");
    // "Primy" reaches the account labelled "Přímý", as names match without regard to case or
    // accents, as in the search table's "osobni" and "domov".
    vysledek = zavolej("mac.mail.createDraft", json{{"to", "x@example.test"}, {"account", "Primy"}});
    EXPECT_EQ(vysledek.object,
              (json{{"error", "Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu."}}));
    // A refused direct send leaves nothing behind.
    vysledek = zavolej("mac.mail.send", json{{"to", "x@example.test"}, {"body", "b"}, {"account", "Přímý"}}, false);
    EXPECT_EQ(vysledek.object, (json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno."}}));
    // The direct road never touches the host, so neither marker file appears.
    EXPECT_FALSE(record("draft"));
    EXPECT_FALSE(record("sent"));
}

TEST_F(MailToolsTest, ReadingRespectsTheUsersChoices)
{
    // The "apple:" prefix sends the read to the host, which answers with its read branch.
    auto vysledek = zavolej("mac.mail.read", json{{"id", "apple:1234"}});
    EXPECT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.object, (json{{"body", "Text zprávy."}}));
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", ""}}).object, (json{{"error", "Chybí číslo zprávy."}}));

    // No enabled account: refused, never "every account".
    m_ucty->setAccount(QStringLiteral("Osobní"), false);
    m_ucty->setAccount(QStringLiteral("Práce"), false);
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", "1234"}}).object,
              (json{{"error", "V Mivora není povolený žádný poštovní účet."}}));
    // A road that is switched off is not read.
    m_switches->setSmtp(false);
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", "smtp:abc:7"}}).object,
              (json{{"error", "Není nastavený žádný přímý SMTP/IMAP účet."}}));
}

// Search errors carry only "error", with no "sent" key.
TEST_F(MailToolsTest, SearchNamesAndLimits)
{
    auto vysledek = zavolej("mac.mail.search", json{{"account", "Nikdo"}});
    EXPECT_EQ(vysledek.object, (json{{"error", "SMTP účet „Nikdo“ není připojený."}}));
    // A limit of 0 still succeeds, with a count of 0 and an empty message list.
    vysledek = zavolej("mac.mail.search", json{{"query", " \tfaktura\t "}, {"limit", 0}});
    EXPECT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.object, (json{{"count", 0}, {"messages", json::array()}}));
}

// The mail application's list script, answered with two messages of the
// account it names; the script's parameters are kept in "asked".
const char *const s_hostitelSeznamu = R"SH(#!/bin/sh
PATH=/usr/bin:/bin
d="$(dirname "$0")"
s="$4"
case "$s" in
  *'"hledat":'*)
    p="$(printf '%s\n' "$s" | head -n 1)"
    printf '%s\n' "$p" >> "$d/asked"
    u="$(printf '%s' "$p" | sed -n 's/.*"ucet":"\([^"]*\)".*/\1/p')"
    printf '[{"id":"%s-1","ucet":"%s"},{"id":"%s-2","ucet":"%s"}]\n' "$u" "$u" "$u" "$u";;
  *) echo '["Osobní","Práce"]';;
esac
)SH";

// Which sources a search asks, in which order, and how the limit cuts the
// answer across them: the mail application's accounts from a scripted host,
// two direct accounts on one real Dovecot (two unread messages each).
TEST(MailToolsSearch, SourcesAndTheLimitAcrossThem)
{
    // This test needs a real IMAP server and is skipped when Dovecot is not installed.
    if (!TestDovecot::available())
        GTEST_SKIP() << "dovecot-imapd is not installed";
    // Both direct accounts log in as the same Dovecot user, so each of them sees these same two
    // messages.
    TestDovecot dovecot;
    for (const char *predmet : {"První", "Druhá"})
        dovecot.addMessage(QByteArray("From: petr@example.org\r\nTo: jana@example.org\r\nSubject: ") + predmet
                           + "\r\nDate: Mon, 3 Mar 2025 10:00:00 +0100\r\n\r\nText\r\n");
    ASSERT_TRUE(dovecot.start()) << dovecot.error().toStdString();
    QTemporaryDir slozka;
    const QString host = slozka.filePath(QStringLiteral("osascript"));
    {
        // The file is closed when this block ends, before its permissions change and before the
        // host runs it.
        QFile soubor(host);
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write(s_hostitelSeznamu);
    }
    QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // One row of the search table. The defaults turn both roads on and let Mail be used, so a row
    // states only what differs.
    struct Case {
        const char *nazev;
        bool appleMail = true;
        bool smtp = true;
        bool postaDostupna = true;
        std::optional<QString> vychoziAplikace; // the mail application's default account
        QStringList prime;                      // direct accounts by label, no default among them
        json argumenty;
        // Each entry as road and account, or the refusal.
        std::vector<std::string> zdroje;
        std::string chyba;
    };
    // Both labels double as direct-account names. "Práce" is also one of the host's application
    // accounts.
    const QString prace = QStringLiteral("Práce");
    const QString home = QStringLiteral("Domov");
    // Each source gives two messages. With no limit, application accounts come first in the host's
    // order, then direct accounts in the order they were saved. A limit of 3 with no name takes
    // both "Osobní" messages and the first "Práce" one.
    const std::vector<Case> pripady = {
        {"no name, only the direct road resolves: it alone", true, true, true, {}, {prace}, json::object(),
         {"smtp Práce", "smtp Práce"}, {}},
        {"no name, only the application resolves: it alone", true, true, true, QStringLiteral("Osobní"),
         {prace, home}, json::object(), {"apple Osobní", "apple Osobní"}, {}},
        {"no name, nothing resolves: every account, the application's first", true, true, true, {}, {prace, home},
         json::object(),
         {"apple Osobní", "apple Osobní", "apple Práce", "apple Práce", "smtp Práce", "smtp Práce", "smtp Domov",
          "smtp Domov"},
         {}},
        {"the limit cuts across the sources", true, true, true, {}, {prace, home}, json{{"limit", 3}},
         {"apple Osobní", "apple Osobní", "apple Práce"}, {}},
        {"direct road only, limit 3", false, true, true, {}, {prace, home}, json{{"limit", 3}},
         {"smtp Práce", "smtp Práce", "smtp Domov"}, {}},
        {"limit 0", true, true, true, {}, {prace, home}, json{{"limit", 0}}, {}, {}},
        {"a direct account by name", true, true, true, {}, {prace, home}, json{{"account", "domov"}},
         {"smtp Domov", "smtp Domov"}, {}},
        {"an application account by name", true, true, true, {}, {prace, home}, json{{"account", "osobni"}},
         {"apple Osobní", "apple Osobní"}, {}},
        {"a name both roads know: both", true, true, true, {}, {prace, home}, json{{"account", "Práce"}},
         {"apple Práce", "apple Práce", "smtp Práce", "smtp Práce"}, {}},
        {"an application account while Mail is unusable", true, true, false, {}, {prace, home},
         json{{"account", "Osobní"}}, {}, "SMTP účet „Osobní“ není připojený."},
        {"no name, only the application resolves, Mail unusable: nothing", true, true, false,
         QStringLiteral("Osobní"), {prace, home}, json::object(), {}, {}},
        {"a direct name with the direct road off", true, false, true, {}, {prace, home}, json{{"account", "Domov"}},
         {}, "SMTP účet „Domov“ není připojený."},
        {"an empty name resolves the defaults", true, true, true, {}, {home}, json{{"account", ""}},
         {"smtp Domov", "smtp Domov"}, {}},
        {"an empty name that resolves nothing", true, true, true, {}, {prace, home}, json{{"account", ""}}, {},
         "SMTP účet „“ není připojený."},
        {"an unknown name", true, true, true, {}, {prace, home}, json{{"account", "Nikdo"}}, {},
         "SMTP účet „Nikdo“ není připojený."},
    };
    // Each row gets its own INI file (nastaveni-1.ini, nastaveni-2.ini, and so on), so enabled
    // accounts and defaults never carry over from one row to the next.
    int cislo = 0;
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.nazev);
        QSettings settings(slozka.filePath(QStringLiteral("nastaveni-%1.ini").arg(++cislo)), QSettings::IniFormat);
        MacIntegrationSettings switches(settings);
        switches.setAppleMail(p.appleMail);
        switches.setSmtp(p.smtp);
        MailBridge most(host);
        MacMailAccounts ucty(settings, most);
        // The host lists "Osobní" and "Práce" before the default application account is set.
        QCoro::waitFor(ucty.refresh());
        ucty.setDefaultAccount(p.vychoziAplikace);
        MacSMTPService prima(settings, {dovecot.port(), 1, TestCertificates::instance().ca, 10.0});
        // The id is the label lowercased with "á" replaced by "a": "Práce" gives "prace" and
        // "Domov" gives "domov".
        for (const QString &label : p.prime)
            QCoro::waitFor(prima.saveAccount(MacSMTPAccount{label.toLower().replace(QChar(u'á'), QChar(u'a')), label, TestDovecot::user(), {},
                                                            QStringLiteral("localhost"), QStringLiteral("localhost")},
                                             TestDovecot::password()));
        // The first account saved becomes the default; these rows have none.
        prima.setDefaultAccountID(std::nullopt);
        Schvalovani schvalovani;
        // The lambda reads the row by reference. The row outlives this iteration's MailTools, so
        // the reference stays valid.
        MailTools posta(switches, ucty, prima, most, schvalovani, [&p] { return p.postaDostupna; });

        const auto vysledek = mivoratest::run(posta.run("mac.mail.search", p.argumenty, "req"));
        // Error rows expect an object holding only "error", then move to the next row.
        if (!p.chyba.empty()) {
            EXPECT_FALSE(vysledek.ok);
            EXPECT_EQ(vysledek.object, (json{{"error", p.chyba}}));
            continue;
        }
        ASSERT_TRUE(vysledek.ok) << vysledek.object.dump();
        std::vector<std::string> zdroje;
        // Each message becomes "road account": the road is the id's part before the first colon,
        // and the account is the message's "account" field, for example "apple Osobní".
        for (const json &zprava : vysledek.object["messages"]) {
            const std::string id = zprava["id"].get<std::string>();
            zdroje.push_back(id.substr(0, id.find(':')) + " " + zprava["account"].get<std::string>());
        }
        EXPECT_EQ(zdroje, p.zdroje);
        // The reported count must match the number of messages actually returned.
        EXPECT_EQ(vysledek.object["count"], p.zdroje.size());
    }
}

// The query is trimmed of tabs and every Unicode space, never of a line
// break; a query of white space alone asks for unread messages.
TEST_F(MailToolsTest, SearchQueryIsTrimmedOfHorizontalWhiteSpace)
{
    // The fixture's host is replaced with the list script, so each search records its parameters
    // in "asked".
    QFile soubor(m_host);
    ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
    soubor.write(s_hostitelSeznamu);
    soubor.close();
    // With the direct road off, a search of "Osobní" asks only the host.
    m_switches->setSmtp(false);
    // The input query, the "hledat" value the host should receive, and whether only unread
    // messages are asked for.
    struct Case {
        QString dotaz;
        std::string hledano;
        bool jenNeprectene;
    };
    // Non-breaking, ideographic, em and narrow no-break spaces are trimmed at the ends but kept
    // inside. White space alone gives an empty query with unread only. A newline at either end is
    // kept.
    const Case pripady[] = {
        {QStringLiteral(" \tfaktura\t "), "faktura", false},
        {QStringLiteral("\u00a0faktura za\u00a0březen\u3000\u2003\u202f"), "faktura za\u00a0březen", false},
        {QStringLiteral("\u00a0 \t\u2009"), "", true},
        {QStringLiteral(" faktura\n"), "faktura\n", false},
        {QStringLiteral("\nfaktura "), "\nfaktura", false},
    };
    for (const Case &p : pripady) {
        SCOPED_TRACE(p.dotaz.toStdString());
        // The host appends to "asked", so removing it first leaves only this case's line.
        QFile::remove(m_slozka.filePath("asked"));
        const auto vysledek =
            zavolej("mac.mail.search", json{{"query", p.dotaz.toStdString()}, {"account", "Osobní"}});
        ASSERT_TRUE(vysledek.ok) << vysledek.object.dump();
        QFile dotazy(m_slozka.filePath("asked"));
        ASSERT_TRUE(dotazy.open(QIODevice::ReadOnly));
        // The host records only the script's first line, which must be the parameter declaration.
        QByteArray radek = dotazy.readLine().trimmed();
        ASSERT_TRUE(radek.startsWith("const PARAMS = ") && radek.endsWith(';')) << radek.constData();
        // "const PARAMS = " is 15 characters. Taking size minus 16 from there also drops the
        // closing semicolon, leaving the JSON object.
        radek = radek.mid(15, radek.size() - 16);
        const json parametry = json::parse(radek.toStdString());
        EXPECT_EQ(parametry["hledat"], p.hledano);
        EXPECT_EQ(parametry["jenNeprectene"], p.jenNeprectene);
    }
}

} // namespace
