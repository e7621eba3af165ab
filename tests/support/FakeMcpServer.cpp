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

constexpr const char *s_verzeServeru = "2025-03-26";

json chybaRpc(int kod, const char *zprava)
{
    return json{{"jsonrpc", "2.0"}, {"error", {{"code", kod}, {"message", zprava}}}, {"id", nullptr}};
}

FakeMcpServer::Response jsonOdpoved(int status, const json &telo)
{
    FakeMcpServer::Response odpoved;
    odpoved.status = status;
    odpoved.body = QByteArray::fromStdString(telo.dump());
    return odpoved;
}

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
    for (const auto &[klic, hodnota] : headers) {
        if (klic.compare(nazev, Qt::CaseInsensitive) == 0)
            return hodnota;
    }
    return std::nullopt;
}

std::string FakeMcpServer::Request::method() const
{
    return message.is_object() && message.contains("method") && message["method"].is_string()
        ? message["method"].get<std::string>()
        : std::string();
}

FakeMcpServer::FakeMcpServer(Mode mode) : m_mode(mode), m_server(std::make_unique<QSslServer>())
{
    m_server->setSslConfiguration(TestCertificates::instance().localhost.serverConfiguration());
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            ++m_connectionCount;
            prijmi(socket);
        }
    });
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
    for (const Request &p : m_pozadavky)
        vysledek.push_back(p.method());
    return vysledek;
}

void FakeMcpServer::prijmi(QTcpSocket *socket)
{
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
        if (headerEnd < 0)
            return;
        const QList<QByteArray> rows = spojeni->buffer.left(headerEnd).split('\n');
        Request pozadavek;
        const QList<QByteArray> first = rows.front().trimmed().split(' ');
        if (first.size() >= 2) {
            pozadavek.httpMethod = first[0];
            pozadavek.path = first[1];
        }
        qsizetype delka = 0;
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const qsizetype dvojtecka = rows[i].indexOf(':');
            if (dvojtecka <= 0)
                continue;
            const QByteArray nazev = rows[i].left(dvojtecka).trimmed();
            const QByteArray hodnota = rows[i].mid(dvojtecka + 1).trimmed();
            pozadavek.headers.push_back({nazev, hodnota});
            if (nazev.compare("content-length", Qt::CaseInsensitive) == 0)
                delka = hodnota.toLongLong();
        }
        if (spojeni->buffer.size() < headerEnd + 4 + delka)
            return;
        pozadavek.body = spojeni->buffer.mid(headerEnd + 4, delka);
        spojeni->buffer.remove(0, headerEnd + 4 + delka);
        pozadavek.message = json::parse(pozadavek.body.toStdString(), nullptr, false);
        if (pozadavek.message.is_discarded())
            pozadavek.message = nullptr;
        m_pozadavky.push_back(pozadavek);

        QElapsedTimer clock;
        clock.start();
        const Response odpoved = odpovez(pozadavek);
        m_casy.push_back(clock.nsecsElapsed() / 1000);
        if (odpoved.silent)
            continue;
        QByteArray data = "HTTP/1.1 " + QByteArray::number(odpoved.status) + ' ' + duvod(odpoved.status) + "\r\n";
        if (!odpoved.contentType.isEmpty())
            data += "Content-Type: " + odpoved.contentType + "\r\n";
        for (const auto &[nazev, hodnota] : odpoved.headers)
            data += nazev + ": " + hodnota + "\r\n";
        data += "Content-Length: " + QByteArray::number(odpoved.body.size()) + "\r\n\r\n";
        data += odpoved.body;
        QPointer<QTcpSocket> socket = spojeni->socket;
        if (odpoved.trickleMs > 0) {
            auto *kapky = new QTimer(socket);
            QObject::connect(kapky, &QTimer::timeout, socket, [socket, kapky, data, poslano = qsizetype(0)]() mutable {
                if (poslano < data.size())
                    socket->write(data.mid(poslano++, 1));
                else
                    kapky->stop();
            });
            kapky->start(odpoved.trickleMs);
        } else if (odpoved.delayMs > 0) {
            QTimer::singleShot(odpoved.delayMs, this, [socket, data]() {
                if (socket)
                    socket->write(data);
            });
        } else {
            socket->write(data);
        }
    }
}

FakeMcpServer::Response FakeMcpServer::odpovez(const Request &pozadavek)
{
    if (m_obsluha) {
        if (std::optional<Response> vlastni = m_obsluha(pozadavek))
            return *vlastni;
    }
    return mcp(pozadavek);
}

FakeMcpServer::Response FakeMcpServer::vysledek(const json &id, json result) const
{
    const json zprava{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
    Response odpoved = jsonOdpoved(200, zprava);
    if (m_udalosti) {
        odpoved.contentType = "text/event-stream";
        odpoved.body = "event: message\r\nid: 1\r\ndata: " + odpoved.body + "\r\n\r\n";
    }
    return odpoved;
}

FakeMcpServer::Response FakeMcpServer::mcp(const Request &pozadavek)
{
    if (!pozadavek.message.is_object())
        return jsonOdpoved(400, chybaRpc(-32700, "Parse error"));
    const std::string metoda = pozadavek.method();
    const json id = pozadavek.message.value("id", json());

    if (m_mode == Mode::strict) {
        if (metoda == "initialize") {
            const QByteArray relace = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
            m_relace.insert(relace);
            Response odpoved = vysledek(id, json{{"protocolVersion", s_verzeServeru},
                                                {"capabilities", {{"tools", json::object()}}},
                                                {"serverInfo", {{"name", "falesny"}, {"version", "1"}}}});
            odpoved.headers.push_back({"Mcp-Session-Id", relace});
            return odpoved;
        }
        const std::optional<QByteArray> relace = pozadavek.header("Mcp-Session-Id");
        if (!relace)
            return jsonOdpoved(400, chybaRpc(-32000, "Bad Request: No valid session ID provided"));
        if (!m_relace.contains(*relace))
            return jsonOdpoved(404, chybaRpc(-32001, "Session not found"));
        if (pozadavek.header("MCP-Protocol-Version") != QByteArray(s_verzeServeru))
            return jsonOdpoved(400, chybaRpc(-32000, "Bad Request: Unsupported protocol version"));
        if (metoda == "notifications/initialized") {
            Response prijato;
            prijato.status = 202;
            prijato.contentType.clear();
            return prijato;
        }
    }

    if (metoda == "tools/list") {
        Response odpoved = vysledek(id, json{{"tools", m_nastroje}});
        if (m_zpozdeniKolik > 0) {
            --m_zpozdeniKolik;
            odpoved.delayMs = m_zpozdeniMs;
        }
        return odpoved;
    }
    if (metoda == "tools/call") {
        const json params = pozadavek.message.value("params", json::object());
        return vysledek(id, m_calls ? m_calls(params) : json{{"content", json::array()}});
    }
    return jsonOdpoved(200, json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32601}, {"message", "Method not found"}}}});
}
