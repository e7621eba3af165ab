#pragma once

#include "UserFacingError.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>

/// One HTTPS request that carries a secret (a bearer token, an API key):
/// redirects are followed only within the same origin, so the secret never
/// reaches another host; TLS errors are never ignored; the answer is read up
/// to a cap and the transfer ends after an idle time without data.
namespace PozadavekSKlicem {

struct Nastaveni {
    /// The largest answer read; a longer one fails with `prilisVelka`.
    qint64 nejvetsiOdpoved = 8 * 1024 * 1024;
    /// The longest time without any data moving.
    std::chrono::milliseconds necinnost{20000};
    /// Extra trusted CAs beside the system's, for tests only.
    QList<QSslCertificate> dalsiCA;
};

/// An HTTP answer, whatever its status.
struct Odpoved {
    int status = 0;
    QByteArray telo;
    /// The Content-Type header; empty when absent.
    QString contentType;
    /// Every header, names as sent.
    QList<std::pair<QByteArray, QByteArray>> hlavicky;

    /// The first header of that name (case-insensitive).
    [[nodiscard]] std::optional<QByteArray> hlavicka(const QByteArray &nazev) const;
};

/// A request that got no HTTP answer: no connection, TLS failure, idle
/// time-out, or an answer over the cap. The text says which.
class Chyba : public std::exception, public lintrel::UserFacingError
{
public:
    enum class Druh { spojeni, necinnost, prilisVelka };
    Chyba(Druh druh, QString text) : m_druh(druh), m_text(std::move(text)), m_utf8(m_text.toStdString()) {}
    [[nodiscard]] Druh druh() const { return m_druh; }
    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    Druh m_druh;
    QString m_text;
    std::string m_utf8;
};

/// POSTs `telo` (GET when `metoda` is "GET") and returns the answer of any
/// status. Throws Chyba when no complete answer arrives.
[[nodiscard]] QCoro::Task<Odpoved> posli(QNetworkRequest pozadavek, QByteArray telo, Nastaveni nastaveni,
                                         QByteArray metoda = QByteArrayLiteral("POST"));

} // namespace PozadavekSKlicem
