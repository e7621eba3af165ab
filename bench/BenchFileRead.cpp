// The phone's read of a small file with two names (a hard link) against an
// ordinary read of the same size, with the home's credential stores holding
// 10,000 or 200,000 entries, in a steady state and right after a store
// changed (a file made and removed in a browser profile before each read,
// untimed). The second name makes the bridge look the file up among the
// stores' files. A row of two names reads an ordinary file beside each of
// its reads, after the same change, in turns first and second; the ratio
// of the two times is the counter two_names_to_ordinary.
// names:1 reads a file whose names are older than the stores' index, names:2
// one whose second name was made after the index was built (as every hard
// link made while the app runs is) and which changed (its mode) just before
// each read (untimed), so it is younger than whatever the index took in; the
// ordinary file beside it changes with it.
// waits counts the reads that waited for the index's thread.
//
// BM_StoreChange times what one change in a store costs the app: a file made
// in the browser profile and linked into the allowed folder, then read there
// (the read waits until the index has taken the file in, and is refused);
// the time is the read's. cpu_ms is the processor time of the whole
// process, the index's thread included, per change and the 200 ms after it.
// (The index is not there in builds older than it, which the figures
// compare with: the counter is then left out.)
#if __has_include("CredentialStoreIndex.h")
#include "CredentialStoreIndex.h"
#define MIVORA_BENCH_STORE_INDEX 1
#endif
#include "QtBenchmarkMain.h"
#include "Slozky.h"
#include "SouboryBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <thread>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void touch(const QByteArray &path, const QByteArray &content = QByteArray())
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (!content.isEmpty() && ::write(fd, content.constData(), size_t(content.size())) < 0)
            qWarning("write failed");
        ::close(fd);
    }
}

// A home whose stores hold `entries` files (a browser profile, a key folder
// and an agent's session logs), an allowed folder with a file of one name
// and a file of two.
struct Home {
    QTemporaryDir dir{QDir::tempPath() + "/mivora-bench-home-XXXXXX"};
    QString home;
    QString folder;
    std::unique_ptr<QTemporaryDir> settingsDir = std::make_unique<QTemporaryDir>();
    std::unique_ptr<Slozky> slozky;

    explicit Home(int entries)
    {
        home = QFileInfo(dir.path()).canonicalFilePath();
        folder = home + "/proj";
        QDir(home).mkpath("proj");
        QDir(home).mkpath(".ssh");
        touch(QFile::encodeName(home + "/.ssh/id_ed25519"), "key\n");
        const int perFolder = 200;
        for (int d = 0; d * perFolder < entries; ++d) {
            const QString sub =
                (d % 2 ? "/.mozilla/firefox/p/storage/" : "/.codex/sessions/2026/01/") + QString::number(d);
            QDir().mkpath(home + sub);
            const QByteArray base = QFile::encodeName(home + sub);
            for (int f = 0; f < perFolder && d * perFolder + f < entries; ++f)
                touch(base + "/rollout-" + QByteArray::number(f) + ".jsonl");
        }
        const QByteArray text(2000, 'x');
        touch(QFile::encodeName(folder + "/one.txt"), text);
        touch(QFile::encodeName(folder + "/two.txt"), text);
        if (::link(QFile::encodeName(folder + "/two.txt").constData(),
                   QFile::encodeName(folder + "/also-two.txt").constData())
            != 0)
            qWarning("link failed");
        slozky = std::make_unique<Slozky>(
            std::make_shared<QSettings>(settingsDir->filePath("s.ini"), QSettings::IniFormat), QString());
        slozky->addChosen({folder});
        // The files are older than any index built from here on, as a
        // user's files are.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    }

    // A store's change, as a browser saving its session makes.
    // A file whose second name is made now, after the index was built.
    void linkYoung()
    {
        if (young)
            return;
        young = true;
        touch(QFile::encodeName(folder + "/young.txt"), QByteArray(2000, 'x'));
        if (::link(QFile::encodeName(folder + "/young.txt").constData(),
                   QFile::encodeName(folder + "/also-young.txt").constData())
            != 0)
            qWarning("link failed");
    }

    bool young = false;

    void changeStore() const
    {
        const QByteArray saved = QFile::encodeName(home + "/.mozilla/firefox/p/storage/1/saved.tmp");
        touch(saved, "x");
        ::unlink(saved.constData());
    }
};

Home &home(int entries)
{
    static std::map<int, std::unique_ptr<Home>> s_homes;
    auto &made = s_homes[entries];
    if (!made)
        made = std::make_unique<Home>(entries);
    qputenv("HOME", QFile::encodeName(made->home));
    return *made;
}

void BM_FileRead(benchmark::State &state)
{
    const int names = int(state.range(0));
    const bool twoNames = names != 0;
    const int entries = int(state.range(1));
    const bool changed = state.range(2) != 0;
    Home &h = home(entries);
    // Once before timing: the first read of a doubly-named file builds the
    // stores' index, which later reads keep.
    benchmark::DoNotOptimize(SouboryBridge::precist(QStringLiteral("two.txt"), std::nullopt, *h.slozky));
    if (names == 2)
        h.linkYoung();
    const QString name = names == 2 ? QStringLiteral("young.txt")
                         : twoNames ? QStringLiteral("two.txt")
                                    : QStringLiteral("one.txt");
    benchmark::DoNotOptimize(SouboryBridge::precist(name, std::nullopt, *h.slozky));
    std::chrono::steady_clock::duration spent{};
    std::chrono::steady_clock::duration ordinary{};
#ifdef MIVORA_BENCH_STORE_INDEX
    const int waits = CredentialStoreIndex::shared().waitsForUpdates();
#endif
    const QByteArray young = QFile::encodeName(h.folder + "/young.txt");
    const QByteArray one = QFile::encodeName(h.folder + "/one.txt");
    const auto timed = [&h](const QString &file) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SouboryBridge::precist(file, std::nullopt, *h.slozky));
        return std::chrono::steady_clock::now() - start;
    };
    for (auto _ : state) {
        const int mode = state.iterations() % 2 ? 0600 : 0644;
        if (changed || names == 2) {
            state.PauseTiming();
            if (changed)
                h.changeStore();
            // The ordinary file beside it changes too: the two reads differ
            // in the second name alone.
            if (names == 2 && (::chmod(young.constData(), mode) != 0 || ::chmod(one.constData(), mode) != 0))
                state.SkipWithError("no change of mode");
            state.ResumeTiming();
        }
        // A file with two names is read with an ordinary read beside it,
        // after the same change, first one then the other: the ratio is
        // not that of two moments of the machine.
        if (twoNames && state.iterations() % 2) {
            ordinary += timed(QStringLiteral("one.txt"));
            spent += timed(name);
        } else {
            spent += timed(name);
            if (twoNames)
                ordinary += timed(QStringLiteral("one.txt"));
        }
    }
    const double perRead = std::chrono::duration<double>(spent).count() / double(state.iterations());
    state.counters["read_us"] = perRead * 1e6;
    // Reads that waited for the index's thread, whatever the load.
#ifdef MIVORA_BENCH_STORE_INDEX
    state.counters["waits"] = CredentialStoreIndex::shared().waitsForUpdates() - waits;
#endif
    if (twoNames && ordinary.count() > 0)
        state.counters["two_names_to_ordinary"] =
            std::chrono::duration<double>(spent).count() / std::chrono::duration<double>(ordinary).count();
}

double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_StoreChange(benchmark::State &state)
{
    Home &h = home(int(state.range(0)));
    benchmark::DoNotOptimize(SouboryBridge::precist(QStringLiteral("two.txt"), std::nullopt, *h.slozky));
    std::vector<QByteArray> made;
    double processor = 0;
    for (auto _ : state) {
        // A new file each time (a removed one's inode would come back).
        const QByteArray name = "session-" + QByteArray::number(qulonglong(made.size()));
        made.push_back(QFile::encodeName(h.home + "/.mozilla/firefox/p/storage/1/") + name + ".tmp");
        made.push_back(QFile::encodeName(h.folder + "/") + name + ".txt");
        const double before = processorSeconds();
        const auto start = std::chrono::steady_clock::now();
        touch(made[made.size() - 2], "x");
        if (::link(made[made.size() - 2].constData(), made.back().constData()) != 0)
            state.SkipWithError("no hard link");
        bool read = false;
        try {
            benchmark::DoNotOptimize(SouboryBridge::precist(QFile::decodeName(name + ".txt"), std::nullopt, *h.slozky));
            read = true;
        } catch (const std::exception &) {
            // refused, as it should be
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // What the index does after the answer counts too.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        processor += processorSeconds() - before;
        if (read)
            state.SkipWithError("a store's file was read");
    }
    for (const QByteArray &path : made)
        ::unlink(path.constData());
    state.counters["cpu_ms"] = processor * 1000 / double(state.iterations());
}

} // namespace

BENCHMARK(BM_StoreChange)
    ->ArgNames({"store_entries"})
    ->Arg(10000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FileRead)
    ->ArgNames({"names", "store_entries", "store_changed"})
    ->Args({0, 10000, 0})
    ->Args({1, 10000, 0})
    ->Args({2, 10000, 0})
    ->Args({0, 10000, 1})
    ->Args({1, 10000, 1})
    ->Args({2, 10000, 1})
    ->Args({0, 200000, 0})
    ->Args({1, 200000, 0})
    ->Args({2, 200000, 0})
    ->Args({0, 200000, 1})
    ->Args({1, 200000, 1})
    ->Args({2, 200000, 1})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
