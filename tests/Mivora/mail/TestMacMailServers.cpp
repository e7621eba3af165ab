// The direct mail road against real servers on 127.0.0.1: Dovecot for IMAP
// and Python's aiosmtpd for SMTP, both with implicit TLS and the test CA.
#include "MacKeychain.h"
#include "MacMailProtocol.h"
#include "MacSMTPService.h"

#include "RunTask.h"
#include "TestCertificates.h"
#include "TestDovecot.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <map>

using mivoratest::run;

namespace {

// Builds a raw message with fixed From, To, Date and MIME-Version headers. The subject is passed
// already encoded. Each extra header must end in CR LF, and a blank line separates the headers
// from the body.
QByteArray zprava(const QByteArray &subject, const QByteArray &headers, const QByteArray &telo)
{
    return "From: =?UTF-8?B?" + QStringLiteral("Účetní oddělení").toUtf8().toBase64()
           + "?= <ucetni@example.org>\r\nTo: jana@example.org\r\nSubject: " + subject
           + "\r\nDate: Mon, 3 Mar 2025 10:00:00 +0100\r\nMIME-Version: 1.0\r\n" + headers + "\r\n" + telo;
}

// Encodes text into the named charset, for messages stored in encodings other than UTF-8.
QByteArray v(const QString &text, const char *charset)
{
    QStringEncoder encoder(charset);
    return encoder.encode(text);
}

// Members initialise in declaration order, so dir exists before settings places its INI file
// there. A random account id keeps one test's account from matching another's.
struct Ucet {
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat};
    MacSMTPAccount account{QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Práce"),
                           TestDovecot::user(), QStringLiteral("Jana Nováková"), QStringLiteral("localhost"),
                           QStringLiteral("localhost")};
};

} // namespace

TEST(MacMailServers, DovecotListsAndReadsCzechMessagesInEveryEncoding)
{
    if (!TestDovecot::available())
        GTEST_SKIP() << "dovecot-imapd is not installed";
    TestDovecot dovecot;
    const QString veta = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy.");
    // The body is quoted-printable with lines starting "*" and ")". This is the only message added
    // with true, and the one later reported as read, leaving 4 of 5 unread.
    dovecot.addMessage(zprava("=?UTF-8?Q?Faktura_za_b=C5=99ezen?=",
                              "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n",
                              "P=C5=99=C3=ADli=C5=A1 =C5=BElu=C5=A5ou=C4=8Dk=C3=BD k=C5=AF=C5=88 =C3=BAp=C4=9Bl =\r\n"
                              "=C4=8F=C3=A1belsk=C3=A9 =C3=B3dy.\r\n* hv=C4=9Bzdi=C4=8Dka\r\n) z=C3=A1vorka\r\n"),
                       true);
    // Subject and body both use ISO-8859-2, the subject as a base64 encoded word and the body as
    // base64.
    dovecot.addMessage(zprava("=?ISO-8859-2?B?" + v(QStringLiteral("Latin-2 zpráva"), "ISO-8859-2").toBase64() + "?=",
                              "Content-Type: text/plain; charset=\"ISO-8859-2\"\r\nContent-Transfer-Encoding: base64\r\n",
                              v(veta + QStringLiteral("\r\n"), "ISO-8859-2").toBase64() + "\r\n"));
    // The subject is a windows-1250 Q word built by replacing the two accented letters with their
    // escapes. The body is sent as raw 8-bit bytes.
    dovecot.addMessage(zprava("=?windows-1250?Q?" + QByteArray("Oznámení").replace("á", "=E1").replace("í", "=ED")
                                  + "?=",
                              "Content-Type: text/plain; charset=windows-1250\r\nContent-Transfer-Encoding: 8bit\r\n",
                              v(veta + QStringLiteral("\r\n* řádek s hvězdičkou\r\n) a závorkou\r\n"), "windows-1250")));
    // HTML comes first in the multipart message; reading it must return the plain part.
    dovecot.addMessage(zprava("Multipart",
                              "Content-Type: multipart/alternative; boundary=\"hranice\"\r\n",
                              "--hranice\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html</p>\r\n"
                              "--hranice\r\nContent-Type: text/plain; charset=utf-8\r\n"
                              "Content-Transfer-Encoding: base64\r\n\r\n"
                                  + (veta + QStringLiteral("\r\n")).toUtf8().toBase64()
                                  + "\r\n--hranice--\r\n"));
    // What the app sends, as another client of the same server reads it.
    const QString nasPredmet = QStringLiteral("Odpověď z Mivory, dost dlouhá, aby se předmět rozdělil na víc slov");
    const QString naseTelo = QStringLiteral("Dobrý den,\n.tečka na začátku\n") + veta.repeated(4) + QStringLiteral("\n\nJana");
    // The message the app itself builds is placed directly in the mailbox so that Dovecot, as
    // another client, reads it back.
    dovecot.addMessage(MacSMTPClient(QStringLiteral("localhost"), 465, TestDovecot::user(), TestDovecot::password(),
                                     QStringLiteral("jana@example.org"), QStringLiteral("Jana Nováková"), {})
                           .buildMessage(TestDovecot::user(), nasPredmet, naseTelo));
    ASSERT_TRUE(dovecot.start()) << dovecot.error().toStdString();

    Ucet u;
    // SMTP points at port 1, where nothing listens; testAccount below relies on this to fail.
    MacSMTPService sluzba(u.settings, {dovecot.port(), 1, TestCertificates::instance().ca, 10.0});
    run(sluzba.saveAccount(u.account, TestDovecot::password()));

    const auto vsechny = run(sluzba.listMessages(u.account, false, QString(), 40));
    ASSERT_EQ(vsechny.size(), 5u);
    // The list's order is not checked, so messages are looked up by decoded subject.
    std::map<QString, MacSMTPMessage> podlePredmetu;
    for (const auto &z : vsechny)
        podlePredmetu[z.subject] = z;
    const QString faktura = QStringLiteral("Faktura za březen");
    ASSERT_EQ(podlePredmetu.count(faktura), 1u);
    ASSERT_EQ(podlePredmetu.count(QStringLiteral("Latin-2 zpráva")), 1u);
    ASSERT_EQ(podlePredmetu.count(QStringLiteral("Oznámení")), 1u);
    ASSERT_EQ(podlePredmetu.count(QStringLiteral("Multipart")), 1u);
    ASSERT_EQ(podlePredmetu.count(nasPredmet), 1u);
    EXPECT_EQ(podlePredmetu[nasPredmet].from, QStringLiteral("Jana Nováková <jana@example.org>"));
    // The app's own body comes back exactly, with its LF line ends.
    EXPECT_EQ(run(sluzba.readMessage(podlePredmetu[nasPredmet].id)), naseTelo);
    EXPECT_TRUE(podlePredmetu[faktura].read);
    EXPECT_EQ(podlePredmetu[faktura].from, QStringLiteral("Účetní oddělení <ucetni@example.org>"));
    EXPECT_EQ(podlePredmetu[faktura].date, QStringLiteral("Mon, 3 Mar 2025 10:00:00 +0100"));

    // The decoded body has LF line ends, and its "*" and ")" lines stay text.
    EXPECT_EQ(run(sluzba.readMessage(podlePredmetu[faktura].id)),
              veta + QStringLiteral("\n* hvězdička\n) závorka\n"));
    EXPECT_EQ(run(sluzba.readMessage(podlePredmetu[QStringLiteral("Latin-2 zpráva")].id)), veta + QStringLiteral("\n"));
    EXPECT_EQ(run(sluzba.readMessage(podlePredmetu[QStringLiteral("Oznámení")].id)),
              veta + QStringLiteral("\n* řádek s hvězdičkou\n) a závorkou\n"));
    EXPECT_EQ(run(sluzba.readMessage(podlePredmetu[QStringLiteral("Multipart")].id)), veta + QStringLiteral("\n"));

    // Unread only: reading did not set the seen flag (BODY.PEEK).
    const auto neprectene = run(sluzba.listMessages(u.account, true, QString(), 40));
    // Only the message added as read is missing, so none of the reads above set \Seen.
    EXPECT_EQ(neprectene.size(), 4u);
    const auto hledane = run(sluzba.listMessages(u.account, false, QStringLiteral("ucetni FAKTURA"), 40));
    EXPECT_TRUE(hledane.empty()) << "the query is one text, not words";
    // The single word BREZEN finds exactly one message.
    EXPECT_EQ(run(sluzba.listMessages(u.account, false, QStringLiteral("BREZEN"), 40)).size(), 1u);

    run(sluzba.testAccount(u.account, QString()));
    EXPECT_TRUE(std::holds_alternative<MacSMTPService::AccountState::Failed>(sluzba.state(u.account.id).value))
        << "no SMTP server on port 1";
    // A direct IMAP client with a wrong password must fail with the login case, not with any other
    // error.
    MacIMAPClient spatne(QStringLiteral("localhost"), dovecot.port(), TestDovecot::user(), QStringLiteral("jiné"),
                         {TestCertificates::instance().ca, std::chrono::seconds(10)});
    try {
        run(spatne.login());
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const MacMailProtocolError &e) {
        EXPECT_EQ(e.errorCase(), MacMailProtocolError::Case::login);
    }
}

TEST(MacMailServers, AiosmtpdReceivesWhatPythonsEmailReadsBack)
{
    // The test needs both the interpreter and an importable aiosmtpd module.
    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable()
        || QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")}) != 0)
        GTEST_SKIP() << "python3-aiosmtpd is not installed";
    const auto &certifikaty = TestCertificates::instance();
    QTemporaryDir out;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The script receives the certificate, the key, the output directory and the login it accepts.
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIVORA_SMTP_SERVER_SCRIPT), certifikaty.localhost.certificateFile,
                  certifikaty.localhost.keyFile, out.path(), TestDovecot::user(), TestDovecot::password()});
    // The first line on stdout is "READY " followed by the port the server listens on.
    ASSERT_TRUE(server.waitForReadyRead(15000));
    const QByteArray ready = server.readLine().trimmed();
    ASSERT_TRUE(ready.startsWith("READY ")) << ready.constData();
    const quint16 port = ready.mid(6).toUShort();

    Ucet u;
    // The IMAP port is 1, where nothing listens, so only SMTP can succeed.
    MacSMTPService sluzba(u.settings, {1, port, certifikaty.ca, 10.0});
    run(sluzba.saveAccount(u.account, TestDovecot::password()));
    const QString predmet = QStringLiteral("Čeština v předmětu, který je dost dlouhý na to, aby se musel rozdělit");
    const QString telo = QStringLiteral("Dobrý den,\n.\n.tečka na začátku\nřádek s = a koncovou mezerou \n\nJana");
    // The reply names the account the mail was sent from.
    EXPECT_EQ(run(sluzba.send(u.account, QStringLiteral("Petr@Example.org"), predmet, telo)),
              QStringLiteral("E-mail byl odeslán z účtu Práce."));
    run(sluzba.testAccount(u.account, QString()));
    EXPECT_TRUE(std::holds_alternative<MacSMTPService::AccountState::Failed>(sluzba.state(u.account.id).value))
        << "no IMAP server on port 1";

    QFile json(out.filePath(QStringLiteral("1.json")));
    // Waits up to 5 s, polling every 20 ms, for the server to write the received message.
    const QDeadlineTimer deadline(5000);
    while (!QFileInfo::exists(out.filePath(QStringLiteral("1.eml"))) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject prijata = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(prijata.value(QStringLiteral("mail_from")).toString(), TestDovecot::user());
    EXPECT_EQ(prijata.value(QStringLiteral("subject")).toString(), predmet);
    EXPECT_EQ(prijata.value(QStringLiteral("from")).toString(),
              QStringLiteral("Jana Nováková <") + TestDovecot::user() + QLatin1Char('>'));
    EXPECT_EQ(prijata.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    // The body's leading dots, "=" and trailing space come back unchanged through base64.
    EXPECT_EQ(prijata.value(QStringLiteral("body")).toString(), telo) << "base64 carries the body byte for byte";

    QFile eml(out.filePath(QStringLiteral("1.eml")));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    const QByteArray byteCount = eml.readAll();
    // Every line of the received message ends in CR, is at most 78 bytes with it, and holds only
    // 7-bit bytes.
    for (const QByteArray &radek : byteCount.split('\n')) {
        EXPECT_TRUE(radek.isEmpty() || radek.endsWith('\r')) << "bare LF";
        EXPECT_LE(radek.size(), 78) << radek.constData();
        for (char c : radek)
            EXPECT_LT(static_cast<unsigned char>(c), 128) << "8-bit byte on the wire";
    }
    // The server process is killed once all checks are done.
    server.kill();
    server.waitForFinished(3000);
}
