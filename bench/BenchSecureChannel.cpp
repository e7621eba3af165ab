// Sealing and opening through SecureChannel against the bare
// ChaCha20-Poly1305 of libsodium on the same bytes. The channel adds the
// header checks, the authenticated data, the replay window and a lock; for
// large payloads it should stay within 2x of the raw AEAD. The ratios are
// printed after the runs.

#include "LintrelShared/crypto/AgreementPrivateKey.h"
#include "LintrelShared/channel/SecureChannel.h"

#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace lintrel;

namespace {

// Builds the two ends of one pairing: both channels get a SymmetricKey made from the same random
// bytes, and each gets its own fresh agreement key plus the other end's public key. Roles and
// device IDs are mirrored, so what mac seals with zasifruj, phone can open with rozsifruj.
struct Channels {
    std::unique_ptr<SecureChannel> mac;
    std::unique_ptr<SecureChannel> phone;

    Channels()
    {
        const auto macEphemeral = AgreementPrivateKey::generate();
        const auto phoneEphemeral = AgreementPrivateKey::generate();
        const auto macPublic = macEphemeral.publicKeyRaw();
        const auto phonePublic = phoneEphemeral.publicKeyRaw();
        // randombytes_buf depends on sodium_init, which main calls before any benchmark builds a
        // Channels.
        SymmetricKey pairKey;
        randombytes_buf(pairKey.data(), pairKey.size());
        const auto pairKeyBytes = std::vector<std::uint8_t>(pairKey.data(), pairKey.data() + pairKey.size());
        // Each private key is passed as a key rebuilt from the raw bytes of its ephemeral key.
        mac = std::make_unique<SecureChannel>(SymmetricKey::fromBytes(pairKeyBytes),
                                              AgreementPrivateKey::fromRaw(macEphemeral.rawRepresentation().bytes()),
                                              phonePublic, DeviceRole::mac, PairID{"PAIR"},
                                              DeviceID{"MACMACMACMACMACMACMACMACMA"},
                                              DeviceID{"PHONEPHONEPHONEPHONEPHONEP"});
        phone = std::make_unique<SecureChannel>(SymmetricKey::fromBytes(pairKeyBytes),
                                                AgreementPrivateKey::fromRaw(phoneEphemeral.rawRepresentation().bytes()),
                                                macPublic, DeviceRole::phone, PairID{"PAIR"},
                                                DeviceID{"PHONEPHONEPHONEPHONEPHONEP"},
                                                DeviceID{"MACMACMACMACMACMACMACMACMA"});
    }
};

// Channels are built once per run, outside the timed loop. Each iteration seals the payload on mac
// and opens it on phone, so one iteration is one full seal plus open of range(0) bytes filled with
// 0x5a.
void SecureChannelSealOpen(benchmark::State &state)
{
    Channels channels;
    const Bytes payload(static_cast<std::size_t>(state.range(0)), 0x5a);
    for (auto _ : state) {
        const Envelope sealed = channels.mac->zasifruj(payload, "req", EnvelopeKind::data, 60);
        const Bytes opened = channels.phone->rozsifruj(sealed);
        benchmark::DoNotOptimize(opened.data());
    }
    // Payload bytes are counted once per iteration even though they are both sealed and opened.
    // For example, 1000 iterations at 1024 gives 1,024,000 bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Does the same seal and open with bare IETF ChaCha20-Poly1305 in detached mode. It uses a key
// drawn per run and a fixed authenticated-data string.
void RawAeadSealOpen(benchmark::State &state)
{
    std::vector<std::uint8_t> key(crypto_aead_chacha20poly1305_ietf_KEYBYTES);
    randombytes_buf(key.data(), key.size());
    const std::vector<std::uint8_t> payload(static_cast<std::size_t>(state.range(0)), 0x5a);
    const std::string aad = "1.4|PAIR|MACMACMACMACMACMACMACMACMA|PHONEPHONEPHONEPHONEPHONEP|"
                            "00000000-0000-4000-8000-000000000001|req|data|1700000000|1700000060|1";
    std::vector<std::uint8_t> nonce(crypto_aead_chacha20poly1305_ietf_NPUBBYTES, 0);
    // The counter is incremented before use and written big-endian into nonce bytes 4 to 11, while
    // bytes 0 to 3 stay zero. Counter 1 sets nonce[11]=1, and counter 256 sets nonce[10]=1 and
    // nonce[11]=0, so every iteration uses a new nonce under the one key.
    std::uint64_t counter = 0;
    for (auto _ : state) {
        ++counter;
        for (int i = 0; i < 8; ++i)
            nonce[11 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
        // These buffers are allocated inside the loop, so their allocation is part of the timed
        // work.
        std::vector<std::uint8_t> ciphertext(payload.size());
        std::vector<std::uint8_t> tag(crypto_aead_chacha20poly1305_ietf_ABYTES);
        crypto_aead_chacha20poly1305_ietf_encrypt_detached(
            ciphertext.data(), tag.data(), nullptr, payload.data(), payload.size(),
            reinterpret_cast<const unsigned char *>(aad.data()), aad.size(), nullptr, nonce.data(), key.data());
        std::vector<std::uint8_t> opened(ciphertext.size());
        // A nonzero return means the tag did not verify; the run is then marked as an error, and
        // ReportRuns leaves it out of the ratios.
        if (crypto_aead_chacha20poly1305_ietf_decrypt_detached(
                opened.data(), nullptr, ciphertext.data(), ciphertext.size(), tag.data(),
                reinterpret_cast<const unsigned char *>(aad.data()), aad.size(), nonce.data(), key.data())
            != 0)
            state.SkipWithError("raw AEAD failed to open");
        benchmark::DoNotOptimize(opened.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Both benchmarks use the same two arguments, so names such as SecureChannelSealOpen/262144 and
// RawAeadSealOpen/262144 pair up in printRatios; 256 * 1024 is 262144.
BENCHMARK(SecureChannelSealOpen)->Arg(1024)->Arg(256 * 1024);
BENCHMARK(RawAeadSealOpen)->Arg(1024)->Arg(256 * 1024);

// Prints the usual table and remembers each run's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs without errors are recorded, so aggregate rows are skipped. A later run
    // with the same name overwrites the earlier time.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_nanos[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    // For each size, divides the channel's time by the raw time; for example, 3.0 over 1.5 prints
    // 2.00x. A size is skipped when either run is absent, for instance when filtered out, or when
    // the raw time is not positive.
    void printRatios() const
    {
        for (const char *size : {"1024", "262144"}) {
            const auto channel = m_nanos.find(std::string("SecureChannelSealOpen/") + size);
            const auto raw = m_nanos.find(std::string("RawAeadSealOpen/") + size);
            if (channel == m_nanos.end() || raw == m_nanos.end() || raw->second <= 0)
                continue;
            std::printf("SecureChannel / raw AEAD, %s bytes: %.2fx\n", size, channel->second / raw->second);
        }
    }

private:
    std::map<std::string, double> m_nanos;
};

} // namespace

int main(int argc, char **argv)
{
    // A negative result ends the program with 1 before any benchmark touches libsodium.
    if (sodium_init() < 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Called only after every selected benchmark has reported, so both runs of each pair are in
    // m_nanos.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
