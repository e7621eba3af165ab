#include "FakeMailServer.h"

#include "TestCertificates.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

struct FakeMailServer::Beh {
    QPointer<QTcpSocket> socket;
    std::size_t step = 0;
    QByteArray buffer;
    bool waiting = false; // a pause is running
};

FakeMailServer::FakeMailServer(std::vector<Step> scenar, Mode mode) : m_scenar(std::move(scenar))
{
    if (mode == Mode::plainTcp) {
        m_server = std::make_unique<QTcpServer>();
    } else {
        const auto &certifikaty = TestCertificates::instance();
        const auto &par = mode == Mode::tls ? certifikaty.localhost : certifikaty.otherHost;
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
    while (beh->socket && !beh->waiting && beh->step < m_scenar.size()) {
        const Step &step = m_scenar[beh->step];
        switch (step.kind) {
        case Step::Kind::send:
            beh->socket->write(step.data);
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
            const qsizetype end = beh->buffer.startsWith(".\r\n") ? 0 : beh->buffer.indexOf("\r\n.\r\n");
            if (end < 0)
                return;
            const qsizetype delka = end == 0 ? 3 : end + 5;
            m_prijate.append(beh->buffer.left(delka));
            beh->buffer.remove(0, delka);
            break;
        }
        case Step::Kind::pause:
            beh->waiting = true;
            ++beh->step;
            QTimer::singleShot(step.ms, this, [this, beh]() {
                beh->waiting = false;
                pokracuj(beh);
            });
            return;
        case Step::Kind::close:
            beh->socket->disconnectFromHost();
            break;
        case Step::Kind::silence:
            return;
        case Step::Kind::flood: {
            beh->waiting = true;
            ++beh->step;
            QByteArray kus;
            while (kus.size() < 64 * 1024)
                kus += step.data;
            // Refilled while little waits to be written, so the flood moves
            // at the client's pace and the server's own memory stays small.
            auto *doplnovac = new QTimer(beh->socket);
            connect(doplnovac, &QTimer::timeout, this, [this, beh, doplnovac, kus, zbyva = step.bytes]() mutable {
                while (beh->socket && zbyva > 0 && beh->socket->bytesToWrite() < 256 * 1024) {
                    const QByteArray dalsi = kus.left(zbyva);
                    beh->socket->write(dalsi);
                    zbyva -= dalsi.size();
                    m_zaplaveno += dalsi.size();
                }
                if (zbyva <= 0) {
                    doplnovac->stop();
                    doplnovac->deleteLater();
                    beh->waiting = false;
                    pokracuj(beh);
                }
            });
            doplnovac->start(1);
            return;
        }
        }
        ++beh->step;
    }
}
