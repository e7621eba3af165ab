/*
 * Implements PeerLink over a RelayConnection. A detached listener coroutine takes relay events one
 * at a time, and zpracuj turns them into link states, key-exchange handling and decrypted payloads
 * on a bounded event queue. Each session begins with a signed SessionHello that carries a fresh
 * own ephemeral key. A valid hello from the paired device, whose ephemeral key has not been used
 * yet, yields a SecureChannel. Sends are sealed and handed to the relay without suspending. Relay
 * failures drop the channel and, when renewal is possible, start a new handshake through refresh,
 * at once or after a back-off.
 */
#include "LintrelSharedPlatform/link/SecureLink.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/LintrelError.h"
#include "LintrelShared/crypto/Otisk.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelayLog.h"
#include "LintrelShared/channel/SessionHello.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QUrl>

#include <algorithm>
#include <string_view>

using namespace lintrel;

namespace {

const QString s_odvolano = QStringLiteral("Zařízení bylo odvoláno.");
const QString s_nerozumim = QStringLiteral("Protějšek poslal představení, kterému nerozumím.");
const QString s_neplatnyPodpis = QStringLiteral("Představení protějšku má neplatný podpis. Spojení nešifruju.");
const QString s_klicNejde = QStringLiteral("Klíč pro spojení nejde odvodit: ");
const QString s_driv = QStringLiteral("Zpráva dorazila dřív, než bylo spojení zabezpečené. Zopakuj to.");
const QString s_neoverit = QStringLiteral("Zprávu nejde ověřit: ");

// Reinterprets the bytes as text without copying; the view is valid only while bytes lives.
std::string_view text(const Bytes &bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// Copies the encoded text's characters into a new Bytes value, one byte each.
Bytes byteCount(const std::string &text)
{
    return Bytes(text.begin(), text.end());
}

// StrictMode refuses malformed URLs, and an address without a scheme or host is refused too.
// Because this runs while the delegating constructor's arguments are built, notPaired is thrown
// before any member exists.
QUrl adresaRelaye(const PairedPeer &protejsek)
{
    const QUrl url(QString::fromStdString(protejsek.relayURL), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw LintrelError::notPaired("Uložená adresa relaye nedává smysl.");
    return url;
}

} // namespace

// identita and protejsek are used as lvalues in both argument lists, so nothing is moved away
// before RelayLink reads them.
SecureLink::SecureLink(lintrel::DeviceIdentity identita, PairedPeer protejsek, DeviceRole role,
                       SecureLinkSettings nastaveni, QObject *parent)
    : SecureLink(identita, protejsek, role,
                 std::make_unique<RelayLink>(adresaRelaye(protejsek), identita, protejsek.pairID, nastaveni.timing),
                 nastaveni, parent)
{
}

// Takes any RelayConnection, so a test can pass its own. The published event queue is bounded by
// maxUdalosti, with each event weighed by its size().
SecureLink::SecureLink(lintrel::DeviceIdentity identita, PairedPeer protejsek, DeviceRole role,
                       std::unique_ptr<RelayConnection> relay, SecureLinkSettings nastaveni, QObject *parent)
    : PeerLink(parent)
    , m_identita(std::move(identita))
    , m_protejsek(std::move(protejsek))
    , m_role(role)
    , m_mojeID(m_identita.deviceID())
    , m_nastaveni(std::move(nastaveni))
    , m_spojeni(std::move(relay))
    , m_udalosti(m_nastaveni.maxUdalosti, [](const SecureLinkEvent &u) { return u.size(); })
{
    // One single-shot timer serves the delayed renewal. Its interval is given on each start, from
    // the back-off table.
    m_odlozenaObnova.setSingleShot(true);
    connect(&m_odlozenaObnova, &QTimer::timeout, this, &SecureLink::refresh);
}

SecureLink::~SecureLink()
{
    m_aktivni = false;
    m_spojeni->zastav();
}

void SecureLink::spust()
{
    // A repeated call returns early. After zastav, spust restarts the relay but starts no second
    // listener while the first one is still waiting.
    if (m_aktivni)
        return;
    m_aktivni = true;
    if (!m_posluchacBezi) {
        m_posluchacBezi = true;
        // The listener runs detached; m_posluchacBezi stays true until its loop ends.
        startDetached(posluchac(), "secure link listener");
    }
    m_spojeni->spust();
}

QCoro::Task<> SecureLink::zastav()
{
    // The session's keys are forgotten before the relay stops. The listener keeps running, but it
    // drops events while m_aktivni is false.
    m_aktivni = false;
    m_odlozenaObnova.stop();
    nastavKanal(nullptr);
    m_mujEfemerni.reset();
    m_pouziteEfemerni.clear();
    m_spojeni->zastav();
    co_return;
}

QCoro::Task<> SecureLink::posluchac()
{
    // Checked after every wait, because the link can be destroyed while the coroutine is
    // suspended, and touching members then would be invalid.
    QPointer self(this);
    EventQueue<RelayLinkEvent> &fronta = m_spojeni->udalosti();
    while (true) {
        std::optional<RelayLinkEvent> udalost = co_await fronta.next();
        if (!self)
            co_return;
        // An empty event ends the loop and clears m_posluchacBezi, so a later spust can start a
        // new listener.
        if (!udalost)
            break;
        // Events are handled one at a time, each to its end (sends included)
        // before the next; after a stop they are dropped.
        if (m_aktivni)
            zpracuj(*udalost);
    }
    m_posluchacBezi = false;
}

QCoro::Task<> SecureLink::posli(MacPayload payload, std::string requestID)
{
    if (!m_kanal)
        throw LintrelError::macOffline();
    sealAndSend(encodeJson(payload, DateCoding::wire), requestID);
    co_return;
}

QCoro::Task<> SecureLink::sendToolResult(bool ok, nlohmann::json result, std::string requestID)
{
    if (!m_kanal)
        throw LintrelError::macOffline();
    // The result is written once, straight into the payload's text.
    sealAndSend(encodeToolResult(ok, result), requestID);
    co_return;
}

void SecureLink::sealAndSend(std::string_view plaintext, const std::string &requestID)
{
    // No suspension from here to the socket: the counter taken by sealing
    // and the order of frames on the wire always agree.
    auto kanal = m_kanal;
    if (!kanal)
        throw LintrelError::macOffline();
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t *>(plaintext.data()), plaintext.size());
    std::optional<Envelope> obalka;
    try {
        obalka = kanal->zasifruj(data, requestID, EnvelopeKind::data, s_lifetime);
    } catch (const SecureChannel::Chyba &chyba) {
        // Only nonce exhaustion is retried; every other channel error reaches the caller.
        if (chyba.errorCase() != SecureChannel::Chyba::Case::exhausted)
            throw;
        // The channel has no unused nonce left: a new handshake gives new
        // keys and fresh counters.
        refresh();
        // If refresh could not renew, m_kanal is unchanged (lzeObnovit was false) or null (key
        // derivation failed). The send then fails as offline instead of reusing the exhausted
        // channel.
        if (!m_kanal || m_kanal == kanal)
            throw LintrelError::macOffline();
        kanal = m_kanal;
        // A second failure, on the fresh channel, is not caught and propagates to the caller.
        obalka = kanal->zasifruj(data, requestID, EnvelopeKind::data, s_lifetime);
    }
    m_spojeni->posli(*obalka);
}

void SecureLink::zverejni(SecureLinkEvent udalost)
{
    if (m_udalosti.push(std::move(udalost)) == PushResult::Overflow) {
        // The application does not keep up: stop the relay from feeding us
        // more instead of growing memory.
        if (m_spojeni->isSignedIn())
            qCWarning(lcRelay) << "secure link events overflow; dropping the relay connection";
        // The connection is dropped whether or not it is signed in; only the warning depends on
        // isSignedIn.
        m_spojeni->dropConnection(QStringLiteral("Zprávy od protějšku se nestíhají zpracovávat."));
    }
}

void SecureLink::nastavKanal(std::shared_ptr<SecureChannel> kanal)
{
    m_kanal = std::move(kanal);
}

void SecureLink::novyEfemerni()
{
    // The set of the peer's ephemeral keys already used belongs to the current own key, so it
    // starts empty with each new one.
    m_mujEfemerni = AgreementPrivateKey::generate();
    m_pouziteEfemerni.clear();
}

void SecureLink::zpracuj(const RelayLinkEvent &udalost)
{
    // Every variant except an envelope resets the session state in its own way. Envelopes leave
    // the state as it is and go to the handshake or to decryption.
    std::visit(
        [this](const auto &u) {
            using T = std::decay_t<decltype(u)>;
            if constexpr (std::is_same_v<T, RelayLinkEvent::Pripojuji>) {
                // Reconnecting forgets everything tied to the old relay session, including the
                // renewal count. The own ephemeral key stays until sign-in makes a new one.
                m_odlozenaObnova.stop();
                nastavKanal(nullptr);
                m_prihlaseno = false;
                m_kanalNaSpojeni = false;
                m_posledniEfemerniProtejsku.reset();
                m_obnovyVRade = 0;
                zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Pripojuji{u.pokus, u.za}}}});
            } else if constexpr (std::is_same_v<T, RelayLinkEvent::Prihlaseno>) {
                // Signed in: a fresh own key is made and, if the peer is already online,
                // introduced at once. Otherwise the introduction waits for the peer's online
                // event. Until a handshake completes the state is Offline.
                m_odlozenaObnova.stop();
                novyEfemerni();
                nastavKanal(nullptr);
                m_prihlaseno = true;
                m_protejsekOnline = u.protejsekOnline;
                m_kanalNaSpojeni = false;
                m_posledniEfemerniProtejsku.reset();
                zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Offline{}}}});
                if (u.protejsekOnline)
                    posliPredstaveni();
            } else if constexpr (std::is_same_v<T, RelayLinkEvent::Protejsek>) {
                // The peer came or went, and any channel is dropped. Coming online starts a new
                // handshake with a fresh key. Going offline discards the own key, so
                // prijmiPredstaveni ignores any stray introduction that follows.
                m_odlozenaObnova.stop();
                nastavKanal(nullptr);
                m_protejsekOnline = u.online;
                m_posledniEfemerniProtejsku.reset();
                if (u.online) {
                    novyEfemerni();
                    posliPredstaveni();
                } else {
                    m_mujEfemerni.reset();
                    m_pouziteEfemerni.clear();
                    zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Offline{}}}});
                }
            } else if constexpr (std::is_same_v<T, RelayLinkEvent::Obalka>) {
                // Key-exchange envelopes are session introductions; every other kind is data for
                // the channel.
                if (u.obalka.kind == EnvelopeKind::keyExchange)
                    prijmiPredstaveni(u.obalka);
                else
                    prijmiObalku(u.obalka);
            } else if constexpr (std::is_same_v<T, RelayLinkEvent::Selhalo>) {
                zpracujSelhani(u);
            } else if constexpr (std::is_same_v<T, RelayLinkEvent::Odpojeno>) {
                // Disconnected: the channel goes, but the ephemeral keys and peer flags stay until
                // Pripojuji clears them. m_prihlaseno false already blocks renewal.
                m_odlozenaObnova.stop();
                nastavKanal(nullptr);
                m_prihlaseno = false;
                zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Preruseno{u.duvod.toStdString()}}}});
            }
        },
        udalost.hodnota);
}

void SecureLink::zpracujSelhani(const RelayLinkEvent::Selhalo &selhani)
{
    // Remembered before the channel is dropped, because only a failure that broke a live channel
    // starts a renewal.
    const bool meliKanal = m_kanal != nullptr;
    nastavKanal(nullptr);
    // No renewal while the peer is offline; the peer's next online event starts the next
    // handshake.
    if (selhani.kod == RelayFailure::peerOffline) {
        m_protejsekOnline = false;
        zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Offline{}}}});
        return;
    }
    // Revocation is shown as an invalid pairing and is never renewed.
    if (selhani.kod == RelayFailure::revoked) {
        zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::NeplatneParovani{s_odvolano.toStdString()}}}});
        return;
    }
    zverejni({SecureLinkEvent::Chyba{selhani.detail}});
    // The phone is not told that the channel was dropped, so the session
    // would stall until the next reconnect: start a new one at once, and
    // after repeated failures on the back-off table.
    if (!meliKanal || !lzeObnovit() || m_odlozenaObnova.isActive())
        return;
    // The first failure in a row renews at once; later ones wait for backoffFor of the count
    // before it is incremented. Example: the first failure renews and sets the count to 1, and the
    // second waits backoffFor(1) and sets it to 2. isActive above keeps timers from stacking.
    if (m_obnovyVRade == 0) {
        ++m_obnovyVRade;
        refresh();
    } else {
        m_odlozenaObnova.start(m_nastaveni.timing.backoffFor(m_obnovyVRade));
        ++m_obnovyVRade;
    }
}

bool SecureLink::lzeObnovit() const
{
    // Renewal needs all of these: active, signed in by our own flag and by the relay, peer online,
    // a channel made on this connection, and a known peer ephemeral key to pair with a new own
    // key.
    return m_aktivni && m_prihlaseno && m_spojeni->isSignedIn() && m_protejsekOnline && m_kanalNaSpojeni
        && m_posledniEfemerniProtejsku.has_value();
}

void SecureLink::refresh()
{
    // Reached from the timer, from zpracujSelhani and from sealAndSend, so the conditions are
    // checked again here: they may have changed while the timer ran.
    if (!lzeObnovit())
        return;
    qCInfo(lcRelay) << "renewing the session after a relay failure";
    // A new own key is introduced to the peer, and the channel is built at once from it and the
    // peer's last known ephemeral key, without waiting for the peer's reply.
    novyEfemerni();
    posliPredstaveni();
    const Klic efemerni = *m_posledniEfemerniProtejsku;
    try {
        auto kanal = novyKanal(efemerni);
        // novyEfemerni emptied the set, so it now holds only this key. A resent introduction with
        // the same key is then ignored instead of replacing this channel.
        m_pouziteEfemerni.insert(efemerni);
        nastavKanal(std::move(kanal));
    } catch (const std::exception &chyba) {
        nastavKanal(nullptr);
        zverejni({SecureLinkEvent::Chyba{s_klicNejde + describeError(chyba)}});
        return;
    }
    zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Pripraveny{}}}});
    zverejni({SecureLinkEvent::Pripraveno{true}});
}

void SecureLink::posliPredstaveni()
{
    // Without an own ephemeral key (before sign-in, or while the peer is offline) there is nothing
    // to introduce.
    if (!m_mujEfemerni)
        return;
    try {
        const AgreementPublicKey efemerni(m_mujEfemerni->publicKeyRaw());
        // The signature covers the pair ID, the own device ID and the ephemeral public key, which
        // binds the key to this pairing and this device.
        const Bytes podepisovana = SessionHello::podepisovanaData(m_protejsek.pairID, m_mojeID, efemerni);
        const auto podpis = m_identita.podepis(podepisovana);
        const SessionHello hello{m_mojeID, efemerni, Bytes(podpis.begin(), podpis.end())};
        // The hello travels as JSON bytes in a key-exchange envelope addressed to the paired
        // device, under the fixed introduction request ID.
        const Envelope obalka = Envelope::vymenaKlicu(m_protejsek.pairID, m_mojeID, m_protejsek.deviceID,
                                                      s_introductionRequestID, byteCount(encodeJson(hello, DateCoding::wire)));
        m_spojeni->posli(obalka);
    } catch (const std::exception &chyba) {
        // Nothing fails outward: the handshake completes with a later exchange.
        qCInfo(lcRelay) << "session introduction not sent:" << describeError(chyba);
    }
}

std::shared_ptr<SecureChannel> SecureLink::novyKanal(const Klic &efemerniProtejsku)
{
    SymmetricKey klicPary = m_identita.klicPary(m_protejsek);
    // The channel takes over a copy: the own ephemeral key stays for a later
    // introduction of the peer.
    AgreementPrivateKey kopie = AgreementPrivateKey::fromRaw(m_mujEfemerni->rawRepresentation().bytes());
    return std::make_shared<SecureChannel>(std::move(klicPary), std::move(kopie), efemerniProtejsku, m_role,
                                           m_protejsek.pairID, m_mojeID, m_protejsek.deviceID, m_nastaveni.clock);
}

void SecureLink::prijmiPredstaveni(const Envelope &obalka)
{
    // Introductions that arrive while there is no own key are dropped without an event.
    if (!m_mujEfemerni)
        return;
    // A key-exchange envelope of another pair or device, or outside its time
    // window, is not an introduction of this session.
    if (obalka.pair != m_protejsek.pairID || obalka.from != m_protejsek.deviceID || obalka.to != m_mojeID
        || !obalka.jeCerstva(m_nastaveni.clock())) {
        qCInfo(lcRelay) << "foreign or stale key-exchange envelope ignored";
        return;
    }
    std::optional<SessionHello> hello;
    try {
        hello = decodeJson<SessionHello>(text(obalka.ciphertext), DateCoding::wire);
    } catch (const std::exception &) {
        zverejni({SecureLinkEvent::Chyba{s_nerozumim}});
        return;
    }
    // A bad signature also drops the current channel, so an invalid hello cannot leave an older
    // session in use.
    if (!hello->jePlatne(m_protejsek.pairID, m_protejsek.podpisovyKlic)) {
        nastavKanal(nullptr);
        zverejni({SecureLinkEvent::Chyba{s_neplatnyPodpis}});
        return;
    }
    Klic efemerni{};
    // Exactly efemerni.size() bytes of the peer's raw key are copied into the fixed-size Klic used
    // for the set and for channel creation.
    std::copy_n(hello->ephemeral.raw().begin(), efemerni.size(), efemerni.begin());
    // A key already used with the current own key counts as a repeat. Ignoring it keeps the
    // existing channel and its counters instead of building them again.
    if (m_pouziteEfemerni.contains(efemerni)) {
        qCInfo(lcRelay) << "repeated session introduction ignored";
        return;
    }
    try {
        auto kanal = novyKanal(efemerni);
        nastavKanal(std::move(kanal));
    } catch (const std::exception &chyba) {
        nastavKanal(nullptr);
        zverejni({SecureLinkEvent::Chyba{s_klicNejde + describeError(chyba)}});
        return;
    }
    // The key is recorded and the session marked renewable only after the channel has been built.
    // These two fields are what lzeObnovit requires.
    m_pouziteEfemerni.insert(efemerni);
    m_posledniEfemerniProtejsku = efemerni;
    m_kanalNaSpojeni = true;
    m_obnovyVRade = 0;
    m_odlozenaObnova.stop();
    zverejni({SecureLinkEvent::Stav{MacAvailability{MacAvailability::Pripraveny{}}}});
    zverejni({SecureLinkEvent::Pripraveno{}});
}

void SecureLink::prijmiObalku(const Envelope &obalka)
{
    // Copied so the channel stays alive through decryption, even if a handler replaces m_kanal.
    const auto kanal = m_kanal;
    if (!kanal) {
        // A data envelope that arrives before any channel exists is not kept for later; it is
        // reported as an error event.
        zverejni({SecureLinkEvent::Chyba{s_driv}});
        return;
    }
    try {
        // Decryption and decoding both finish before anything is published, so a payload that
        // fails either reaches the application only as an error text.
        const Bytes otevreno = kanal->rozsifruj(obalka);
        MacPayload payload = decodeJson<MacPayload>(text(otevreno), DateCoding::wire);
        // A payload that opened and decoded shows that the channel works, so the renewal back-off
        // starts over.
        m_obnovyVRade = 0;
        zverejni({SecureLinkEvent::Zprava{std::move(payload), obalka.requestID, otevreno.size()}});
    } catch (const SecureChannel::Chyba &chyba) {
        if (chyba.errorCase() == SecureChannel::Chyba::Case::prehrani)
            return; // a replay is dropped without telling anyone
        zverejni({SecureLinkEvent::Chyba{s_neoverit + describeError(chyba)}});
    } catch (const std::exception &chyba) {
        zverejni({SecureLinkEvent::Chyba{s_neoverit + describeError(chyba)}});
    }
}
