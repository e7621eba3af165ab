#pragma once

#ifndef Q_MOC_RUN // moc cannot parse concepts and coroutine headers
#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/base/Date.h"
#include "LintrelSharedPlatform/identity/DeviceIdentity.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelSharedPlatform/identity/PairedPeer.h"
#include "LintrelSharedPlatform/link/PeerLink.h"
#include "LintrelSharedPlatform/relay/RelayConnection.h"
#include "LintrelSharedPlatform/relay/RelayLinkTiming.h"
#include "LintrelShared/channel/SecureChannel.h"
#endif

#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

/// What a secure link lets tests replace.
struct SecureLinkSettings {
    RelayLinkTiming timing;
    /// The clock for the time window of key-exchange envelopes and for the channel.
    std::function<lintrel::Date()> clock = &lintrel::Date::now;
    /// Bound of undelivered events; beyond it the relay connection is dropped.
    std::size_t maxUdalosti = 64u * 1024u * 1024u;
};

/// The end-to-end encrypted link with the paired peer over a relay link. It
/// runs the session handshake (a signed introduction with a fresh ephemeral
/// key from each side) whenever it logs in while the peer is online or the
/// peer comes online, opens the envelopes that arrive and seals what the
/// application sends.
class SecureLink : public PeerLink {
    Q_OBJECT
public:
    static constexpr const char *s_introductionRequestID = "session";
    static constexpr double s_lifetime = 60;

    /// A link over a new RelayLink to the peer's stored relay address. Throws
    /// LintrelError (notPaired) when that address does not parse.
    SecureLink(lintrel::DeviceIdentity identita, lintrel::PairedPeer protejsek, lintrel::DeviceRole role,
               SecureLinkSettings nastaveni = {}, QObject *parent = nullptr);
    /// A link over the given relay connection.
    SecureLink(lintrel::DeviceIdentity identita, lintrel::PairedPeer protejsek, lintrel::DeviceRole role,
               std::unique_ptr<RelayConnection> relay, SecureLinkSettings nastaveni = {}, QObject *parent = nullptr);
    ~SecureLink() override;

    EventQueue<SecureLinkEvent> &udalosti() override { return m_udalosti; }
    void spust() override;
    [[nodiscard]] QCoro::Task<> zastav() override;
    [[nodiscard]] bool jeZabezpeceno() const override { return m_kanal != nullptr; }
    [[nodiscard]] QCoro::Task<> posli(lintrel::MacPayload payload, std::string requestID) override;
    [[nodiscard]] QCoro::Task<> sendToolResult(bool ok, nlohmann::json result, std::string requestID) override;

    [[nodiscard]] RelayConnection &relay() { return *m_spojeni; }
    /// The channel of the current handshake, if any (tests inspect counters).
    [[nodiscard]] std::shared_ptr<lintrel::SecureChannel> kanal() const { return m_kanal; }

private:
    using Klic = std::array<std::uint8_t, 32>;

    [[nodiscard]] QCoro::Task<> posluchac();
    void sealAndSend(std::string_view plaintext, const std::string &requestID);
    void zpracuj(const RelayLinkEvent &udalost);
    void zpracujSelhani(const RelayLinkEvent::Selhalo &selhani);
    void novyEfemerni();
    void posliPredstaveni();
    void prijmiPredstaveni(const lintrel::Envelope &obalka);
    void prijmiObalku(const lintrel::Envelope &obalka);
    std::shared_ptr<lintrel::SecureChannel> novyKanal(const Klic &efemerniProtejsku);
    bool lzeObnovit() const;
    void refresh();
    void zverejni(SecureLinkEvent udalost);
    void nastavKanal(std::shared_ptr<lintrel::SecureChannel> kanal);

    const lintrel::DeviceIdentity m_identita;
    const lintrel::PairedPeer m_protejsek;
    const lintrel::DeviceRole m_role;
    const lintrel::DeviceID m_mojeID;
    const SecureLinkSettings m_nastaveni;
    const std::unique_ptr<RelayConnection> m_spojeni;

    std::optional<lintrel::AgreementPrivateKey> m_mujEfemerni;
    std::shared_ptr<lintrel::SecureChannel> m_kanal;
    bool m_aktivni = false;
    bool m_posluchacBezi = false;

    // Peer ephemeral keys already used with the current own ephemeral key: a
    // repeat would rebuild a channel with the same keys (reused nonces,
    // re-accepted envelopes), so it is ignored.
    std::set<Klic> m_pouziteEfemerni;

    // What the recovery after a relay failure frame needs, per connection.
    bool m_prihlaseno = false;
    bool m_protejsekOnline = false;
    bool m_kanalNaSpojeni = false;
    std::optional<Klic> m_posledniEfemerniProtejsku;
    int m_obnovyVRade = 0;
    QTimer m_odlozenaObnova;

    EventQueue<SecureLinkEvent> m_udalosti;
};
