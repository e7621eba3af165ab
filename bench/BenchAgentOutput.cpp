// An agent run's output on its whole road: a fake Codex or Claude Code
// prints 1, 20 or 50 MiB of JSON lines (the recorded lines of the real
// programs, 64 KiB assistant messages, 300-character commands, and now and
// then its own login) through the sandbox, the process runner and the agent
// runner, with both agents' login files in the home. The time is a whole
// run (detection included); output_s is the part from the agent's start to
// the run's answer, and MiB_per_s the output over that part; cpu_ms the
// processor time of this process (every thread of the app's part) per run.
//
// road:0 runs the agent under bubblewrap, road:1 on Landlock alone.
//
// BM_AgentLongLine times the longest hold of the main thread while one run
// prints one long line (an assistant message of 1, 5, 10 or 16 MiB, or of
// 1 KiB for a run without one) and then its short answer.
//
// Run it in a private session, as the tests run:
//   scripts/private-session.sh build/bench/BenchAgentOutput
#include "AgentRunner.h"
#include "FakeAgent.h"
#include "MainThreadWatch.h"
#include "QtBenchmarkMain.h"
#include "RunTask.h"

#include "LintrelShared/base/Uuid.h"
#include "LintrelSharedPlatform/common/MemoryTuning.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <exception>

namespace {

constexpr qint64 s_megabyte = 1024 * 1024; // a MiB

// The agents' logins, and the tokens a run prints now and then.
const QByteArray s_codexKey = "sk-proj-1fB9xQ2mV7cK4dR8tY3uW6zE0aL5sN1hJ7gP2oI9vM4cX8bT";
const QByteArray s_claudeToken = "sk-ant-oat01-Qm7Rk2Vx9Lp4Tz1Wc8Hn3Bd6Fy0Js5Ga2Ue7Ko4Xi9Nw1";

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
}

void writeLogins(const QString &home)
{
    write(home + QStringLiteral("/.codex/auth.json"),
          "{\n  \"auth_mode\": \"chatgpt\",\n  \"OPENAI_API_KEY\": \"" + s_codexKey
              + "\",\n  \"tokens\": {\"id_token\": \"eyJhbGciOiJSUzI1NiJ9.eyJlbWFpbCI6ImFAYi5jIn0.c2lnbmF0dXJl\","
                " \"access_token\": \"eyJhbGciOiJSUzI1NiJ9.eyJhdWQiOiJhcGkifQ.YWNjZXNzLXNpZ25hdHVyZQ\","
                " \"refresh_token\": \"rt_Wq8Zr3Lm6Tn1Vb4Xc7Yd0Fe2Gh5Jk9\", \"account_id\": \"acc-1\"},\n"
                "  \"last_refresh\": \"2026-12-01T00:00:00.000Z\"\n}\n");
    write(home + QStringLiteral("/.claude/.credentials.json"),
          "{\"claudeAiOauth\":{\"accessToken\":\"" + s_claudeToken
              + "\",\"refreshToken\":\"sk-ant-ort01-Zx4Cv7Bn0Mq3We6Rt9Yu2Io5Pa8Sd1\",\"expiresAt\":4102444800000,"
                "\"scopes\":[\"user:inference\",\"user:profile\"],\"subscriptionType\":\"max\"}}");
    // Claude Code's own file, with a few hundred projects as a user has them.
    QByteArray projects;
    for (int i = 0; i < 300; ++i) {
        projects += (i == 0 ? "" : ",") + QByteArray("\"/home/mikey/src/tokenizers-") + QByteArray::number(i)
                    + "\":{\"allowedTools\":[],\"history\":[],\"lastSessionId\":\"7d0d5a3e-6a1c-4a53-9d2c-"
                    + QByteArray::number(100000000000LL + i) + "\",\"exampleFiles\":[\"src/main.rs\",\"README.md\"]}";
    }
    write(home + QStringLiteral("/.claude.json"),
          "{\"numStartups\":42,\"primaryApiKey\":\"sk-ant-api03-Hd8Jf2Kl5Zx9Cv3Bn7Mq1We4Rt6Yu0\","
          "\"oauthAccount\":{\"emailAddress\":\"someone@example.org\"},\"projects\":{"
              + projects + "}}");
}

QList<QByteArray> fixtureLines(const QStringList &names)
{
    QList<QByteArray> lines;
    for (const QString &name : names) {
        QFile file(FakeAgent::fixturePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("missing fixture %s", qPrintable(name));
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    return lines;
}

QByteArray longText(qsizetype bytes)
{
    // Prose with escapes and non-ASCII letters, as assistant messages have.
    const QByteArray pattern = "Upravil jsem soubor \\\"main.cpp\\\": přidal řádek.\\n";
    QByteArray text;
    text.reserve(bytes + pattern.size());
    while (text.size() < bytes)
        text += pattern;
    return text;
}

struct Agent {
    const char *program;
    const char *tool;
    QStringList fixtures;
    QByteArray message; // with %1 for the text
    QByteArray command;
    QByteArray last;
};

const Agent &agent(int which)
{
    static const Agent s_codex{
        "codex",
        "codex",
        {QStringLiteral("codex-reply.stdout.jsonl"), QStringLiteral("codex-write.stdout.jsonl"),
         QStringLiteral("codex-resume.stdout.jsonl")},
        R"({"type":"item.completed","item":{"id":"item_9","type":"agent_message","text":"%1"}})",
        R"({"type":"item.started","item":{"id":"item_3","type":"command_execution","command":"%1","aggregated_output":"","exit_code":null,"status":"in_progress"}})",
        R"({"type":"turn.completed","text":"Hotovo."})"};
    static const Agent s_claude{
        "claude",
        "claude-code",
        {QStringLiteral("claude-reply.stdout.jsonl"), QStringLiteral("claude-write.stdout.jsonl"),
         QStringLiteral("claude-resume.stdout.jsonl")},
        R"({"type":"assistant","message":{"id":"msg_1","type":"message","role":"assistant","content":[{"type":"text","text":"%1"}]},"session_id":"02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"})",
        R"({"type":"assistant","message":{"content":[{"type":"tool_use","id":"toolu_1","name":"Bash","input":{"command":"%1"}}]},"session_id":"02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"})",
        R"({"type":"result","subtype":"success","is_error":false,"result":"Hotovo.","session_id":"02af0ef4-1c40-4f3b-97f5-ea08a9cbbea0"})"};
    return which == 0 ? s_codex : s_claude;
}

QByteArray fill(const QByteArray &pattern, const QByteArray &text)
{
    QByteArray line = pattern;
    return line.replace("%1", text);
}

// N MiB of one agent's output, ending with its final answer.
QByteArray output(const Agent &a, qint64 megabytes)
{
    const QList<QByteArray> recorded = fixtureLines(a.fixtures);
    const QByteArray message = fill(a.message, longText(64 * 1024));
    const QByteArray command = fill(a.command, QByteArray(300, 'x'));
    const QByteArray login = fill(a.message, "Tvůj klíč: " + s_codexKey + " a token " + s_claudeToken.mid(10, 20));
    QByteArray out;
    out.reserve(megabytes * s_megabyte + 70 * 1024);
    for (qint64 i = 0; out.size() < megabytes * s_megabyte; ++i) {
        if (i % 40 == 39)
            out += message;
        else if (i % 8 == 7)
            out += command;
        else if (i % 500 == 499)
            out += login;
        else
            out += recorded[i % recorded.size()];
        out += '\n';
    }
    out += a.last + '\n';
    return out;
}

struct Setup {
    FakeAgent fake;
    AgentRunner::Environment environment;
};

Setup &setup()
{
    static Setup *s_setup = [] {
        auto *s = new Setup;
        s->environment.shell = &s->fake.shell();
        s->fake.confine(s->environment);
        for (const char *program : {"codex", "claude"}) {
            s->fake.install(QString::fromLatin1(program));
            s->fake.setVersion(QString::fromLatin1(program), QStringLiteral("1.0.0\n"));
        }
        writeLogins(s->fake.home());
        return s;
    }();
    return *s_setup;
}

void BM_AgentOutput(benchmark::State &state)
{
    Setup &s = setup();
    const Agent &a = agent(static_cast<int>(state.range(0)));
    const qint64 megabytes = state.range(1);
    AgentRunner::Environment environment = s.environment;
    environment.sandbox = state.range(2) == 0 ? AgentSandbox::Mode::Automatic : AgentSandbox::Mode::WithoutBubblewrap;
    const QString program = QString::fromLatin1(a.program);
    const QString control = s.fake.home() + QStringLiteral("/ctl/") + program;
    const QByteArray out = output(a, megabytes);
    write(control + QStringLiteral("/output.jsonl"), out);
    // The agent notes when it starts; $d is its control folder.
    s.fake.setRun(program, QStringLiteral("date +%s%N > \"$d/started\"\ncat \"$d/output.jsonl\""));

    double outputSeconds = 0;
    double progress = 0;
    double processor = 0;
    for (auto _ : state) {
        AgentRunner runner(environment);
        timespec before{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        QElapsedTimer whole;
        whole.start();
        QString answer;
        try {
            answer = mivoratest::run(runner.spustUkol(
                                         QString::fromLatin1(a.tool), QStringLiteral("Udělej to."), s.fake.project(),
                                         QStringLiteral("req-1"), lintrel::Uuid::random(), std::nullopt,
                                         [](const QString &) {}, [&progress](const QString &) { ++progress; }))
                         .first;
        } catch (const std::exception &e) {
            answer = QString::fromUtf8(e.what());
        }
        // The wall clock in nanoseconds, as the agent's `date +%s%N` reads it:
        // a 1 MiB run takes about 10 ms, which milliseconds would blur.
        const auto end =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        state.SetIterationTime(static_cast<double>(whole.nsecsElapsed()) / 1e9);
        timespec after{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        processor += double(after.tv_sec - before.tv_sec) + double(after.tv_nsec - before.tv_nsec) / 1e9;
        if (answer != QStringLiteral("Hotovo.")) {
            state.SkipWithError(("the run did not end with its answer: " + answer.left(300)).toStdString().c_str());
            break;
        }
        QFile started(control + QStringLiteral("/started"));
        if (!started.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the agent did not start");
            break;
        }
        outputSeconds += static_cast<double>(end - started.readAll().trimmed().toLongLong()) / 1e9;
        QCoreApplication::processEvents();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["output_s"] = outputSeconds / runs;
    state.counters["cpu_ms"] = processor * 1000 / runs;
    state.counters["progress_texts"] = progress / runs;
    state.counters["MiB_per_s"] = static_cast<double>(out.size()) / s_megabyte / (outputSeconds / runs);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * out.size());
}

void BM_AgentLongLine(benchmark::State &state)
{
    Setup &s = setup();
    const Agent &a = agent(static_cast<int>(state.range(0)));
    const qint64 megabytes = state.range(1);
    const QString program = QString::fromLatin1(a.program);
    const QString control = s.fake.home() + QStringLiteral("/ctl/") + program;
    // The whole line is that long, its JSON included.
    const qint64 lineBytes = megabytes == 0 ? 1024 : megabytes * s_megabyte;
    const qint64 frame = fill(a.message, {}).size();
    // Whole patterns of prose, then letters up to the length.
    QByteArray text = longText(lineBytes - frame);
    while (text.size() > lineBytes - frame)
        text.chop(longText(1).size());
    const QByteArray line = fill(a.message, text + QByteArray(lineBytes - frame - text.size(), 'x'));
    write(control + QStringLiteral("/output.jsonl"), line + '\n' + a.last + '\n');
    s.fake.setRun(program, QStringLiteral("cat \"$d/output.jsonl\""));

    double wall = 0;
    double processor = 0;
    double longest = 0;
    for (auto _ : state) {
        AgentRunner runner(s.environment);
        MainThreadWatch watch;
        QString answer;
        watch.start();
        try {
            answer = mivoratest::run(runner.spustUkol(
                                         QString::fromLatin1(a.tool), QStringLiteral("Udělej to."), s.fake.project(),
                                         QStringLiteral("req-1"), lintrel::Uuid::random(), std::nullopt,
                                         [](const QString &) {}, [](const QString &) {}))
                         .first;
        } catch (const std::exception &e) {
            answer = QString::fromUtf8(e.what());
        }
        watch.stop();
        const double held = std::chrono::duration<double, std::milli>(watch.longestWall()).count();
        state.SetIterationTime(held / 1000);
        wall += held;
        longest = std::max(longest, held);
        processor += std::chrono::duration<double, std::milli>(watch.longestProcessor()).count();
        if (answer != QStringLiteral("Hotovo.")) {
            state.SkipWithError(("the run did not end with its answer: " + answer.left(300)).toStdString().c_str());
            break;
        }
        QCoreApplication::processEvents();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["hold_ms"] = wall / runs;
    state.counters["hold_max_ms"] = longest;
    state.counters["hold_cpu_ms"] = processor / runs;
}

} // namespace

// The time is the longest hold of the main thread in a run.
BENCHMARK(BM_AgentLongLine)
    ->ArgsProduct({{0, 1}, {0, 1, 5, 10, 16}})
    ->ArgNames({"agent", "MiB"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Codex (0) and Claude Code (1), at 1, 20 and 50 MiB, on both roads; a 1 MiB run is
// short and varies most, so it is run more often.
BENCHMARK(BM_AgentOutput)
    ->ArgsProduct({{0, 1}, {1}, {0, 1}})
    ->ArgNames({"agent", "MiB", "road"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK(BM_AgentOutput)
    ->ArgsProduct({{0, 1}, {20, 50}, {0, 1}})
    ->ArgNames({"agent", "MiB", "road"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The allocator tuned as the app tunes it.
int main(int argc, char **argv)
{
    MemoryTuning::keepFreedMemoryForReuse();
    return runQtBenchmarks(argc, argv);
}
