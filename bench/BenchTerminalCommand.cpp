// One terminal command (`ls` in a small allowed folder, inside bubblewrap)
// with and without a second allowed folder of 100,000 files in 5,000
// folders, taken in turns so both see the same machine; the ratio is
// reported (target: within 1.3x). Beside it, the first examination of the
// large folder against `find` walking the same tree.
#include "ProcessRunner.h"
#include "FolderCheck.h"
#include "QtBenchmarkMain.h"
#include "ShellEnvironment.h"
#include "Slozky.h"
#include "TerminalBridge.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct World {
    QTemporaryDir dir{QDir::tempPath() + "/mivora-bench-terminal-XXXXXX"};
    QString root = dir.path();
    std::unique_ptr<ShellEnvironment> shell;
    std::unique_ptr<Slozky> smallOnly;
    std::unique_ptr<Slozky> withLarge;

    World()
    {
        QDir(root).mkpath("proj/src");
        for (int f = 0; f < 20; ++f)
            ::close(::open(QFile::encodeName(root + "/proj/src/f" + QString::number(f)).constData(),
                           O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        const QByteArray large = QFile::encodeName(root + "/velka");
        for (int d = 0; d < 5000; ++d) {
            const QByteArray folder = large + "/d" + QByteArray::number(d % 50) + "/s" + QByteArray::number(d);
            QDir().mkpath(QFile::decodeName(folder));
            for (int f = 0; f < 20; ++f)
                ::close(::open((folder + "/soubor-" + QByteArray::number(f) + ".txt").constData(),
                               O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", root);
        shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, root, QStringList()});
        smallOnly = std::make_unique<Slozky>(std::make_shared<QSettings>(root + "/a.ini", QSettings::IniFormat), QString());
        smallOnly->addChosen({root + "/proj"});
        withLarge = std::make_unique<Slozky>(std::make_shared<QSettings>(root + "/b.ini", QSettings::IniFormat), QString());
        withLarge->addChosen({root + "/proj", root + "/velka"});
        // Folders changed within the last two seconds are read again on
        // every check; a real folder has been there for longer.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }

    // With two folders allowed the command names the folder it runs in,
    // as the phone does: by the folder's name.
    QString project() const { return QStringLiteral("proj"); }

    TerminalBridge::Environment environment() const
    {
        TerminalBridge::Environment p;
        p.shell = shell.get();
        return p;
    }
};

QCoro::Task<bool> runCommand(const Slozky *slozky, QString folder, TerminalBridge::Environment prostredi)
{
    ProcessRunner runner;
    auto beh = TerminalBridge::spustit(QStringLiteral("ls"), {QStringLiteral("src")}, folder, slozky, &runner,
                                       std::move(prostredi));
    // An exception would leave QCoro::waitFor waiting forever: report it.
    try {
        const TerminalBridge::Vysledek vysledek = co_await std::move(beh);
        if (vysledek.navratovyKod != 0)
            std::fprintf(stderr, "the command ended with %d: %s\n", vysledek.navratovyKod, qPrintable(vysledek.chyby));
        co_return vysledek.navratovyKod == 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "the command failed: %s\n", e.what());
    }
    co_return false;
}

World &world()
{
    static World s_world;
    return s_world;
}

void BM_TerminalCommandWithLargeFolder(benchmark::State &state)
{
    World &s = world();
    // The first command of each kind fills the caches (bubblewrap's trial
    // run, the folder tree); what is measured is every command after it.
    if (!QCoro::waitFor(runCommand(s.smallOnly.get(), s.project(), s.environment())) || !QCoro::waitFor(runCommand(s.withLarge.get(), s.project(), s.environment()))) {
        state.SkipWithError("the command failed");
        return;
    }
    Clock::duration without{};
    Clock::duration with{};
    for (auto _ : state) {
        const auto a = Clock::now();
        const bool ok1 = QCoro::waitFor(runCommand(s.smallOnly.get(), s.project(), s.environment()));
        const auto b = Clock::now();
        const bool ok2 = QCoro::waitFor(runCommand(s.withLarge.get(), s.project(), s.environment()));
        const auto c = Clock::now();
        if (!ok1 || !ok2) {
            state.SkipWithError("the command failed");
            break;
        }
        without += b - a;
        with += c - b;
    }
    const double n = double(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["small_only_ms"] = ms(without);
    state.counters["with_100k_ms"] = ms(with);
    state.counters["ratio"] = ms(without) > 0 ? ms(with) / ms(without) : 0;
}
BENCHMARK(BM_TerminalCommandWithLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// The check of the unchanged large folder alone, as every command does it.
void BM_CachedCheckOfLargeFolder(benchmark::State &state)
{
    World &s = world();
    FolderCheck proverka;
    const QString large = s.root + "/velka";
    static_cast<void>(proverka.check(large));
    for (auto _ : state) {
        const auto vysledek = proverka.check(large);
        benchmark::DoNotOptimize(vysledek.entries);
    }
}
BENCHMARK(BM_CachedCheckOfLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(40);

// The first examination, against `find` over the same tree.
void BM_FirstCheckOfLargeFolder(benchmark::State &state)
{
    World &s = world();
    const QString large = s.root + "/velka";
    Clock::duration first{};
    Clock::duration find{};
    for (auto _ : state) {
        const auto a = Clock::now();
        FolderCheck proverka;
        const auto vysledek = proverka.check(large);
        benchmark::DoNotOptimize(vysledek.entries);
        const auto b = Clock::now();
        QProcess proces;
        proces.start("find", {large, "-name", "zadny-takovy"});
        proces.waitForFinished(-1);
        const auto c = Clock::now();
        first += b - a;
        find += c - b;
    }
    const double n = double(state.iterations());
    const auto ms = [n](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count() / n; };
    state.counters["first_check_ms"] = ms(first);
    state.counters["find_ms"] = ms(find);
    state.counters["ratio"] = ms(find) > 0 ? ms(first) / ms(find) : 0;
}
BENCHMARK(BM_FirstCheckOfLargeFolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
