// Encoding and decoding of the two hot wire records: a relay frame carrying a data
// envelope, and a tool-result payload with a small and a large result text (the
// largest file a tool returns is 256 KiB). Throughput is reported in bytes of JSON.

#include "LintrelShared/coding/JsonCoding.h"
#include "LintrelShared/protocol/MacPayload.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"
#include "LintrelShared/relay/RelayMessage.h"

#include <benchmark/benchmark.h>

using namespace lintrel;

namespace {

RelayMessage envelopeFrame(std::size_t ciphertextBytes)
{
    const Date now = Date::fromUnix(1740830400);
    return {RelayMessage::Forward{Envelope::make(ProtocolVersion::aktualni, PairID{"PAIR-0123456789"},
                                                 DeviceID{"XJ4BNP4PAHH6UQKBIDPF3LRCEM"},
                                                 DeviceID{"MFRGGZDFMZTWQ2LKNNWG23TPOA"}, Uuid::random().text(),
                                                 "request-1", EnvelopeKind::data, now, 60, 123456,
                                                 Bytes(12, 0xA5), Bytes(ciphertextBytes, 0x5A), Bytes(16, 0xC3))}};
}

MacPayload toolResult(std::size_t textBytes)
{
    // A result object whose text needs escaping, as file contents usually do.
    std::string text;
    text.reserve(textBytes);
    while (text.size() < textBytes)
        text += "řádek \"textu\" s\tznaky\n";
    text.resize(textBytes);
    nlohmann::json result = {{"ok", true}, {"text", text}};
    return {MacPayload::ToolResult{true, dumpJson(result)}};
}

template <class T>
void encode(benchmark::State& state, const T& value)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = encodeJson(value, DateCoding::wire);
        bytes += json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

template <class T>
void decode(benchmark::State& state, const T& value)
{
    const std::string json = encodeJson(value, DateCoding::wire);
    for (auto _ : state) {
        T decoded = decodeJson<T>(json, DateCoding::wire);
        benchmark::DoNotOptimize(&decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

// Dumping one large string value alone: the base64 text of a relay frame (nothing to
// escape) and a tool result's file text.
nlohmann::json base64Value(std::size_t bytes)
{
    std::string text(bytes, 'A');
    for (std::size_t i = 0; i < bytes; ++i)
        text[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[(i * 37) % 64];
    return text;
}

nlohmann::json fileTextValue(std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "řádek \"textu\" s\tznaky\n";
    text.resize(bytes);
    return text;
}

template <class Dump>
void dumpValue(benchmark::State& state, const nlohmann::json& value, Dump dump)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string json = dump(value);
        bytes += json.size();
        benchmark::DoNotOptimize(json.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

std::string nlohmannDump(const nlohmann::json& v) { return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

void BM_DumpBase64Nlohmann(benchmark::State& state) { dumpValue(state, base64Value(state.range(0)), nlohmannDump); }
void BM_DumpFileTextNlohmann(benchmark::State& state) { dumpValue(state, fileTextValue(state.range(0)), nlohmannDump); }

// The base64 of a relay frame's ciphertext, both ways.
void BM_Base64Encode(benchmark::State& state)
{
    const Bytes bytes(std::size_t(state.range(0)), 0x5A);
    for (auto _ : state) {
        const std::string text = Base64::encode(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Base64Decode(benchmark::State& state)
{
    const std::string text = Base64::encode(Bytes(std::size_t(state.range(0)), 0x5A));
    for (auto _ : state) {
        auto bytes = Base64::decode(text);
        benchmark::DoNotOptimize(&bytes);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EncodeEnvelopeFrame(benchmark::State& state) { encode(state, envelopeFrame(state.range(0))); }
void BM_DecodeEnvelopeFrame(benchmark::State& state) { decode(state, envelopeFrame(state.range(0))); }
void BM_EncodeToolResult(benchmark::State& state) { encode(state, toolResult(state.range(0))); }
void BM_DecodeToolResult(benchmark::State& state) { decode(state, toolResult(state.range(0))); }

} // namespace

BENCHMARK(BM_EncodeEnvelopeFrame)->Arg(1024)->Arg(256 * 1024);
BENCHMARK(BM_DecodeEnvelopeFrame)->Arg(1024)->Arg(256 * 1024);
BENCHMARK(BM_EncodeToolResult)->Arg(1024)->Arg(256 * 1024);
BENCHMARK(BM_DecodeToolResult)->Arg(1024)->Arg(256 * 1024);

BENCHMARK(BM_DumpBase64Nlohmann)->Arg(1400)->Arg(256 * 1024);
BENCHMARK(BM_DumpFileTextNlohmann)->Arg(256 * 1024);
BENCHMARK(BM_Base64Encode)->Arg(1024)->Arg(256 * 1024);
BENCHMARK(BM_Base64Decode)->Arg(1024)->Arg(256 * 1024);

// The allocator tuned as the app tunes it, so large frames are measured
// without the page faults the app avoids.
int main(int argc, char** argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
