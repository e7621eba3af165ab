// The direct mail accounts: resolution, storage with the keychain of the
// test session, connection tests, and list/read/send against scripted servers.
#include "MacKeychain.h"
#include "MacMailProtocol.h"
#include "MacSMTPService.h"

#include "FakeMailServer.h"
#include "RunTask.h"
#include "TestCertificates.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include "NoKeychain.h"

#include <gtest/gtest.h>

using mivoratest::run;
using S = FakeMailServer;

namespace {

// Each call yields a fresh random id, so the keychain entries keyed by "smtp.password.<id>" do not
// meet those written by other tests in the same session.
QString novyId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The members are initialised in declaration order. That order lets cesta use dir and settings use
// cesta, so reordering them would read an unset path. The whole INI file is deleted with the
// temporary directory when the Environment goes out of scope.
struct Environment {
    QTemporaryDir dir;
    QString cesta = dir.filePath(QStringLiteral("settings.ini"));
    std::unique_ptr<QSettings> settings = std::make_unique<QSettings>(cesta, QSettings::IniFormat);

    // The JSON is written raw, so tests can store shapes the service would never write itself.
    // Despite its name, defaultIndex carries an account id such as "a". sync() flushes to the
    // file, so a second QSettings from znovu() sees the values.
    void ulozUcty(const QByteArray &json, std::optional<QString> defaultIndex = std::nullopt)
    {
        settings->setValue(QStringLiteral("smtp.accounts.v1"), json);
        if (defaultIndex)
            settings->setValue(QStringLiteral("smtp.defaultAccount.v1"), *defaultIndex);
        settings->sync();
    }
    // What a fresh start of the program would read.
    QSettings znovu() const { return QSettings(cesta, QSettings::IniFormat); }
};

// Port 1 is passed for whichever server a test does not script. The remaining fields are the test
// CA and a fixed number handed through unchanged.
MacSMTPService::Servers servery(quint16 imap = 1, quint16 smtp = 1)
{
    return {imap, smtp, TestCertificates::instance().ca, 0.8};
}

// The fields are id, label, address, an empty sender name, IMAP host "localhost", then smtpHost.
// The default host keeps the account complete, and passing an empty QString makes it incomplete
// (see the read test).
MacSMTPAccount ucet(QString id, QString label, QString address, QString smtpHost = QStringLiteral("localhost"))
{
    return {std::move(id), std::move(label), std::move(address), QString(), QStringLiteral("localhost"), std::move(smtpHost)};
}

// This builds three stored accounts. "a" has a label. "b" has an empty label and a mixed-case
// address. "c" has an SMTP host of only spaces, which the tests treat as incomplete, so only two
// of the three count.
const QByteArray tri = R"([
 {"id":"a","label":"Práce","address":"jana@firma.cz","senderName":"","imapHost":"i","smtpHost":"s"},
 {"id":"b","label":"","address":"Petr@Domov.cz","senderName":"","imapHost":"i","smtpHost":"s"},
 {"id":"c","label":"Neúplný","address":"x@y.cz","senderName":"","imapHost":"i","smtpHost":"  "}])";

} // namespace

// A name matches a label while ignoring case and accents, or an address while ignoring case.
// Incomplete accounts never match. With no name or an empty name, the stored default is returned
// if it is complete; otherwise the one complete account is returned, and otherwise nothing.
TEST(MacSMTPService, AccountResolutionTable)
{
    // For jmeno, nullopt and an empty QString both mean that no name was given. For ocekavane,
    // nullopt means no account may be found.
    struct TableCase {
        const char *nazev;
        QByteArray ucty;
        std::optional<QString> defaultIndex;
        std::optional<QString> jmeno;
        std::optional<QString> ocekavane;
    };
    // "c" here is incomplete through an empty IMAP host. So even with "c" as the default, "a" is
    // chosen as the only complete account.
    const QByteArray jeden = R"([{"id":"a","label":"Práce","address":"jana@firma.cz","senderName":"","imapHost":"i","smtpHost":"s"},
 {"id":"c","label":"Neúplný","address":"x@y.cz","senderName":"","imapHost":"","smtpHost":"s"}])";
    const std::vector<TableCase> pripady{
        {"label without accents", tri, {}, QStringLiteral("prace"), QStringLiteral("a")},
        {"label in capitals", tri, {}, QStringLiteral("PRÁCE"), QStringLiteral("a")},
        {"address although a label is set", tri, {}, QStringLiteral("JANA@firma.cz"), QStringLiteral("a")},
        {"address standing in for an empty label", tri, {}, QStringLiteral("petr@domov.cz"), QStringLiteral("b")},
        {"incomplete account is invisible", tri, {}, QStringLiteral("Neúplný"), std::nullopt},
        {"unknown name", tri, QStringLiteral("a"), QStringLiteral("Doma"), std::nullopt},
        {"no name: the default", tri, QStringLiteral("b"), std::nullopt, QStringLiteral("b")},
        {"empty name: the default", tri, QStringLiteral("b"), QString(), QStringLiteral("b")},
        {"no name, two complete, no default", tri, {}, std::nullopt, std::nullopt},
        {"no name, default incomplete, two complete", tri, QStringLiteral("c"), std::nullopt, std::nullopt},
        {"no name, the single complete account", jeden, QStringLiteral("c"), std::nullopt, QStringLiteral("a")},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        // A new Environment per case keeps one case's default from leaking into the next.
        Environment prostredi;
        prostredi.ulozUcty(p.ucty, p.defaultIndex);
        MacSMTPService sluzba(*prostredi.settings);
        const auto nalezeny = sluzba.account(p.jmeno);
        // The found id is wrapped in an optional so that "no account" compares equal to a nullopt
        // expectation.
        EXPECT_EQ(nalezeny ? std::optional<QString>(nalezeny->id) : std::nullopt, p.ocekavane);
    }
}

TEST(MacSMTPService, SummaryAndBrokenStoredAccounts)
{
    Environment prostredi;
    prostredi.ulozUcty(tri);
    // Each temporary service reads the stored list afresh. The summary counts only the two
    // complete accounts, not all three.
    EXPECT_EQ(MacSMTPService(*prostredi.settings).statusSummary(), QStringLiteral("2 připojeno"));
    EXPECT_EQ(MacSMTPService(*prostredi.settings).completeAccounts().size(), 2u);
    // The second record lacks senderName. The expectations below show that the whole stored list
    // is rejected, not just that record.
    prostredi.ulozUcty(R"([{"id":"a","label":"x","address":"a@b.cz","senderName":"","imapHost":"i","smtpHost":"s"},
                          {"id":"b","label":"x","address":"a@b.cz","imapHost":"i","smtpHost":"s"}])");
    MacSMTPService rozbita(*prostredi.settings);
    EXPECT_TRUE(rozbita.accounts().empty());
    EXPECT_EQ(rozbita.statusSummary(), QStringLiteral("Žádný účet"));
}

TEST(MacSMTPService, SaveTrimsStoresPasswordAndDeleteMovesTheDefault)
{
    Environment prostredi;
    MacSMTPService sluzba(*prostredi.settings);
    // This counts every onChange call: two saves, one re-save and two deletes give the 5 checked
    // at the end.
    int zmeny = 0;
    sluzba.setOnChange([&zmeny] { ++zmeny; });
    const QString idA = novyId();
    const QString idB = novyId();
    // Every text field carries surrounding spaces, tabs or a newline, and the reloaded record
    // below shows each one trimmed.
    run(sluzba.saveAccount({idA, QStringLiteral("  Práce "), QStringLiteral(" jana@firma.cz\n"), QStringLiteral(" Jana "),
                            QStringLiteral(" imap.firma.cz"), QStringLiteral("smtp.firma.cz\t")},
                           QStringLiteral("heslo1")));
    run(sluzba.saveAccount(ucet(idB, QStringLiteral("Doma"), QStringLiteral("petr@domov.cz")), QStringLiteral("heslo2")));
    EXPECT_EQ(zmeny, 2);
    // The first saved account becomes the default although none was set, and the second save
    // leaves it unchanged.
    EXPECT_EQ(sluzba.defaultAccountID(), idA);
    EXPECT_EQ(run(MacKeychain::read(QStringLiteral("smtp.password.") + idA)), QStringLiteral("heslo1"));

    // Saving again with no password keeps the stored one.
    auto zmeneny = sluzba.accounts().front();
    zmeneny.label = QStringLiteral("Firma");
    run(sluzba.saveAccount(zmeneny, QString()));
    EXPECT_EQ(run(MacKeychain::read(QStringLiteral("smtp.password.") + idA)), QStringLiteral("heslo1"));

    {
        // A fresh QSettings over the same file stands in for a restart, proving that label,
        // trimming and default all reached disk.
        const QSettings ulozene = prostredi.znovu();
        MacSMTPService znovu(const_cast<QSettings &>(ulozene));
        ASSERT_EQ(znovu.accounts().size(), 2u);
        EXPECT_EQ(znovu.accounts()[0], (MacSMTPAccount{idA, QStringLiteral("Firma"), QStringLiteral("jana@firma.cz"),
                                                       QStringLiteral("Jana"), QStringLiteral("imap.firma.cz"),
                                                       QStringLiteral("smtp.firma.cz")}));
        EXPECT_EQ(znovu.defaultAccountID(), idA);
    }

    // Deleting the default account moves the default to the one that remains and removes the
    // deleted account's password from the keychain.
    run(sluzba.deleteAccount(sluzba.accounts().front()));
    EXPECT_EQ(sluzba.defaultAccountID(), idB);
    EXPECT_EQ(run(MacKeychain::read(QStringLiteral("smtp.password.") + idA)), std::nullopt);
    run(sluzba.deleteAccount(sluzba.accounts().front()));
    EXPECT_EQ(zmeny, 5);
    const QSettings ulozene = prostredi.znovu();
    // Once the last account is deleted, the default key is removed outright rather than left
    // empty.
    EXPECT_FALSE(ulozene.contains(QStringLiteral("smtp.defaultAccount.v1")));
    // Re-serialising compactly makes the comparison independent of the whitespace the service
    // writes.
    EXPECT_EQ(QJsonDocument::fromJson(ulozene.value(QStringLiteral("smtp.accounts.v1")).toByteArray()).toJson(
                  QJsonDocument::Compact),
              "[]");
}

// Run in a child process whose session bus does not exist, so the keychain
// refuses every save.
TEST(MacSMTPService, KeychainFailureLeavesMemoryAndDiskUnchanged)
{
    // This branch runs only inside the child process. The outer call at the end starts that child
    // and reports its result.
    if (mivoratest::inNoKeychain()) {
        Environment prostredi;
        prostredi.ulozUcty(tri, QStringLiteral("a"));
        MacSMTPService sluzba(*prostredi.settings);
        int zmeny = 0;
        sluzba.setOnChange([&zmeny] { ++zmeny; });
        const auto predtim = sluzba.accounts();
        auto upraveny = predtim.front();
        upraveny.label = QStringLiteral("Jinak");
        // Both editing an existing account and adding a new one must throw when the keychain
        // refuses the password.
        EXPECT_ANY_THROW(run(sluzba.saveAccount(upraveny, QStringLiteral("nové heslo"))));
        EXPECT_ANY_THROW(run(sluzba.saveAccount(ucet(novyId(), QStringLiteral("Nový"), QStringLiteral("n@n.cz")),
                                                QStringLiteral("x"))));
        EXPECT_EQ(sluzba.accounts(), predtim);
        EXPECT_EQ(zmeny, 0);
        const QSettings ulozene = prostredi.znovu();
        // A byte-for-byte match with tri shows the stored list was not rewritten at all.
        EXPECT_EQ(ulozene.value(QStringLiteral("smtp.accounts.v1")).toByteArray(), tri);
        return;
    }
    mivoratest::runInNoKeychain();
}

namespace {

const QByteArray imapUvod = "* OK ready\r\n";

// The scripted server sends the greeting, answers the login (tag A0001) with OK, and answers the
// second command (A0002) with 60 messages and READ-WRITE. Scripts that extend this continue at tag
// A0003.
std::vector<S::Step> imapPrihlaseniAVyber()
{
    return {S::send(imapUvod), S::expectLine(), S::send("A0001 OK\r\n"), S::expectLine(),
            S::send("* 60 EXISTS\r\nA0002 OK [READ-WRITE]\r\n")};
}

// The literal's {n} is the exact byte size of the header block, so the client must read by that
// length. Passing seen puts \Seen into FLAGS.
QByteArray hlavickaFetch(int n, int uid, const QByteArray &from, const QByteArray &subject, bool seen)
{
    const QByteArray h = "From: " + from + "\r\nSubject: " + subject + "\r\n\r\n";
    return "* " + QByteArray::number(n) + " FETCH (UID " + QByteArray::number(uid) + " FLAGS (" + (seen ? "\\Seen" : "")
           + ") BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {" + QByteArray::number(h.size()) + "}\r\n" + h + ")\r\n";
}

// The script runs greeting, EHLO reply, then two 334 prompts for the credentials. When ok is false
// it ends with 535. Otherwise it accepts the login, sender and recipient, and takes the DATA body.
// The client's fifth line (index 4) is therefore MAIL FROM.
std::vector<S::Step> smtpScenar(bool ok)
{
    std::vector<S::Step> v{S::send("220 x\r\n"), S::expectLine(), S::send("250 x\r\n"), S::expectLine(),
                           S::send("334 a\r\n"), S::expectLine(), S::send("334 b\r\n"), S::expectLine()};
    if (!ok) {
        v.push_back(S::send("535 no\r\n"));
        return v;
    }
    for (auto k : {S::send("235 ok\r\n"), S::expectLine(), S::send("250 ok\r\n"), S::expectLine(), S::send("250 ok\r\n"),
                   S::expectLine(), S::send("354 go\r\n"), S::expectData(), S::send("250 ok\r\n"), S::expectLine(),
                   S::send("221 bye\r\n")})
        v.push_back(k);
    return v;
}

} // namespace

// With limit 2, the 5 × 2 = 10 highest UIDs are fetched newest first (60 down to 51). The subject
// filter "FAKTURA" ignores case, so UIDs 60 and 58 survive, while Eva's "Oběd" is dropped. The
// session still ends with LOGOUT.
TEST(MacSMTPService, ListSearchesUnseenFetchesFiveTimesTheLimitAndFilters)
{
    QByteArray search = "* SEARCH";
    for (int uid = 1; uid <= 60; ++uid)
        search += ' ' + QByteArray::number(uid);
    auto script = imapPrihlaseniAVyber();
    for (auto k : {S::expectLine(), S::send(search + "\r\nA0003 OK\r\n"), S::expectLine(),
                   S::send(hlavickaFetch(1, 58, "=?UTF-8?Q?=C3=9A=C4=8Detn=C3=AD?= <u@f.cz>", "Faktura", false)
                            + hlavickaFetch(2, 60, "Petr <p@d.cz>", "faktura za březen", true)
                            + hlavickaFetch(3, 59, "Eva <e@d.cz>", "Oběd", false) + "A0004 OK\r\n"),
                   S::expectLine(), S::send("A0005 OK\r\n")})
        script.push_back(k);
    S imap(script);
    Environment prostredi;
    MacSMTPService sluzba(*prostredi.settings, servery(imap.port()));
    const QString id = novyId();
    run(sluzba.saveAccount(ucet(id, QStringLiteral("Práce"), QStringLiteral("jana@firma.cz")), QStringLiteral("h")));

    // Passing true as the second argument narrows the search to UNSEEN, as received()[2] shows.
    const auto zpravy = run(sluzba.listMessages(sluzba.accounts().front(), true, QStringLiteral("FAKTURA"), 2));
    ASSERT_EQ(imap.received().size(), 5);
    EXPECT_EQ(imap.received()[2], "A0003 UID SEARCH UNSEEN");
    EXPECT_EQ(imap.received()[3],
              "A0004 UID FETCH 60,59,58,57,56,55,54,53,52,51 (UID FLAGS BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])");
    EXPECT_EQ(imap.received()[4], "A0005 LOGOUT");
    ASSERT_EQ(zpravy.size(), 2u);
    // The message id has the form "smtp:<account id>:<uid>". The \Seen flag on UID 60 becomes true
    // in the last field.
    EXPECT_EQ(zpravy[0], (MacSMTPMessage{QStringLiteral("smtp:") + id + QStringLiteral(":60"), id, QStringLiteral("Práce"),
                                         QStringLiteral("Petr <p@d.cz>"), QStringLiteral("faktura za březen"), QString(),
                                         true}));
    // The encoded-word sender header is expected to arrive decoded into readable text.
    EXPECT_EQ(zpravy[1].from, QStringLiteral("Účetní <u@f.cz>"));

    // A limit of 0 is clamped to one (five UIDs fetched); a refused fetch
    // still says goodbye before the error comes out.
    auto scenar2 = imapPrihlaseniAVyber();
    for (auto k : {S::expectLine(), S::send("* SEARCH 1 2 3 4 5 6 7\r\nA0003 OK\r\n"), S::expectLine(),
                   S::send("A0004 NO busy\r\n"), S::expectLine(), S::send("A0005 OK\r\n")})
        scenar2.push_back(k);
    S imap2(scenar2);
    // This reuses the same settings, whose account and keychain password were saved above, so no
    // new save is needed.
    MacSMTPService sluzba2(*prostredi.settings, servery(imap2.port()));
    try {
        (void)run(sluzba2.listMessages(sluzba2.accounts().front(), false, QStringLiteral("ucetni"), 0));
        ADD_FAILURE() << "no error";
    } catch (const MacMailProtocolError &chyba) {
        EXPECT_EQ(chyba.text(), QStringLiteral("Server odpověděl: NO busy"));
    }
    // value() returns an empty array for a missing entry, so a short session fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(imap2.received().value(2), "A0003 UID SEARCH ALL");
    EXPECT_TRUE(imap2.received().value(3).startsWith("A0004 UID FETCH 7,6,5,4,3 ("));
    EXPECT_EQ(imap2.received().value(4), "A0005 LOGOUT");
}

// The message is read over IMAP by its id, CRLF turns into LF, and a body line starting with "* "
// stays part of the text because it lies inside the counted literal. Malformed ids or an unknown
// account fail with noAccount before any connection is made.
TEST(MacSMTPService, ReadMessageByIdAndMalformedIds)
{
    const QByteArray text = "Ahoj\r\n* hvězda\r\n";
    auto script = imapPrihlaseniAVyber();
    script.push_back(S::expectLine());
    // The header literal {2} carries only a blank line. The body literal's size is the UTF-8 byte
    // count of text.
    script.push_back(S::send("* 1 FETCH (UID 42 BODY[HEADER.FIELDS (CONTENT-TYPE CONTENT-TRANSFER-ENCODING)] {2}\r\n\r\n"
                              " BODY[TEXT] {"
                              + QByteArray::number(text.size()) + "}\r\n" + text + ")\r\nA0003 OK\r\n"));
    script.push_back(S::expectLine());
    script.push_back(S::send("A0004 OK\r\n"));
    S imap(script);
    Environment prostredi;
    MacSMTPService sluzba(*prostredi.settings, servery(imap.port()));
    const QString id = novyId();
    // An incomplete account is still read by its id.
    run(sluzba.saveAccount(ucet(id, QStringLiteral("Práce"), QStringLiteral("jana@firma.cz"), QString()), QStringLiteral("h")));
    EXPECT_EQ(run(sluzba.readMessage(QStringLiteral("smtp:") + id + QStringLiteral(":42"))), QStringLiteral("Ahoj\n* hvězda\n"));
    // The login sends the stored address and keychain password as quoted strings.
    EXPECT_EQ(imap.received()[0], "A0001 LOGIN \"jana@firma.cz\" \"h\"");

    for (const QString &spatne : {QStringLiteral("smtp:") + id, QStringLiteral("imap:") + id + QStringLiteral(":42"),
                                  QStringLiteral("smtp:") + id + QStringLiteral(":x"),
                                  QStringLiteral("smtp:") + id + QStringLiteral(":42:1"), QStringLiteral("smtp:zadny:42")}) {
        SCOPED_TRACE(spatne.toStdString());
        try {
            (void)run(sluzba.readMessage(spatne));
            ADD_FAILURE() << "no error";
        } catch (const MacSMTPService::Error &e) {
            EXPECT_EQ(e.errorCase(), MacSMTPService::Error::Case::noAccount);
        }
    }
    // A single connection in total proves that none of the malformed ids reached the server.
    EXPECT_EQ(imap.connectionCount(), 1);
}

TEST(MacSMTPService, SendConfirmsByTheShownNameAndMissingPasswordStopsEarly)
{
    S smtp(smtpScenar(true));
    Environment prostredi;
    MacSMTPService sluzba(*prostredi.settings, servery(1, smtp.port()));
    const QString id = novyId();
    run(sluzba.saveAccount(ucet(id, QStringLiteral("Práce"), QStringLiteral("jana@firma.cz")), QStringLiteral("h")));
    // The confirmation names the account by its label, and the sender address becomes MAIL FROM.
    EXPECT_EQ(run(sluzba.send(sluzba.accounts().front(), QStringLiteral("petr@domov.cz"), QStringLiteral("Ahoj"),
                              QStringLiteral("Text"))),
              QStringLiteral("E-mail byl odeslán z účtu Práce."));
    EXPECT_EQ(smtp.received().value(4), "MAIL FROM:<jana@firma.cz>");

    // This account is never saved, so the keychain holds no password for it.
    const MacSMTPAccount bezHesla = ucet(novyId(), QString(), QStringLiteral("bez@hesla.cz"));
    try {
        (void)run(sluzba.send(bezHesla, QStringLiteral("petr@domov.cz"), QString(), QString()));
        ADD_FAILURE() << "no error";
    } catch (const MacSMTPService::Error &e) {
        EXPECT_EQ(e.errorCase(), MacSMTPService::Error::Case::missingPassword);
    }
    // The missing password stops the send before a second connection opens.
    EXPECT_EQ(smtp.connectionCount(), 1);
}

// testAccount uses the password passed in and emits statesChanged. The state goes through Testing
// first, then ends Ready or Failed with a text. IMAP and SMTP login refusals share one message,
// and nothing is written to settings.
TEST(MacSMTPService, TestAccountStates)
{
    struct TableCase {
        const char *nazev;
        std::vector<S::Step> imap;
        bool smtpOk;
        QString heslo;
        MacSMTPService::AccountState ocekavany;
    };
    using St = MacSMTPService::AccountState;
    const QString prihlaseni = QStringLiteral("Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.");
    // The login-and-select script is followed by one more command answered with OK as A0003.
    auto ok = imapPrihlaseniAVyber();
    ok.push_back(S::expectLine());
    ok.push_back(S::send("A0003 OK\r\n"));
    const std::vector<TableCase> pripady{
        {"both servers accept", ok, true, QStringLiteral("h"), St{St::Ready{}}},
        {"IMAP refuses the login",
         {S::send(imapUvod), S::expectLine(), S::send("A0001 NO nope\r\n")}, true, QStringLiteral("h"),
         St{St::Failed{prihlaseni}}},
        {"SMTP refuses the login", ok, false, QStringLiteral("h"), St{St::Failed{prihlaseni}}},
        {"no password anywhere", {}, true, QString(), St{St::Failed{QStringLiteral("Chybí heslo k poštovnímu účtu.")}}},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        S imap(p.imap);
        S smtp(smtpScenar(p.smtpOk));
        Environment prostredi;
        MacSMTPService sluzba(*prostredi.settings, servery(imap.port(), smtp.port()));
        const MacSMTPAccount a = ucet(novyId(), QStringLiteral("Práce"), QStringLiteral("jana@firma.cz"));
        std::vector<MacSMTPService::AccountState> videne;
        // Each emission records the state at that moment, so the first entry shows the transient
        // Testing state.
        QObject::connect(&sluzba, &MacSMTPService::statesChanged, [&] { videne.push_back(sluzba.state(a.id)); });
        run(sluzba.testAccount(a, p.heslo));
        EXPECT_EQ(sluzba.state(a.id), p.ocekavany);
        ASSERT_FALSE(videne.empty());
        EXPECT_EQ(videne.front(), St{St::Testing{}});
        EXPECT_TRUE(prostredi.znovu().allKeys().isEmpty()) << "a test stores nothing";
    }
}
