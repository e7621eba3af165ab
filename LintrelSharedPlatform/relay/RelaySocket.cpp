#include "LintrelSharedPlatform/relay/RelaySocket.h"

#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/relay/RelayLog.h"

#include <QAbstractSocket>
#include <QWebSocket>

#include <cstdint>
#include <cstring>


namespace {

std::size_t velikostRamce(const RelaySocket::Frame &ramec)
{
    return static_cast<std::size_t>(ramec.data.size()) + 64;
}

// Whether every byte is below 0x80, eight at a time.
bool isAscii(QByteArrayView bytes)
{
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    std::uint64_t seen = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        seen |= word;
    }
    for (; p < end; ++p)
        seen |= static_cast<unsigned char>(*p);
    return (seen & 0x8080808080808080ull) == 0;
}

} // namespace

RelaySocket::RelaySocket()
    : m_ws(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest))
    , m_prijate(s_maxUnread, velikostRamce)
{
    connectToRelay();
}

RelaySocket::RelaySocket(QWebSocket *accepted)
    : m_ws(accepted)
    , m_prijate(s_maxUnread, velikostRamce)
{
    m_ws->setParent(nullptr);
    connectToRelay();
    bezZdrzeni();
}

RelaySocket::~RelaySocket()
{
    if (m_ws) {
        m_ws->disconnect(this);
        m_ws->abort();
        // Deleted from the event loop: this destructor may run while the
        // socket is still inside one of its own signal emissions.
        m_ws->deleteLater();
    }
    m_prijate.cancel();
}

void RelaySocket::connectToRelay()
{
    m_ws->setMaxAllowedIncomingMessageSize(s_maxZprava);
    m_ws->setMaxAllowedIncomingFrameSize(s_maxZprava);
    connect(m_ws, &QWebSocket::textMessageReceived, this, [this](const QString &text) { prijmiRamec(text.toUtf8(), false); });
    connect(m_ws, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) { prijmiRamec(data, true); });
    connect(m_ws, &QWebSocket::disconnected, this, [this] {
        if (m_finished)
            return;
        QString duvod;
        if (m_ws->closeCode() != QWebSocketProtocol::CloseCodeNormal || !m_ws->closeReason().isEmpty()) {
            qCInfo(lcRelay) << "websocket closed with code" << int(m_ws->closeCode()) << m_ws->closeReason();
            duvod = QStringLiteral("Relay ukončil spojení.");
        }
        if (m_ws->error() != QAbstractSocket::UnknownSocketError) {
            qCInfo(lcRelay) << "websocket error:" << m_ws->errorString();
            duvod = describeError(m_ws->error());
        }
        skonci(duvod.isEmpty() ? QStringLiteral("WebSocket byl zavřen.") : duvod);
    });
}

QString RelaySocket::describeError(QAbstractSocket::SocketError chyba)
{
    switch (chyba) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Relay odmítl spojení.");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("Relay ukončil spojení.");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Adresu relaye se nepodařilo najít.");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Relay neodpověděl včas.");
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return QStringLiteral("Síť není dostupná.");
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QStringLiteral("Zabezpečené spojení s relayem se nepodařilo navázat.");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QStringLiteral("Spojení přes proxy selhalo.");
    default:
        return QStringLiteral("Spojení s relayem selhalo.");
    }
}

void RelaySocket::prijmiRamec(QByteArray data, bool binary)
{
    if (m_finished)
        return;
    if (m_prijate.push(Frame{std::move(data), binary}) == PushResult::Overflow) {
        // A peer that floods faster than we read loses its connection rather
        // than growing our memory.
        prerus(QStringLiteral("Příliš mnoho nepřečtených rámců."));
    }
}

void RelaySocket::skonci(const QString &duvod)
{
    if (m_finished)
        return;
    m_finished = true;
    m_duvod = duvod;
    m_prijate.close();
    Q_EMIT finished();
}

QCoro::Task<bool> RelaySocket::openUrl(QUrl adresa, std::chrono::milliseconds limit)
{
    QPointer self(this);
    QPointer ws(m_ws);
    // Our own wait rather than QCoro's open(): an abort while connecting
    // (stop, or the owner going away) must wake this coroutine at once
    // through `finished`, not leave it parked until the time limit.
    OneShot<bool> hotovo;
    if (m_finished)
        co_return false;
    const auto connected = connect(ws.data(), &QWebSocket::connected, this, [hotovo] { hotovo.resolve(true); });
    const auto end = connect(this, &RelaySocket::finished, this, [hotovo] { hotovo.resolve(false); });
    ws->open(adresa);
    const std::optional<bool> vysledek = co_await hotovo.wait(limit);
    if (!self)
        co_return false;
    disconnect(connected);
    disconnect(end);
    const bool otevreno = vysledek.value_or(false);
    if (!otevreno || !ws || ws->state() != QAbstractSocket::ConnectedState) {
        const bool chyba = ws && ws->error() != QAbstractSocket::UnknownSocketError;
        if (chyba)
            qCInfo(lcRelay) << "websocket did not open:" << ws->errorString();
        prerus(chyba ? describeError(ws->error()) : QStringLiteral("WebSocket se nepodařilo otevřít."));
        co_return false;
    }
    bezZdrzeni();
    co_return true;
}

void RelaySocket::bezZdrzeni()
{
    // Frames are small and interactive (an introduction right before a
    // payload, a reply right after a call): send each at once instead of
    // waiting for the previous one's acknowledgement. QWebSocket does not
    // expose its transport, which it owns as a child.
    if (auto *transport = m_ws ? m_ws->findChild<QAbstractSocket *>() : nullptr)
        transport->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

bool RelaySocket::sendText(QByteArrayView utf8)
{
    if (!isOpen())
        return false;
    // Qt 6.4 sends text frames only from a QString, which it turns back
    // into UTF-8. A frame is nearly always ASCII (its bulk is base64), and
    // ASCII read as Latin-1 is the same text, widened several times faster
    // than UTF-8 is decoded.
    m_ws->sendTextMessage(isAscii(utf8) ? QString::fromLatin1(utf8) : QString::fromUtf8(utf8));
    // Out now rather than on the next pass of the event loop: every frame is
    // an answer somebody is waiting for.
    m_ws->flush();
    return true;
}

bool RelaySocket::sendBinary(const QByteArray &data)
{
    if (!isOpen())
        return false;
    m_ws->sendBinaryMessage(data);
    m_ws->flush();
    return true;
}

QCoro::Task<bool> RelaySocket::ping(std::chrono::milliseconds limit)
{
    if (!isOpen())
        co_return false;
    OneShot<bool> odpoved;
    QPointer self(this);
    const auto pong = connect(m_ws, &QWebSocket::pong, this, [odpoved](quint64, QByteArray) { odpoved.resolve(true); });
    const auto end = connect(this, &RelaySocket::finished, this, [odpoved] { odpoved.resolve(false); });
    m_ws->ping();
    const std::optional<bool> vysledek = co_await odpoved.wait(limit);
    if (self) {
        disconnect(pong);
        disconnect(end);
    }
    co_return vysledek.value_or(false);
}

void RelaySocket::close(QWebSocketProtocol::CloseCode code)
{
    if (m_ws && m_ws->state() == QAbstractSocket::ConnectedState) {
        m_ws->close(code);
        m_ws->flush();
    }
    prerus(QStringLiteral("WebSocket byl zavřen (%1).").arg(int(code)));
}

void RelaySocket::prerus(const QString &duvod)
{
    // Record our own reason first: the abort emits `disconnected` with a
    // transport error that would hide why we dropped the connection.
    skonci(duvod);
    if (m_ws)
        m_ws->abort();
}

bool RelaySocket::isOpen() const
{
    return !m_finished && m_ws && m_ws->state() == QAbstractSocket::ConnectedState;
}

QUrl RelaySocket::requestUrl() const
{
    return m_ws ? m_ws->requestUrl() : QUrl();
}
