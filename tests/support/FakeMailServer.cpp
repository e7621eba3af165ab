#include "FakeMailServer.h"

#include "TestCertificates.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

struct FakeMailServer::Beh {
    QPointer<QTcpSocket> socket;
    std::size_t krok = 0;
    QByteArray buffer;
    bool ceka = false; // a pause is running
};

FakeMailServer::FakeMailServer(std::vector<Step> scenar, Mode rezim) : m_scenar(std::move(scenar))
{
    if (rezim == Mode::plainTcp) {
        m_server = std::make_unique<QTcpServer>();
    } else {
        const auto &certifikaty = TestCertificates::instance();
        const auto &par = rezim == Mode::tls ? certifikaty.localhost : certifikaty.otherHost;
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(par.serverConfiguration());
        m_server = std::move(server);
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            prijmi(socket);
    });
    m_server->listen(QHostAddress::LocalHost);
}

FakeMailServer::~FakeMailServer() = default;

quint16 FakeMailServer::port() const
{
    return m_server->serverPort();
}

void FakeMailServer::prijmi(QTcpSocket *socket)
{
    ++m_spojeni;
    socket->setParent(this);
    auto beh = std::make_shared<Beh>();
    beh->socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, beh]() {
        const QByteArray data = beh->socket->readAll();
        m_vse += data;
        beh->buffer += data;
        pokracuj(beh);
    });
    pokracuj(beh);
}

void FakeMailServer::pokracuj(const std::shared_ptr<Beh> &beh)
{
    while (beh->socket && !beh->ceka && beh->krok < m_scenar.size()) {
        const Step &krok = m_scenar[beh->krok];
        switch (krok.kind) {
        case Step::Kind::send:
            beh->socket->write(krok.data);
            beh->socket->flush();
            break;
        case Step::Kind::expectLine: {
            const qsizetype lf = beh->buffer.indexOf('\n');
            if (lf < 0)
                return;
            QByteArray radek = beh->buffer.left(lf);
            beh->buffer.remove(0, lf + 1);
            if (radek.endsWith('\r'))
                radek.chop(1);
            m_prijate.append(radek);
            break;
        }
        case Step::Kind::expectData: {
            const qsizetype konec = beh->buffer.startsWith(".\r\n") ? 0 : beh->buffer.indexOf("\r\n.\r\n");
            if (konec < 0)
                return;
            const qsizetype delka = konec == 0 ? 3 : konec + 5;
            m_prijate.append(beh->buffer.left(delka));
            beh->buffer.remove(0, delka);
            break;
        }
        case Step::Kind::pause:
            beh->ceka = true;
            ++beh->krok;
            QTimer::singleShot(krok.ms, this, [this, beh]() {
                beh->ceka = false;
                pokracuj(beh);
            });
            return;
        case Step::Kind::close:
            beh->socket->disconnectFromHost();
            break;
        case Step::Kind::silence:
            return;
        case Step::Kind::flood: {
            beh->ceka = true;
            ++beh->krok;
            QByteArray kus;
            while (kus.size() < 64 * 1024)
                kus += krok.data;
            // Refilled while little waits to be written, so the flood moves
            // at the client's pace and the server's own memory stays small.
            auto *doplnovac = new QTimer(beh->socket);
            connect(doplnovac, &QTimer::timeout, this, [this, beh, doplnovac, kus, zbyva = krok.bytes]() mutable {
                while (beh->socket && zbyva > 0 && beh->socket->bytesToWrite() < 256 * 1024) {
                    const QByteArray dalsi = kus.left(zbyva);
                    beh->socket->write(dalsi);
                    zbyva -= dalsi.size();
                    m_zaplaveno += dalsi.size();
                }
                if (zbyva <= 0) {
                    doplnovac->stop();
                    doplnovac->deleteLater();
                    beh->ceka = false;
                    pokracuj(beh);
                }
            });
            doplnovac->start(1);
            return;
        }
        }
        ++beh->krok;
    }
}
