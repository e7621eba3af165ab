#pragma once

#include "LintrelSharedPlatform/async/CancelFlag.h"
#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/protocol/MacAvailability.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "PairingState.h"
#include "LintrelSharedPlatform/relay/RelayConnection.h"
#include "LintrelSharedPlatform/relay/RelayLinkTiming.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace lintrel {
class IdentityStore;
}

/// Pairing with a phone through the relay (QR text, the phone's signed
/// introduction, the six-digit code) and unpairing with a signed revoke. It
/// reads the device identity, the stored phone and the relay address it is
/// given, and changes the rest of the application only through its ports.
/// Main thread only.
class PairingFlow : public QObject
{
public:
    struct Ports {
        /// The pairing state shown by the pairing screen.
        std::function<void(StavParovani)> setState;
        /// Loads the identity again (the keychain may have been unlocked
        /// since); false, with the problem shown, when it still refuses.
        std::function<QCoro::Task<bool>()> loadIdentity;
        /// The problem shown to the user, for a failed reload.
        std::function<QString()> problem;
        /// The paired phone changed: confirmed, or forgotten.
        std::function<void(std::optional<lintrel::PairedPeer>)> setPairedPhone;
        /// Connects to the paired phone, or ends the link to it.
        std::function<void()> connect;
        std::function<void()> disconnect;
        /// The state shown for the link once the phone is forgotten.
        std::function<void(lintrel::MacAvailability)> setAvailability;
    };

    /// `identity`, `pairedPhone` and `relayAddress` are read when needed and
    /// must outlive this object.
    PairingFlow(lintrel::IdentityStore &store, const std::optional<lintrel::DeviceIdentity> &identity,
                const std::optional<lintrel::PairedPeer> &pairedPhone, const QString &relayAddress,
                RelayLinkTiming linkTimings, std::chrono::milliseconds loginLimit, Ports ports);
    ~PairingFlow() override;

    /// A relay address the links and the HTTP calls can use.
    [[nodiscard]] static std::optional<QUrl> relayUrl(const QString &text);

    void zacniParovani();
    [[nodiscard]] QCoro::Task<> potvrdCislo();
    void zrusParovani();
    void ukonciParovaciSpojeni();
    void zrusSparovani();

    [[nodiscard]] const std::optional<PendingPairing> &rozdelany() const { return m_rozdelany; }
    void setRozdelany(std::optional<PendingPairing> hodnota) { m_rozdelany = std::move(hodnota); }

private:
    [[nodiscard]] QCoro::Task<> reloadIdentityThenPair();
    [[nodiscard]] QCoro::Task<> create(QUrl relay, lintrel::DeviceIdentity identita);
    [[nodiscard]] QCoro::Task<> listen(RelayConnection *spojeni, CancelFlag zruseni, lintrel::PairID pair,
                                       lintrel::DeviceIdentity identita, OneShot<bool> loggedIn,
                                       std::shared_ptr<QString> lastFailure);
    void acceptIntroduction(const lintrel::Envelope &obalka, const lintrel::PairID &pair);
    [[nodiscard]] QCoro::Task<> revoke(QUrl relay, lintrel::PairedPeer protejsek, lintrel::DeviceIdentity identita);

    lintrel::IdentityStore &m_store;
    const std::optional<lintrel::DeviceIdentity> &m_identita;
    const std::optional<lintrel::PairedPeer> &m_protejsek;
    const QString &m_relayAdresa;
    const RelayLinkTiming m_linkTimings;
    const std::chrono::milliseconds m_loginLimit;
    const Ports m_ports;

    // The pairing in progress: its relay link and the listener's flag.
    std::shared_ptr<RelayConnection> m_parovaci;
    std::optional<CancelFlag> m_parovaciPosluchac;
    std::optional<PendingPairing> m_rozdelany;
    bool m_potvrzuji = false;
};
