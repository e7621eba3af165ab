/*
 * Runs the fake MCP server over TLS. Each accepted connection gets a Spojeni, holding a socket
 * pointer and an input buffer. zpracuj parses every complete HTTP request out of that buffer,
 * records it, gets a Response from respond, and writes it at once, after a delay, or one byte at a
 * time. respond gives the test's handler the first say and otherwise calls mcp. In strict mode mcp
 * checks initialize, the session id and the protocol version before serving tools/list and
 * tools/call. vysledek wraps results as JSON-RPC and, when event streaming is on, as one
 * server-sent event.
 */
#include "FakeMcpServer.h"

#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>

using nlohmann::json;

namespace {

constexpr const char *s_serverVersion = "2025-03-26";

// Errors built here always carry a null id, whatever id the request had.
json rpcError(int kod, const char *zprava)
{
    return json{{"jsonrpc", "2.0"}, {"error", {{"code", kod}, {"message", zprava}}}, {"id", nullptr}};
}

FakeMcpServer::Response jsonResponse(int status, const json &telo)
{
    FakeMcpServer::Response response;
    response.status = status;
    response.body = QByteArray::fromStdString(telo.dump());
    return response;
}

// Gives only the reason phrase of the status line; an unlisted status gets "Status", so 500 goes
// out as "HTTP/1.1 500 Status".
QByteArray duvod(int status)
{
    switch (status) {
    case 200: return "OK";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    default: return "Status";
    }
}

} // namespace

struct FakeMcpServer::Spojeni {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
};

std::optional<QByteArray> FakeMcpServer::Request::header(const QByteArray &nazev) const
{
    // Linear search ignoring case. When a name repeats, the first value wins; a missing header
    // gives nullopt.
    for (const auto &[klic, hodnota] : headers) {
        if (klic.compare(nazev, Qt::CaseInsensitive) == 0)
            return hodnota;
    }
    return std::nullopt;
}

std::string FakeMcpServer::Request::method() const
{
    // Empty when the message is not an object or has no string method, which mcp then treats as an
    // unknown method.
    return message.is_object() && message.contains("method") && message["method"].is_string()
        ? message["method"].get<std::string>()
        : std::string();
}

FakeMcpServer::FakeMcpServer(Mode mode) : m_mode(mode), m_server(std::make_unique<QSslServer>())
{
    // Every connection uses the localhost certificate pair; there is no plain-TCP mode.
    m_server->setSslConfiguration(TestCertificates::instance().localhost.serverConfiguration());
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connectionCount;
            prijmi(socket);
        }
    });
    // No port is given, so the system picks a free one, which port() and address() report.
    m_server->listen(QHostAddress::LocalHost);
}

FakeMcpServer::~FakeMcpServer() = default;

quint16 FakeMcpServer::port() const
{
    return m_server->serverPort();
}

QString FakeMcpServer::address(const QString &cesta) const
{
    return QStringLiteral("https://localhost:%1%2").arg(port()).arg(cesta);
}

std::vector<std::string> FakeMcpServer::methods() const
{
    std::vector<std::string> vysledek;
    for (const Request &p : m_requests)
        vysledek.push_back(p.method());
    return vysledek;
}

void FakeMcpServer::prijmi(QTcpSocket *socket)
{
    // The socket lives under the server until disconnected schedules its deletion, which nulls the
    // QPointer and stops zpracuj for that connection.
    socket->setParent(this);
    auto spojeni = std::make_shared<Spojeni>();
    spojeni->socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, spojeni]() {
        spojeni->buffer += spojeni->socket->readAll();
        zpracuj(spojeni);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    zpracuj(spojeni);
}

// Every complete request in the buffer, in turn (keep-alive).
void FakeMcpServer::zpracuj(const std::shared_ptr<Spojeni> &spojeni)
{
    while (spojeni->socket) {
        const qsizetype headerEnd = spojeni->buffer.indexOf("\r\n\r\n");
        // Nothing is consumed until the blank line ending the headers has arrived.
        if (headerEnd < 0)
            return;
        const QList<QByteArray> rows = spojeni->buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = rows.front().trimmed().split(' ');
        // A malformed request line leaves httpMethod and path empty instead of failing.
        if (first.size() >= 2) {
            request.httpMethod = first[0];
            request.path = first[1];
        }
        qsizetype length = 0;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const qsizetype colon = rows[i].indexOf(':');
            // Lines without a colon, or starting with one, are skipped. Rows still end in CR after
            // the split on LF, which trimmed() removes.
            if (colon <= 0)
                continue;
            const QByteArray nazev = rows[i].left(colon).trimmed();
            const QByteArray hodnota = rows[i].mid(colon + 1).trimmed();
            request.headers.push_back({nazev, hodnota});
            if (nazev.compare("content-length", Qt::CaseInsensitive) == 0)
                length = hodnota.toLongLong();
        }
        // Waits for the whole body named by Content-Length, which is 0 when the header is absent.
        // For example, headers ending at offset 100 with length 20 need 124 bytes buffered.
        if (spojeni->buffer.size() < headerEnd + 4 + length)
            return;
        request.body = spojeni->buffer.mid(headerEnd + 4, length);
        spojeni->buffer.remove(0, headerEnd + 4 + length);
        // Parses without exceptions. An empty or invalid body gives a discarded value, which
        // becomes null, so mcp answers with a parse error.
        request.message = json::parse(request.body.toStdString(), nullptr, false);
        if (request.message.is_discarded())
            request.message = nullptr;
        m_requests.push_back(request);

        QElapsedTimer clock;
        clock.start();
        const Response response = respond(request);
        // Times only respond, including any test handler, not the writing.
        m_times.push_back(clock.nsecsElapsed() / 1000);
        // A silent answer writes nothing, but the loop still goes on to requests pipelined after
        // it.
        if (response.silent)
            continue;
        QByteArray data = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + duvod(response.status) + "\r\n";
        if (!response.contentType.isEmpty())
            data += "Content-Type: " + response.contentType + "\r\n";
        for (const auto &[nazev, hodnota] : response.headers)
            data += nazev + ": " + hodnota + "\r\n";
        // Content-Length always follows the custom headers and matches the body actually sent.
        data += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
        data += response.body;
        // A separate QPointer lets the timers below write later without holding the Spojeni.
        QPointer<QTcpSocket> socket = spojeni->socket;
        if (response.trickleMs > 0) {
            auto *pieces = new QTimer(socket);
            // Each tick writes the next single byte, and the timer stops after the last one. The
            // socket is both the timer's parent and the connection context, so the lambda never
            // runs once the socket is gone.
            QObject::connect(pieces, &QTimer::timeout, socket, [socket, pieces, data, sent = qsizetype(0)]() mutable {
                if (sent < data.size())
                    socket->write(data.mid(sent++, 1));
                else
                    pieces->stop();
            });
            pieces->start(response.trickleMs);
        } else if (response.delayMs > 0) {
            // The delayed write checks the QPointer, because the client may have disconnected
            // meanwhile.
            QTimer::singleShot(response.delayMs, this, [socket, data]() {
                if (socket)
                    socket->write(data);
            });
        } else {
            socket->write(data);
        }
    }
}

FakeMcpServer::Response FakeMcpServer::respond(const Request &request)
{
    if (m_handler) {
        // A handler that returns nullopt leaves the request to the normal MCP behaviour.
        if (std::optional<Response> own = m_handler(request))
            return *own;
    }
    return mcp(request);
}

FakeMcpServer::Response FakeMcpServer::vysledek(const json &id, json result) const
{
    const json zprava{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
    Response response = jsonResponse(200, zprava);
    if (m_udalosti) {
        // The status stays 200; the JSON becomes the data of a single "message" event with the
        // fixed id 1.
        response.contentType = "text/event-stream";
        response.body = "event: message\r\nid: 1\r\ndata: " + response.body + "\r\n\r\n";
    }
    return response;
}

FakeMcpServer::Response FakeMcpServer::mcp(const Request &request)
{
    if (!request.message.is_object())
        return jsonResponse(400, rpcError(-32700, "Parse error"));
    const std::string method = request.method();
    // A notification has no id, so this gives null.
    const json id = request.message.value("id", json());

    if (m_mode == Mode::strict) {
        if (method == "initialize") {
            // Each initialize adds a fresh random session to the set. forgetSessions empties the
            // set, so later requests get 404.
            const QByteArray relace = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
            m_relace.insert(relace);
            Response response = vysledek(id, json{{"protocolVersion", s_serverVersion},
                                                {"capabilities", {{"tools", json::object()}}},
                                                {"serverInfo", {{"name", "falesny"}, {"version", "1"}}}});
            response.headers.push_back({"Mcp-Session-Id", relace});
            return response;
        }
        const std::optional<QByteArray> relace = request.header("Mcp-Session-Id");
        // The checks run in order: missing session header 400, unknown session 404, then wrong
        // version 400.
        if (!relace)
            return jsonResponse(400, rpcError(-32000, "Bad Request: No valid session ID provided"));
        if (!m_relace.contains(*relace))
            return jsonResponse(404, rpcError(-32001, "Session not found"));
        // Comparing the optional also fails when the version header is missing.
        if (request.header("MCP-Protocol-Version") != QByteArray(s_serverVersion))
            return jsonResponse(400, rpcError(-32000, "Bad Request: Unsupported protocol version"));
        if (method == "notifications/initialized") {
            Response received;
            received.status = 202;
            // Sends 202 with no content type and an empty body; zpracuj still adds
            // "Content-Length: 0".
            received.contentType.clear();
            return received;
        }
    }

    if (method == "tools/list") {
        Response response = vysledek(id, json{{"tools", m_tools}});
        // Each delayed answer decrements the counter, so setListDelay(500, 2) delays the first two
        // lists by 500 ms and later lists go out at once.
        if (m_delayCount > 0) {
            --m_delayCount;
            response.delayMs = m_delayMs;
        }
        return response;
    }
    if (method == "tools/call") {
        const json params = request.message.value("params", json::object());
        // Without a call handler the result is an empty content array.
        return vysledek(id, m_calls ? m_calls(params) : json{{"content", json::array()}});
    }
    // Unknown methods, and in lenient mode also initialize, get JSON-RPC error -32601 with HTTP
    // status 200.
    return jsonResponse(200, json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "Method not found"}}}});
}
