/*
 * Listens on loopback and pairs each accepted client with a new upstream socket to the target
 * port. pump moves whatever one side has read to the other, or reads and discards it while frozen.
 * Pairs hold QPointers because each socket deletes itself once disconnected, so the destructor
 * aborts only the sockets still alive.
 */
#include "FreezeProxy.h"

FreezeProxy::FreezeProxy(quint16 targetPort, QObject *parent)
    : QObject(parent)
    , m_targetPort(targetPort)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FreezeProxy::accept);
    // Port 0 lets the system pick a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

FreezeProxy::~FreezeProxy()
{
    for (auto &pair : m_pairs) {
        if (pair->client)
            pair->client->abort();
        if (pair->upstream)
            pair->upstream->abort();
    }
}

quint16 FreezeProxy::port() const
{
    return m_server.serverPort();
}

void FreezeProxy::freeze()
{
    m_frozen = true;
}

void FreezeProxy::thaw()
{
    m_frozen = false;
}

void FreezeProxy::accept()
{
    // One newConnection signal may cover several pending clients, so all of them are taken.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        ++m_accepted;
        client->setParent(this);
        auto *upstream = new QTcpSocket(this);
        auto pair = std::make_unique<Pair>(Pair{client, upstream});
        connect(client, &QTcpSocket::readyRead, this, [this, client, upstream] { pump(client, upstream); });
        connect(upstream, &QTcpSocket::readyRead, this, [this, client, upstream] { pump(upstream, client); });
        // Client bytes that arrived while the upstream was still connecting are sent as soon as it
        // connects.
        connect(upstream, &QTcpSocket::connected, this, [this, client, upstream] { pump(client, upstream); });
        // A close on one side closes the other, so the proxy never keeps a
        // connection alive that its peer has given up.
        connect(client, &QTcpSocket::disconnected, upstream, &QTcpSocket::disconnectFromHost);
        connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(upstream, &QTcpSocket::disconnected, upstream, &QObject::deleteLater);
        // Connecting is asynchronous; until it finishes, pump leaves client bytes buffered.
        upstream->connectToHost(QHostAddress::LocalHost, m_targetPort);
        m_pairs.push_back(std::move(pair));
    }
}

void FreezeProxy::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (m_frozen) {
        // Reading consumes the bytes, so thaw cannot forward anything that arrived while frozen.
        from->readAll(); // swallowed: the frozen path loses what it carries
        return;
    }
    if (to->state() != QAbstractSocket::ConnectedState)
        return; // stays buffered in `from` until `to` connects
    to->write(from->readAll());
}
