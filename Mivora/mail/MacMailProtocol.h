#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

class QSslSocket;

/// The cases of MacMailProtocolError.
enum class MacMailProtocolErrorCase { connection, protocolError, login, invalidAddress };

/// Every failure of the mail protocol layer; what() is the Czech text shown.
class MacMailProtocolError : public lintrel::ErrorOf<MacMailProtocolErrorCase>
{
public:
    static MacMailProtocolError connection(const QString &text);
    static MacMailProtocolError protocolError(const QString &text);
    static MacMailProtocolError login();
    static MacMailProtocolError invalidAddress();

    /// The case's own text (for `connection` without the common prefix).
    [[nodiscard]] const QString &detail() const { return m_detail; }
    [[nodiscard]] const QString &text() const { return m_text; }

private:
    MacMailProtocolError(Case errorCase, QString detail, QString text)
        : ErrorOf(errorCase, text.toStdString())
        , m_detail(std::move(detail))
        , m_text(std::move(text))
    {}
    QString m_detail;
    QString m_text;
};

/// How a mail server is reached besides its host and port.
struct MacMailReach {
    /// PEM certificates trusted besides the system's (tests only).
    QByteArray extraCA;
    /// Every single network wait.
    std::chrono::milliseconds limit{15000};
    /// The whole connection from its opening: a server that trickles a byte
    /// now and then never trips the single wait's limit.
    std::chrono::milliseconds total{120000};
};

/// One implicit-TLS connection to a mail server, line oriented. Opened once,
/// never reused after close. Main thread; every wait is bounded by the limit
/// and the whole connection by the total.
class MacMailConnection
{
public:
    /// A line longer than this is a protocol error, not a reason to grow
    /// without end. It holds the SEARCH answer of a very large mailbox.
    static constexpr qsizetype maxLine = 4 * 1024 * 1024;
    /// The largest literal taken whole into memory.
    static constexpr qint64 maxLiteral = 48 * 1024 * 1024;

    MacMailConnection(QString host, quint16 port, MacMailReach reach);
    ~MacMailConnection();
    MacMailConnection(const MacMailConnection &) = delete;
    MacMailConnection &operator=(const MacMailConnection &) = delete;

    [[nodiscard]] QCoro::Task<> open();
    /// Sends the line followed by CR LF.
    [[nodiscard]] QCoro::Task<> send(QString line);
    /// Sends the bytes as they are.
    [[nodiscard]] QCoro::Task<> sendBytes(QByteArray bytes);
    /// The next line's bytes without its LF and a CR before it.
    [[nodiscard]] QCoro::Task<QByteArray> readLineBytes();
    /// The next line as text (ill-formed UTF-8 replaced), line end trimmed.
    [[nodiscard]] QCoro::Task<QString> readLine();
    /// Exactly `count` bytes of the stream.
    [[nodiscard]] QCoro::Task<QByteArray> read(qint64 count);
    void close();

private:
    enum class Event { ready, data, written, failed, closed };
    [[nodiscard]] QCoro::Task<Event> wait(QString timeoutText);
    /// Throws once the whole connection has taken longer than its total.
    void checkDeadline();
    [[nodiscard]] QCoro::Task<> receive();
    void take();
    void compact();
    [[noreturn]] void fail(Event event);

    struct Waiter;
    QString m_host;
    quint16 m_port = 993;
    MacMailReach m_reach;
    std::unique_ptr<QSslSocket> m_socket;
    std::unique_ptr<Waiter> m_waiter;
    QByteArray m_buffer;
    qsizetype m_start = 0; ///< first unread byte of m_buffer
    qsizetype m_scanned = 0; ///< bytes after m_start already known to hold no LF
    bool m_closed = false;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
};

/// Header summary of one inbox message.
struct MacIMAPMessage {
    qint64 uid = 0;
    QString from;
    QString subject;
    QString date;
    bool read = false;
    bool operator==(const MacIMAPMessage &) const = default;
};

/// One untagged response (or continuation request), its literals in place:
/// the even parts are line text, the odd ones literal bytes.
struct MacIMAPResponse {
    std::vector<QByteArray> parts;
};

/// The minimal IMAP reader of a direct account: login, INBOX, search,
/// headers, one message's text, logout. Never changes the mailbox.
class MacIMAPClient
{
public:
    MacIMAPClient(QString host, quint16 port, QString username, QString password, MacMailReach reach);

    [[nodiscard]] QCoro::Task<> login();
    /// Says goodbye and closes; never fails.
    [[nodiscard]] QCoro::Task<> logout();
    [[nodiscard]] QCoro::Task<qint64> selectInbox();
    /// UIDs matching the criteria, highest first for the usual ascending answer.
    [[nodiscard]] QCoro::Task<std::vector<qint64>> searchUIDs(QString criteria);
    /// Summaries sorted by UID, highest first.
    [[nodiscard]] QCoro::Task<std::vector<MacIMAPMessage>> fetchHeaders(std::vector<qint64> uids);
    /// The readable text of one message.
    [[nodiscard]] QCoro::Task<QString> fetchBody(qint64 uid);
    /// Runs one tagged command; the untagged responses before its OK.
    [[nodiscard]] QCoro::Task<std::vector<MacIMAPResponse>> command(QByteArray line, bool isLogin);

    /// An IMAP quoted string.
    [[nodiscard]] static QByteArray quoted(const QString &text);

private:
    MacMailConnection m_connection;
    QString m_username;
    QString m_password;
    int m_sequence = 0;
};

/// The minimal submission client of a direct account: AUTH LOGIN, then a test
/// or one plain-text message to one recipient.
class MacSMTPClient
{
public:
    MacSMTPClient(QString host, quint16 port, QString username, QString password, QString sender, QString senderName,
                  MacMailReach reach);

    [[nodiscard]] QCoro::Task<> test();
    [[nodiscard]] QCoro::Task<> send(QString to, QString subject, QString body);
    /// The message as sent after DATA, before dot-stuffing: CR LF line ends,
    /// no final line end.
    [[nodiscard]] QByteArray buildMessage(const QString &to, const QString &subject, const QString &body) const;
    [[nodiscard]] static bool isValidAddress(const QString &address);

private:
    [[nodiscard]] QCoro::Task<> connect();
    [[nodiscard]] QCoro::Task<QString> readReply(int expect);
    [[nodiscard]] QCoro::Task<> quit();

    MacMailConnection m_connection;
    QString m_host;
    QString m_username;
    QString m_password;
    QString m_sender;
    QString m_senderName;
};
