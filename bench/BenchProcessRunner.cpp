// Reading 100 MB of output as short lines, and one 50 MB line, through the
// process runner: time, and the peak memory the run added.
#include "ProcessRunner.h"
#include "QtBenchmarkMain.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

QString helper()
{
    // The helper sits in tests beside the directory holding the benchmark binary.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tests/proc-helper");
}

long peakKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void spust(benchmark::State &state, const QString &bajty, const QString &delkaRadku)
{
    // Only PATH is set, so the helper inherits nothing else from the benchmark's environment.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    const long pred = peakKiB();
    qint64 rows = 0;
    for (auto _ : state) {
        ProcessRunner runner;
        // The callback runs once per line the runner reports; rows adds up over all iterations.
        const auto vysledek = QCoro::waitFor(runner.spustit(helper(), {QStringLiteral("flood"), bajty, delkaRadku},
                                                            std::nullopt, env, 600,
                                                            [&rows](const QString &) { ++rows; }));
        benchmark::DoNotOptimize(vysledek);
    }
    state.counters["peak_rss_added_MiB"] = static_cast<double>(peakKiB() - pred) / 1024.0;
    // Lines per run: the total over both iterations divided by 2.
    state.counters["lines"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bajty.toLongLong());
}

void BM_ShortLines100MB(benchmark::State &state)
{
    // 104857600 bytes is 100 MiB, sent in lines of 80.
    spust(state, QStringLiteral("104857600"), QStringLiteral("80"));
}

void BM_OneLine50MB(benchmark::State &state)
{
    // 52428800 bytes is 50 MiB.
    spust(state, QStringLiteral("52428800"), QStringLiteral("0"));
}

} // namespace

BENCHMARK(BM_ShortLines100MB)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OneLine50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
