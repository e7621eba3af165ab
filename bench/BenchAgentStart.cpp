// A task's start to its first progress ("Relace navázána.", the agent's
// session line, which it prints before it asks its model anything) with the
// real Codex and Claude Code, on the bubblewrap and the Landlock road, and
// the detection alone (the version and login probes). The model's address
// leads nowhere, so each task is cancelled once its first progress came.
// A program that is not installed, or a road that does not run here, is
// skipped.
#include "QtBenchmarkMain.h"
#include "AgentRunner.h"
#include "RunTask.h"
#include "ShellEnvironment.h"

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

namespace {

struct Setting {
    QTemporaryDir dir{QDir::tempPath() + "/mivora-bench-start-XXXXXX"};
    QString home;
    QString folder;
    std::unique_ptr<ShellEnvironment> shell;

    Setting()
    {
        home = dir.path();
        folder = home + "/project";
        QDir().mkpath(folder);
        QDir().mkpath(home + "/.claude");
        QDir().mkpath(home + "/.codex");
        QDir().mkpath(home + "/tmp");
        QFile config(home + "/.codex/config.toml");
        if (config.open(QIODevice::WriteOnly))
            config.write(
                "model = \"m\"\nmodel_provider = \"none\"\n[model_providers.none]\nname = \"none\"\n"
                "base_url = \"http://127.0.0.1:9/v1\"\nwire_api = \"responses\"\nenv_key = \"OPENAI_API_KEY\"\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("TMPDIR", home + "/tmp");
        env.insert("ANTHROPIC_BASE_URL", "http://127.0.0.1:9");
        env.insert("ANTHROPIC_API_KEY", "sk-ant-dummy");
        env.insert("OPENAI_API_KEY", "sk-dummy");
        env.insert("CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1");
        env.insert("DISABLE_TELEMETRY", "1");
        qputenv("HOME", QFile::encodeName(home));
        shell = std::make_unique<ShellEnvironment>(ShellEnvironment::Sources{env, home, std::nullopt});
        mivoratest::run(shell->loginPATH()); // the search path is learnt once per start of the app
    }
};

Setting &setting()
{
    static Setting s_setting;
    return s_setting;
}

const char *const s_tools[] = {"codex", "claude-code"};
const char *const s_programs[] = {"codex", "claude"};
const AgentSandbox::Mode s_roads[] = {AgentSandbox::Mode::Automatic, AgentSandbox::Mode::WithoutBubblewrap};

bool prepared(benchmark::State &state, AgentRunner::Environment &environment)
{
    const int tool = int(state.range(0));
    if (QStandardPaths::findExecutable(QString::fromLatin1(s_programs[tool])).isEmpty()) {
        state.SkipWithError("not installed");
        return false;
    }
    environment.shell = setting().shell.get();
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
    if (!prepared(state, environment))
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
                           tool, QStringLiteral("Say hello."), setting().folder, QStringLiteral("req"),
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
    if (!prepared(state, environment))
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

} // namespace

// Codex refuses the Landlock road; Claude Code runs on both.
BENCHMARK(BM_TaskStartToFirstProgress)
    ->ArgNames({"tool", "road"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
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

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
