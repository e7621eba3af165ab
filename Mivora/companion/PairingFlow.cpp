// Pairing with a phone through the relay (QR text, the phone's signed
// introduction, the six-digit code) and unpairing with a signed revoke.
#include "PairingFlow.h"

#include "CompanionLog.h"
#include "Localize.h"

#include "LintrelSharedPlatform/identity/IdentityStore.h"
#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/pairing/PairingBundle.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelShared/pairing/Parovani.h"
#include "LintrelSharedPlatform/common/ErrorText.h"
#include "LintrelSharedPlatform/relay/RelayLink.h"
#include "LintrelSharedPlatform/relay/RelayParovani.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <QPointer>

using namespace lintrel;

namespace {

const QString s_spatnaAdresa = QStringLiteral("Adresa relaye nedává smysl.");

// A relay address the links and the HTTP calls can use.
std::optional<QUrl> adresaRelaye(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.trimmed().isEmpty() || !url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

StavParovani chyba(QString text)
{
    return StavParovani{StavParovani::Chyba{std::move(text)}};
}

// No relay answered there: the address is named, since a mistyped one or a
// relay not started is what the user has to look at.
StavParovani noAnswerFrom(const QUrl &relay)
{
    return chyba(formatText(QStringLiteral("Relay na adrese %@ neodpověděl."), {relay.toString()}));
}

bool stejnyTelefon(const PairedPeer &a, const PairedPeer &b)
{
    return a.pairID == b.pairID && a.deviceID == b.deviceID && a.podpisovyKlic == b.podpisovyKlic
        && a.dohodovyKlic == b.dohodovyKlic;
}

} // namespace

PairingFlow::PairingFlow(IdentityStore &store, const std::optional<DeviceIdentity> &identity,
                         const std::optional<PairedPeer> &pairedPhone, const QString &relayAddress,
                         RelayLinkTiming linkTimings, std::chrono::milliseconds loginLimit, Ports ports)
    : m_store(store)
    , m_identita(identity)
    , m_protejsek(pairedPhone)
    , m_relayAdresa(relayAddress)
    , m_linkTimings(std::move(linkTimings))
    , m_loginLimit(loginLimit)
    , m_ports(std::move(ports))
{
}

PairingFlow::~PairingFlow()
{
    ukonciParovaciSpojeni();
}

std::optional<QUrl> PairingFlow::relayUrl(const QString &text)
{
    return adresaRelaye(text);
}

void PairingFlow::zacniParovani()
{
    // Without the device keys the keychain is the problem, not the address;
    // it may have been started or unlocked since the last attempt.
    if (!m_identita) {
        m_ports.setState(StavParovani{StavParovani::Zakladam{}});
        startDetached(reloadIdentityThenPair(), "identity reload");
        return;
    }
    const std::optional<QUrl> relay = adresaRelaye(m_relayAdresa);
    if (!relay) {
        m_ports.setState(chyba(s_spatnaAdresa));
        return;
    }
    m_ports.setState(StavParovani{StavParovani::Zakladam{}});
    startDetached(create(*relay, *m_identita), "pairing set-up");
}

QCoro::Task<> PairingFlow::reloadIdentityThenPair()
{
    QPointer<PairingFlow> self(this);
    const bool loaded = co_await m_ports.loadIdentity();
    if (!self)
        co_return;
    if (!loaded) {
        m_ports.setState(chyba(m_ports.problem()));
        co_return;
    }
    // A phone paired before the keychain failed is connected, not replaced.
    if (m_protejsek) {
        m_ports.setState(StavParovani{StavParovani::Necinne{}});
        co_return;
    }
    zacniParovani();
}

QCoro::Task<> PairingFlow::create(QUrl relay, DeviceIdentity identita)
{
    QPointer<PairingFlow> self(this);
    std::optional<RelayParovani::Zalozeni> odpoved;
    try {
        // Initialised, not assigned: GCC 12 mishandles the temporary of an
        // assignment from co_await.
        RelayParovani::Zalozeni prijata = co_await RelayParovani::zaloz(relay, identita.podpisovy(), DeviceRole::mac);
        odpoved.emplace(std::move(prijata));
    } catch (const RelayParovani::RelayChyba &e) {
        // Without an HTTP answer (refused, timed out) nothing answered there.
        if (self)
            self->m_ports.setState(e.kod() == 0 ? noAnswerFrom(relay) : chyba(describeError(e)));
        co_return;
    } catch (const std::exception &e) {
        if (self)
            self->m_ports.setState(chyba(describeError(e)));
        co_return;
    }
    if (!self)
        co_return;
    const RelayParovani::Zalozeni &zalozeni = *odpoved;

    std::string qr;
    try {
        const PairingBundle bundle{ProtocolVersion::aktualni,
                                   m_relayAdresa.toStdString(),
                                   zalozeni.pairID,
                                   zalozeni.pairingToken,
                                   SigningPublicKey(identita.podpisovyVerejny()),
                                   AgreementPublicKey(identita.dohodovyVerejny())};
        qr = bundle.qrText();
    } catch (const std::exception &e) {
        m_ports.setState(chyba(describeError(e)));
        co_return;
    }
    // The previous phone is not reachable while a new pairing runs.
    m_ports.disconnect();
    ukonciParovaciSpojeni();
    auto spojeni = std::shared_ptr<RelayConnection>(
        new RelayLink(relay, identita, zalozeni.pairID, m_linkTimings),
        [](RelayConnection *p) { p->deleteLater(); });
    m_parovaci = spojeni;
    CancelFlag zruseni;
    m_parovaciPosluchac = zruseni;
    OneShot<bool> prihlaseno;
    auto posledniSelhani = std::make_shared<QString>();
    startDetached(listen(spojeni.get(), zruseni, zalozeni.pairID, identita, prihlaseno, posledniSelhani),
                  "pairing listener");
    spojeni->spust();

    // The code goes on screen only once the relay knows this end of the
    // pair: a phone that scans it sooner has its introduction refused as
    // sent to an offline device, and both sides would wait for good.
    const std::optional<bool> vcas =
        co_await prihlaseno.wait(m_loginLimit);
    if (!self || zruseni.isCancelled())
        co_return; // cancelled, or a newer pairing took over
    if (!vcas || !*vcas) {
        qCWarning(lcCompanion) << "the pairing link did not log in to the relay";
        ukonciParovaciSpojeni();
        // Kept in Czech; the window looks it up when it shows it.
        m_ports.setState(posledniSelhani->isEmpty() ? noAnswerFrom(relay) : chyba(*posledniSelhani));
        co_return;
    }
    m_ports.setState(StavParovani{StavParovani::CekamNaTelefon{QString::fromStdString(qr), zalozeni.platiDo}});
    qCInfo(lcCompanion) << "pair created; waiting for the phone";
}

QCoro::Task<> PairingFlow::listen(RelayConnection *spojeni, CancelFlag zruseni, PairID pair,
                                           DeviceIdentity identita, OneShot<bool> loggedIn,
                                           std::shared_ptr<QString> lastFailure)
{
    QPointer<PairingFlow> self(this);
    QPointer<RelayConnection> hlidany(spojeni);
    while (hlidany && !zruseni.isCancelled()) {
        std::optional<RelayLinkEvent> udalost = co_await spojeni->udalosti().next();
        if (!udalost || zruseni.isCancelled() || !self)
            break;
        if (std::holds_alternative<RelayLinkEvent::Prihlaseno>(udalost->hodnota))
            loggedIn.resolve(true);
        else if (const auto *odpojeno = std::get_if<RelayLinkEvent::Odpojeno>(&udalost->hodnota))
            *lastFailure = odpojeno->duvod;
        const auto *obalka = std::get_if<RelayLinkEvent::Obalka>(&udalost->hodnota);
        if (!obalka)
            continue;
        const Envelope &e = obalka->obalka;
        if (e.kind != EnvelopeKind::keyExchange || e.requestID != "parovani" || e.pair != pair
            || e.to != identita.deviceID())
            continue;
        self->acceptIntroduction(e, pair);
    }
    loggedIn.resolve(false);
}

void PairingFlow::acceptIntroduction(const Envelope &obalka, const PairID &pair)
{
    if (!m_identita || m_potvrzuji)
        return;

    std::optional<PairingHello> predstaveni;
    try {
        const std::string text(obalka.ciphertext.begin(), obalka.ciphertext.end());
        predstaveni.emplace(decodeJson<PairingHello>(text, DateCoding::wire));
    } catch (const std::exception &e) {
        m_ports.setState(chyba(QStringLiteral("Telefon poslal nekompatibilní párovací zprávu: ") + describeError(e)));
        return;
    }
    const PairingHello &hello = *predstaveni;
    if (!hello.jePlatne(pair)) {
        m_ports.setState(chyba(QStringLiteral("Představení telefonu má neplatný podpis. Nic jsem neuložil.")));
        return;
    }

    PairedPeer protejsek{pair,        m_relayAdresa.toStdString(), hello.device, hello.signingKey,
                         hello.agreementKey, DeviceRole::phone,     Date::now()};
    std::string kod;
    try {
        const SymmetricKey klic = Parovani::klicPary(m_identita->dohodovy(), hello.agreementKey,
                                                     m_identita->deviceID(), hello.device);
        kod = Parovani::overovaciKod(klic);
    } catch (const std::exception &e) {
        m_ports.setState(chyba(QStringLiteral("Klíč telefonu nejde použít: ") + describeError(e)));
        return;
    }

    // A code is on screen for one phone. Another genuine introduction now
    // (another device, or the same one with other keys) must not swap the
    // phone behind the code the user is comparing: the pairing ends and
    // nothing is stored. The same introduction again changes nothing.
    if (m_rozdelany) {
        if (stejnyTelefon(m_rozdelany->protejsek, protejsek))
            return;
        qCWarning(lcCompanion) << "a different phone introduced itself while a code was shown; pairing ended";
        m_rozdelany.reset();
        ukonciParovaciSpojeni();
        m_ports.setState(chyba(QStringLiteral("Během párování se ozval jiný telefon. Párování jsem zrušil a nic "
                                         "neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.")));
        return;
    }

    m_rozdelany = PendingPairing{pair, std::move(protejsek)};
    m_ports.setState(StavParovani{StavParovani::OverCislo{QString::fromStdString(kod)}});
}

QCoro::Task<> PairingFlow::potvrdCislo()
{
    if (!m_rozdelany || m_potvrzuji)
        co_return;
    QPointer<PairingFlow> self(this);
    const PairedPeer protejsek = m_rozdelany->protejsek;
    // Introductions wait while the confirmed phone is being saved, so the
    // saved phone is always the one whose code was confirmed.
    m_potvrzuji = true;
    try {
        co_await m_store.ulozProtejsek(protejsek);
    } catch (const std::exception &e) {
        if (self) {
            self->m_potvrzuji = false;
            self->m_ports.setState(chyba(QStringLiteral("Párování se nepodařilo uložit: ") + describeError(e)));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_potvrzuji = false;
    m_ports.setPairedPhone(protejsek);
    m_rozdelany.reset();
    m_ports.setState(StavParovani{StavParovani::Necinne{}});
    ukonciParovaciSpojeni();
    qCInfo(lcCompanion) << "phone paired";
    m_ports.connect();
}

void PairingFlow::zrusParovani()
{
    m_ports.setState(StavParovani{StavParovani::Necinne{}});
    m_rozdelany.reset();
    ukonciParovaciSpojeni();
    if (m_protejsek)
        m_ports.connect();
}

void PairingFlow::ukonciParovaciSpojeni()
{
    if (auto zruseni = std::exchange(m_parovaciPosluchac, std::nullopt))
        zruseni->cancel();
    if (auto spojeni = std::exchange(m_parovaci, nullptr))
        spojeni->zastav();
}

void PairingFlow::zrusSparovani()
{
    if (!m_identita || !m_protejsek)
        return;
    const std::optional<QUrl> relay = adresaRelaye(QString::fromStdString(m_protejsek->relayURL));
    if (!relay)
        return;
    startDetached(revoke(*relay, *m_protejsek, *m_identita), "revocation");
}

QCoro::Task<> PairingFlow::revoke(QUrl relay, PairedPeer protejsek, DeviceIdentity identita)
{
    QPointer<PairingFlow> self(this);
    try {
        co_await RelayParovani::odvolej(relay, protejsek.pairID, protejsek.deviceID, identita.podpisovy());
    } catch (const std::exception &) {
        qCInfo(lcCompanion) << "the relay did not confirm the revoke; the phone is forgotten anyway";
    }
    if (!self)
        co_return;
    try {
        co_await m_store.smazProtejsek();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    m_ports.setPairedPhone(std::nullopt);
    m_ports.disconnect();
    m_ports.setAvailability(MacAvailability{MacAvailability::Nesparovano{}});
}
