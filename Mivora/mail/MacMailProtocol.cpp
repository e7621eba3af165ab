#include "MacMailProtocol.h"

#include "MacMailMime.h"
#include "LintrelSharedPlatform/async/OneShot.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcMailProtocol, "mivora.mail.protocol")

// ---------------------------------------------------------------- errors

MacMailProtocolError MacMailProtocolError::connection(const QString &text)
{
    return {Case::connection, text, QStringLiteral("Spojení s poštovním serverem selhalo: ") + text};
}

MacMailProtocolError MacMailProtocolError::protocolError(const QString &text)
{
    return {Case::protocolError, text, text};
}

MacMailProtocolError MacMailProtocolError::login()
{
    const QString text = QStringLiteral("Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.");
    return {Case::login, text, text};
}

MacMailProtocolError MacMailProtocolError::invalidAddress()
{
    const QString text = QStringLiteral("E-mailová adresa není platná.");
    return {Case::invalidAddress, text, text};
}

// ---------------------------------------------------------------- connection

// The socket's signals land here; the one wait in flight (a connection never
// has two) is resolved by the first of them, or by its timer.
struct MacMailConnection::Waiter {
    std::optional<OneShot<Event>> shot;
    bool ended = false; ///< the socket failed or was closed; sticky
    bool failed = false;

    void signal(Event event)
    {
        if (event == Event::failed || event == Event::closed) {
            ended = true;
            failed = failed || event == Event::failed;
        }
        if (shot)
            shot->resolve(event);
    }
};

MacMailConnection::MacMailConnection(QString host, quint16 port, MacMailReach reach)
    : m_host(std::move(host)), m_port(port), m_reach(std::move(reach)), m_socket(std::make_unique<QSslSocket>()),
      m_waiter(std::make_unique<Waiter>())
{
    Waiter *waiter = m_waiter.get();
    QSslSocket *socket = m_socket.get();
    QObject::connect(socket, &QSslSocket::encrypted, [waiter]() { waiter->signal(Event::ready); });
    QObject::connect(socket, &QSslSocket::readyRead, [waiter]() { waiter->signal(Event::data); });
    QObject::connect(socket, &QSslSocket::bytesWritten, [waiter]() { waiter->signal(Event::written); });
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, [waiter]() { waiter->signal(Event::written); });
    QObject::connect(socket, &QSslSocket::errorOccurred, [waiter]() { waiter->signal(Event::failed); });
    QObject::connect(socket, &QSslSocket::disconnected, [waiter]() { waiter->signal(Event::closed); });
}

MacMailConnection::~MacMailConnection()
{
    QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
    m_socket->abort();
}

void MacMailConnection::checkDeadline()
{
    if (m_deadline.hasExpired()) {
        m_socket->abort();
        throw MacMailProtocolError::connection(QStringLiteral("Server posílal data příliš dlouho."));
    }
}

QCoro::Task<MacMailConnection::Event> MacMailConnection::wait(QString timeoutText)
{
    checkDeadline();
    // The single wait's limit, or less when the whole connection ends sooner.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline.remainingTimeAsDuration());
    const bool totalLimit = remaining < m_reach.limit;
    m_waiter->shot.emplace();
    const std::optional<Event> event = co_await m_waiter->shot->wait(std::min(remaining, m_reach.limit));
    m_waiter->shot.reset();
    if (!event) {
        m_socket->abort();
        // The wait was cut to the connection's end: that end has come, even
        // where a coarse timer fired a little before the deadline's clock.
        if (totalLimit)
            throw MacMailProtocolError::connection(QStringLiteral("Server posílal data příliš dlouho."));
        throw MacMailProtocolError::connection(timeoutText);
    }
    co_return *event;
}

void MacMailConnection::fail(Event event)
{
    if (event == Event::closed || !m_waiter->failed || m_socket->error() == QAbstractSocket::RemoteHostClosedError)
        throw MacMailProtocolError::connection(QStringLiteral("Server spojení ukončil."));
    throw MacMailProtocolError::connection(m_socket->errorString());
}

QCoro::Task<> MacMailConnection::open()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    if (!m_reach.extraCA.isEmpty())
        config.addCaCertificates(QSslCertificate::fromData(m_reach.extraCA, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setProtocol(QSsl::SecureProtocols);
    m_socket->setSslConfiguration(config);
    m_deadline.setRemainingTime(m_reach.total);
    // Bounded: the socket stops reading from the network while this much
    // waits for us.
    m_socket->setReadBufferSize(256 * 1024);
    m_socket->connectToHostEncrypted(m_host, m_port);
    // Commands are short and each waits for its answer: no Nagle delay. (The
    // TLS socket passes the option on only once its plain socket exists,
    // which connecting creates.)
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (;;) {
        if (m_socket->isEncrypted())
            co_return;
        if (m_waiter->ended) {
            if (m_waiter->failed)
                throw MacMailProtocolError::connection(m_socket->errorString());
            throw MacMailProtocolError::connection(QStringLiteral("Spojení bylo zrušeno."));
        }
        const Event event = co_await wait(QStringLiteral("Server se do 15 sekund nepřipojil."));
        if (event == Event::ready)
            co_return;
    }
}

QCoro::Task<> MacMailConnection::send(QString line)
{
    co_await sendBytes(line.toUtf8() + "\r\n");
}

QCoro::Task<> MacMailConnection::sendBytes(QByteArray bytes)
{
    if (m_closed || m_waiter->ended)
        fail(Event::closed);
    m_socket->write(bytes);
    while (m_socket->bytesToWrite() > 0 || m_socket->encryptedBytesToWrite() > 0) {
        const Event event = co_await wait(QStringLiteral("Server nepřijal data."));
        if (event == Event::failed || event == Event::closed)
            fail(event);
    }
}

void MacMailConnection::take()
{
    if (m_socket->bytesAvailable() > 0)
        m_buffer += m_socket->readAll();
}

QCoro::Task<> MacMailConnection::receive()
{
    checkDeadline();
    const qsizetype before = m_buffer.size();
    take();
    if (m_buffer.size() > before)
        co_return;
    if (m_closed)
        fail(Event::closed);
    if (m_waiter->ended)
        fail(m_waiter->failed ? Event::failed : Event::closed);
    const Event event = co_await wait(QStringLiteral("Server neodpověděl."));
    take();
    if (m_buffer.size() == before && (event == Event::failed || event == Event::closed))
        fail(event);
}

void MacMailConnection::compact()
{
    if (m_start >= m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    } else if (m_start > 64 * 1024 && m_start * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
}

QCoro::Task<QByteArray> MacMailConnection::readLineBytes()
{
    for (;;) {
        const qsizetype lf = m_buffer.indexOf('\n', m_start + m_scanned);
        if (lf >= 0) {
            QByteArray line = m_buffer.mid(m_start, lf - m_start);
            m_start = lf + 1;
            m_scanned = 0;
            compact();
            if (line.endsWith('\r'))
                line.chop(1);
            co_return line;
        }
        // Only what arrives next is searched for the line end.
        m_scanned = m_buffer.size() - m_start;
        if (m_scanned > maxLine)
            throw MacMailProtocolError::protocolError(QStringLiteral("Poštovní server poslal příliš dlouhý řádek."));
        co_await receive();
    }
}

QCoro::Task<QString> MacMailConnection::readLine()
{
    const QByteArray line = co_await readLineBytes();
    QString text = QString::fromUtf8(line);
    static const QRegularExpression ends(QStringLiteral("^[\\x{0A}-\\x{0D}\\x{85}\\x{2028}\\x{2029}]+|"
                                                        "[\\x{0A}-\\x{0D}\\x{85}\\x{2028}\\x{2029}]+$"));
    text.remove(ends);
    co_return text;
}

QCoro::Task<QByteArray> MacMailConnection::read(qint64 count)
{
    if (count < 0 || count > maxLiteral)
        throw MacMailProtocolError::protocolError(QStringLiteral("Poštovní server poslal příliš velká data."));
    while (m_buffer.size() - m_start < count)
        co_await receive();
    QByteArray bytes = m_buffer.mid(m_start, count);
    m_start += count;
    m_scanned = 0;
    compact();
    co_return bytes;
}

void MacMailConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_socket->abort();
}

// ---------------------------------------------------------------- IMAP

namespace {

// What one command's responses may cost: their text, literals, line ends
// and a share for each response held, so endless empty lines run out of
// budget as surely as long ones.
constexpr qint64 maxResponses = 64 * 1024 * 1024;
constexpr qint64 lineEndCost = 2;
constexpr qint64 responseCost = 256;

// Strips a literal announcement "{n}" from the end of the line and answers n,
// or -1 when the line announces none.
qint64 takeLiteral(QByteArray &line)
{
    if (!line.endsWith('}'))
        return -1;
    const qsizetype open = line.lastIndexOf('{');
    if (open < 0)
        return -1;
    QByteArray digits = line.mid(open + 1, line.size() - open - 2);
    if (digits.endsWith('+'))
        digits.chop(1);
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    line.truncate(open);
    return count;
}

// Walks one response's parts: text, literal, text, ...
class Cursor
{
public:
    explicit Cursor(const MacIMAPResponse &response) : m_parts(response.parts) {}

    void skipSpaces()
    {
        while (!atLiteral() && m_part < m_parts.size() && m_at < m_parts[m_part].size() && m_parts[m_part][m_at] == ' ')
            ++m_at;
        // A text part used up before a literal moves on to it.
        if (m_part % 2 == 0 && m_part + 1 < m_parts.size() && m_at >= m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
    }
    [[nodiscard]] bool atLiteral() const { return m_part % 2 == 1 && m_part < m_parts.size(); }
    [[nodiscard]] bool atEnd() const { return m_part >= m_parts.size() || (m_part == m_parts.size() - 1 && m_part % 2 == 0 && m_at >= m_parts[m_part].size()); }
    [[nodiscard]] char peek() const { return atEnd() || atLiteral() || m_at >= m_parts[m_part].size() ? '\0' : m_parts[m_part][m_at]; }
    void advance() { ++m_at; }
    [[nodiscard]] std::pair<std::size_t, qsizetype> position() const { return {m_part, m_at}; }

    QByteArray literal()
    {
        QByteArray bytes = m_parts[m_part];
        ++m_part;
        m_at = 0;
        return bytes;
    }

    QByteArray atom()
    {
        QByteArray out;
        int brackets = 0;
        while (!atEnd() && !atLiteral()) {
            const char c = peek();
            if (c == '\0' || (brackets == 0 && (c == ' ' || c == ')' || c == '(')))
                break;
            if (c == '[')
                ++brackets;
            if (c == ']')
                --brackets;
            out += c;
            advance();
        }
        return out;
    }

    QByteArray quoted()
    {
        QByteArray out;
        advance(); // the opening quote
        while (!atEnd() && !atLiteral() && peek() != '\0') {
            char c = peek();
            advance();
            if (c == '"')
                break;
            if (c == '\\' && peek() != '\0') {
                c = peek();
                advance();
            }
            out += c;
        }
        return out;
    }

    // A value: literal, quoted string, NIL, atom, or a list whose atoms are
    // collected flat into `list`.
    QByteArray value(QByteArrayList *list = nullptr, int depth = 0)
    {
        skipSpaces();
        if (atLiteral())
            return literal();
        const char c = peek();
        if (c == '"')
            return quoted();
        if (c == '(') {
            advance();
            while (!atEnd() && depth <= 16) {
                skipSpaces();
                if (!atLiteral() && peek() == ')') {
                    advance();
                    break;
                }
                const bool nested = !atLiteral() && peek() == '(';
                const auto before = position();
                const QByteArray item = value(list, depth + 1);
                if (list && !nested)
                    list->append(item);
                if (position() == before)
                    break; // a byte no value begins with: stop instead of looping
            }
            return {};
        }
        const QByteArray word = atom();
        return word.toUpper() == "NIL" ? QByteArray() : word;
    }

private:
    const std::vector<QByteArray> &m_parts;
    std::size_t m_part = 0;
    qsizetype m_at = 0;
};

struct FetchItems {
    qint64 uid = 0;
    QByteArrayList flags;
    QHash<QByteArray, QByteArray> values; // by upper-case item name
};

std::optional<FetchItems> parseFetch(const MacIMAPResponse &response)
{
    static const QRegularExpression start(QStringLiteral("^\\* \\d+ FETCH \\("), QRegularExpression::CaseInsensitiveOption);
    if (response.parts.empty())
        return std::nullopt;
    const QRegularExpressionMatch m = start.match(QString::fromLatin1(response.parts.front()));
    if (!m.hasMatch())
        return std::nullopt;
    MacIMAPResponse copy = response;
    copy.parts.front() = copy.parts.front().mid(m.capturedEnd());
    Cursor cursor(copy);
    FetchItems items;
    while (!cursor.atEnd()) {
        cursor.skipSpaces();
        if (cursor.peek() == ')' || cursor.atEnd())
            break;
        const QByteArray name = cursor.atom().toUpper();
        if (name.isEmpty())
            break;
        QByteArrayList list;
        const QByteArray value = cursor.value(&list);
        if (name == "UID")
            items.uid = value.toLongLong();
        else if (name == "FLAGS")
            items.flags = list;
        else
            items.values.insert(name, value);
    }
    return items;
}

QByteArray itemStarting(const FetchItems &items, const QByteArray &prefix)
{
    for (auto it = items.values.cbegin(); it != items.values.cend(); ++it)
        if (it.key().startsWith(prefix))
            return it.value();
    return {};
}

bool hasControl(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

} // namespace

MacIMAPClient::MacIMAPClient(QString host, quint16 port, QString username, QString password, MacMailReach reach)
    : m_connection(std::move(host), port, std::move(reach)), m_username(std::move(username)), m_password(std::move(password))
{
}

QByteArray MacIMAPClient::quoted(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace("\\", "\\\\").replace("\"", "\\\"");
    return '"' + bytes + '"';
}

QCoro::Task<std::vector<MacIMAPResponse>> MacIMAPClient::command(QByteArray line, bool isLogin)
{
    const QByteArray tag = 'A' + QByteArray::number(++m_sequence).rightJustified(4, '0');
    co_await m_connection.sendBytes(tag + ' ' + line + "\r\n");
    std::vector<MacIMAPResponse> responses;
    qint64 total = 0;
    for (;;) {
        QByteArray current = co_await m_connection.readLineBytes();
        if (current == tag || current.startsWith(tag + ' ')) {
            const QByteArray status = current.mid(tag.size()).trimmed();
            if (status.toUpper().startsWith("OK"))
                co_return responses;
            if (isLogin)
                throw MacMailProtocolError::login();
            throw MacMailProtocolError::protocolError(QStringLiteral("Server odpověděl: ") + QString::fromUtf8(status));
        }
        // One response runs on through its literals: a line of the message
        // text inside a literal is never read as a response of its own.
        MacIMAPResponse response;
        total += responseCost;
        for (;;) {
            total += current.size() + lineEndCost;
            const qint64 count = takeLiteral(current);
            if (count > 0)
                total += count;
            if (total > maxResponses)
                throw MacMailProtocolError::protocolError(QStringLiteral("Poštovní server poslal příliš velká data."));
            response.parts.push_back(current);
            if (count < 0)
                break;
            response.parts.push_back(co_await m_connection.read(count));
            current = co_await m_connection.readLineBytes();
        }
        responses.push_back(std::move(response));
    }
}

QCoro::Task<> MacIMAPClient::login()
{
    // A line break would end the command early and let the rest run as a
    // command of its own; a NUL is not allowed in a quoted string at all.
    if (hasControl(m_username) || hasControl(m_password))
        throw MacMailProtocolError::login();
    co_await m_connection.open();
    (void)co_await m_connection.readLineBytes(); // the greeting
    (void)co_await command("LOGIN " + quoted(m_username) + ' ' + quoted(m_password), true);
}

QCoro::Task<> MacIMAPClient::logout()
{
    try {
        (void)co_await command("LOGOUT", false);
    } catch (const std::exception &e) {
        qCDebug(lcMailProtocol) << "LOGOUT failed:" << e.what();
    }
    m_connection.close();
}

QCoro::Task<qint64> MacIMAPClient::selectInbox()
{
    const auto responses = co_await command("SELECT \"INBOX\"", false);
    for (const MacIMAPResponse &response : responses) {
        const QByteArray &line = response.parts.front();
        if (!line.contains(" EXISTS"))
            continue;
        const QByteArrayList words = line.simplified().split(' ');
        bool ok = false;
        const qint64 count = words.size() > 1 ? words[1].toLongLong(&ok) : 0;
        if (ok)
            co_return count;
    }
    co_return 0;
}

QCoro::Task<std::vector<qint64>> MacIMAPClient::searchUIDs(QString criteria)
{
    const auto responses = co_await command("UID SEARCH " + criteria.toUtf8(), false);
    std::vector<qint64> uids;
    for (const MacIMAPResponse &response : responses) {
        const QByteArray &line = response.parts.front();
        if (!line.left(8).toUpper().startsWith("* SEARCH"))
            continue;
        const QByteArrayList words = line.mid(8).split(' ');
        uids.reserve(words.size());
        for (const QByteArray &word : words) {
            bool ok = false;
            const qint64 uid = word.toLongLong(&ok);
            if (ok && uid > 0)
                uids.push_back(uid);
        }
        break;
    }
    std::reverse(uids.begin(), uids.end());
    co_return uids;
}

QCoro::Task<std::vector<MacIMAPMessage>> MacIMAPClient::fetchHeaders(std::vector<qint64> uids)
{
    std::vector<MacIMAPMessage> messages;
    if (uids.empty())
        co_return messages;
    QByteArrayList list;
    for (qint64 uid : uids)
        list.append(QByteArray::number(uid));
    const auto responses =
        co_await command("UID FETCH " + list.join(',') + " (UID FLAGS BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])", false);
    for (const MacIMAPResponse &response : responses) {
        const auto items = parseFetch(response);
        if (!items || items->uid <= 0)
            continue;
        const QByteArray headers = itemStarting(*items, "BODY[HEADER");
        MacIMAPMessage message;
        message.uid = items->uid;
        message.from = MacMailMime::decodeHeader(MacMailMime::headerValue(headers, "from")).trimmed();
        message.subject = MacMailMime::decodeHeader(MacMailMime::headerValue(headers, "subject")).trimmed();
        message.date = MacMailMime::decodeHeader(MacMailMime::headerValue(headers, "date")).trimmed();
        if (message.from.isEmpty())
            message.from = QStringLiteral("(neznámý odesílatel)");
        if (message.subject.isEmpty())
            message.subject = QStringLiteral("(bez předmětu)");
        message.read = std::any_of(items->flags.begin(), items->flags.end(),
                                   // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
                                   [](const QByteArray &flag) { return flag.toLower() == "\\seen"; });
        messages.push_back(std::move(message));
    }
    std::stable_sort(messages.begin(), messages.end(),
                     // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a plain callback, not a coroutine
                     [](const MacIMAPMessage &a, const MacIMAPMessage &b) { return a.uid > b.uid; });
    co_return messages;
}

QCoro::Task<QString> MacIMAPClient::fetchBody(qint64 uid)
{
    // The text alone names no charset: its Content-Type comes along.
    const auto responses = co_await command(
        "UID FETCH " + QByteArray::number(uid)
            + " (UID BODY.PEEK[HEADER.FIELDS (CONTENT-TYPE CONTENT-TRANSFER-ENCODING)] BODY.PEEK[TEXT])",
        false);
    for (const MacIMAPResponse &response : responses) {
        const auto items = parseFetch(response);
        if (!items || items->uid != uid)
            continue;
        co_return MacMailMime::decodeBody(itemStarting(*items, "BODY[HEADER"), itemStarting(*items, "BODY[TEXT]"));
    }
    throw MacMailProtocolError::protocolError(QStringLiteral("Zpráva už ve schránce není."));
}

// ---------------------------------------------------------------- SMTP

MacSMTPClient::MacSMTPClient(QString host, quint16 port, QString username, QString password, QString sender,
                             QString senderName, MacMailReach reach)
    : m_connection(host, port, std::move(reach)), m_host(std::move(host)), m_username(std::move(username)),
      m_password(std::move(password)), m_sender(std::move(sender)), m_senderName(std::move(senderName))
{
}

bool MacSMTPClient::isValidAddress(const QString &address)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9._%+\\-]+@[A-Z0-9.\\-]+\\.[A-Z]{2,63}$"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (address.contains(QLatin1Char('\r')) || address.contains(QLatin1Char('\n')))
        return false;
    return pattern.match(address).hasMatch();
}

QCoro::Task<QString> MacSMTPClient::readReply(int expect)
{
    QString line;
    for (int lines = 0;; ++lines) {
        if (lines > 1000)
            throw MacMailProtocolError::protocolError(QStringLiteral("Nesrozumitelná odpověď SMTP serveru."));
        line = co_await m_connection.readLine();
        if (line.size() < 4 || line.at(3) != QLatin1Char('-'))
            break;
    }
    bool ok = false;
    const QString digits = line.left(3);
    const int code = digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })
                         ? digits.toInt(&ok)
                         : 0;
    if (!ok)
        throw MacMailProtocolError::protocolError(QStringLiteral("Nesrozumitelná odpověď SMTP serveru."));
    if (code == 534 || code == 535)
        throw MacMailProtocolError::login();
    if (code != expect)
        throw MacMailProtocolError::protocolError(QStringLiteral("SMTP server odpověděl: ") + line);
    co_return line;
}

QCoro::Task<> MacSMTPClient::connect()
{
    std::optional<QString> failure;
    try {
        co_await m_connection.open();
    } catch (const MacMailProtocolError &e) {
        failure = e.text();
    }
    if (failure)
        throw MacMailProtocolError::connection(QStringLiteral("K serveru ") + m_host
                                               + QStringLiteral(" se nepodařilo připojit: ") + *failure);
    (void)co_await readReply(220);
    co_await m_connection.send(QStringLiteral("EHLO mivora.localdomain"));
    (void)co_await readReply(250);
    co_await m_connection.send(QStringLiteral("AUTH LOGIN"));
    (void)co_await readReply(334);
    co_await m_connection.send(QString::fromLatin1(m_username.toUtf8().toBase64()));
    (void)co_await readReply(334);
    co_await m_connection.send(QString::fromLatin1(m_password.toUtf8().toBase64()));
    (void)co_await readReply(235);
}

QCoro::Task<> MacSMTPClient::quit()
{
    try {
        co_await m_connection.send(QStringLiteral("QUIT"));
        (void)co_await readReply(221);
    } catch (const std::exception &) {
        // The message is delivered or the test passed; goodbye is a courtesy.
    }
}

QCoro::Task<> MacSMTPClient::test()
{
    co_await connect();
    co_await quit();
    m_connection.close();
}

QCoro::Task<> MacSMTPClient::send(QString to, QString subject, QString body)
{
    if (!isValidAddress(to) || !isValidAddress(m_sender))
        throw MacMailProtocolError::invalidAddress();
    co_await connect();
    std::exception_ptr failure;
    try {
        co_await m_connection.send(QStringLiteral("MAIL FROM:<") + m_sender + QLatin1Char('>'));
        (void)co_await readReply(250);
        co_await m_connection.send(QStringLiteral("RCPT TO:<") + to + QLatin1Char('>'));
        (void)co_await readReply(250);
        co_await m_connection.send(QStringLiteral("DATA"));
        (void)co_await readReply(354);
        // Dot-stuffing: a line that begins with a dot gets a second one, so
        // no line of the message can end the transfer early.
        QByteArray data = buildMessage(to, subject, body);
        if (data.startsWith('.'))
            data.prepend('.');
        data.replace("\r\n.", "\r\n..");
        co_await m_connection.sendBytes(data + "\r\n.\r\n");
        (void)co_await readReply(250);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        m_connection.close();
        std::rethrow_exception(failure);
    }
    co_await quit();
    m_connection.close();
}

QByteArray MacSMTPClient::buildMessage(const QString &to, const QString &subject, const QString &body) const
{
    // A name is always encoded words, so no user text reaches the header as
    // it is. An account without a name is handed the address for one; the
    // address alone says that, where the address encoded as a name would
    // read to a mail filter like a name made up to look like one.
    const QString &name = m_senderName;
    const bool named = !name.isEmpty() && name.compare(m_sender, Qt::CaseInsensitive) != 0;
    const QByteArray address = '<' + m_sender.toUtf8() + '>';
    const QByteArray from = named ? MacMailMime::encodeHeader(name) + ' ' + address : address;
    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    const QByteArray zone = (offset < 0 ? "-" : "+")
                            + QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0')
                            + QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0');
    const QByteArray date = QLocale::c().toString(now, QStringLiteral("ddd, d MMM yyyy HH:mm:ss")).toLatin1() + ' ' + zone;
    const QString domain = m_sender.section(QLatin1Char('@'), 1);
    const QByteArray messageId =
        '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8() + '>';

    QByteArrayList lines;
    lines << "From: " + from;
    lines << "To: <" + to.toUtf8() + '>';
    lines << "Subject: " + MacMailMime::encodeHeader(subject);
    lines << "Date: " + date;
    lines << "Message-ID: " + messageId;
    lines << "MIME-Version: 1.0";
    lines << "Content-Type: text/plain; charset=UTF-8";
    lines << "Content-Transfer-Encoding: base64";
    lines << "";
    // The body's own bytes in lines of 76 characters: nothing in it can end
    // the transfer or be changed on the way, whatever it holds.
    const QByteArray encoded = body.toUtf8().toBase64();
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        lines << encoded.mid(i, 76);
    if (encoded.isEmpty())
        lines << QByteArray();
    return lines.join("\r\n");
}
