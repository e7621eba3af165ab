#pragma once

#include "LintrelSharedPlatform/web/KeyedRequest.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

/// One JSON-RPC 2.0 request to a custom app over HTTPS and the reading of
/// its reply. A request goes out on its own, without a handshake; a server
/// that refuses it for want of initialisation or of its session is
/// initialised once (initialize, notifications/initialized), its session id
/// and protocol version are kept per app and sent with its later requests,
/// and the refused request is repeated once. The requests to one origin go
/// through one network manager, so its connections and TLS sessions are
/// reused from call to call. Main thread only.
class McpClient
{
public:
    /// The protocol version offered in `initialize`.
    static constexpr const char *s_verzeProtokolu = "2025-06-18";

    /// Where one request goes: the app's key, its checked HTTPS URL and its
    /// bearer token (none or empty: no Authorization header).
    struct Target {
        QString appID;
        QUrl url;
        std::optional<QString> token;
    };

    /// `dalsiId` hands out the id of every request sent, the handshake's
    /// included; `verzeAplikace` is the version named in `initialize`.
    McpClient(KeyedRequest::Settings nastaveni, QString verzeAplikace, std::function<qint64()> dalsiId);

    /// Sends `method` with `params` under `id` and returns the reply's
    /// "result" object. Throws ServiceError, KeyedRequest::Error for a
    /// request without an HTTP answer, or lintrel::CodingError for a reply
    /// that is not JSON. Every exchange of the request, the handshake's
    /// included, ends by `deadline`; one that cannot start before it fails
    /// like a request that timed out.
    [[nodiscard]] QCoro::Task<nlohmann::json> send(Target cil, qint64 id, QString method, nlohmann::json params,
                                                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    /// Forgets the session of an app (removed, edited, or its token changed).
    void forget(const QString &appID);

    /// The reply's "result" object, or the error its status or body means.
    [[nodiscard]] static nlohmann::json decodeResponse(const KeyedRequest::Response &odpoved);
    /// The last "data:" line of an event stream, or the body unchanged when
    /// it is no event stream or has no such line.
    [[nodiscard]] static QByteArray parseEventStream(const QByteArray &body, const std::optional<QString> &contentType);

private:
    struct Relace {
        QUrl url;
        QByteArray sessionId;
        QByteArray protocolVersion;
    };
    struct Stav;

    [[nodiscard]] static QCoro::Task<KeyedRequest::Response> post(Target cil, QByteArray telo,
                                                                  std::optional<Relace> relace,
                                                                  std::shared_ptr<Stav> stav, QDeadlineTimer deadline);
    [[nodiscard]] static QCoro::Task<Relace> inicializuj(Target cil, std::shared_ptr<Stav> stav,
                                                         QDeadlineTimer deadline);
    [[nodiscard]] static std::optional<Relace> ulozenaRelace(const Stav &stav, const Target &cil);
    [[nodiscard]] static bool odmitnutoBezRelace(const KeyedRequest::Response &odpoved, bool poslanaRelace);

    // Shared with the requests in flight, which may outlive this object.
    const std::shared_ptr<Stav> m_stav;
};
