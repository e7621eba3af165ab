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
    struct Pozadavek {
        QByteArray metoda;
        QByteArray cesta;
        QList<std::pair<QByteArray, QByteArray>> hlavicky;
        QByteArray telo;
        // The JSON-RPC message, null when the body is no JSON.
        nlohmann::json zprava;

        [[nodiscard]] std::optional<QByteArray> hlavicka(const QByteArray &nazev) const;
        [[nodiscard]] std::string method() const;
    };

    struct Odpoved {
        int status = 200;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> hlavicky;
        QByteArray telo;
        int zpozdeniMs = 0;
        // No answer at all; the connection stays open.
        bool mlc = false;
        // The answer trickles out one byte each `kapkaMs`.
        int kapkaMs = 0;
    };
    using Obsluha = std::function<std::optional<Odpoved>(const Pozadavek &)>;

    enum class Rezim { volny, prisny };

    explicit FakeMcpServer(Rezim rezim = Rezim::volny);
    ~FakeMcpServer() override;

    [[nodiscard]] quint16 port() const;
    // "https://localhost:<port>" followed by `cesta`.
    [[nodiscard]] QString adresa(const QString &cesta = QStringLiteral("/mcp")) const;

    void setNastroje(nlohmann::json tools) { m_nastroje = std::move(tools); }
    // The "result" of a "tools/call", given its params.
    void setVolani(std::function<nlohmann::json(const nlohmann::json &)> volani) { m_volani = std::move(volani); }
    void setUdalosti(bool udalosti) { m_udalosti = udalosti; }
    // Runs before the MCP behaviour; an answer given replaces it.
    void setObsluha(Obsluha obsluha) { m_obsluha = std::move(obsluha); }
    // Delays the answers to "tools/list" (the first `kolik` of them).
    void setZpozdeniSeznamu(int ms, int kolik) { m_zpozdeniMs = ms, m_zpozdeniKolik = kolik; }
    void zapomenRelace() { m_relace.clear(); }

    [[nodiscard]] const std::vector<Pozadavek> &pozadavky() const { return m_pozadavky; }
    [[nodiscard]] std::vector<std::string> metody() const;
    // Connections accepted so far.
    [[nodiscard]] int connectionCount() const { return m_connectionCount; }
    // Microseconds the server spent building each answer.
    [[nodiscard]] const std::vector<qint64> &casyObsluhy() const { return m_casy; }

private:
    struct Spojeni;
    void prijmi(QTcpSocket *socket);
    void zpracuj(const std::shared_ptr<Spojeni> &spojeni);
    Odpoved odpovez(const Pozadavek &pozadavek);
    Odpoved mcp(const Pozadavek &pozadavek);
    Odpoved vysledek(const nlohmann::json &id, nlohmann::json result) const;

    Rezim m_rezim;
    std::unique_ptr<QSslServer> m_server;
    nlohmann::json m_nastroje = nlohmann::json::array();
    std::function<nlohmann::json(const nlohmann::json &)> m_volani;
    bool m_udalosti = false;
    Obsluha m_obsluha;
    int m_zpozdeniMs = 0;
    int m_zpozdeniKolik = 0;
    QSet<QByteArray> m_relace;
    std::vector<Pozadavek> m_pozadavky;
    std::vector<qint64> m_casy;
    int m_connectionCount = 0;
};
