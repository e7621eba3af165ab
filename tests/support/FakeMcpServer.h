#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QSslServer;
class QTcpSocket;

// An MCP server over HTTPS on 127.0.0.1 (the test CA's certificate for
// localhost) that records every request. By default it answers "tools/list"
// with its tool list and "tools/call" with its call handler, as JSON or as
// an event stream. A strict server wants "initialize" first and a session
// header afterwards, and can forget its sessions. A test may replace the
// answer to every request (a status, a redirect, silence, a huge body).
class FakeMcpServer : public QObject
{
public:
    struct Request {
        QByteArray httpMethod;
        QByteArray path;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The JSON-RPC message, null when the body is no JSON.
        nlohmann::json message;

        [[nodiscard]] std::optional<QByteArray> header(const QByteArray &nazev) const;
        [[nodiscard]] std::string method() const;
    };

    struct Response {
        int status = 200;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;
        // No answer at all; the connection stays open.
        bool silent = false;
        // The answer trickles out one byte each `trickleMs`.
        int trickleMs = 0;
    };
    using Handler = std::function<std::optional<Response>(const Request &)>;

    enum class Mode { lenient, strict };

    explicit FakeMcpServer(Mode mode = Mode::lenient);
    ~FakeMcpServer() override;

    [[nodiscard]] quint16 port() const;
    // "https://localhost:<port>" followed by `path`.
    [[nodiscard]] QString address(const QString &path = QStringLiteral("/mcp")) const;

    void setTools(nlohmann::json tools) { m_tools = std::move(tools); }
    // The "result" of a "tools/call", given its params.
    void setCallHandler(std::function<nlohmann::json(const nlohmann::json &)> calls) { m_calls = std::move(calls); }
    void setEventStream(bool udalosti) { m_udalosti = udalosti; }
    // Runs before the MCP behaviour; an answer given replaces it.
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Delays the answers to "tools/list" (the first `howMany` of them).
    void setListDelay(int ms, int howMany) { m_delayMs = ms, m_delayCount = howMany; }
    void forgetSessions() { m_relace.clear(); }

    [[nodiscard]] const std::vector<Request> &requests() const { return m_requests; }
    [[nodiscard]] std::vector<std::string> methods() const;
    // Connections accepted so far.
    [[nodiscard]] int connectionCount() const { return m_connectionCount; }
    // Microseconds the server spent building each answer.
    [[nodiscard]] const std::vector<qint64> &handlingTimes() const { return m_times; }

private:
    struct Spojeni;
    void prijmi(QTcpSocket *socket);
    void zpracuj(const std::shared_ptr<Spojeni> &spojeni);
    Response respond(const Request &request);
    Response mcp(const Request &request);
    Response vysledek(const nlohmann::json &id, nlohmann::json result) const;

    Mode m_mode;
    std::unique_ptr<QSslServer> m_server;
    nlohmann::json m_tools = nlohmann::json::array();
    std::function<nlohmann::json(const nlohmann::json &)> m_calls;
    bool m_udalosti = false;
    Handler m_handler;
    int m_delayMs = 0;
    int m_delayCount = 0;
    QSet<QByteArray> m_relace;
    std::vector<Request> m_requests;
    std::vector<qint64> m_times;
    int m_connectionCount = 0;
};
