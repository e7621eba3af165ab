/*
 * Runs a scripted mail server. Each accepted connection gets its own Run, holding a step index and
 * an input buffer, and resume walks the shared script until a step has to wait for client input, a
 * timer or a silence step. readyRead appends data to both the whole-session transcript and the
 * run's buffer before resuming, so expect steps consume input as it arrives. Pause and flood set
 * waiting, advance the step, and continue from a timer.
 */
#include "FakeMailServer.h"

#include "TestCertificates.h"

#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

struct FakeMailServer::Run {
    // Goes null when the socket is destroyed, which ends the resume loop and the flood top-ups for
    // this run.
    QPointer<QTcpSocket> socket;
    std::size_t step = 0;
    QByteArray buffer;
    bool waiting = false; // a pause is running
};

FakeMailServer::FakeMailServer(std::vector<Step> script, Mode mode) : m_script(std::move(script))
{
    if (mode == Mode::plainTcp) {
        m_server = std::make_unique<QTcpServer>();
    } else {
        const auto &certificates = TestCertificates::instance();
        // Any mode other than tls here is otherHost and takes the other-host certificate pair.
        const auto &par = mode == Mode::tls ? certificates.localhost : certificates.otherHost;
        auto server = std::make_unique<QSslServer>();
        server->setSslConfiguration(par.serverConfiguration());
        m_server = std::move(server);
    }
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            prijmi(socket);
    });
    // No port is given, so the system picks a free one, which port() reports.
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
    // Parenting ties the socket's lifetime to the server.
    socket->setParent(this);
    auto run = std::make_shared<Run>();
    run->socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this, run]() {
        const QByteArray data = run->socket->readAll();
        m_all += data;
        run->buffer += data;
        resume(run);
    });
    // Resumes once before any input, so leading send steps such as a greeting go out first.
    resume(run);
}

void FakeMailServer::resume(const std::shared_ptr<Run> &run)
{
    while (run->socket && !run->waiting && run->step < m_script.size()) {
        const Step &step = m_script[run->step];
        switch (step.kind) {
        case Step::Kind::send:
            run->socket->write(step.data);
            run->socket->flush();
            break;
        case Step::Kind::expectLine: {
            const qsizetype lf = run->buffer.indexOf('\n');
            // Waits for a complete LF-terminated line. A trailing CR is dropped, so "EHLO a\r\n"
            // is recorded as "EHLO a".
            if (lf < 0)
                return;
            QByteArray line = run->buffer.left(lf);
            run->buffer.remove(0, lf + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            m_received.append(line);
            break;
        }
        case Step::Kind::expectData: {
            // A dot line at the very start (empty body) has length 3. Otherwise the CRLF.CRLF
            // terminator is included, so for "Hi\r\n.\r\n" end is 2 and length is 7, the whole
            // text.
            const qsizetype end = run->buffer.startsWith(".\r\n") ? 0 : run->buffer.indexOf("\r\n.\r\n");
            if (end < 0)
                return;
            const qsizetype length = end == 0 ? 3 : end + 5;
            m_received.append(run->buffer.left(length));
            run->buffer.remove(0, length);
            break;
        }
        case Step::Kind::pause:
            run->waiting = true;
            // The step advances before the wait, so the timer resumes at the next step rather than
            // repeating the pause.
            ++run->step;
            QTimer::singleShot(step.ms, this, [this, run]() {
                run->waiting = false;
                resume(run);
            });
            return;
        case Step::Kind::close:
            run->socket->disconnectFromHost();
            break;
        case Step::Kind::silence:
            // Silence never advances, so later input comes back here and no further step runs.
            return;
        case Step::Kind::flood: {
            run->waiting = true;
            ++run->step;
            QByteArray chunk;
            // The pattern is repeated until the chunk holds at least 64 KiB.
            while (chunk.size() < 64 * 1024)
                chunk += step.data;
            // Refilled while little waits to be written, so the flood moves
            // at the client's pace and the server's own memory stays small.
            auto *padding = new QTimer(run->socket);
            connect(padding, &QTimer::timeout, this, [this, run, padding, chunk, remaining = step.bytes]() mutable {
                // Tops up while less than 256 KiB is queued, cutting the last piece with
                // left(remaining) so exactly `bytes` go out. For example, 100000 bytes with a
                // 65536-byte chunk writes 65536, then 34464.
                while (run->socket && remaining > 0 && run->socket->bytesToWrite() < 256 * 1024) {
                    const QByteArray next = chunk.left(remaining);
                    run->socket->write(next);
                    remaining -= next.size();
                    m_flooded += next.size();
                }
                if (remaining <= 0) {
                    padding->stop();
                    padding->deleteLater();
                    run->waiting = false;
                    resume(run);
                }
            });
            // The 1 ms timer is a child of the socket, so it is destroyed with it if the client
            // leaves mid-flood.
            padding->start(1);
            return;
        }
        }
        ++run->step;
    }
}
