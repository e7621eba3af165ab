/*
 * Records every request and serves each one the same scripted answer. handleRequest copies the
 * method, path, two headers and body into m_requests, then writes m_response's status, headers and
 * body.
 */
#include "FakeOpenAI.h"

#include "TestCertificates.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>

// HTTPS mode loads the test certificate before listening. The host is localhost there, to match
// the certificate, and a literal loopback address otherwise; listen gets no port, so the system
// picks one.
FakeOpenAI::FakeOpenAI(Mode mode)
{
    if (mode == Mode::https) {
        const auto &par = TestCertificates::instance().localhost;
        sslSetup(QSslCertificate(par.certificate, QSsl::Pem), QSslKey(par.key, QSsl::Ec, QSsl::Pem));
    }
    const quint16 port = listen(QHostAddress::LocalHost);
    m_address.setScheme(mode == Mode::https ? QStringLiteral("https") : QStringLiteral("http"));
    m_address.setHost(mode == Mode::https ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1"));
    m_address.setPort(port);
}

bool FakeOpenAI::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Request record;
    record.post = request.method() == QHttpServerRequest::Method::Post;
    record.path = request.url().path();
    // Names match case-insensitively; a repeated header keeps its last value.
    for (const auto &[nazev, hodnota] : request.headers()) {
        if (nazev.compare("Authorization", Qt::CaseInsensitive) == 0)
            record.authorization = hodnota;
        else if (nazev.compare("Content-Type", Qt::CaseInsensitive) == 0)
            record.contentType = hodnota;
    }
    record.body = request.body();
    m_requests.push_back(std::move(record));

    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(m_response.status));
    responder.writeHeader("Content-Type", m_response.contentType);
    for (const auto &[nazev, hodnota] : m_response.headers)
        responder.writeHeader(nazev, hodnota);
    // Content-Length is computed from the scripted body, so a body of any size is framed by its
    // real length.
    responder.writeHeader("Content-Length", QByteArray::number(m_response.body.size()));
    responder.writeBody(m_response.body);
    // Returning true marks every request as handled.
    return true;
}

// Left empty because handleRequest handles every request.
void FakeOpenAI::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
}
