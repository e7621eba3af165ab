// Reading a custom app's reply: the event-stream reduction and the mapping
// of status and body to the result or an error; and the connections the
// requests go over.
#include "LintrelShared/coding/CodingError.h"
#include "FakeMcpServer.h"
#include "McpClient.h"
#include "ServiceError.h"
#include "TestCertificates.h"

#include <QCoro/QCoroTask>
#include <QSslCertificate>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

using nlohmann::json;

TEST(McpClient, ParseEventStreamTable)
{
    struct TableCase {
        const char *nazev;
        QByteArray telo;
        std::optional<QString> typ;
        QByteArray ocekavane;
    };
    const QByteArray udalost = "event: message\ndata: {\"a\":1}\n\n";
    const std::vector<TableCase> pripady{
        {"no content type", udalost, std::nullopt, udalost},
        {"plain JSON type", udalost, QStringLiteral("application/json"), udalost},
        {"event line then data line", udalost, QStringLiteral("text/event-stream"), R"({"a":1})"},
        {"CR LF line ends", "event: message\r\ndata: {\"a\":1}\r\n\r\n", QStringLiteral("text/event-stream"),
         R"({"a":1})"},
        {"lone CR line ends", "event: message\rdata: {\"a\":1}\r\r", QStringLiteral("text/event-stream"), R"({"a":1})"},
        {"type in capitals with a charset", udalost, QStringLiteral("Text/Event-Stream; charset=utf-8"), R"({"a":1})"},
        {"the last data line wins, even of a later event",
         "data: {\"answer\":1}\n\nevent: ping\ndata: {\"later\":2}\n\n", QStringLiteral("text/event-stream"),
         R"({"later":2})"},
        {"data split over lines is not joined", "data: {\"a\":\ndata: 1}\n\n", QStringLiteral("text/event-stream"),
         "1}"},
        {"spaces and tabs trimmed", "data:\t  {\"a\":1} \t\n", QStringLiteral("text/event-stream"), R"({"a":1})"},
        {"no data line: unchanged", "event: message\n\n", QStringLiteral("text/event-stream"), "event: message\n\n"},
        {"DATA: in capitals is no data line", "DATA: {}\n", QStringLiteral("text/event-stream"), "DATA: {}\n"},
        {"invalid UTF-8: unchanged", "data: \xff\n", QStringLiteral("text/event-stream"), "data: \xff\n"},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        EXPECT_EQ(McpClient::parseEventStream(p.telo, p.typ), p.ocekavane);
    }
}

TEST(McpClient, DecodeResponseTable)
{
    using Chyba = ServiceError::Case;
    struct JsonChyba {};
    using Expected = std::variant<json, Chyba, JsonChyba>;
    struct TableCase {
        const char *nazev;
        int status;
        QString typ;
        QByteArray telo;
        Expected ocekavane;
        QString text = {};
    };
    const std::vector<TableCase> pripady{
        {"result object", 200, QStringLiteral("application/json"), R"({"jsonrpc":"2.0","id":1,"result":{"x":1}})",
         json{{"x", 1}}},
        {"event stream", 200, QStringLiteral("text/event-stream"),
         "event: message\r\ndata: {\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{\"x\":2}}\r\n\r\n", json{{"x", 2}}},
        {"401 with a JSON-RPC error is authentication", 401, QStringLiteral("application/json"),
         R"({"error":{"message":"no"}})", Chyba::authentication,
         QStringLiteral("Vlastní aplikace odmítla přístupový token.")},
        {"403", 403, {}, {}, Chyba::authentication},
        {"500", 500, {}, "oops", Chyba::http, QStringLiteral("Vlastní aplikace vrátila HTTP 500.")},
        {"302 not followed", 302, {}, {}, Chyba::http, QStringLiteral("Vlastní aplikace vrátila HTTP 302.")},
        {"error beats result", 200, {}, R"({"error":{"message":"Špatně"},"result":{}})", Chyba::server,
         QStringLiteral("Špatně")},
        {"empty error object", 200, {}, R"({"error":{}})", Chyba::server, QStringLiteral("Neznámá chyba.")},
        {"error of another type is passed over", 200, {}, R"({"error":"x","result":{"y":1}})", json{{"y", 1}}},
        {"result array", 200, {}, R"({"result":[]})", Chyba::invalidResponse,
         QStringLiteral("Vlastní aplikace vrátila neplatnou odpověď.")},
        {"neither error nor result", 200, {}, R"({"jsonrpc":"2.0"})", Chyba::invalidResponse},
        {"top-level array", 200, {}, "[1]", Chyba::invalidResponse},
        {"top-level scalar", 200, {}, "3", JsonChyba{}},
        {"204 with no body", 204, {}, {}, JsonChyba{}},
        {"event stream without data line", 200, QStringLiteral("text/event-stream"), "event: x\n\n", JsonChyba{}},
        {"no HTTP status", 0, {}, {}, Chyba::invalidResponse},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        KeyedRequest::Response odpoved;
        odpoved.status = p.status;
        odpoved.contentType = p.typ;
        odpoved.telo = p.telo;
        if (const json *vysledek = std::get_if<json>(&p.ocekavane)) {
            EXPECT_EQ(McpClient::decodeResponse(odpoved), *vysledek);
        } else if (const Chyba *chyba = std::get_if<Chyba>(&p.ocekavane)) {
            try {
                (void)McpClient::decodeResponse(odpoved);
                ADD_FAILURE() << "no error";
            } catch (const ServiceError &e) {
                EXPECT_EQ(e.errorCase(), *chyba);
                if (!p.text.isEmpty()) {
                    EXPECT_EQ(e.localizedDescription(), p.text);
                }
            }
        } else {
            EXPECT_THROW((void)McpClient::decodeResponse(odpoved), lintrel::CodingError);
        }
    }
}

// Regression: every request made a network manager of its own, so every
// call opened a new TLS connection. Calls to one origin now share one
// connection; another origin has its own.
TEST(McpClient, CallsToOneOriginReuseOneConnection)
{
    FakeMcpServer first;
    FakeMcpServer druhy;
    for (FakeMcpServer *server : {&first, &druhy})
        server->setCallHandler([](const json &) { return json{{"content", json::array()}}; });
    KeyedRequest::Settings nastaveni;
    nastaveni.extraCAs = QSslCertificate::fromData(TestCertificates::instance().ca, QSsl::Pem);
    qint64 dalsi = 0;
    McpClient klient(nastaveni, QStringLiteral("1.0"), [&dalsi] { return ++dalsi; });
    for (int i = 0; i < 3; ++i) {
        for (FakeMcpServer *server : {&first, &druhy}) {
            const McpClient::Target cil{server == &first ? QStringLiteral("a") : QStringLiteral("b"),
                                     QUrl(server->address()), QStringLiteral("token")};
            const json vysledek =
                QCoro::waitFor(klient.send(cil, ++dalsi, QStringLiteral("tools/call"), json{{"name", "x"}}));
            EXPECT_TRUE(vysledek.contains("content"));
        }
    }
    EXPECT_EQ(first.requests().size(), 3u);
    EXPECT_EQ(first.connectionCount(), 1);
    EXPECT_EQ(druhy.connectionCount(), 1);
}
