#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelSharedPlatform/async/CancelFlag.h"
#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelSharedPlatform/relay/RelayConnection.h"
#include "LintrelSharedPlatform/relay/RelayLinkTiming.h"
#include "LintrelShared/relay/RelayMessage.h"
#include "LintrelSharedPlatform/relay/RelaySocket.h"
#endif

#include <QUrl>

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include <qcoro/qcorotask.h>
#endif

#include <cstdint>
#include <memory>

/// One device's WebSocket connection to the relay: it logs in by signing the
/// relay's challenge, publishes what the relay's frames carry, pings while
/// logged in, and after every connection waits by the back-off table and
/// connects again, until stopped or refused for good (revoked, unknown pair,
/// protocol mismatch in answer to the login). Envelopes pass through unopened.
///
/// Everything runs on the thread that owns the link; waits are coroutines.
class RelayLink : public RelayConnection {
    Q_OBJECT
public:
    RelayLink(QUrl relayURL, lintrel::DeviceIdentity identita, lintrel::PairID pair,
              RelayLinkTiming timing = {}, QObject *parent = nullptr);
    ~RelayLink() override;

    EventQueue<RelayLinkEvent> &udalosti() override { return m_udalosti; }
    void spust() override;
    void zastav() override;
    void posli(const lintrel::Envelope &obalka) override;
    void dropConnection(const QString &duvod) override;
    [[nodiscard]] bool isSignedIn() const override { return m_prihlaseno; }

    [[nodiscard]] bool chceBezet() const { return m_chceBezet; }
    [[nodiscard]] std::int64_t pokus() const { return m_pokus; }

    /// The socket address for a relay address: "v1/ws" appended to its path,
    /// the query replaced by "v" = the current protocol version, and "wss"
    /// when the scheme is https (in any letter case), else "ws".
    [[nodiscard]] static QUrl socketAddress(const QUrl &relayURL);

    /// Whether a challenge nonce may be signed with the device key. The same
    /// key signs revokes and introductions, whose texts begin with "qz-" or
    /// "revoke|"; a relay must not obtain such a signature through the login.
    [[nodiscard]] static bool maySign(const lintrel::Bytes &nonce);

    /// The JSON text of a frame as the link writes it (wire coding, compact).
    [[nodiscard]] static QByteArray zakoduj(const lintrel::RelayMessage &zprava);
    /// A frame for the log: its kind and ids only, never keys, signatures,
    /// nonces, failure details or envelope bytes.
    [[nodiscard]] static QString redacted(const lintrel::RelayMessage &zprava);
    /// Reads a frame; throws CodingError or LintrelError.
    [[nodiscard]] static lintrel::RelayMessage decode(const QByteArray &data);

private:
    [[nodiscard]] QCoro::Task<> smycka(CancelFlag zruseni);
    [[nodiscard]] QCoro::Task<> relace(std::shared_ptr<RelaySocket> socket, CancelFlag zruseni);
    [[nodiscard]] QCoro::Task<lintrel::RelayMessage> prijmi(std::shared_ptr<RelaySocket> socket, CancelFlag zruseni);
    [[nodiscard]] static QCoro::Task<> hlidac(std::shared_ptr<RelaySocket> socket, RelayLinkTiming timing);
    void zverejni(RelayLinkEvent udalost);

    const QUrl m_relayURL;
    const lintrel::DeviceIdentity m_identita;
    const lintrel::PairID m_pair;
    const RelayLinkTiming m_timing;

    std::shared_ptr<RelaySocket> m_socket;
    CancelFlag m_zruseni;
    std::int64_t m_pokus = 0;
    bool m_chceBezet = false;
    bool m_prihlaseno = false;
    EventQueue<RelayLinkEvent> m_udalosti;
};
