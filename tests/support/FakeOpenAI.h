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
    struct Pozadavek {
        bool post = false;
        QString cesta;
        QByteArray authorization;
        QByteArray contentType;
        QByteArray telo;
    };

    struct Odpoved {
        int status = 200;
        QByteArray telo;
        QByteArray contentType = "application/json";
        QList<std::pair<QByteArray, QByteArray>> hlavicky;
    };

    enum class Rezim { http, https };

    explicit FakeOpenAI(Rezim rezim = Rezim::http);

    /// http://127.0.0.1:<port>, or https://localhost:<port>.
    [[nodiscard]] QUrl adresa() const { return m_adresa; }
    void setOdpoved(Odpoved odpoved) { m_odpoved = std::move(odpoved); }
    /// A 200 answer with this body.
    void setTelo(QByteArray telo) { m_odpoved = Odpoved{200, std::move(telo), "application/json", {}}; }
    [[nodiscard]] const std::vector<Pozadavek> &pozadavky() const { return m_pozadavky; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    QUrl m_adresa;
    Odpoved m_odpoved;
    std::vector<Pozadavek> m_pozadavky;
};
