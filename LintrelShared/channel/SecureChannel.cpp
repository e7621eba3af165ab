/*
 * Derives a session key from the pair key and the shared secret of both sides' ephemeral keys,
 * then splits it into one key per direction and seals and opens envelopes with ChaChaPoly. The two
 * roles swap sending and receiving keys, so each side's sending key is the other's receiving key.
 * Each seal takes the next outgoing counter and builds its nonce from it. Each open checks the
 * address, the time window, the counter and the seen ids before decrypting, and moves the replay
 * state on only after the tag verifies. Every method that touches the counters or the seen ids
 * holds m_mutex.
 */
#include "LintrelShared/channel/SecureChannel.h"

#include "LintrelShared/crypto/ChaChaPoly.h"
#include "LintrelShared/crypto/CryptoError.h"
#include "LintrelShared/crypto/Hkdf.h"
#include "LintrelShared/protocol/ProtocolVersion.h"
#include "LintrelShared/base/Uuid.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace lintrel {

namespace {

// Views the text's bytes without copying; the view is valid only while the text lives, which here
// means literals and the local info string.
std::span<const std::uint8_t> ascii(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

// HKDF-SHA256 takes the shared secret as input and the pair key as salt, with info
// "qz-session-v1". Both sides reach the same key only if they hold the same pair key and each
// other's ephemeral public keys.
SymmetricKey klicSezeni(const SymmetricKey &klicPary, const AgreementPrivateKey &mujEfemerni,
                        std::span<const std::uint8_t> protejskuvEfemerni)
{
    const auto sdileny = mujEfemerni.sharedSecret(protejskuvEfemerni);
    SymmetricKey klic;
    hkdfSha256(sdileny.bytes(), klicPary.bytes(), ascii("qz-session-v1"), klic.bytes());
    return klic;
}

// Writes the counter big-endian into the last 8 bytes and leaves the first 4 at zero. For example,
// counter 0x0102 sets byte 10 to 0x01 and byte 11 to 0x02.
std::array<std::uint8_t, ChaChaPoly::nonceSize> nonceFor(std::uint64_t counter)
{
    std::array<std::uint8_t, ChaChaPoly::nonceSize> nonce{};
    for (int i = 0; i < 8; ++i)
        nonce[11 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
    return nonce;
}

} // namespace

// what() shows only the case's position in ErrorCase, for example "chyba 2" for prosla, so
// reordering the enumeration changes these texts.
SecureChannel::Chyba::Chyba(Case errorCase, std::string text)
    : ErrorOf(errorCase, "Operaci nelze dokončit. (SecureChannel.Chyba chyba "
                             + std::to_string(static_cast<int>(errorCase)) + ".)")
    , m_text(std::move(text))
{
}

// The session key is computed before any member exists, so a bad peer key throws before anything
// is built.
SecureChannel::SecureChannel(SymmetricKey klicPary, AgreementPrivateKey mujEfemerni,
                             std::span<const std::uint8_t> protejskuvEfemerni, DeviceRole role, PairID pair,
                             DeviceID mujID, DeviceID protejsek, Clock clock)
    : SecureChannel(klicSezeni(klicPary, mujEfemerni, protejskuvEfemerni), role, std::move(pair), std::move(mujID),
                    std::move(protejsek), std::move(clock))
{
}

// The key directions are mirrored. A phone sends under "qz-phone->mac" and receives under
// "qz-mac->phone", and the Mac derives the same two keys with the roles reversed. An empty clock
// falls back to Date::now.
SecureChannel::SecureChannel(const SymmetricKey &klicSezeni, DeviceRole role, PairID pair, DeviceID mujID,
                             DeviceID protejsek, Clock clock)
    : m_odesilaci(smerovyKlic(role, protejsi(role), klicSezeni))
    , m_prijimaci(smerovyKlic(protejsi(role), role, klicSezeni))
    , m_pair(std::move(pair))
    , m_mujID(std::move(mujID))
    , m_protejsek(std::move(protejsek))
    , m_clock(clock ? std::move(clock) : Clock(&Date::now))
{
}

SymmetricKey SecureChannel::smerovyKlic(DeviceRole od, DeviceRole k, const SymmetricKey &klicSezeni)
{
    // For example, phone to mac gives "qz-phone->mac".
    const std::string info = "qz-" + std::string(rawValue(od)) + "->" + std::string(rawValue(k));
    SymmetricKey klic;
    hkdfSha256(klicSezeni.bytes(), {}, ascii(info), klic.bytes());
    return klic;
}

Envelope SecureChannel::zasifruj(std::span<const std::uint8_t> plaintext, const std::string &requestID,
                                 EnvelopeKind kind, double zivotnost)
{
    // This check runs before the lock and the counter, so a rejected call uses up no counter.
    if (!std::isfinite(zivotnost))
        throw std::invalid_argument("the lifetime of an envelope must be finite");

    const std::lock_guard lock(m_mutex);
    // A counter is never reused under one key: at the top of its range the
    // channel refuses instead of wrapping around to a nonce already used.
    if (m_odchoziPocitadlo == std::numeric_limits<std::uint64_t>::max())
        throw Chyba::exhausted();
    // Because of the pre-increment, the first seal uses counter 1. Counter 0 never seals, which
    // matches the receiver starting m_poslednPrichozi at 0.
    const std::uint64_t counter = ++m_odchoziPocitadlo;

    const Date now = m_clock();
    Envelope obalka;
    obalka.v = ProtocolVersion::aktualni;
    obalka.pair = m_pair;
    obalka.from = m_mujID;
    obalka.to = m_protejsek;
    // A fresh random msgID per envelope is what the receiver's seen-id window checks.
    obalka.msgID = Uuid::random().text();
    obalka.requestID = requestID;
    obalka.kind = kind;
    obalka.createdAt = now;
    obalka.expiresAt = now + zivotnost;
    obalka.counter = counter;

    const auto nonce = nonceFor(counter);
    // The associated data is taken after every header field is set. Any header change after
    // sealing makes the peer's open fail.
    const Bytes overovana = obalka.overovanaData();
    auto box = ChaChaPoly::seal(m_odesilaci, nonce, plaintext, overovana);
    obalka.nonce.assign(nonce.begin(), nonce.end());
    obalka.ciphertext = std::move(box.ciphertext);
    obalka.tag.assign(box.tag.begin(), box.tag.end());
    return obalka;
}

Bytes SecureChannel::rozsifruj(const Envelope &obalka)
{
    const std::lock_guard lock(m_mutex);
    // The address checks come first, and each one throws without changing any state.
    if (obalka.pair != m_pair)
        throw Chyba::cizi(otherPair);
    if (obalka.from != m_protejsek)
        throw Chyba::cizi(otherDevice);
    if (obalka.to != m_mujID)
        throw Chyba::cizi(notForMe);

    const Date now = m_clock();
    // This is the same inclusive window as jeCerstva.
    if (now > obalka.expiresAt + Envelope::tolerance)
        throw Chyba::prosla();
    if (now < obalka.createdAt - Envelope::tolerance)
        throw Chyba::prosla();

    // Counters must strictly rise. After counter 5 is accepted, a late counter 4 is refused even
    // if it was never seen, so reordered envelopes are dropped.
    if (obalka.counter <= m_poslednPrichozi)
        throw Chyba::prehrani();
    // Also refuses a repeated msgID even when it comes with a higher counter.
    if (m_videneZpravy.obsahuje(obalka.msgID))
        throw Chyba::prehrani();

    // The nonce is taken from the envelope, not rebuilt from the counter; the counter is still
    // bound through the associated data.
    if (obalka.nonce.size() != ChaChaPoly::nonceSize)
        throw Chyba::neoveritelna();
    // A tag of the wrong size is a malformed box, reported as the
    // primitive's own parameter-size error rather than as a forgery.
    if (obalka.tag.size() != ChaChaPoly::tagSize)
        throw CryptoError(CryptoError::Case::incorrectParameterSize);

    Bytes plaintext;
    try {
        plaintext = ChaChaPoly::open(m_prijimaci, obalka.nonce, obalka.ciphertext, obalka.tag, obalka.overovanaData());
    } catch (const CryptoError &e) {
        // Only a failed tag becomes neoveritelna; any other CryptoError propagates unchanged.
        if (e.errorCase() == CryptoError::Case::authenticationFailure)
            throw Chyba::neoveritelna();
        throw;
    }

    // Only an envelope that authenticated moves the replay state on.
    m_poslednPrichozi = obalka.counter;
    m_videneZpravy.zapamatuj(obalka.msgID);
    return plaintext;
}

std::uint64_t SecureChannel::odchoziPocitadlo() const
{
    const std::lock_guard lock(m_mutex);
    return m_odchoziPocitadlo;
}

std::uint64_t SecureChannel::poslednPrichozi() const
{
    const std::lock_guard lock(m_mutex);
    return m_poslednPrichozi;
}

// An equal value is accepted and changes nothing. For example, from 10, advancing to 20 makes the
// next seal use 21.
void SecureChannel::advanceOutgoingCounter(std::uint64_t na)
{
    const std::lock_guard lock(m_mutex);
    if (na < m_odchoziPocitadlo)
        throw std::invalid_argument("the outgoing counter only rises");
    m_odchoziPocitadlo = na;
}

VideneZpravy SecureChannel::videneZpravy() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so later opens do not change what the caller holds.
    return m_videneZpravy;
}

} // namespace lintrel
