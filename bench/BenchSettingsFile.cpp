// One settings change: adding an allowed folder through Slozky and removing
// it again, each a write of the settings file, with the app's writer and
// with the former one (Qt's own INI format straight on the file, as the app
// wrote before it read and wrote the text itself), taken in turns so both
// see the same machine. The ratio is reported (target: within 1.2x), for
// the file in the user's configuration folder and in memory.
#include "QtBenchmarkMain.h"
#include "SettingsFile.h"
#include "Slozky.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The writer the app had before: QSettings' IniFormat on the file itself.
std::shared_ptr<QSettings> formerWriter(const QString &path)
{
    auto settings = std::make_shared<QSettings>(path, QSettings::IniFormat);
    settings->setFallbacksEnabled(false);
    return settings;
}

// A user's settings: a relay, a language, a voice, a dozen allowed folders.
struct World {
    QTemporaryDir dir;
    QString added;
    std::unique_ptr<Slozky> current;
    std::unique_ptr<Slozky> former;

    explicit World(const QString &base) : dir(base + QStringLiteral("/mivora-bench-settings-XXXXXX"))
    {
        QStringList folders;
        for (int i = 0; i < 12; ++i) {
            folders.append(dir.filePath(QStringLiteral("projects/project-%1").arg(i)));
            QDir().mkpath(folders.last());
        }
        added = dir.filePath(QStringLiteral("projects/added"));
        QDir().mkpath(added);
        const auto fill = [&folders](QSettings &settings) {
            settings.setValue(QStringLiteral("relay.adresa"), QStringLiteral("https://relay.example.com"));
            settings.setValue(QStringLiteral("app.language"), QStringLiteral("en"));
            settings.setValue(QStringLiteral("app.language.mode"), QStringLiteral("en"));
            settings.setValue(QStringLiteral("voice.name"), QStringLiteral("cedar"));
            settings.setValue(QStringLiteral("integration.calendar.enabled"), true);
            settings.sync();
        };
        const SettingsFile::Opened opened = SettingsFile::open(dir.filePath(QStringLiteral("current/Mivora.ini")));
        fill(*opened.settings);
        current = std::make_unique<Slozky>(opened.settings);
        current->addChosen(folders);
        QDir().mkpath(dir.filePath(QStringLiteral("former")));
        const std::shared_ptr<QSettings> settings = formerWriter(dir.filePath(QStringLiteral("former/Mivora.ini")));
        fill(*settings);
        former = std::make_unique<Slozky>(settings);
        former->addChosen(folders);
    }
};

double addAndRemove(Slozky &folders, const QString &added)
{
    const auto start = Clock::now();
    folders.addChosen({added});
    folders.odebrat(added);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Arg 0: the user's configuration folder; 1: a folder in memory.
void BM_AddAndRemoveFolder(benchmark::State &state)
{
    const QString base = state.range(0) == 0 || !QFileInfo(QStringLiteral("/dev/shm")).isDir()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : QStringLiteral("/dev/shm");
    QDir().mkpath(base);
    World world(base);
    double current = 0;
    double former = 0;
    for (auto _ : state) {
        const double now = addAndRemove(*world.current, world.added);
        former += addAndRemove(*world.former, world.added);
        current += now;
        state.SetIterationTime(now);
    }
    const double iterations = double(state.iterations());
    state.counters["current_us"] = current / iterations * 1e6;
    state.counters["former_us"] = former / iterations * 1e6;
    state.counters["ratio"] = former > 0 ? current / former : 0;
}
BENCHMARK(BM_AddAndRemoveFolder)->Arg(0)->Arg(1)->UseManualTime()->Iterations(500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
