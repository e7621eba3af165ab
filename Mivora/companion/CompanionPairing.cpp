// Pairing with a phone through the relay (QR text, the phone's signed
// introduction, the six-digit code) and unpairing with a signed revoke.
#include "Companion.h"
#include "CompanionLog.h"

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/pairing/PairingBundle.h"
#include "LintrelShared/pairing/PairingHello.h"
#include "LintrelShared/pairing/Parovani.h"
#include "LintrelSharedPlatform/common/PopisChyby.h"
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

Companion::StavParovani chyba(QString text)
{
    return Companion::StavParovani{Companion::StavParovani::Chyba{std::move(text)}};
}

bool stejnyTelefon(const PairedPeer &a, const PairedPeer &b)
{
    return a.pairID == b.pairID && a.deviceID == b.deviceID && a.podpisovyKlic == b.podpisovyKlic
        && a.dohodovyKlic == b.dohodovyKlic;
}

} // namespace

bool Companion::isUsableRelayAddress(const QString &text)
{
    return adresaRelaye(text).has_value();
}

void Companion::zacniParovani()
{
    // Without the device keys the keychain is the problem, not the address;
    // it may have been started or unlocked since the last attempt.
    if (!m_identita) {
        setParovani(StavParovani{StavParovani::Zakladam{}});
        startDetached(reloadIdentityThenPair(), "identity reload");
        return;
    }
    const std::optional<QUrl> relay = adresaRelaye(m_relayAdresa);
    if (!relay) {
        setParovani(chyba(s_spatnaAdresa));
        return;
    }
    setParovani(StavParovani{StavParovani::Zakladam{}});
    startDetached(zaloz(*relay, *m_identita), "pairing set-up");
}

QCoro::Task<> Companion::reloadIdentityThenPair()
{
    QPointer<Companion> self(this);
    const bool loaded = co_await loadIdentity();
    if (!self)
        co_return;
    if (!loaded) {
        setParovani(chyba(m_potiz));
        co_return;
    }
    // A phone paired before the keychain failed is connected, not replaced.
    if (m_protejsek) {
        setParovani(StavParovani{StavParovani::Necinne{}});
        co_return;
    }
    zacniParovani();
}

QCoro::Task<> Companion::zaloz(QUrl relay, DeviceIdentity identita)
{
    QPointer<Companion> self(this);
    std::optional<RelayParovani::Zalozeni> odpoved;
    try {
        // Initialised, not assigned: GCC 12 mishandles the temporary of an
        // assignment from co_await.
        RelayParovani::Zalozeni prijata = co_await RelayParovani::zaloz(relay, identita.podpisovy(), DeviceRole::mac);
        odpoved.emplace(std::move(prijata));
    } catch (const std::exception &e) {
        if (self)
            self->setParovani(chyba(popisChyby(e)));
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
        setParovani(chyba(popisChyby(e)));
        co_return;
    }
    // The previous phone is not reachable while a new pairing runs.
    odpoj();
    ukonciParovaciSpojeni();
    auto spojeni = std::shared_ptr<RelayConnection>(
        new RelayLink(relay, identita, zalozeni.pairID, m_prostredi.parovani),
        [](RelayConnection *p) { p->deleteLater(); });
    m_parovaci = spojeni;
    CancelFlag zruseni;
    m_parovaciPosluchac = zruseni;
    OneShot<bool> prihlaseno;
    auto posledniSelhani = std::make_shared<QString>();
    startDetached(parovaciPosluchac(spojeni.get(), zruseni, zalozeni.pairID, identita, prihlaseno, posledniSelhani),
                  "pairing listener");
    spojeni->spust();

    // The code goes on screen only once the relay knows this end of the
    // pair: a phone that scans it sooner has its introduction refused as
    // sent to an offline device, and both sides would wait for good.
    const std::optional<bool> vcas =
        co_await prihlaseno.wait(m_prostredi.pairingLoginLimit.value_or(std::chrono::seconds(30)));
    if (!self || zruseni.isCancelled())
        co_return; // cancelled, or a newer pairing took over
    if (!vcas || !*vcas) {
        qCWarning(lcCompanion) << "the pairing link did not log in to the relay";
        ukonciParovaciSpojeni();
        // Kept in Czech; the window looks it up when it shows it.
        setParovani(chyba(posledniSelhani->isEmpty() ? QStringLiteral("Relay neodpověděl.") : *posledniSelhani));
        co_return;
    }
    setParovani(StavParovani{StavParovani::CekamNaTelefon{QString::fromStdString(qr), zalozeni.platiDo}});
    qCInfo(lcCompanion) << "pair created; waiting for the phone";
}

QCoro::Task<> Companion::parovaciPosluchac(RelayConnection *spojeni, CancelFlag zruseni, PairID pair,
                                           DeviceIdentity identita, OneShot<bool> loggedIn,
                                           std::shared_ptr<QString> lastFailure)
{
    QPointer<Companion> self(this);
    QPointer<RelayConnection> hlidany(spojeni);
    while (hlidany && !zruseni.isCancelled()) {
        std::optional<RelayLinkUdalost> udalost = co_await spojeni->udalosti().next();
        if (!udalost || zruseni.isCancelled() || !self)
            break;
        if (std::holds_alternative<RelayLinkUdalost::Prihlaseno>(udalost->hodnota))
            loggedIn.resolve(true);
        else if (const auto *odpojeno = std::get_if<RelayLinkUdalost::Odpojeno>(&udalost->hodnota))
            *lastFailure = odpojeno->duvod;
        const auto *obalka = std::get_if<RelayLinkUdalost::Obalka>(&udalost->hodnota);
        if (!obalka)
            continue;
        const Envelope &e = obalka->obalka;
        if (e.kind != EnvelopeKind::keyExchange || e.requestID != "parovani" || e.pair != pair
            || e.to != identita.deviceID())
            continue;
        self->prijmiPredstaveni(e, pair);
    }
    loggedIn.resolve(false);
}

void Companion::prijmiPredstaveni(const Envelope &obalka, const PairID &pair)
{
    if (!m_identita || m_potvrzuji)
        return;

    std::optional<PairingHello> predstaveni;
    try {
        const std::string text(obalka.ciphertext.begin(), obalka.ciphertext.end());
        predstaveni.emplace(decodeJson<PairingHello>(text, DateCoding::wire));
    } catch (const std::exception &e) {
        setParovani(chyba(QStringLiteral("Telefon poslal nekompatibilní párovací zprávu: ") + popisChyby(e)));
        return;
    }
    const PairingHello &hello = *predstaveni;
    if (!hello.jePlatne(pair)) {
        setParovani(chyba(QStringLiteral("Představení telefonu má neplatný podpis. Nic jsem neuložil.")));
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
        setParovani(chyba(QStringLiteral("Klíč telefonu nejde použít: ") + popisChyby(e)));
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
        setParovani(chyba(QStringLiteral("Během párování se ozval jiný telefon. Párování jsem zrušil a nic "
                                         "neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.")));
        return;
    }

    m_rozdelany = Rozdelany{pair, std::move(protejsek)};
    setParovani(StavParovani{StavParovani::OverCislo{QString::fromStdString(kod)}});
}

QCoro::Task<> Companion::potvrdCislo()
{
    if (!m_rozdelany || m_potvrzuji)
        co_return;
    QPointer<Companion> self(this);
    const PairedPeer protejsek = m_rozdelany->protejsek;
    // Introductions wait while the confirmed phone is being saved, so the
    // saved phone is always the one whose code was confirmed.
    m_potvrzuji = true;
    try {
        co_await m_uloziste->ulozProtejsek(protejsek);
    } catch (const std::exception &e) {
        if (self) {
            self->m_potvrzuji = false;
            self->setParovani(chyba(QStringLiteral("Párování se nepodařilo uložit: ") + popisChyby(e)));
        }
        co_return;
    }
    if (!self)
        co_return;
    m_potvrzuji = false;
    setProtejsek(protejsek);
    m_rozdelany.reset();
    setParovani(StavParovani{StavParovani::Necinne{}});
    ukonciParovaciSpojeni();
    qCInfo(lcCompanion) << "phone paired";
    pripoj();
}

void Companion::zrusParovani()
{
    setParovani(StavParovani{StavParovani::Necinne{}});
    m_rozdelany.reset();
    ukonciParovaciSpojeni();
    if (m_protejsek)
        pripoj();
}

void Companion::ukonciParovaciSpojeni()
{
    if (auto zruseni = std::exchange(m_parovaciPosluchac, std::nullopt))
        zruseni->cancel();
    if (auto spojeni = std::exchange(m_parovaci, nullptr))
        spojeni->zastav();
}

void Companion::zrusSparovani()
{
    if (!m_identita || !m_protejsek)
        return;
    const std::optional<QUrl> relay = adresaRelaye(QString::fromStdString(m_protejsek->relayURL));
    if (!relay)
        return;
    startDetached(odvolej(*relay, *m_protejsek, *m_identita), "revocation");
}

QCoro::Task<> Companion::odvolej(QUrl relay, PairedPeer protejsek, DeviceIdentity identita)
{
    QPointer<Companion> self(this);
    try {
        co_await RelayParovani::odvolej(relay, protejsek.pairID, protejsek.deviceID, identita.podpisovy());
    } catch (const std::exception &) {
        qCInfo(lcCompanion) << "the relay did not confirm the revoke; the phone is forgotten anyway";
    }
    if (!self)
        co_return;
    try {
        co_await m_uloziste->smazProtejsek();
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    setProtejsek(std::nullopt);
    odpoj();
    setDostupnost(MacAvailability{MacAvailability::Nesparovano{}});
}
