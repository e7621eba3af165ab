#pragma once

#include "LintrelShared/base/ErrorOf.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QNetworkRequest>
#include <QSslCertificate>

class QNetworkAccessManager;
class QNetworkReply;
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

/// One HTTPS request that carries a secret (a bearer token, an API key):
/// redirects are followed only within the same origin, so the secret never
/// reaches another host; TLS errors are never ignored; the answer is read up
/// to a cap and the transfer ends after an idle time without data.
namespace KeyedRequest {

struct Settings {
    /// The largest answer read; a longer one fails with `tooLarge`.
    qint64 maxReplySize = 8 * 1024 * 1024;
    /// The longest time without any data moving.
    std::chrono::milliseconds idleLimit{20000};
    /// The longest time the whole exchange may take: a server trickling a
    /// byte now and then never trips the idle limit.
    std::chrono::milliseconds totalLimit{60000};
    /// Extra trusted CAs beside the system's, for tests only.
    QList<QSslCertificate> extraCAs;
};

/// An HTTP answer, whatever its status.
struct Response {
    int status = 0;
    QByteArray telo;
    /// The Content-Type header; empty when absent.
    QString contentType;
    /// Every header, names as sent.
    QList<std::pair<QByteArray, QByteArray>> headers;

    /// The first header of that name (case-insensitive).
    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &nazev) const;
};

/// The cases of Error.
enum class ErrorCase { spojeni, idleLimit, tooLarge };

/// A request that got no HTTP answer: no connection, TLS failure, idle or
/// overall time-out, or an answer over the cap. The text says which.
class Error : public lintrel::ErrorOf<ErrorCase>
{
public:
    Error(Case errorCase, QString text) : ErrorOf(errorCase, text.toStdString()), m_text(std::move(text)) {}
    [[nodiscard]] const QString &text() const { return m_text; }

private:
    QString m_text;
};

/// Deletes a Qt object from the event loop.
struct DeleteLater {
    void operator()(QObject *objekt) const;
};

/// A network manager, and a reply of it, kept by a coroutine. The
/// coroutine may end inside one of the reply's own signals (its `finished`
/// resumes the coroutine there), so both are deleted from the event loop,
/// never while the signal is still being delivered.
using NetworkManager = std::unique_ptr<QNetworkAccessManager, DeleteLater>;
using NetworkReply = std::unique_ptr<QNetworkReply, DeleteLater>;

/// Aborts the reply from the event loop, not at once. Called from inside
/// one of the reply's own signals (a progress report, a timer of the same
/// coroutine), an immediate abort emits `finished` there, which resumes the
/// awaiting coroutine on the spot; that coroutine then destroys the reply
/// and its timer while the signal is still being delivered.
void abortLater(QNetworkReply *odpoved);

/// A network manager for the requests to one service: its connections and
/// TLS sessions are kept and reused from one request to the next. Each
/// request in flight holds it; the last holder deletes it from the event loop.
[[nodiscard]] std::shared_ptr<QNetworkAccessManager> makeSharedManager();

/// POSTs `telo` (GET when `metoda` is "GET") and returns the answer of any
/// status. Throws Error when no complete answer arrives. Without `manager`
/// the request has a network manager, and so a connection, of its own.
[[nodiscard]] QCoro::Task<Response> send(QNetworkRequest pozadavek, QByteArray telo, Settings nastaveni,
                                         QByteArray metoda = QByteArrayLiteral("POST"),
                                         std::shared_ptr<QNetworkAccessManager> manager = {});

} // namespace KeyedRequest
