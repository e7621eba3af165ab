/*
 * Drives the pairing card: refresh re-derives the block, the lost-pairing flag and the keyring
 * problem from the Companion, and emits changed only when one of them differs. The actions forward
 * to the Companion, and the caller may use mismatch with a given companion. The relay address
 * setter stores only addresses that Companion accepts as usable.
 */
#include "ParovaniModel.h"

#include "Companion.h"
#include "Localize.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

// Kept in Czech as a lookup key; lokalizuj translates it each time a mismatch is reported.
const QString ParovaniModel::s_mismatch = QStringLiteral(
    "Čísla se neshodovala. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo "
    "poslouchá.");

ParovaniModel::ParovaniModel(Companion &companion, QObject *parent)
    : QObject(parent)
    , m_companion(&companion)
{
    // Four Companion signals re-run refresh; the relay address signal is forwarded as is, because
    // the address is read straight from the companion.
    connect(&companion, &Companion::parovaniChanged, this, &ParovaniModel::refresh);
    connect(&companion, &Companion::protejsekChanged, this, &ParovaniModel::refresh);
    connect(&companion, &Companion::relayAdresaChanged, this, &ParovaniModel::relayAdresaChanged);
    connect(&companion, &Companion::dostupnostChanged, this, &ParovaniModel::refresh);
    connect(&companion, &Companion::keyringProblemChanged, this, &ParovaniModel::refresh);
    // Fills the block before QML first reads it.
    refresh();
}

QString ParovaniModel::block() const
{
    using Kind = PairingBlock::Kind;
    // Maps each kind to the string key QML compares against.
    switch (m_block.kind) {
    case Kind::paired:
        return QStringLiteral("sparovany");
    case Kind::unpaired:
        return QStringLiteral("nesparovany");
    case Kind::zakladam:
        return QStringLiteral("zakladam");
    case Kind::waiting:
        return QStringLiteral("cekam");
    case Kind::verification:
        return QStringLiteral("overeni");
    case Kind::potiz:
        return QStringLiteral("chyba");
    }
    // Reached only for a value outside the enum; it returns an empty key.
    return {};
}

QString ParovaniModel::relayAdresa() const
{
    return m_companion ? m_companion->relayAdresa() : QString();
}

void ParovaniModel::setRelayAdresa(const QString &adresa)
{
    // Stored only once usable: every keystroke lands here, and a half-typed
    // address left in the field would be the one used at every later start.
    const bool usable = Companion::isUsableRelayAddress(adresa);
    // The usability flag is reported only when it flips, not on every keystroke.
    if (usable != m_relayAddressUsable) {
        m_relayAddressUsable = usable;
        Q_EMIT relayAddressUsableChanged();
    }
    // A usable address equal to the stored one is not written again.
    if (usable && m_companion && adresa != m_companion->relayAdresa())
        m_companion->setRelayAdresa(adresa);
}

void ParovaniModel::start()
{
    if (m_companion)
        m_companion->zacniParovani();
}

void ParovaniModel::zrus()
{
    if (m_companion)
        m_companion->zrusParovani();
}

void ParovaniModel::confirm()
{
    // Confirming is asynchronous; the coroutine runs detached, and its result reaches the card
    // through parovaniChanged.
    if (m_companion)
        startDetached(m_companion->potvrdCislo(), "confirming the pairing code");
}

void ParovaniModel::mismatch()
{
    if (m_companion)
        mismatch(*m_companion);
}

// The pending pairing is cleared and its connection closed before the error state is set.
void ParovaniModel::mismatch(Companion &companion)
{
    companion.setRozdelany(std::nullopt);
    companion.ukonciParovaciSpojeni();
    companion.setParovani(Companion::StavParovani{Companion::StavParovani::Chyba{lokalizuj(s_mismatch)}});
}

void ParovaniModel::odpoj()
{
    if (m_companion)
        m_companion->zrusSparovani();
}

void ParovaniModel::refresh()
{
    if (!m_companion)
        return;
    PairingBlock novy = pairingBlock(m_companion->parovani(), m_companion->protejsek());
    // A keyring that is not running or locked keeps the pairing from being
    // read, yet it is not lost: the card says what to do with the keyring.
    const QString keyringProblem = m_companion->keyringProblem();
    // The pairing counts as lost only when the keyring reports no problem and availability is
    // NeplatneParovani; with a keyring problem, the card shows that problem instead.
    const bool ztraceno =
        keyringProblem.isEmpty()
        && std::holds_alternative<lintrel::MacAvailability::NeplatneParovani>(m_companion->dostupnost().value);
    // All three values are compared, so a keyring problem that changes while the block stays the
    // same still emits changed.
    if (novy == m_block && ztraceno == m_pairingLost && keyringProblem == m_keyringProblem)
        return;
    m_block = std::move(novy);
    m_pairingLost = ztraceno;
    m_keyringProblem = keyringProblem;
    Q_EMIT changed();
}
