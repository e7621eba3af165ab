// Reading a long agent run line by line: about 10 MB of output built from the
// recorded lines of the real programs, with many short events, 64 KB assistant
// messages and 300-character commands. Each adapter is measured against
// parsing the same lines with nlohmann/json, the parser the rest of the app
// uses for records, so the figure has a baseline. Throughput is in bytes of
// UTF-8 output; peak_rss_added_MiB is the highest resident memory during the
// run above what the process held before it.
#include "AgentAdapter.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"

#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr qsizetype s_cilovaVelikost = 10 * 1024 * 1024;

struct Run {
    std::vector<QString> rows;
    std::int64_t bajty = 0;
};

QStringList radkyFixture(const char *jmeno)
{
    QFile soubor(QStringLiteral(MIVORA_AGENT_FIXTURES "/") + QLatin1String(jmeno));
    if (!soubor.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", jmeno);
    QStringList rows;
    for (const QByteArray &radek : soubor.readAll().split('\n')) {
        if (!radek.isEmpty())
            rows.append(QString::fromUtf8(radek));
    }
    return rows;
}

QString dlouhyText(qsizetype znaku)
{
    // Prose with escapes and non-ASCII letters, as assistant messages have.
    const QString vzor = QStringLiteral("Upravil jsem soubor \\\"main.cpp\\\": přidal řádek.\\n");
    QString text;
    text.reserve(znaku + vzor.size());
    while (text.size() < znaku)
        text += vzor;
    return text;
}

Run sestav(const std::vector<const char *> &fixtures, const QString &dlouhaZprava, const QString &prikaz)
{
    QStringList vzory;
    for (const char *jmeno : fixtures)
        vzory += radkyFixture(jmeno);
    Run beh;
    qsizetype poradi = 0;
    while (beh.bajty < s_cilovaVelikost) {
        QString radek;
        if (poradi % 40 == 39)
            radek = dlouhaZprava;
        else if (poradi % 8 == 7)
            radek = prikaz;
        else
            radek = vzory[poradi % vzory.size()];
        beh.bajty += radek.toUtf8().size() + 1;
        beh.rows.push_back(std::move(radek));
        ++poradi;
    }
    return beh;
}

const Run &codexBeh()
{
    static const Run beh = sestav(
        {"codex-reply.stdout.jsonl", "codex-write.stdout.jsonl", "codex-resume.stdout.jsonl"},
        QStringLiteral(R"({"type":"item.completed","item":{"id":"item_9","type":"agent_message","text":")")
            + dlouhyText(64 * 1024) + QStringLiteral(R"("}})"),
        QStringLiteral(R"({"type":"item.started","item":{"id":"item_3","type":"command_execution","command":")")
            + QString(300, u'x') + QStringLiteral(R"(","aggregated_output":"","exit_code":null,"status":"in_progress"}})"));
    return beh;
}

const Run &claudeBeh()
{
    static const Run beh = sestav(
        {"claude-reply.stdout.jsonl", "claude-write.stdout.jsonl", "claude-resume.stdout.jsonl",
         "claude-nokey.stdout.jsonl"},
        QStringLiteral(R"({"type":"assistant","message":{"id":"msg_1","type":"message","role":"assistant","content":[{"type":"text","text":")")
            + dlouhyText(64 * 1024) + QStringLiteral(R"("}]},"session_id":"02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"})"),
        QStringLiteral(R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"command":")")
            + QString(300, u'x') + QStringLiteral(R"("}}]},"session_id":"02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"})"));
    return beh;
}

long statusKiB(const char *pole)
{
    std::ifstream status("/proc/self/status");
    std::string radek;
    while (std::getline(status, radek)) {
        if (radek.rfind(pole, 0) == 0)
            return std::stol(radek.substr(std::char_traits<char>::length(pole)));
    }
    return 0;
}

// Hands free heap back to the system, so memory left over from building the
// run does not hide what reading needs, and resets the kernel's peak-RSS mark
// to the resident size that remains.
void vynulujSpicku()
{
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

template <typename Cteni>
void zmer(benchmark::State &state, const Run &beh, Cteni &&cti)
{
    vynulujSpicku();
    const long pred = statusKiB("VmRSS:");
    std::int64_t precteno = 0;
    for (auto _ : state) {
        precteno = 0;
        for (const QString &radek : beh.rows)
            precteno += cti(radek);
        benchmark::DoNotOptimize(precteno);
    }
    state.counters["peak_rss_added_MiB"] = static_cast<double>(statusKiB("VmHWM:") - pred) / 1024.0;
    state.counters["lines"] = static_cast<double>(beh.rows.size());
    state.counters["lines_read"] = static_cast<double>(precteno);
    state.SetBytesProcessed(state.iterations() * beh.bajty);
}

void adapter(benchmark::State &state, const AgentAdapter &adapter, const Run &beh)
{
    zmer(state, beh, [&adapter](const QString &radek) { return adapter.rozeberRadek(radek) ? 1 : 0; });
}

// The same lines through nlohmann/json, from the same QString input.
void nlohmannBaseline(benchmark::State &state, const Run &beh)
{
    zmer(state, beh, [](const QString &radek) {
        const QByteArray utf8 = radek.toUtf8();
        const auto json = nlohmann::json::parse(utf8.begin(), utf8.end(), nullptr, false);
        return json.is_object() ? 1 : 0;
    });
}

void BM_CodexAdapter(benchmark::State &state)
{
    adapter(state, CodexAdapter(), codexBeh());
}

void BM_CodexNlohmann(benchmark::State &state)
{
    nlohmannBaseline(state, codexBeh());
}

void BM_ClaudeCodeAdapter(benchmark::State &state)
{
    adapter(state, ClaudeCodeAdapter(), claudeBeh());
}

void BM_ClaudeCodeNlohmann(benchmark::State &state)
{
    nlohmannBaseline(state, claudeBeh());
}

} // namespace

BENCHMARK(BM_CodexAdapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodexNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClaudeCodeAdapter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClaudeCodeNlohmann)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Built before any measurement, so building them counts in no figure.
    codexBeh();
    claudeBeh();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
