#pragma once

#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/base/Bytes.h"
#include "LintrelShared/base/Date.h"
#include "LintrelShared/base/DeviceID.h"
#include "LintrelShared/base/DeviceRole.h"
#include "LintrelShared/channel/Envelope.h"
#include "LintrelShared/base/PairID.h"
#include "LintrelShared/crypto/SecretArray.h"
#include "LintrelShared/channel/VideneZpravy.h"
#include "LintrelShared/base/ErrorOf.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace lintrel {

/// The end-to-end encryption of one session with the paired peer. It is
/// built from the long-term pair key and both sides' ephemeral X25519 keys,
/// seals outgoing payloads into envelopes that authenticate every header
/// field, and opens the peer's envelopes after checking pair, devices, time
/// window, counter and a window of the last 512 message ids.
///
/// Every operation holds the channel's lock for its whole run, so the channel
/// may be shared between threads: two concurrent seals never get the same
/// counter, and an open sees and updates the replay state atomically. It can
/// neither be copied nor moved; share it through a std::shared_ptr so an
/// operation in flight keeps its channel even when the owner replaces it.
class SecureChannel {
public:
    /// The cases of Chyba.
    enum class ErrorCase {
        cizi,         ///< not for this session (text() says why)
        prehrani,     ///< replay: counter not above the last, or id seen
        prosla,       ///< outside the envelope's time window
        neoveritelna, ///< unusable nonce, or does not authenticate
        /// Sealing only: the outgoing counter reached its largest value
        /// and no unused nonce is left under this key. Start a new
        /// session (a new handshake) to go on sending.
        exhausted,
    };

    /// The channel's own errors. They carry no user text: what() is a fixed,
    /// generic description, and the reason of `cizi` is in text().
    class Chyba : public ErrorOf<ErrorCase> {
    public:
        static Chyba cizi(std::string duvod) { return Chyba(Case::cizi, std::move(duvod)); }
        static Chyba prehrani() { return Chyba(Case::prehrani); }
        static Chyba prosla() { return Chyba(Case::prosla); }
        static Chyba neoveritelna() { return Chyba(Case::neoveritelna); }
        static Chyba exhausted() { return Chyba(Case::exhausted); }

        [[nodiscard]] const std::string& text() const noexcept { return m_text; }

        friend bool operator==(const Chyba &a, const Chyba &b) noexcept
        {
            return a.errorCase() == b.errorCase() && a.m_text == b.m_text;
        }

    private:
        explicit Chyba(Case errorCase, std::string text = {});

        std::string m_text;
    };

    /// The three reasons of `Chyba::cizi`.
    static constexpr const char *otherPair = "Obálka patří jinému páru.";
    static constexpr const char *otherDevice = "Obálka je od jiného zařízení.";
    static constexpr const char *notForMe = "Obálka není pro mě.";

    /// The source of the current time, replaceable for tests.
    using Clock = std::function<Date()>;

    /// Derives the session's directional keys. Takes over the pair key and
    /// the ephemeral private key and keeps neither. Throws CryptoError when
    /// the peer's ephemeral key is not 32 bytes or gives no usable secret.
    SecureChannel(SymmetricKey klicPary, AgreementPrivateKey mujEfemerni,
                  std::span<const std::uint8_t> protejskuvEfemerni, DeviceRole role, PairID pair, DeviceID mujID,
                  DeviceID protejsek, Clock clock = &Date::now);

    SecureChannel(const SecureChannel &) = delete;
    SecureChannel &operator=(const SecureChannel &) = delete;

    /// Seals the plaintext into a new envelope with the next counter. Throws
    /// Chyba::exhausted once the counter cannot rise any more.
    [[nodiscard]] Envelope zasifruj(std::span<const std::uint8_t> plaintext, const std::string &requestID,
                                    EnvelopeKind kind, double zivotnost);

    /// Checks and opens a peer's envelope and returns its plaintext. Throws
    /// Chyba, or CryptoError (incorrectParameterSize) for a tag that is not
    /// 16 bytes. A failed open changes no state.
    [[nodiscard]] Bytes rozsifruj(const Envelope &obalka);

    /// The key for one direction: HKDF-SHA256 of the session key, no salt,
    /// info "qz-<from>-><to>".
    [[nodiscard]] static SymmetricKey smerovyKlic(DeviceRole od, DeviceRole k, const SymmetricKey &klicSezeni);

    [[nodiscard]] const PairID &pair() const noexcept { return m_pair; }
    [[nodiscard]] const DeviceID &mujID() const noexcept { return m_mujID; }
    [[nodiscard]] const DeviceID &protejsek() const noexcept { return m_protejsek; }
    [[nodiscard]] std::uint64_t odchoziPocitadlo() const;
    [[nodiscard]] std::uint64_t poslednPrichozi() const;
    [[nodiscard]] VideneZpravy videneZpravy() const;

    /// Moves the outgoing counter forward to `na` (the next seal uses
    /// `na` + 1). It only ever rises, so no nonce can be used twice; a lower
    /// value throws std::invalid_argument.
    void advanceOutgoingCounter(std::uint64_t na);

private:
    SecureChannel(const SymmetricKey &klicSezeni, DeviceRole role, PairID pair, DeviceID mujID, DeviceID protejsek,
                  Clock clock);

    const SymmetricKey m_odesilaci;
    const SymmetricKey m_prijimaci;
    const PairID m_pair;
    const DeviceID m_mujID;
    const DeviceID m_protejsek;
    const Clock m_clock;

    mutable std::mutex m_mutex;
    std::uint64_t m_odchoziPocitadlo = 0;
    std::uint64_t m_poslednPrichozi = 0;
    VideneZpravy m_videneZpravy;
};

} // namespace lintrel
