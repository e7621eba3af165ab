#include "ProcHelper.h"
#include "ProcessRunner.h"

#include "LintrelShared/protocol/LintrelError.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Jumps over every delay at once and remembers what was asked for.
class JumpingClock final : public ProcessRunner::Clock
{
public:
    void after(std::chrono::milliseconds prodleva, QObject *kontext, std::function<void()> action) override
    {
        prodlevy.append(prodleva);
        QTimer::singleShot(0, kontext, std::move(action));
    }
    QList<std::chrono::milliseconds> prodlevy;
};

// How long the children below sleep when nothing ends them, and the bound on
// a run meant to end long before they would: half of that, which a loaded
// machine cannot reach, while a run that waited for the child takes all of it.
constexpr int s_childSeconds = 60;
constexpr qint64 s_wellBeforeTheChildMs = s_childSeconds * 1000 / 2;

struct RunResult {
    VysledekProcesu vysledek;
    QStringList rows;
};

RunResult spust(ProcessRunner &runner, QStringList args, double timeout = 30, std::function<void(const QString &)> extra = {})
{
    RunResult out;
    out.vysledek = QCoro::waitFor(runner.spustit(procHelperPath(), args, std::nullopt, minimalEnvironment(), timeout,
                                                 [&out, extra](const QString &radek) {
                                                     out.rows.append(radek);
                                                     if (extra)
                                                         extra(radek);
                                                 }));
    return out;
}

struct LineCase {
    const char *name;
    QStringList chunks;
    QStringList expectedLines;
    QString expectedStdout;
};

class LineSplitting : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSplitting, DeliversNonBlankWholeLines)
{
    ProcessRunner runner;
    const RunResult r = spust(runner, QStringList{QStringLiteral("write")} + QStringList(GetParam().chunks));
    EXPECT_EQ(r.rows, GetParam().expectedLines);
    EXPECT_EQ(r.vysledek.stdOut, GetParam().expectedStdout);
    EXPECT_EQ(r.vysledek.navratovyKod, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineSplitting,
    ::testing::Values(
        LineCase{"BlankLinesKeptInOutputOnly", {"X\\n\\n   \\nY"}, {"X", "Y"}, "X\n\n   \nY"},
        LineCase{"CarriageReturnAndSpacesUntouched", {"  a\\r\\n\\r\\n"}, {"  a\r", "\r"}, "  a\r\n\r\n"},
        // Regression: a character split across two reads was decoded per chunk and corrupted.
        LineCase{"SplitUtf8CharacterArrivesIntact", {"p\\xc5", "\\x99\\xc3", "\\xadliš\\n"}, {"příliš"}, "příliš\n"},
        LineCase{"InvalidUtf8Replaced", {"a\\xffb\\n"}, {"a\uFFFDb"}, "a\uFFFDb\n"},
        LineCase{"LineAcrossManyWrites", {"ab", "cd", "\\nef"}, {"abcd", "ef"}, "abcd\nef"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessRunner, StandardErrorNeverReachesTheCallback)
{
    ProcessRunner runner;
    const RunResult r = spust(runner, {"stderr", "oops\\nmore\\n"});
    EXPECT_TRUE(r.rows.isEmpty());
    EXPECT_EQ(r.vysledek.stdErr, QStringLiteral("oops\nmore\n"));
    EXPECT_TRUE(r.vysledek.stdOut.isEmpty());
}

TEST(ProcessRunner, ReportsExitStatusAndSeesEndOfInput)
{
    ProcessRunner runner;
    EXPECT_EQ(spust(runner, {"exit", "7"}).vysledek.navratovyKod, 7);
    // The same runner serves a second run.
    const RunResult r = spust(runner, {"stdin"});
    EXPECT_EQ(r.vysledek.stdOut, QStringLiteral("eof 0\n"));
    EXPECT_FALSE(r.vysledek.zruseno);
    EXPECT_FALSE(r.vysledek.vyprselCas);
}

TEST(ProcessRunner, PassesEnvironmentAndWorkingFolder)
{
    QTemporaryDir dir;
    ProcessRunner runner;
    QProcessEnvironment env;
    env.insert(QStringLiteral("ONLY_THIS"), QStringLiteral("x"));
    auto r = QCoro::waitFor(runner.spustit(procHelperPath(), {"env", "PATH"}, std::nullopt, env, 10));
    EXPECT_EQ(r.stdOut, QStringLiteral("(unset)\n"));
    r = QCoro::waitFor(runner.spustit(procHelperPath(), {"pwd"}, dir.path(), env, 10));
    EXPECT_EQ(r.stdOut.trimmed(), QFileInfo(dir.path()).canonicalFilePath());
}

TEST(ProcessRunner, StartFailureIsToolFailed)
{
    ProcessRunner runner;
    // QCoro::waitFor never returns for a task that throws, so the error is
    // caught inside a coroutine.
    auto attempt = [](ProcessRunner *runner) -> QCoro::Task<std::string> {
        try {
            co_await runner->spustit(QStringLiteral("/nonexistent/dir/nastroj"), {}, std::nullopt, minimalEnvironment(), 5);
        } catch (const lintrel::LintrelError &e) {
            co_return std::string(e.what());
        }
        co_return std::string("started");
    };
    const std::string text = QCoro::waitFor(attempt(&runner));
    EXPECT_EQ(text.rfind("nastroj skončil chybou: Nepodařilo se spustit: ", 0), 0u) << text;
    EXPECT_FALSE(runner.zrus());
}

TEST(ProcessRunner, TimeLimitEscalatesToKillForAChildIgnoringTerm)
{
    JumpingClock fakeClock;
    ProcessRunner runner(fakeClock);
    QElapsedTimer clock;
    clock.start();
    // Long enough for a sanitizer-built helper to start and ignore SIGTERM.
    const RunResult r = spust(runner, {"ignore-term", QString::number(s_childSeconds)}, 1.5);
    EXPECT_TRUE(r.vysledek.vyprselCas);
    EXPECT_FALSE(r.vysledek.zruseno);
    EXPECT_EQ(r.vysledek.navratovyKod, 9); // the signal's number
    EXPECT_EQ(fakeClock.prodlevy, QList<std::chrono::milliseconds>{std::chrono::milliseconds(4000)});
    EXPECT_LT(clock.elapsed(), s_wellBeforeTheChildMs);
    EXPECT_EQ(r.rows, QStringList{"ready"});
}

TEST(ProcessRunner, CancelEndsTheRunAndOnlyWhileRunning)
{
    ProcessRunner runner;
    EXPECT_FALSE(runner.zrus()); // fresh runner
    const RunResult r = spust(runner, {"sleep", "30"}, 30, [&runner](const QString &) { EXPECT_TRUE(runner.zrus()); });
    EXPECT_TRUE(r.vysledek.zruseno);
    EXPECT_FALSE(r.vysledek.vyprselCas);
    EXPECT_EQ(r.vysledek.navratovyKod, 15);
    EXPECT_FALSE(runner.zrus()); // after the run
}

TEST(ProcessRunner, AStopAskedForWhileStartingTakesEffect)
{
    // Asked for before the child's start has been seen (a line callback can
    // run that early): the run still ends at once.
    for (const bool zrusit : {true, false}) {
        JumpingClock fakeClock;
        ProcessRunner runner(fakeClock);
        QElapsedTimer clock;
        clock.start();
        auto beh = runner.spustit(procHelperPath(), {"sleep", QString::number(s_childSeconds)}, std::nullopt,
                                  minimalEnvironment(), 2 * s_childSeconds);
        if (zrusit)
            EXPECT_TRUE(runner.zrus());
        else
            runner.ukoncit();
        const VysledekProcesu v = QCoro::waitFor(std::move(beh));
        EXPECT_EQ(v.zruseno, zrusit);
        EXPECT_EQ(v.navratovyKod, 15);
        EXPECT_FALSE(v.vyprselCas);
        EXPECT_LT(clock.elapsed(), s_wellBeforeTheChildMs);
    }
}

TEST(ProcessRunner, TwoCancelsOfAChildIgnoringTermBothActThenKill)
{
    JumpingClock fakeClock;
    ProcessRunner runner(fakeClock);
    QElapsedTimer clock;
    clock.start();
    const RunResult r =
        spust(runner, {"ignore-term", QString::number(s_childSeconds)}, 2 * s_childSeconds, [&runner](const QString &) {
            EXPECT_TRUE(runner.zrus());
            EXPECT_TRUE(runner.zrus());
        });
    EXPECT_TRUE(r.vysledek.zruseno);
    EXPECT_EQ(r.vysledek.navratovyKod, 9);
    EXPECT_EQ(fakeClock.prodlevy.size(), 2);
    EXPECT_LT(clock.elapsed(), s_wellBeforeTheChildMs);
}

TEST(ProcessRunner, EndWithoutCancelLeavesTheFlagClear)
{
    ProcessRunner runner;
    const RunResult r = spust(runner, {"sleep", "30"}, 30, [&runner](const QString &) { runner.ukoncit(); });
    EXPECT_FALSE(r.vysledek.zruseno);
    EXPECT_EQ(r.vysledek.navratovyKod, 15);
}

// Regression: a grandchild holding the output pipe kept the run from ever returning.
TEST(ProcessRunner, GrandchildHoldingThePipeDoesNotHoldTheRun)
{
    ProcessRunner runner;
    QElapsedTimer clock;
    clock.start();
    const RunResult r = spust(runner, {"grandchild"}); // the grandchild sleeps 60 s
    EXPECT_LT(clock.elapsed(), s_wellBeforeTheChildMs);
    EXPECT_EQ(r.rows, QStringList{"parent done"});
}

TEST(ProcessRunner, GrandchildrenAreSignalledWithTheGroup)
{
    // The shell waits for its own child; ending the run must end both.
    ProcessRunner runner;
    QElapsedTimer clock;
    clock.start();
    const auto r = QCoro::waitFor(runner.spustit(
        QStringLiteral("/bin/sh"), {"-c", QStringLiteral("echo ready; sleep %1 & wait").arg(s_childSeconds)},
        std::nullopt, minimalEnvironment(), 0.3));
    EXPECT_TRUE(r.vyprselCas);
    EXPECT_LT(clock.elapsed(), s_wellBeforeTheChildMs);
}

// Regression: output buffers had no limit.
TEST(ProcessRunner, KeepsAtMostTheLimitButDeliversEveryLine)
{
    ProcessRunner runner;
    runner.setOutputLimit(1000);
    int lines = 0;
    const auto r = QCoro::waitFor(runner.spustit(procHelperPath(), {"flood", "200000", "99"}, std::nullopt,
                                                 minimalEnvironment(), 30, [&lines](const QString &l) {
                                                     EXPECT_EQ(l.size(), 99);
                                                     ++lines;
                                                 }));
    EXPECT_EQ(r.stdOut.size(), 1000);
    EXPECT_EQ(lines, 2000);

    // Lines alone: every one is handed on, none is kept besides.
    runner.setKeepLinedOutput(false);
    lines = 0;
    const auto alone = QCoro::waitFor(runner.spustit(procHelperPath(), {"flood", "200000", "99"}, std::nullopt,
                                                     minimalEnvironment(), 30, [&lines](const QString &) { ++lines; }));
    EXPECT_TRUE(alone.stdOut.isEmpty());
    EXPECT_EQ(lines, 2000);
}

// Standard output into the caller's own pipe: none of it is read, handed on
// or kept here, standard error still is, and the pipe ends with the child
// (the runner keeps no copy of its end).
TEST(ProcessRunner, StandardOutputGoesIntoTheCallersPipe)
{
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ProcessRunner runner;
    runner.setStandardOutput(ends[1]);
    int lines = 0;
    const auto r =
        QCoro::waitFor(runner.spustit(QStringLiteral("/bin/sh"), {"-c", "echo out; echo err >&2"}, std::nullopt,
                                      minimalEnvironment(), 30, [&lines](const QString &) { ++lines; }));
    EXPECT_EQ(r.navratovyKod, 0);
    EXPECT_TRUE(r.stdOut.isEmpty());
    EXPECT_EQ(r.stdErr, QStringLiteral("err\n"));
    EXPECT_EQ(lines, 0);
    QByteArray read;
    char buffer[64];
    for (;;) {
        pollfd readable{ends[0], POLLIN, 0};
        ASSERT_EQ(::poll(&readable, 1, 10000), 1) << "the pipe did not end with the child";
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        ASSERT_GE(got, 0);
        if (got == 0)
            break;
        read.append(buffer, got);
    }
    ::close(ends[0]);
    EXPECT_EQ(read, "out\n");
}

} // namespace
