// The app's part of an agent's task, with fake agents that answer at once,
// so what is timed is the app's own work around the agent.
//
// BM_TaskStart: a whole task of Codex (agent:0) or Claude Code (agent:1) on
// the bubblewrap (road:0) or the Landlock road (road:1), in a home whose
// agent state is empty (state:0) or holds what months of use leave
// (state:1: plugins of 8 MiB, 20 MiB of sessions, a ~/.claude.json of
// 10,000 projects).
//
// BM_ResumedTask: a task that resumes a session of 1, 50 or 200 MiB, in a
// home whose history holds 100,000 lines; the fake agent adds two lines to
// the session and one to the history, as the real programs do.
//
// BM_FirstTask: the first task after the app's start (the agent's status
// asked first, as the window does), Codex or Claude Code on either road, in
// a home whose credential stores hold 200,000 entries (a browser profile's):
// nothing the app builds once for later tasks stands yet. Only the first
// row a process runs is a first task: run one row per process (a filter).
//
// The time is the task's, from its start to its answer; cpu_ms is the
// processor time this process (the app's part: every thread of it) spent
// on it, the agent's own processes left out.
//
// Run it in a private session, as the tests run:
//   scripts/private-session.sh build/bench/BenchAgentTask
#include "AgentRunner.h"
#include "FakeAgent.h"
#include "QtBenchmarkMain.h"
#include "RunTask.h"
#include "UsedAgentState.h"

#include "LintrelShared/base/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <ctime>
#include <exception>
#include <map>
#include <memory>

namespace {

constexpr qint64 s_megabyte = 1024 * 1024; // a MiB
const char *const s_session = "3b241101-e2bb-4255-8caf-4136c566a962";

double processorSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

const char *const s_tools[] = {"codex", "claude-code"};
const char *const s_programs[] = {"codex", "claude"};

// The final lines of each agent, with the session they belong to.
QString answerLines(int agent)
{
    return agent == 0 ? QStringLiteral(R"(printf '%s\n' '{"type":"thread.started","thread_id":"%1"}' )"
                                       R"('{"type":"turn.completed","text":"Hotovo."}')")
                            .arg(QLatin1String(s_session))
                      : QStringLiteral(R"(printf '%s\n' '{"type":"result","subtype":"success","is_error":false,)"
                                       R"("result":"Hotovo.","session_id":"%1"}')")
                            .arg(QLatin1String(s_session));
}

struct Home {
    FakeAgent fake;
    AgentRunner::Environment environment;

    Home()
    {
        environment.shell = &fake.shell();
        fake.confine(environment);
        for (const char *program : s_programs) {
            fake.install(QString::fromLatin1(program));
            fake.setVersion(QString::fromLatin1(program), QStringLiteral("1.0.0\n"));
        }
    }

    void use() const { qputenv("HOME", QFile::encodeName(fake.home())); }
};

// `entries` files in a browser profile of the home `home`.
void fillBrowserProfile(const QString &home, int entries)
{
    constexpr int s_perFolder = 200;
    for (int d = 0; d * s_perFolder < entries; ++d) {
        const QString folder = home + QStringLiteral("/.mozilla/firefox/p/storage/%1").arg(d);
        QDir().mkpath(folder);
        for (int f = 0; f < s_perFolder && d * s_perFolder + f < entries; ++f) {
            QFile file(folder + QStringLiteral("/f%1").arg(f));
            (void)file.open(QIODevice::WriteOnly);
        }
    }
}

// One home per kind, made once: 0 empty, 1 used, 2 for the resumes, 3 used
// with large credential stores.
Home &home(int kind)
{
    static std::map<int, std::unique_ptr<Home>> s_homes;
    auto &made = s_homes[kind];
    if (!made) {
        made = std::make_unique<Home>();
        if (kind == 3)
            fillBrowserProfile(made->fake.home(), 200000);
        if (kind == 1 || kind == 3)
            fillUsedAgentState(made->fake.home());
    }
    made->use();
    return *made;
}

// Runs one task with `runner` (the app keeps one for all its tasks), timed
// as the iteration's when `timed`; false (and the state skipped) when it
// gave no answer.
bool runTask(benchmark::State &state, const Home &h, AgentRunner &runner, int agent, std::optional<QString> session,
             double &processor, bool timed = true)
{
    const double before = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    QString answer;
    try {
        answer = mivoratest::run(runner.spustUkol(
                                     QString::fromLatin1(s_tools[agent]), QStringLiteral("Pokračuj."), h.fake.project(),
                                     QStringLiteral("req-1"), lintrel::Uuid::random(), std::move(session),
                                     [](const QString &) {}, [](const QString &) {}))
                     .first;
    } catch (const std::exception &e) {
        answer = QString::fromUtf8(e.what());
    }
    if (timed)
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    processor += processorSeconds() - before;
    QCoreApplication::processEvents();
    if (answer != QStringLiteral("Hotovo.")) {
        state.SkipWithError(("the task did not end with its answer: " + answer.left(300)).toStdString().c_str());
        return false;
    }
    return true;
}

void BM_TaskStart(benchmark::State &state)
{
    const int agent = int(state.range(0));
    Home &h = home(int(state.range(2)));
    AgentRunner::Environment environment = h.environment;
    environment.sandbox = state.range(1) == 0 ? AgentSandbox::Mode::Automatic : AgentSandbox::Mode::WithoutBubblewrap;
    h.fake.setRun(QString::fromLatin1(s_programs[agent]), answerLines(agent));
    double processor = 0;
    AgentRunner runner(environment);
    // The app asks each agent's status when it starts, for its window; and
    // what is timed is a start in a running app, not the first task after
    // the app's own start (the stores' index being built then, the login
    // files read the first time).
    mivoratest::run(runner.zjisti(QString::fromLatin1(s_tools[agent])));
    double warmUp = 0;
    if (!runTask(state, h, runner, agent, std::nullopt, warmUp, false))
        return;
    for (auto _ : state) {
        if (!runTask(state, h, runner, agent, std::nullopt, processor))
            return;
    }
    state.counters["cpu_ms"] = processor * 1000 / double(state.iterations());
}

void BM_FirstTask(benchmark::State &state)
{
    const int agent = int(state.range(0));
    Home &h = home(3);
    AgentRunner::Environment environment = h.environment;
    environment.sandbox = state.range(1) == 0 ? AgentSandbox::Mode::Automatic : AgentSandbox::Mode::WithoutBubblewrap;
    h.fake.setRun(QString::fromLatin1(s_programs[agent]), answerLines(agent));
    double processor = 0;
    AgentRunner runner(environment);
    mivoratest::run(runner.zjisti(QString::fromLatin1(s_tools[agent])));
    for (auto _ : state) {
        if (!runTask(state, h, runner, agent, std::nullopt, processor))
            return;
    }
    state.counters["cpu_ms"] = processor * 1000 / double(state.iterations());
}

// Claude Code's folder of a project's sessions: the path with every
// character but letters and digits made a dash.
QString projectKey(const QString &folder)
{
    QString key = folder;
    return key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("-"));
}

// A session's lines up to `bytes`: turns of the user and the model as the
// programs write them, a kilobyte of text each.
QByteArray sessionLines(int agent, const QString &folder, qint64 bytes)
{
    const QByteArray text = QByteArray("Upravil jsem soubor main.cpp a přidal test. ").repeated(24);
    const QByteArray cwd = QFile::encodeName(folder);
    QByteArray out;
    out.reserve(bytes + 4096);
    for (qint64 i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (agent == 0) {
            out += R"({"timestamp":"2026-12-01T10:00:00.000Z","type":"response_item","payload":{"type":"message",)"
                   R"("role":")"
                   + QByteArray(i % 2 ? "assistant" : "user") + R"(","content":[{"type":"output_text","text":")" + text
                   + n + "\"}]}}\n";
        } else {
            out += R"({"parentUuid":"p-)" + n + R"(","isSidechain":false,"userType":"external","cwd":")" + cwd
                   + R"(","sessionId":")" + s_session + R"(","version":"2.1.348","type":")"
                   + QByteArray(i % 2 ? "assistant" : "user") + R"(","message":{"role":")"
                   + QByteArray(i % 2 ? "assistant" : "user") + R"(","content":[{"type":"text","text":")" + text + n
                   + R"("}]},"uuid":"u-)" + n + R"(","timestamp":"2026-12-01T10:00:00.000Z"})" + "\n";
        }
    }
    return out;
}

// A history of `lines` prompts, in the agent's own form.
QByteArray historyLines(int agent, const QString &folder, int lines)
{
    QByteArray out;
    for (int i = 0; i < lines; ++i) {
        out += agent == 0 ? R"({"session_id":"s-)" + QByteArray::number(i % 500)
                                + R"(","ts":1764583200,"text":"oprav sestavení )" + QByteArray::number(i) + "\"}\n"
                          : R"({"display":"oprav sestavení )" + QByteArray::number(i)
                                + R"(","pastedContents":{},"timestamp":1764583200000,"project":")"
                                + QFile::encodeName(folder) + "\"}\n";
    }
    return out;
}

// Where the agent keeps the session in `stateFolder`.
QString sessionFile(int agent, const QString &stateFolder, const QString &folder)
{
    return agent == 0 ? stateFolder
                            + QStringLiteral("/sessions/2026/12/01/rollout-2026-12-01T10-00-00-%1.jsonl")
                                  .arg(QLatin1String(s_session))
                      : stateFolder
                            + QStringLiteral("/projects/%1/%2.jsonl").arg(projectKey(folder), QLatin1String(s_session));
}

void BM_ResumedTask(benchmark::State &state)
{
    const int agent = int(state.range(0));
    const qint64 megabytes = state.range(1);
    Home &h = home(2);
    const QString folder = h.fake.project();
    const QString program = QString::fromLatin1(s_programs[agent]);
    const QString userState = h.fake.home() + (agent == 0 ? QStringLiteral("/.codex") : QStringLiteral("/.claude"));
    // The session of this size, made afresh: a larger one of an earlier row
    // would stay otherwise.
    writeBenchFile(sessionFile(agent, userState, folder), sessionLines(agent, folder, megabytes * s_megabyte));
    if (!QFile::exists(userState + QStringLiteral("/history.jsonl")))
        writeBenchFile(userState + QStringLiteral("/history.jsonl"), historyLines(agent, folder, 100000));
    // The agent finds its state where the app tells it, or in the home.
    const QString variable = agent == 0 ? QStringLiteral("CODEX_HOME") : QStringLiteral("CLAUDE_CONFIG_DIR");
    const QString where = QStringLiteral("s=\"${%1:-$HOME/%2}\"\n")
                              .arg(variable, agent == 0 ? QStringLiteral(".codex") : QStringLiteral(".claude"));
    const QString session = sessionFile(agent, QStringLiteral("$s"), folder);
    const QByteArray added = sessionLines(agent, folder, 1).trimmed();
    const QByteArray prompt = historyLines(agent, folder, 1).trimmed();
    // The agent tells where the session it works on lies (a file system
    // in memory, or not), in the working folder.
    const QString lies = folder + QStringLiteral("/session-lies-in");
    h.fake.setRun(program, where
                               + QStringLiteral("printf '%s\\n' '%1' '%1' >> \"%2\"\n"
                                                "printf '%s\\n' '%3' >> \"$s/history.jsonl\"\n"
                                                "stat -L -f -c %T \"%2\" > \"%4\"\n")
                                     .arg(QString::fromUtf8(added), session, QString::fromUtf8(prompt), lies)
                               + answerLines(agent));
    double processor = 0;
    AgentRunner runner(h.environment);
    mivoratest::run(runner.zjisti(QString::fromLatin1(s_tools[agent])));
    double warmUp = 0;
    if (!runTask(state, h, runner, agent, QString::fromLatin1(s_session), warmUp, false))
        return;
    int inMemory = 0;
    for (auto _ : state) {
        if (!runTask(state, h, runner, agent, QString::fromLatin1(s_session), processor))
            return;
        QFile told(lies);
        if (told.open(QIODevice::ReadOnly)) {
            const QByteArray type = told.readAll().trimmed();
            inMemory += type == "tmpfs" || type == "ramfs";
        }
    }
    state.counters["cpu_ms"] = processor * 1000 / double(state.iterations());
    // How many of the runs worked on a session in memory.
    state.counters["in_memory"] = inMemory;
}

} // namespace

BENCHMARK(BM_TaskStart)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"agent", "road", "state"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

BENCHMARK(BM_FirstTask)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"agent", "road"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ResumedTask)
    ->ArgsProduct({{0, 1}, {1, 50, 200}})
    ->ArgNames({"agent", "MiB"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

int main(int argc, char **argv)
{
    return runQtBenchmarks(argc, argv);
}
