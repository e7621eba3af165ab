// A task's start to its first progress ("Relace navázána.", the agent's
// session line, which it prints before it asks its model anything) with the
// real Codex and Claude Code, on the bubblewrap and the Landlock road, in a
// home whose agent state is empty and in one that holds what months of use
// leave (settings, plugins and skills of 8 MiB, 20 MiB of sessions, a
// ~/.claude.json of 10,000 projects); the detection alone (the version and
// login probes); and the probes of one start of the app (the login shell,
// the package managers, both agents side by side), with the processor time
// of the processes they started. The model's address leads nowhere, so each
// task is cancelled once its first progress came. A program that is not
// installed, or a road that does not run here, is skipped.
#include "QtBenchmarkMain.h"
#include "AgentRunner.h"
#include "RunTask.h"
#include "ShellEnvironment.h"
#include "UsedAgentState.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Setting {
    QTemporaryDir dir{QDir::tempPath() + "/mivora-bench-start-XXXXXX"};
    QString home;
    QString folder;
    QProcessEnvironment env;
    std::unique_ptr<ShellEnvironment> shell;

    explicit Setting(bool used)
    {
        home = dir.path();
        folder = home + "/project";
        QDir().mkpath(folder);
        QDir().mkpath(home + "/.claude");
        QDir().mkpath(home + "/.codex");
        QDir().mkpath(home + "/tmp");
        writeBenchFile(
            home + "/.codex/config.toml",
            "model = \"m\"\nmodel_provider = \"none\"\n[model_providers.none]\nname = \"none\"\n"
            "base_url = \"http://127.0.0.1:9/v1\"\nwire_api = \"responses\"\nenv_key = \"OPENAI_API_KEY\"\n");
        if (used)
            fillUsedAgentState(home);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("TMPDIR", home + "/tmp");
        env.insert("ANTHROPIC_BASE_URL", "http://127.0.0.1:9");
        env.insert("ANTHROPIC_API_KEY", "sk-ant-dummy");
        env.insert("OPENAI_API_KEY", "sk-dummy");
        env.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
        env.insert("DISABLE_TELEMETRY", "1");
        shell = freshShell();
        useHome();
        mivoratest::run(shell->loginPATH()); // the search path is learnt once per start of the app
    }

    [[nodiscard]] std::unique_ptr<ShellEnvironment> freshShell() const
    {
        return std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, home, std::nullopt});
    }

    void useHome() const { qputenv("HOME", QFile::encodeName(home)); }
};

Setting &setting(bool used = false)
{
    static Setting s_empty(false);
    static Setting s_used(true);
    return used ? s_used : s_empty;
}

const char *const s_tools[] = {"codex", "claude-code"};
const char *const s_programs[] = {"codex", "claude"};
const AgentSandbox::Mode s_roads[] = {AgentSandbox::Mode::Automatic, AgentSandbox::Mode::WithoutBubblewrap};

bool prepared(benchmark::State &state, AgentRunner::Environment &environment, const Setting &where)
{
    const int tool = int(state.range(0));
    if (QStandardPaths::findExecutable(QString::fromLatin1(s_programs[tool])).isEmpty()) {
        state.SkipWithError("not installed");
        return false;
    }
    where.useHome();
    environment.shell = where.shell.get();
    environment.sandbox = s_roads[state.range(1)];
    if (!AgentSandbox::unavailable(environment.sandbox, QString()).isEmpty()) {
        state.SkipWithError("no sandbox on this road here");
        return false;
    }
    return true;
}

void BM_TaskStartToFirstProgress(benchmark::State &state)
{
    AgentRunner::Environment environment;
    const Setting &where = setting(state.range(2) != 0);
    if (!prepared(state, environment, where))
        return;
    const QString tool = QString::fromLatin1(s_tools[state.range(0)]);
    for (auto _ : state) {
        AgentRunner runner(environment);
        QElapsedTimer clock;
        std::optional<qint64> first;
        bool ended = false;
        QString failure;
        QEventLoop loop;
        clock.start();
        QCoro::connect(mivoratest::capture(runner.spustUkol(
                           tool, QStringLiteral("Say hello."), where.folder, QStringLiteral("req"),
                           *lintrel::Uuid::fromText("6F9619FF-8B86-D011-B42D-00C04FC964FF"), std::nullopt, {},
                           [&](const QString &) {
                               if (!first) {
                                   first = clock.nsecsElapsed();
                                   runner.zrus();
                               }
                           })),
                       &loop, [&](auto outcome) {
                           if (!first && outcome.error)
                               failure = QString::fromStdString(mivoratest::errorText(outcome.error));
                           ended = true;
                           loop.quit();
                       });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
        if (!first) {
            state.SkipWithError(("no progress: " + failure).toStdString().c_str());
            return;
        }
        state.SetIterationTime(double(*first) / 1e9);
    }
}

void BM_Detection(benchmark::State &state)
{
    AgentRunner::Environment environment;
    if (!prepared(state, environment, setting()))
        return;
    const QString tool = QString::fromLatin1(s_tools[state.range(0)]);
    for (auto _ : state) {
        AgentRunner runner(environment);
        const lintrel::AgentStatus status = mivoratest::run(runner.zjisti(tool));
        if (!status.installed) {
            state.SkipWithError(status.problem.value_or("not usable").c_str());
            return;
        }
    }
}

// The processor time of this process (RUSAGE_SELF) or of the children it
// has reaped (RUSAGE_CHILDREN).
double seconds(int who)
{
    struct rusage usage {};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole machine's busy processor time (every core, every process): the
// probes' processes run in sandboxes whose inner processes are reaped
// where getrusage does not see them. Measured on an otherwise idle machine.
double machineSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    // cpu user nice system idle iowait irq softirq steal
    double busy = 0;
    for (int i : {1, 2, 3, 6, 7, 8})
        busy += fields.value(i).toDouble();
    return busy / double(::sysconf(_SC_CLK_TCK));
}

// One start of the app: the search path learnt anew (login shell, package
// managers), then both agents detected side by side, as the app does.
void BM_StartUpProbes(benchmark::State &state)
{
    const Setting &where = setting();
    where.useHome();
    double children = 0;
    double own = 0;
    double machine = 0;
    for (auto _ : state) {
        const double machineBefore = machineSeconds();
        const double childrenBefore = seconds(RUSAGE_CHILDREN);
        const double ownBefore = seconds(RUSAGE_SELF);
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<ShellEnvironment> shell = where.freshShell();
        mivoratest::run(shell->loginPATH());
        AgentRunner::Environment environment;
        environment.shell = shell.get();
        AgentRunner runner(environment);
        QCoro::Task<lintrel::AgentStatus> claude = runner.zjisti(QStringLiteral("claude-code"));
        QCoro::Task<lintrel::AgentStatus> codex = runner.zjisti(QStringLiteral("codex"));
        mivoratest::run(std::move(claude));
        mivoratest::run(std::move(codex));
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        children += seconds(RUSAGE_CHILDREN) - childrenBefore;
        own += seconds(RUSAGE_SELF) - ownBefore;
        machine += machineSeconds() - machineBefore;
    }
    state.counters["children_cpu_ms"] = benchmark::Counter(children * 1000, benchmark::Counter::kAvgIterations);
    state.counters["machine_cpu_ms"] = benchmark::Counter(machine * 1000, benchmark::Counter::kAvgIterations);
    state.counters["own_cpu_ms"] = benchmark::Counter(own * 1000, benchmark::Counter::kAvgIterations);
}

} // namespace

// Codex refuses the Landlock road; Claude Code runs on both.
BENCHMARK(BM_TaskStartToFirstProgress)
    ->ArgNames({"tool", "road", "state"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({1, 1, 1})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Detection)
    ->ArgNames({"tool", "road"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpProbes)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
