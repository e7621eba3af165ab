// The IMAP and SMTP clients against scripted TLS servers on 127.0.0.1.
#include "MacMailProtocol.h"
#include "MacMailMime.h"

#include "FakeMailServer.h"
#include "ProcessMemory.h"
#include "RunTask.h"
#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <iostream>

using mivoratest::run;
using S = FakeMailServer;

namespace {

MacMailReach reach(int ms = 800)
{
    return {TestCertificates::instance().ca, std::chrono::milliseconds(ms)};
}

MacIMAPClient imap(const S &server, QString user = QStringLiteral("jana@example.org"),
                   QString password = QStringLiteral("tajne"))
{
    return MacIMAPClient(QStringLiteral("localhost"), server.port(), std::move(user), std::move(password), reach());
}

// Runs `action` and answers the protocol error it throws.
template<typename F>
std::optional<MacMailProtocolError> chyba(F action)
{
    try {
        action();
    } catch (const MacMailProtocolError &e) {
        return e;
    }
    return std::nullopt;
}

const QByteArray greeting = "* OK ready\r\n";
const QString prefix = QStringLiteral("Spojení s poštovním serverem selhalo: ");

} // namespace

// The script cuts the tagged LOGIN reply and the "* 42 EXISTS" line across two sends with a 30 ms
// pause, so the client must keep a partial line buffered until its CR LF arrives. Each command
// gets the next tag in sequence, A0001 to A0004.
TEST(MacIMAPClient, ConversationTagsQuotingAndLinesSplitAcrossPackets)
{
    S server({S::send(greeting), S::expectLine(), S::send("A00"), S::pause(30), S::send("01 ok logged in\r\n"),
              S::expectLine(), S::send("* FLAGS (\\Seen)\r\n* 4"), S::pause(30), S::send("2 EXISTS\r\nA0002 OK\r\n"),
              S::expectLine(), S::send("* BAD noise\r\n* SEARCH 3 7  12\r\nA0003 OK\r\n"), S::expectLine(),
              S::send("* BYE\r\nA0004 OK\r\n")});
    // The user holds a double quote and the password ends in a backslash. Both must reach the
    // server quoted and escaped, as the first received line shows.
    auto client = imap(server, QStringLiteral("a\"b"), QStringLiteral("p\\"));
    run(client.login());
    // 42 is the count joined from "* 4" and "2 EXISTS", which arrive in separate packets.
    EXPECT_EQ(run(client.selectInbox()), 42);
    // "* SEARCH 3 7  12" holds a double space and follows an untagged "* BAD" line. The client
    // skips the BAD line, ignores the empty field and returns the UIDs highest first: {12, 7, 3}.
    EXPECT_EQ(run(client.searchUIDs(QStringLiteral("ALL"))), (std::vector<qint64>{12, 7, 3}));
    // An untagged "* BYE" before the tagged OK must not end the logout as a failure.
    run(client.logout());
    ASSERT_EQ(server.received().size(), 4);
    EXPECT_EQ(server.received()[0], R"(A0001 LOGIN "a\"b" "p\\")");
    EXPECT_EQ(server.received()[1], R"(A0002 SELECT "INBOX")");
    EXPECT_EQ(server.received()[2], "A0003 UID SEARCH ALL");
    EXPECT_EQ(server.received()[3], "A0004 LOGOUT");
}

TEST(MacIMAPClient, HeadersFromLiteralsWithCharsetsFlagsAndOrder)
{
    // The From holds a base64 UTF-8 encoded word. The Subject holds two adjacent quoted-printable
    // ISO-8859-2 words; the space between them is dropped when they are joined. The space in the
    // expected subject comes from the "_" inside the second word.
    const QByteArray h1 = "From: =?UTF-8?B?w5rEjWV0bsOtIG9kZMSbbGVuw60=?= <u@example.org>\r\n"
                          "Subject: =?ISO-8859-2?Q?P=F8=EDli=B9?= =?ISO-8859-2?Q?_=BElu=BBou=E8k=FD?=\r\n"
                          "Date: Mon, 3 Mar 2025 10:00:00 +0100\r\n\r\n";
    // A folded Subject whose continuation starts with a space must be unfolded into one line. The
    // stray 0xff byte comes back as U+FFFD. With no From or Date, the expected result is a
    // placeholder sender and an empty date.
    const QByteArray h2 = "Subject: folded\r\n second line \xff\r\n\r\n";
    // Each header block is sent as a literal whose {n} count is its exact byte size. The third
    // FETCH carries neither a UID nor a header block, so it adds nothing to the result.
    const QByteArray odpoved = "* 1 FETCH (UID 5 FLAGS (\\Seen) BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {"
                               + QByteArray::number(h1.size()) + "}\r\n" + h1 + ")\r\n"
                               + "* 2 FETCH (UID 9 FLAGS () BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {"
                               + QByteArray::number(h2.size()) + "}\r\n" + h2 + ")\r\n"
                               + "* 3 FETCH (FLAGS (\\Seen))\r\nA0002 OK\r\n";
    S server({S::send(greeting), S::expectLine(), S::send("A0001 OK\r\n"), S::expectLine(), S::send(odpoved)});
    auto client = imap(server);
    run(client.login());
    const auto zpravy = run(client.fetchHeaders({5, 9}));
    // The UIDs go out comma-joined, and BODY.PEEK is used so that listing headers does not set the
    // \Seen flag.
    EXPECT_EQ(server.received()[1], "A0002 UID FETCH 5,9 (UID FLAGS BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])");
    ASSERT_EQ(zpravy.size(), 2u);
    // The result is ordered by UID, highest first, even though the server answered for UID 5
    // before UID 9.
    EXPECT_EQ(zpravy[0].uid, 9);
    EXPECT_EQ(zpravy[0].from, QStringLiteral("(neznámý odesílatel)"));
    EXPECT_EQ(zpravy[0].subject, QStringLiteral("folded second line \uFFFD"));
    EXPECT_EQ(zpravy[0].date, QString());
    // An empty FLAGS list means unread; "\Seen" in the list means read.
    EXPECT_FALSE(zpravy[0].read);
    EXPECT_EQ(zpravy[1].uid, 5);
    EXPECT_EQ(zpravy[1].from, QStringLiteral("Účetní oddělení <u@example.org>"));
    EXPECT_EQ(zpravy[1].subject, QStringLiteral("Příliš žluťoučký"));
    EXPECT_EQ(zpravy[1].date, QStringLiteral("Mon, 3 Mar 2025 10:00:00 +0100"));
    EXPECT_TRUE(zpravy[1].read);
    // An empty UID list yields an empty result even though the script has no step left for another
    // command.
    EXPECT_TRUE(run(client.fetchHeaders({})).empty());
}

// Lines of the message text that begin with "*" or ")" are text, not
// responses: the literal is taken by its count.
TEST(MacIMAPClient, BodyLiteralKeepsStarAndParenLinesAndDecodesCharset)
{
    // The message declares iso-8859-2 and quoted-printable, so the text is first unescaped and
    // then decoded from that charset.
    const QByteArray headers = "Content-Type: text/plain; charset=iso-8859-2\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    // "=\r\n" is a soft line break that joins "dlouh=FD " with the next line. The later lines
    // imitate untagged and tagged responses and must survive as plain text.
    const QByteArray text = "P=F8=EDli=B9 dlouh=FD =\r\n\xF8\xE1\x64\x65k\r\n* 7 FETCH (UID 1)\r\n) zavorka\r\nA0002 OK fake\r\n";
    // One FETCH holds two literals, the selected header fields and then BODY[TEXT]. The client
    // uses the first to decode the second.
    const QByteArray odpoved = "* 1 FETCH (UID 7 BODY[HEADER.FIELDS (CONTENT-TYPE CONTENT-TRANSFER-ENCODING)] {"
                               + QByteArray::number(headers.size()) + "}\r\n" + headers + " BODY[TEXT] {"
                               + QByteArray::number(text.size()) + "}\r\n" + text + ")\r\nA0002 OK done\r\n";
    S server({S::send(greeting), S::expectLine(), S::send("A0001 OK\r\n"), S::expectLine(), S::send(odpoved)});
    auto client = imap(server);
    run(client.login());
    // CR LF line ends in the decoded text come back as LF.
    EXPECT_EQ(run(client.fetchBody(7)),
              QStringLiteral("Příliš dlouhý řádek\n* 7 FETCH (UID 1)\n) zavorka\nA0002 OK fake\n"));
    EXPECT_EQ(server.received()[1], "A0002 UID FETCH 7 (UID BODY.PEEK[HEADER.FIELDS (CONTENT-TYPE "
                                   "CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT])");
}

TEST(MacIMAPClient, FailuresTable)
{
    // Each row drives one login against its own scripted server and states the error case it must
    // end in.
    struct TableCase {
        const char *nazev;
        std::vector<S::Step> script;
        S::Mode mode;
        QString heslo;
        MacMailProtocolError::Case ocekavany;
        QString text; // empty: any text
        // -1 is used only for the certificate mismatch, where the handshake fails before the
        // server counts a connection.
        int spojeni;  // connections the server saw; -1: not checked (a failed handshake never counts)
        int prijatych; // lines that reached the server
    };
    // One line of maxLine + 100000 bytes with no line end. The client must stop once the line
    // passes maxLine instead of buffering all of it.
    const QByteArray dlouhy(MacMailConnection::maxLine + 100000, 'x');
    // The three bad-password rows must be refused before any connection, since an LF would
    // otherwise start a second command on the wire. The huge literal announces a size far beyond
    // the byte budget and is refused before any byte of it is read.
    const std::vector<TableCase> pripady{
        {"silent server", {S::silence()}, S::Mode::tls, "h", MacMailProtocolError::Case::connection,
         prefix + QStringLiteral("Server neodpověděl."), 1, 0},
        {"close mid-line", {S::send("* OK gree"), S::close()}, S::Mode::tls, "h",
         MacMailProtocolError::Case::connection, prefix + QStringLiteral("Server spojení ukončil."), 1, 0},
        {"certificate for another host", {S::send(greeting)}, S::Mode::otherHost, "h",
         MacMailProtocolError::Case::connection, {}, -1, 0},
        {"plain TCP server", {S::send(greeting), S::silence()}, S::Mode::plainTcp, "h",
         MacMailProtocolError::Case::connection, {}, 1, 0},
        {"silent plain TCP server", {S::silence()}, S::Mode::plainTcp, "h", MacMailProtocolError::Case::connection,
         prefix + QStringLiteral("Server se do 15 sekund nepřipojil."), 1, 0},
        {"login refused", {S::send(greeting), S::expectLine(), S::send("A0001 NO [AUTHENTICATIONFAILED] no\r\n")},
         S::Mode::tls, "h", MacMailProtocolError::Case::login, {}, 1, 1},
        {"password with LF", {S::send(greeting)}, S::Mode::tls, "h\nA0002 DELETE INBOX",
         MacMailProtocolError::Case::login, {}, 0, 0},
        {"password with CR", {S::send(greeting)}, S::Mode::tls, "h\r", MacMailProtocolError::Case::login, {}, 0, 0},
        {"password with NUL", {S::send(greeting)}, S::Mode::tls, QString(QChar(0)),
         MacMailProtocolError::Case::login, {}, 0, 0},
        {"endless line", {S::send(dlouhy)}, S::Mode::tls, "h", MacMailProtocolError::Case::protocolError,
         QStringLiteral("Poštovní server poslal příliš dlouhý řádek."), 1, 0},
        {"huge literal", {S::send(greeting), S::expectLine(), S::send("* 1 FETCH (BODY[TEXT] {99999999999}\r\n")},
         S::Mode::tls, "h", MacMailProtocolError::Case::protocolError,
         QStringLiteral("Poštovní server poslal příliš velká data."), 1, 1},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        S server(p.script, p.mode);
        auto client = imap(server, QStringLiteral("jana"), p.heslo);
        // Every row must fail within login; a row that got through would leave e empty and fail
        // the ASSERT.
        const auto e = chyba([&] { run(client.login()); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->errorCase(), p.ocekavany) << e->what();
        // An empty expected text accepts whatever wording the error has.
        if (!p.text.isEmpty())
            EXPECT_EQ(e->text(), p.text);
        if (p.spojeni >= 0)
            EXPECT_EQ(server.connectionCount(), p.spojeni);
        // Nothing reaches the server before TLS is up and the checks passed.
        EXPECT_EQ(server.received().size(), p.prijatych);
    }
}

// A server that answered LOGIN with endless empty lines took the client to
// gigabytes: an empty line added nothing to the responses' byte budget.
TEST(MacIMAPClient, FloodOfShortLinesRunsOutOfBudgetWithBoundedMemory)
{
    // 16 MiB of flood per line shape; the client has to give up long before the server finishes.
    const qint64 zaplava = 16 * 1024 * 1024;
    // Bare CR LF, bare LF and a one-byte line all have to count against the response budget.
    for (const QByteArray &radek : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("x\r\n")}) {
        SCOPED_TRACE(radek.toStdString());
        S server({S::send(greeting), S::expectLine(), S::flood(radek, zaplava)});
        auto client = imap(server);
        // Resetting the peak first means the growth measured below belongs to this login alone.
        mivoratest::resetPeakMemory();
        const qint64 pred = mivoratest::peakMemory();
        const auto e = chyba([&] { run(client.login()); });
        const qint64 narust = mivoratest::peakMemory() - pred;
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->text(), QStringLiteral("Poštovní server poslal příliš velká data."));
        // The server stopped short of the full flood, which shows the client closed the connection
        // early.
        EXPECT_LT(server.flooded(), zaplava);
        // The memory bound is asserted only where mivoratest::residentBoundsHold is set. The
        // figures are printed either way.
        if (mivoratest::residentBoundsHold)
            EXPECT_LT(narust, 96ll * 1024 * 1024) << "peak grew by " << narust / 1024 << " KiB";
        std::cout << "flood of " << radek.size() << "-byte lines: peak memory grew by " << narust / 1024
                  << " KiB, server sent " << server.flooded() / 1024 << " KiB\n";
    }
}

// A server trickling a byte every 100 ms never trips the single wait's
// limit; the connection's total ends it, long before the server would.
TEST(MacIMAPClient, TricklingServerRunsOutOfTime)
{
    // 600 single-byte sends each followed by a 100 ms pause, about 60 s in all if the client
    // waited it out.
    constexpr int trickleMs = 60'000;
    std::vector<S::Step> script{S::send(greeting), S::expectLine()};
    for (int i = 0; i < trickleMs / 100; ++i) {
        script.push_back(S::send("*"));
        script.push_back(S::pause(100));
    }
    S server(script);
    // Single waits far longer than a pause, however late a loaded machine
    // runs the server's timers: every wait ends at the total.
    MacMailReach pomaly = reach(10'000);
    // The 1.5 s total caps the whole connection, while the 10 s single wait never runs out between
    // the 100 ms bytes.
    pomaly.total = std::chrono::milliseconds(1500);
    MacIMAPClient client(QStringLiteral("localhost"), server.port(), QStringLiteral("jana"), QStringLiteral("h"),
                         pomaly);
    QElapsedTimer clock;
    clock.start();
    const auto e = chyba([&] { run(client.login()); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text(), prefix + QStringLiteral("Server posílal data příliš dlouho."));
    // Ending well under half the trickle's length shows the total, not the server, ended the
    // exchange.
    EXPECT_LT(clock.elapsed(), trickleMs / 2);
}

TEST(MacIMAPClient, RefusedSelectNamesTheServerWords)
{
    S server({S::send(greeting), S::expectLine(), S::send("A0001 OK\r\n"), S::expectLine(),
              S::send("A0002 NO Mailbox doesn't exist\r\n")});
    auto client = imap(server);
    run(client.login());
    const auto e = chyba([&] { run(client.selectInbox()); });
    ASSERT_TRUE(e);
    // The error text quotes the server's reply after its tag: the status word and its explanation.
    EXPECT_EQ(e->text(), QStringLiteral("Server odpověděl: NO Mailbox doesn't exist"));
}

// ---------------------------------------------------------------- SMTP

namespace {

// Scripts a full login: greeting, a multi-line EHLO reply advertising AUTH LOGIN, two 334
// challenges and the final 235. The four expectLine steps take EHLO, AUTH LOGIN, the user and the
// password.
std::vector<S::Step> smtpPrihlaseni(QByteArray ehlo = "250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n")
{
    return {S::send("220 ready\r\n"), S::expectLine(), S::send(ehlo), S::expectLine(), S::send("334 VXNlcm5hbWU6\r\n"),
            S::expectLine(), S::send("334 UGFzc3dvcmQ6\r\n"), S::expectLine(), S::send("235 ok\r\n")};
}

// The password holds a non-ASCII letter so the AUTH LOGIN step shows it is sent as base64 of its
// UTF-8 bytes.
MacSMTPClient smtp(const S &server, int ms = 800)
{
    return MacSMTPClient(QStringLiteral("localhost"), server.port(), QStringLiteral("jana@example.org"),
                         QStringLiteral("heslo ř"), QStringLiteral("jana@example.org"),
                         QStringLiteral("Jana Nováková"), reach(ms));
}

// Python's email package, an independent reader, parses a built message's
// Subject and From; answers nothing when there is no Python to ask.
std::optional<QJsonObject> readWithPython(const QByteArray &message)
{
    // No interpreter at this path means the caller skips the independent check rather than
    // failing.
    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return std::nullopt;
    QProcess python;
    // Forwarding the script's stderr keeps its complaints visible in the test log.
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MIVORA_READ_MAIL_SCRIPT)});
    python.write(message);
    python.closeWriteChannel();
    // A timeout or non-zero exit yields an object with "failed". The caller then reports a failure
    // instead of skipping.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QJsonObject{{QStringLiteral("failed"), true}};
    // The script prints one JSON object on stdout, which the test reads field by field.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

TEST(MacSMTPClient, SendsEncodedHeadersAndTheBodyAsBase64Lines)
{
    auto script = smtpPrihlaseni();
    for (auto k : {S::expectLine(), S::send("250 ok\r\n"), S::expectLine(), S::send("250 ok\r\n"), S::expectLine(),
                   S::send("354 go\r\n"), S::expectData(), S::send("250-queued\r\n250 as 1\r\n"), S::expectLine(),
                   S::send("221 bye\r\n")})
        script.push_back(k);
    S server(script);
    auto client = smtp(server);
    // Lines starting with dots, a line starting with "=", and CR LF mixed with LF would all need
    // care in quoted-printable or dot-stuffing. Base64 leaves none of them in the output.
    const QString body = QStringLiteral(".\nřádek\r\n..dvě tečky\n=rovná se\n");
    run(client.send(QStringLiteral("Petr@Example.ORG"), QStringLiteral("Čeština v předmětu"), body));
    const auto &r = server.received();
    // Nine lines in order: EHLO, AUTH LOGIN, user, password, MAIL FROM, RCPT TO, DATA, the message
    // as one entry, and QUIT.
    ASSERT_EQ(r.size(), 9);
    EXPECT_EQ(r[0], "EHLO mivora.localdomain");
    EXPECT_EQ(r[2], QByteArray("jana@example.org").toBase64());
    EXPECT_EQ(r[3], QStringLiteral("heslo ř").toUtf8().toBase64());
    EXPECT_EQ(r[4], "MAIL FROM:<jana@example.org>");
    // The recipient reaches RCPT TO with its letter case unchanged.
    EXPECT_EQ(r[5], "RCPT TO:<Petr@Example.ORG>");
    EXPECT_EQ(r[8], "QUIT");
    const QByteArray data = r[7];
    EXPECT_TRUE(data.contains("From: =?UTF-8?B?" + QStringLiteral("Jana Nováková").toUtf8().toBase64()
                              + "?= <jana@example.org>\r\n"));
    EXPECT_TRUE(data.contains("Subject: =?UTF-8?B?" + QStringLiteral("Čeština v předmětu").toUtf8().toBase64() + "?=\r\n"));
    EXPECT_TRUE(data.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    // Every line ends with CR LF, and no bare LF is left.
    EXPECT_FALSE(data.contains(QByteArray("\n")) && data.count("\n") != data.count("\r\n"));
    EXPECT_TRUE(data.contains("\r\nContent-Transfer-Encoding: base64\r\n\r\n"));
    EXPECT_TRUE(data.contains("\r\nMessage-ID: <"));
    // The body is its UTF-8 bytes in base64 lines of 76 characters: no line
    // of it can begin with a dot, and it comes back byte for byte.
    const qsizetype start = data.indexOf("\r\n\r\n") + 4;
    const QByteArray wire = data.mid(start, data.size() - start - 5); // without CR LF . CR LF
    // Splitting on LF leaves the CR on every piece but the last, which has no line end of its own.
    const QByteArrayList rows = wire.split('\n');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QByteArray radek = rows[i];
        if (i + 1 < rows.size()) {
            ASSERT_TRUE(radek.endsWith('\r'));
            radek.chop(1);
            // 76 base64 characters carry 57 bytes, so every line before the last must be full.
            EXPECT_EQ(radek.size(), 76) << "every line but the last is full";
        }
        EXPECT_FALSE(radek.startsWith('.'));
    }
    // The body's own CR LF survives unchanged, because base64 carries its bytes untouched.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(QByteArray(wire).replace("\r\n", ""))), body);
}

TEST(MacSMTPClient, MessageTable)
{
    // The body's base64 lines, the subject's encoded words (RFC 2047: at most
    // 75 characters each) and the empty body's empty last line.
    struct TableCase {
        const char *nazev;
        QString subject;
        QString body;
    };
    const TableCase pripady[] = {
        {"empty body", QStringLiteral("Prázdné"), QString()},
        {"57 bytes make exactly one line", QStringLiteral("A"), QString(57, QLatin1Char('x'))},
        {"long Czech body", QString(), QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy. ").repeated(20)},
        {"long subject", QStringLiteral("Čeština v předmětu, který je dost dlouhý na to, aby se musel rozdělit").repeated(3),
         QStringLiteral("a\nb\r\n")},
    };
    // buildMessage only assembles bytes, so an unreachable host and an empty reach are enough
    // here.
    MacSMTPClient client(QStringLiteral("smtp.example.org"), 465, QStringLiteral("jana@example.org"), QStringLiteral("h"),
                         QStringLiteral("jana@example.org"), QStringLiteral("Jana"), {});
    for (const auto &p : pripady) {
        SCOPED_TRACE(p.nazev);
        const QByteArray zprava = client.buildMessage(QStringLiteral("petr@example.org"), p.subject, p.body);
        if (!p.body.isEmpty()) {
            // A non-empty body ends with its last base64 line and no CR LF after it.
            EXPECT_FALSE(zprava.endsWith("\r\n")) << "no final line end";
        }
        const qsizetype oddelovac = zprava.indexOf("\r\n\r\n");
        ASSERT_GT(oddelovac, 0);
        // The header part keeps the CR LF that ends its last header line.
        const QByteArray headers = zprava.left(oddelovac + 2);
        const QByteArray telo = zprava.mid(oddelovac + 4);
        if (p.body.isEmpty()) {
            // Base64 of nothing is nothing, so the body after the blank line stays empty.
            EXPECT_TRUE(telo.isEmpty());
        }
        // The "57 bytes" row comes out as exactly one full 76-character line, with no second line.
        for (const QByteArray &radek : telo.split('\n'))
            EXPECT_LE(QByteArray(radek).replace('\r', "").size(), 76);
        EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(QByteArray(telo).replace("\r\n", ""))), p.body);
        // A long subject may be folded over several lines; removing CR LF before splitting leaves
        // the encoded words separated by spaces.
        const QByteArray predmet = MacMailMime::headerValue(headers, "Subject");
        EXPECT_EQ(MacMailMime::decodeHeader(predmet), p.subject);
        for (const QByteArray &slovo : QByteArray(predmet).replace("\r\n", "").split(' '))
            EXPECT_LE(slovo.size(), 75) << slovo.constData();
    }
}

// The subject and the sender's name are always encoded words of their UTF-8
// bytes, plain ASCII and an empty subject too, so nothing the user typed
// reaches a header as it is; a long text is split into words of at most 75
// characters. An independent reader gets both back. Regression: an account
// without a name sent its address encoded as the name; the address stands
// alone instead, also when the account service hands it over as the name.
TEST(MacSMTPClient, SubjectAndSenderNameAreAlwaysEncodedWords)
{
    struct Case {
        const char *name;
        QString subject;
        QString senderName;
        QByteArray subjectLine; // exact, when one word
        QByteArray fromLine;    // exact, when one word
    };
    const QString address = QStringLiteral("jana@example.org");
    const QString longCzech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy, ").repeated(4);
    // When the name equals the address, ignoring case, it is dropped, leaving a bare angle
    // address. Encoded-word syntax, quotes, angle brackets, commas and parentheses in the subject
    // or name must still come out as encoded words, so they cannot act as header structure.
    const Case cases[] = {
        {"ASCII", QStringLiteral("Hello"), QStringLiteral("Jana"),
         "Subject: =?UTF-8?B?SGVsbG8=?=", "From: =?UTF-8?B?SmFuYQ==?= <jana@example.org>"},
        {"empty subject, no name", QString(), QString(),
         "Subject: =?UTF-8?B?"
         "?=",
         "From: <jana@example.org>"},
        {"the address for a name", QStringLiteral("Hello"), QStringLiteral("Jana@Example.org"),
         "Subject: =?UTF-8?B?SGVsbG8=?=", "From: <jana@example.org>"},
        {"Czech", QStringLiteral("Schůzka v úterý"), QStringLiteral("Jana Nováková"),
         "Subject: =?UTF-8?B?" + QStringLiteral("Schůzka v úterý").toUtf8().toBase64() + "?=",
         "From: =?UTF-8?B?" + QStringLiteral("Jana Nováková").toUtf8().toBase64() + "?= <jana@example.org>"},
        {"ASCII that looks like markup",
         QStringLiteral("=?UTF-8?Q?x?= \"a\" <b@c.d>, (e)"),
         QStringLiteral("Novák, \"Jana\" <x@y.z>"),
         {},
         {}},
        {"long", longCzech, longCzech, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MacSMTPClient client(QStringLiteral("smtp.example.org"), 465, address, QStringLiteral("h"), address,
                             c.senderName, {});
        const QByteArray message =
            client.buildMessage(QStringLiteral("petr@example.org"), c.subject, QStringLiteral("x"));
        const QByteArray headers = message.left(message.indexOf("\r\n\r\n") + 2);
        if (!c.subjectLine.isEmpty()) {
            // Matching with CR LF on both sides checks the whole Subject line, not just a prefix
            // of it.
            EXPECT_TRUE(headers.contains("\r\n" + c.subjectLine + "\r\n")) << headers.constData();
        }
        if (!c.fromLine.isEmpty()) {
            // From must be the first header of the message.
            EXPECT_TRUE(headers.startsWith(c.fromLine + "\r\n")) << headers.constData();
        }
        for (const QByteArray &header : {QByteArray("Subject"), QByteArray("From")}) {
            QByteArray value = MacMailMime::headerValue(headers, header);
            if (header == "From") {
                // Whether or not there is a name, the value must end with the bare angle address.
                // With no name, nothing is left after the chop to check.
                ASSERT_TRUE(value.endsWith("<jana@example.org>")) << value.constData();
                value.chop(QByteArray("<jana@example.org>").size());
                if (value.isEmpty())
                    continue;
                // Exactly one space separates the encoded name from the address.
                ASSERT_TRUE(value.endsWith(' ')) << value.constData();
                value.chop(1);
            }
            // Every space-separated piece must be a UTF-8 base64 encoded word of at most 75
            // characters.
            for (const QByteArray &word : value.split(' ')) {
                EXPECT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
                EXPECT_LE(word.size(), 75) << word.constData();
            }
        }
        const std::optional<QJsonObject> read = readWithPython(message);
        if (!read)
            continue;
        EXPECT_FALSE(read->contains(QStringLiteral("failed")));
        EXPECT_EQ(read->value(QStringLiteral("subject")).toString(), c.subject);
        // A name is expected back only when one was given and it is not the address, as in the
        // "the address for a name" row.
        const bool named = !c.senderName.isEmpty() && c.senderName.compare(address, Qt::CaseInsensitive) != 0;
        EXPECT_EQ(read->value(QStringLiteral("name")).toString(), named ? c.senderName : QString());
        EXPECT_EQ(read->value(QStringLiteral("address")).toString(), address);
        // The -1 default makes a missing "defects" key fail instead of passing as 0.
        EXPECT_EQ(read->value(QStringLiteral("defects")).toInt(-1), 0);
    }
}

TEST(MacSMTPClient, FailuresTable)
{
    struct TableCase {
        const char *nazev;
        std::vector<S::Step> script;
        S::Mode mode;
        QString komu;
        MacMailProtocolError::Case ocekavany;
        QString text;
        // The last line the server received; empty means it is not checked.
        QByteArray posledniPrijaty;
    };
    // Appends a row's steps after a successful login script.
    auto s = [](std::initializer_list<S::Step> dalsi) {
        auto v = smtpPrihlaseni();
        v.insert(v.end(), dalsi);
        return v;
    };
    const QString ok = QStringLiteral("petr@example.org");
    // In "AUTH 535" the EHLO reply advertises no AUTH, yet AUTH LOGIN is still the last line sent.
    // In the RCPT row the last line received must be RCPT TO, so no QUIT followed. In the silent
    // plain server row one prefix wraps a second, inner connection error.
    const std::vector<TableCase> pripady{
        {"greeting 554", {S::send("554 go away\r\n")}, S::Mode::tls, ok, MacMailProtocolError::Case::protocolError,
         QStringLiteral("SMTP server odpověděl: 554 go away"), {}},
        {"AUTH 535",
         {S::send("220 x\r\n"), S::expectLine(), S::send("250 x\r\n"), S::expectLine(), S::send("535 5.7.8 no\r\n")},
         S::Mode::tls, ok, MacMailProtocolError::Case::login, {}, "AUTH LOGIN"},
        {"password 534",
         {S::send("220 x\r\n"), S::expectLine(), S::send("250 x\r\n"), S::expectLine(), S::send("334 a\r\n"),
          S::expectLine(), S::send("334 b\r\n"), S::expectLine(), S::send("534 weak\r\n")},
         S::Mode::tls, ok, MacMailProtocolError::Case::login, {}, {}},
        {"RCPT 550 closes without QUIT", s({S::expectLine(), S::send("250 ok\r\n"), S::expectLine(), S::send("550 no such\r\n"), S::expectLine()}),
         S::Mode::tls, ok, MacMailProtocolError::Case::protocolError, QStringLiteral("SMTP server odpověděl: 550 no such"),
         "RCPT TO:<petr@example.org>"},
        {"reply without a code", {S::send("hello\r\n")}, S::Mode::tls, ok, MacMailProtocolError::Case::protocolError,
         QStringLiteral("Nesrozumitelná odpověď SMTP serveru."), {}},
        {"recipient with LF", {S::send("220 x\r\n")}, S::Mode::tls, ok + QLatin1Char('\n'),
         MacMailProtocolError::Case::invalidAddress, QStringLiteral("E-mailová adresa není platná."), {}},
        {"recipient with one-letter TLD", {}, S::Mode::tls, QStringLiteral("a@b.c"),
         MacMailProtocolError::Case::invalidAddress, {}, {}},
        {"recipient with two at signs", {}, S::Mode::tls, QStringLiteral("a@b@example.org"),
         MacMailProtocolError::Case::invalidAddress, {}, {}},
        {"silent plain server", {S::silence()}, S::Mode::plainTcp, ok, MacMailProtocolError::Case::connection,
         prefix + QStringLiteral("K serveru localhost se nepodařilo připojit: ") + prefix
             + QStringLiteral("Server se do 15 sekund nepřipojil."),
         {}},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        S server(p.script, p.mode);
        auto client = smtp(server);
        const auto e = chyba([&] { run(client.send(p.komu, QStringLiteral("s"), QStringLiteral("b"))); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->errorCase(), p.ocekavany) << e->what();
        if (!p.text.isEmpty())
            EXPECT_EQ(e->text(), p.text);
        // A bad recipient must be rejected before any connection is made.
        if (p.ocekavany == MacMailProtocolError::Case::invalidAddress)
            EXPECT_EQ(server.connectionCount(), 0);
        if (!p.posledniPrijaty.isEmpty()) {
            ASSERT_FALSE(server.received().isEmpty());
            EXPECT_EQ(server.received().last(), p.posledniPrijaty);
        }
    }
}

TEST(MacSMTPClient, TestSucceedsWhenQuitGoesUnanswered)
{
    auto script = smtpPrihlaseni();
    script.push_back(S::expectLine());
    script.push_back(S::silence());
    S server(script);
    // A 300 ms wait limit makes the unanswered QUIT end quickly.
    auto client = smtp(server, 300);
    // test() must still succeed when QUIT gets no reply, as long as the login before it did.
    EXPECT_NO_THROW(run(client.test()));
    EXPECT_EQ(server.received().last(), "QUIT");
}

TEST(MacMailMime, MultipartTakesTheFirstPlainPartAndUnknownCharsetFallsBack)
{
    const QByteArray headers = "Content-Type: multipart/alternative; boundary=\"b1\"\r\n";
    // The text/plain part follows an HTML part, so choosing it shows the first plain part wins,
    // not the first part.
    const QByteArray telo = "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>html</p>\r\n"
                            "--b1\r\nContent-Type: text/plain; charset=windows-1250\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n"
                            + QByteArray("\x8a\x9d\x9e") .toBase64() + "\r\n--b1--\r\n";
    EXPECT_EQ(MacMailMime::decodeBody(headers, telo), QStringLiteral("Šťž"));
    // An unknown charset falls back to UTF-8: the valid bytes decode and 0xff becomes U+FFFD.
    EXPECT_EQ(MacMailMime::decodeBody("Content-Type: text/plain; charset=x-nonsense\r\n", "ok \xc3\xa9 \xff"),
              QStringLiteral("ok é \uFFFD"));
    // The same fallback applies inside a quoted-printable encoded word in a header.
    EXPECT_EQ(MacMailMime::decodeHeader("=?x-nonsense?Q?caf=C3=A9?="), QStringLiteral("café"));
}
