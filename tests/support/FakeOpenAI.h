#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

/// A stand-in for the OpenAI API on 127.0.0.1: it records every request and
/// answers each with the one scripted answer. Plain HTTP, or HTTPS with the
/// test CA's "localhost" certificate.
class FakeOpenAI : public QAbstractHttpServer
{
public:
    struct Request {
        bool post = false;
        QString path;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray body;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    enum class Mode { http, https };

    explicit FakeOpenAI(Mode mode = Mode::http);

    /// http://127.0.0.1:<port>, or https://localhost:<port>.
    [[nodiscard]] QUrl address() const { return m_address; }
    void setResponse(Response response) { m_response = std::move(response); }
    /// A 200 answer with this body.
    void setBody(QByteArray body) { m_response = Response{200, std::move(body), "application/json", {}}; }
    [[nodiscard]] const std::vector<Request> &requests() const { return m_requests; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QUrl m_address;
    Response m_response;
    std::vector<Request> m_requests;
};
