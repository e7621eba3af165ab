#pragma once

#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/crypto/SigningPrivateKey.h"
#include "LintrelShared/base/UserFacingError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <string>

/// The relay's three HTTP calls that manage pairs and devices: create a pair,
/// join it with a pairing token, revoke a device. Each is a JSON POST to the
/// relay's base address with a 15-second limit; answers larger than 1 MiB are
/// refused unread.
namespace RelayParovani {

/// The answer to creating a pair.
struct Zalozeni {
    lintrel::PairID pairID;
    std::string pairingToken;
    lintrel::Date platiDo;
};

/// The relay refused a call (`kod` is its HTTP status) or gave no usable
/// answer (`kod` 0). `zprava` is the user text, shown by the pairing screen.
class RelayChyba : public std::exception, public lintrel::UserFacingError {
public:
    RelayChyba(int kod, QString zprava);
    [[nodiscard]] int kod() const { return m_kod; }
    [[nodiscard]] const QString &zprava() const { return m_zprava; }
    [[nodiscard]] QString errorDescription() const { return m_zprava; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    int m_kod = 0;
    QString m_zprava;
    QByteArray m_utf8;
};

inline constexpr std::chrono::milliseconds s_limit{15000};
inline constexpr qint64 s_maxResponse = 1024 * 1024;

/// Creates a pair for this device; returns the pair, the token for the QR code
/// and its validity. Throws RelayChyba, or CodingError for an answer that does
/// not decode.
[[nodiscard]] QCoro::Task<Zalozeni> zaloz(QUrl relay, const lintrel::SigningPrivateKey &klic, lintrel::DeviceRole role);

/// Joins the pair of `pairingToken` (the phone's call); returns its id.
[[nodiscard]] QCoro::Task<lintrel::PairID> pripoj(QUrl relay, std::string pairingToken, const lintrel::SigningPrivateKey &klic,
                                    lintrel::DeviceRole role);

/// Revokes `cil` in `pair`, signed by this device. Any 2xx answer counts as done.
[[nodiscard]] QCoro::Task<void> odvolej(QUrl relay, lintrel::PairID pair, lintrel::DeviceID cil, const lintrel::SigningPrivateKey &klic);

/// The signed text of a revoke: "revoke|pair|target|by|whole seconds since 1970".
std::string signedText(const lintrel::PairID &pair, const lintrel::DeviceID &cil, const lintrel::DeviceID &kdo,
                             lintrel::Date kdy);

/// The call's address: `cesta` appended to the base address's path.
QUrl relayUrl(const QUrl &relay, const QString &cesta);

/// POSTs a JSON body and returns the 2xx answer's bytes (see RelayChyba for
/// the failures). `limit` bounds the whole exchange.
[[nodiscard]] QCoro::Task<QByteArray> posliJSON(QUrl relayUrl, QByteArray telo, std::chrono::milliseconds limit = s_limit);

} // namespace RelayParovani
