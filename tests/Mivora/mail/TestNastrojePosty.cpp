// The mail tools' routing and approvals, with a scripted stand-in for the
// mail application's scripting host and a direct account in the keychain.
#include "CompanionTestEnv.h"

#include "MacIntegrationSettings.h"
#include "MacMailAccounts.h"
#include "MacSMTPService.h"
#include "MailBridge.h"
#include "NastrojePosty.h"
#include "Schvalovani.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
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

// The fixture writes the scripted host as an executable "osascript", keeps settings in an INI file
// in a temporary directory, and wires the switches, bridge, accounts, direct SMTP service and
// approvals into NastrojePosty. Mail is always reported usable here.
class NastrojePostyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_slozka.isValid());
        m_hostitel = m_slozka.filePath("osascript");
        QFile soubor(m_hostitel);
        ASSERT_TRUE(soubor.open(QIODevice::WriteOnly));
        soubor.write(s_hostitel);
        soubor.close();
        QFile::setPermissions(m_hostitel, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_settings = std::make_unique<QSettings>(m_slozka.filePath("nastaveni.ini"), QSettings::IniFormat);
        m_prepinace = std::make_unique<MacIntegrationSettings>(*m_settings);
        m_most = std::make_unique<MailBridge>(m_hostitel);
        m_ucty = std::make_unique<MacMailAccounts>(*m_settings, *m_most);
        m_prima = std::make_unique<MacSMTPService>(*m_settings);
        m_schvalovani = std::make_unique<Schvalovani>();
        m_posta = std::make_unique<NastrojePosty>(*m_prepinace, *m_ucty, *m_prima, *m_most, *m_schvalovani,
                                                  [] { return true; });
        // The host answers the account list from its last branch, which must give exactly these
        // two names in this order.
        QCoro::waitFor(m_ucty->refresh());
        ASSERT_EQ(m_ucty->available(), (QStringList{"Osobní", "Práce"}));
        // Both roads are turned on only after the refresh.
        m_prepinace->setAppleMail(true);
        m_prepinace->setSmtp(true);
    }

    void pridejPrimy(const QString &id, const QString &label)
    {
        QCoro::waitFor(m_prima->saveAccount(
            MacSMTPAccount{id, label, id + "@example.test", {}, "imap.example.test", "smtp.example.test"},
            QStringLiteral("heslo-") + id));
    }

    // Runs a call; `odpoved` answers the approval request when one comes.
    SkupinaNastroju::Vysledek zavolej(const std::string &nazev, json argumenty, std::optional<bool> odpoved = {})
    {
        // With no answer given, the connection stays empty and the disconnect below does nothing.
        QMetaObject::Connection spojeni;
        if (odpoved) {
            // Queued, so the slot runs from the event loop while the call waits for approval, not
            // inside the emit.
            spojeni = QObject::connect(m_schvalovani.get(), &Schvalovani::zadostChanged, m_schvalovani.get(),
                                       [this, odpoved] {
                                           // The request is copied for later assertions before it
                                           // is answered.
                                           if (m_schvalovani->zadost()) {
                                               m_zadost = m_schvalovani->zadost();
                                               m_schvalovani->dokoncit(*odpoved);
                                           }
                                       },
                                       Qt::QueuedConnection);
        }
        SkupinaNastroju::Vysledek vysledek = dokonci(m_posta->proved(nazev, std::move(argumenty), "req"));
        // Without the disconnect, a later call in the same test would be answered with this call's
        // answer.
        QObject::disconnect(spojeni);
        return vysledek;
    }

    // Tells whether the host left its "sent" or "draft" marker in the test directory.
    bool zaznam(const char *nazev) const { return QFile::exists(m_slozka.filePath(nazev)); }

    QTemporaryDir m_slozka;
    QString m_hostitel;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<MacIntegrationSettings> m_prepinace;
    std::unique_ptr<MailBridge> m_most;
    std::unique_ptr<MacMailAccounts> m_ucty;
    std::unique_ptr<MacSMTPService> m_prima;
    std::unique_ptr<Schvalovani> m_schvalovani;
    std::unique_ptr<NastrojePosty> m_posta;
    // The last approval request seen. It is kept across calls within one test.
    std::optional<lintrel::ApprovalRequest> m_zadost;
};

TEST_F(NastrojePostyTest, TheRouteOfASendPrefersDirectAccounts)
{
    // Two mail-application accounts enabled, no direct account, no default.
    EXPECT_THROW(static_cast<void>(m_posta->mailTarget(std::nullopt)), MacMailAccounts::Error);
    // The message text is checked in a second call, since EXPECT_THROW checks only the type.
    try {
        static_cast<void>(m_posta->mailTarget(std::nullopt));
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Vyber v nastavení Mivora výchozí účet pro odesílání.");
    }
    EXPECT_EQ(std::get<QString>(m_posta->mailTarget(QStringLiteral("Práce"))), QStringLiteral("Práce"));

    pridejPrimy("prace", "Práce");
    // The same name on both roads goes direct; the only direct account is the default road.
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(QStringLiteral("prace"))).id, QStringLiteral("prace"));
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(std::nullopt)).id, QStringLiteral("prace"));
    // An empty name resolves like no name.
    EXPECT_EQ(std::get<MacSMTPAccount>(m_posta->mailTarget(QStringLiteral(""))).id, QStringLiteral("prace"));

    // With the application road off, an unknown name is reported as a missing SMTP account.
    m_prepinace->setAppleMail(false);
    try {
        static_cast<void>(m_posta->mailTarget(QStringLiteral("Neznámý")));
        ADD_FAILURE() << "an unknown name has no route";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "SMTP účet „Neznámý“ není připojený.");
    }
    // With both roads off, no name gives the same message as the first case.
    m_prepinace->setSmtp(false);
    try {
        static_cast<void>(m_posta->mailTarget(std::nullopt));
        ADD_FAILURE() << "no road is on";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Vyber v nastavení Mivora výchozí účet pro odesílání.");
    }
}

// One send row: the approval answer, whether the draft script fails, the expected outcome, and
// which markers the host should leave.
struct OdeslaniCase {
    const char *nazev;
    bool schvaleno;
    bool konceptSelze;
    bool ok;
    json vysledek;
    bool odeslano;
    bool koncept;
};

class Odeslani : public NastrojePostyTest, public ::testing::WithParamInterface<OdeslaniCase> {};

TEST_P(Odeslani, WaitsForTheUserAndLeavesADraftWhenRefused)
{
    const OdeslaniCase &p = GetParam();
    // The host's draft branch sees this file and exits with status 1, so the draft after a refusal
    // fails.
    if (p.konceptSelze) {
        QFile znacka(m_slozka.filePath("draft-fails"));
        ASSERT_TRUE(znacka.open(QIODevice::WriteOnly));
    }
    const auto vysledek = zavolej("mac.mail.send",
                                  json{{"to", "jana@example.test"}, {"subject", "Ahoj"}, {"body", "Zítra v 9"},
                                       {"account", "Osobní"}},
                                  p.schvaleno);
    EXPECT_EQ(vysledek.ok, p.ok);
    EXPECT_EQ(vysledek.objekt, p.vysledek);
    EXPECT_EQ(zaznam("sent"), p.odeslano);
    EXPECT_EQ(zaznam("draft"), p.koncept);
    // A request is raised in every row, including the approved one.
    ASSERT_TRUE(m_zadost);
    EXPECT_EQ(m_zadost->tool, "mac.mail.send");
    EXPECT_EQ(m_zadost->title, "Odeslat mail");
    EXPECT_EQ(m_zadost->spoken,
              "Chystám se odeslat mail pro jana@example.test. Předmět: Ahoj. Text: Zítra v 9 Mám to poslat?");
    EXPECT_EQ(m_zadost->detail, "Odesílatel: Osobní\nKomu: jana@example.test\nPředmět: Ahoj\n\nZítra v 9");
}

// Rows are named by `nazev`, so those names must be valid gtest test names.
INSTANTIATE_TEST_SUITE_P(
    Table, Odeslani,
    ::testing::Values(
        OdeslaniCase{"approved", true, false, true, json{{"sent", true}, {"message", "Odesláno."}}, true, false},
        OdeslaniCase{"refused_draft_left", false, false, false,
                     json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno. Nechal jsem to jako koncept."}}, false,
                     true},
        OdeslaniCase{"refused_draft_fails", false, true, false,
                     json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno."}}, false, false}),
    [](const auto &info) { return std::string(info.param.nazev); });

TEST_F(NastrojePostyTest, RefusalsBeforeAnythingIsSent)
{
    // With the application road off, "Nikdo" can only be a direct account, and none exists.
    m_prepinace->setAppleMail(false);
    // Unknown account: refused before "to" and "body" are looked at.
    auto vysledek = zavolej("mac.mail.send", json{{"account", "Nikdo"}});
    EXPECT_FALSE(vysledek.ok);
    EXPECT_EQ(vysledek.objekt, (json{{"sent", false}, {"error", "SMTP účet „Nikdo“ není připojený."}}));

    m_prepinace->setAppleMail(true);
    vysledek = zavolej("mac.mail.send", json{{"account", "Osobní"}, {"to", "x@example.test"}});
    // A missing body gives an error without a "sent" key.
    EXPECT_EQ(vysledek.objekt, (json{{"error", "Chybí příjemce nebo text."}}));
    // The recipient is checked before the account, so "Nikdo" is never reported here.
    vysledek = zavolej("mac.mail.createDraft", json{{"account", "Nikdo"}});
    EXPECT_EQ(vysledek.objekt, (json{{"error", "Chybí příjemce."}}));

    pridejPrimy("prima", "Přímý");
    // "Primy" reaches the account labelled "Přímý", which is direct, so it gets the draft refusal.
    vysledek = zavolej("mac.mail.createDraft", json{{"to", "x@example.test"}, {"account", "Primy"}});
    EXPECT_EQ(vysledek.objekt,
              (json{{"error", "Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu."}}));
    // A refused direct send leaves nothing behind.
    vysledek = zavolej("mac.mail.send", json{{"to", "x@example.test"}, {"body", "b"}, {"account", "Přímý"}}, false);
    EXPECT_EQ(vysledek.objekt, (json{{"sent", false}, {"error", "Neodesláno — nepotvrzeno."}}));
    // The direct road never runs the host, so no marker file appears.
    EXPECT_FALSE(zaznam("draft"));
    EXPECT_FALSE(zaznam("sent"));
}

TEST_F(NastrojePostyTest, ReadingRespectsTheUsersChoices)
{
    // The "apple:" prefix sends the read to the host's read branch.
    auto vysledek = zavolej("mac.mail.read", json{{"id", "apple:1234"}});
    EXPECT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.objekt, (json{{"body", "Text zprávy."}}));
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", ""}}).objekt, (json{{"error", "Chybí číslo zprávy."}}));

    // No enabled account: refused, never "every account".
    m_ucty->setAccount(QStringLiteral("Osobní"), false);
    // With both application accounts disabled, an id with no road prefix is refused.
    m_ucty->setAccount(QStringLiteral("Práce"), false);
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", "1234"}}).objekt,
              (json{{"error", "V Mivora není povolený žádný poštovní účet."}}));
    // A road that is switched off is not read.
    m_prepinace->setSmtp(false);
    // The "smtp:" prefix sends the read to the direct road, which is off.
    EXPECT_EQ(zavolej("mac.mail.read", json{{"id", "smtp:abc:7"}}).objekt,
              (json{{"error", "Není nastavený žádný přímý SMTP/IMAP účet."}}));
}

TEST_F(NastrojePostyTest, SearchNamesAndLimits)
{
    // Search errors carry only "error".
    auto vysledek = zavolej("mac.mail.search", json{{"account", "Nikdo"}});
    EXPECT_EQ(vysledek.objekt, (json{{"error", "SMTP účet „Nikdo“ není připojený."}}));
    // A limit of 0 still succeeds, with a count of 0 and an empty list.
    vysledek = zavolej("mac.mail.search", json{{"query", " \tfaktura\t "}, {"limit", 0}});
    EXPECT_TRUE(vysledek.ok);
    EXPECT_EQ(vysledek.objekt, (json{{"count", 0}, {"messages", json::array()}}));
}

} // namespace
