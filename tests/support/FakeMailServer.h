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
    struct Step {
        enum class Kind { send, expectLine, expectData, pause, close, silence, flood };
        Kind kind;
        QByteArray data;
        int ms = 0;
        qint64 bytes = 0;
    };
    static Step send(QByteArray data) { return {Step::Kind::send, std::move(data)}; }
    static Step expectLine() { return {Step::Kind::expectLine, {}}; }
    // Lines up to and including a line of a single dot (SMTP DATA).
    static Step expectData() { return {Step::Kind::expectData, {}}; }
    static Step pause(int ms) { return {Step::Kind::pause, {}, ms}; }
    static Step close() { return {Step::Kind::close, {}}; }
    static Step silence() { return {Step::Kind::silence, {}}; }
    // `data` again and again, as fast as the client takes it, up to `bytes`
    // bytes in all.
    static Step flood(QByteArray data, qint64 bytes) { return {Step::Kind::flood, std::move(data), 0, bytes}; }

    enum class Mode { tls, otherHost, plainTcp };

    explicit FakeMailServer(std::vector<Step> script, Mode mode = Mode::tls);
    ~FakeMailServer() override;

    quint16 port() const;
    // Lines received by the `expectLine` steps, without their line ends.
    const QByteArrayList &received() const { return m_received; }
    // Everything the client sent, as received.
    const QByteArray &everything() const { return m_all; }
    int connectionCount() const { return m_spojeni; }
    // Bytes the `flood` steps handed to the socket.
    qint64 flooded() const { return m_flooded; }

private:
    struct Run;
    void prijmi(QTcpSocket *socket);
    void resume(const std::shared_ptr<Run> &run);

    std::vector<Step> m_script;
    std::unique_ptr<QTcpServer> m_server;
    QByteArrayList m_received;
    QByteArray m_all;
    int m_spojeni = 0;
    qint64 m_flooded = 0;
};
