// Search for a name that matches nothing over 200,000 files, against
// `find -iname` on the same tree. The tree is generated once per run.
#include "Slozky.h"
#include "SouboryBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Created on the first strom() call, shared by both benchmarks, and deleted in main after all
// runs.
QTemporaryDir *s_strom = nullptr;

// Builds 1000 folders s0 to s999 spread over 50 parents, so d=137 goes to d37/s137. Each folder
// gets 200 empty files, soubor-0.txt to soubor-199.txt, for 200,000 files in all.
QString strom()
{
    if (!s_strom) {
        s_strom = new QTemporaryDir(QDir::tempPath() + "/mivora-bench-tree-XXXXXX");
        const QByteArray root = QFile::encodeName(s_strom->path());
        for (int d = 0; d < 1000; ++d) {
            const QByteArray dir = root + "/d" + QByteArray::number(d % 50) + "/s" + QByteArray::number(d);
            QDir().mkpath(QFile::decodeName(dir));
            for (int f = 0; f < 200; ++f) {
                const QByteArray path = dir + "/soubor-" + QByteArray::number(f) + ".txt";
                ::close(::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
            }
        }
    }
    return s_strom->path();
}

// These hold only the last iteration's seconds. BM_FindIname reads s_hledatSekundy, so it relies
// on BM_SouboryBridgeHledat having run first.
double s_hledatSekundy = 0;
double s_findSekundy = 0;

void BM_SouboryBridgeHledat(benchmark::State &state)
{
    const QString root = strom();
    QTemporaryDir nastaveni;
    // The settings file lives in a throwaway folder, and the tree root is its only chosen folder.
    Slozky slozky(std::make_shared<QSettings>(nastaveni.filePath("s.ini"), QSettings::IniFormat), QString());
    slozky.addChosen({root});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QStringList nalezeno = SouboryBridge::hledat(QStringLiteral("zadny-takovy"), std::nullopt, slozky, 50);
        s_hledatSekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(nalezeno);
    }
    state.counters["files"] = 200000;
}

void BM_FindIname(benchmark::State &state)
{
    const QString root = strom();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess find;
        // The query is wrapped in wildcards, and waiting with no timeout means the process start
        // and the whole walk are timed.
        find.start("find", {root, "-iname", "*zadny-takovy*"});
        find.waitForFinished(-1);
        s_findSekundy = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (s_hledatSekundy > 0 && s_findSekundy > 0)
        state.counters["hledat_to_find_ratio"] = s_hledatSekundy / s_findSekundy;
}

} // namespace

BENCHMARK(BM_SouboryBridgeHledat)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FindIname)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Deleting the QTemporaryDir removes the generated tree.
    delete s_strom;
    return 0;
}
