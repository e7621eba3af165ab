#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>

#include <memory>
#include <vector>

class QTcpServer;
class QTcpSocket;

// A mail server on 127.0.0.1 that plays a fixed script to every connection:
// send bytes, wait for a line from the client, pause, close, or fall silent.
// TLS with the test CA's certificate for localhost, a certificate for
// another host, or plain TCP.
class FakeMailServer : public QObject
{
public:
    struct Krok {
        enum class Druh { posli, ocekavej, ocekavejData, pauza, zavri, mlc, zaplav };
        Druh druh;
        QByteArray data;
        int ms = 0;
        qint64 bajtu = 0;
    };
    static Krok posli(QByteArray data) { return {Krok::Druh::posli, std::move(data)}; }
    static Krok ocekavej() { return {Krok::Druh::ocekavej, {}}; }
    // Lines up to and including a line of a single dot (SMTP DATA).
    static Krok ocekavejData() { return {Krok::Druh::ocekavejData, {}}; }
    static Krok pauza(int ms) { return {Krok::Druh::pauza, {}, ms}; }
    static Krok zavri() { return {Krok::Druh::zavri, {}}; }
    static Krok mlc() { return {Krok::Druh::mlc, {}}; }
    // `data` again and again, as fast as the client takes it, up to `bajtu`
    // bytes in all.
    static Krok zaplav(QByteArray data, qint64 bajtu) { return {Krok::Druh::zaplav, std::move(data), 0, bajtu}; }

    enum class Rezim { tls, jinyHost, prostyTcp };

    explicit FakeMailServer(std::vector<Krok> scenar, Rezim rezim = Rezim::tls);
    ~FakeMailServer() override;

    quint16 port() const;
    // Lines received by the `ocekavej` steps, without their line ends.
    const QByteArrayList &prijate() const { return m_prijate; }
    // Everything the client sent, as received.
    const QByteArray &vse() const { return m_vse; }
    int pocetSpojeni() const { return m_spojeni; }
    // Bytes the `zaplav` steps handed to the socket.
    qint64 zaplaveno() const { return m_zaplaveno; }

private:
    struct Beh;
    void prijmi(QTcpSocket *socket);
    void pokracuj(const std::shared_ptr<Beh> &beh);

    std::vector<Krok> m_scenar;
    std::unique_ptr<QTcpServer> m_server;
    QByteArrayList m_prijate;
    QByteArray m_vse;
    int m_spojeni = 0;
    qint64 m_zaplaveno = 0;
};
