/*
 * Tests one approval request at a time: a request goes to the phone through `poslatNaTelefon`,
 * waits until `rozhodnout` or `dokoncit` decides it or its time runs out, and resolves the
 * caller's `pozadat` task. Decisions are scheduled with `QTimer::singleShot(0, …)`, so they run
 * inside the event loop that `QCoro::waitFor` spins while the request is pending. One test swaps
 * the boot clock to check expiry across sleep.
 */
#include "Schvalovani.h"

#include "LintrelSharedPlatform/async/BootClock.h"
#include "LintrelSharedPlatform/async/BootDeadline.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Fixed tool, title and spoken text; the default detail "abc" is what the hash below is checked
// against.
[[nodiscard]] QCoro::Task<bool> zeptej(Schvalovani *s, QString detail = QStringLiteral("abc"))
{
    return s->pozadat(QStringLiteral("mac.mail.send"), QStringLiteral("Odeslat e-mail"), QStringLiteral("Mám to poslat?"),
                     detail);
}

TEST(Schvalovani, SecondRequestIsRefusedAndTheFirstDecidesItsOwnCaller)
{
    Schvalovani s(10s);
    QList<lintrel::ApprovalRequest> odeslane;
    s.poslatNaTelefon = [&odeslane](const lintrel::ApprovalRequest &r) { odeslane.append(r); };
    std::optional<bool> druhy;
    bool zadostPriRozhodnuti = false;
    // Runs only once the `waitFor` below spins the loop, so the first request is already pending.
    QTimer::singleShot(0, &s, [&] {
        ASSERT_TRUE(s.zadost());
        // A second request while one is pending comes back false at once.
        druhy = QCoro::waitFor(zeptej(&s)); // refused at once
        EXPECT_TRUE(s.zadost());
        s.rozhodnout(true);
        zadostPriRozhodnuti = s.zadost().has_value();
    });
    EXPECT_TRUE(QCoro::waitFor(zeptej(&s)));
    EXPECT_EQ(druhy, false);
    EXPECT_FALSE(zadostPriRozhodnuti);
    EXPECT_FALSE(s.cekajici());
    ASSERT_EQ(odeslane.size(), 1);
    const auto &r = odeslane.first();
    EXPECT_EQ(r.tool, "mac.mail.send");
    EXPECT_EQ(r.title, "Odeslat e-mail");
    EXPECT_EQ(r.spoken, "Mám to poslat?");
    // The first 16 hex digits of SHA-256 of the detail "abc".
    EXPECT_EQ(r.contentHash, "ba7816bf8f01cfea");
    EXPECT_EQ(r.id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(r.id), QString::fromStdString(r.id).toUpper());
    // Expires about 10 s from now, matching the constructor's limit.
    EXPECT_NEAR(r.expiresAt - lintrel::Date::now(), 10.0, 1.0);
}

TEST(Schvalovani, ResumesThroughAPostedEventAfterTheDecider)
{
    Schvalovani s(10s);
    bool rozhodnutiSkoncilo = false;
    QTimer::singleShot(0, &s, [&] {
        s.dokoncit(false);
        rozhodnutiSkoncilo = true;
    });
    // Checks that the waiter resumes only after `dokoncit` and its lambda have returned, never
    // inside the decider's stack.
    auto waiter = [](Schvalovani *s, const bool *rozhodnutiSkoncilo) -> QCoro::Task<bool> {
        const bool v = co_await zeptej(s);
        EXPECT_TRUE(*rozhodnutiSkoncilo); // the decider's stack returned first
        co_return v;
    };
    EXPECT_FALSE(QCoro::waitFor(waiter(&s, &rozhodnutiSkoncilo)));
    s.dokoncit(true); // nothing pending: no effect
    EXPECT_FALSE(s.zadost());
}

TEST(Schvalovani, ExpiresAndAStaleExpiryLeavesALaterRequestAlone)
{
    Schvalovani s(400ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QCoro::waitFor(zeptej(&s)));
    // 390 rather than 400 leaves 10 ms of timer slack.
    EXPECT_GE(clock.elapsed(), 390);
    EXPECT_FALSE(s.zadost());

    // Decided after 50 ms; a second request at 100 ms outlives the first
    // request's expiry (at 400 ms) and expires at its own (500 ms).
    clock.restart();
    QTimer::singleShot(50, &s, [&] { s.rozhodnout(true); });
    EXPECT_TRUE(QCoro::waitFor(zeptej(&s)));
    std::optional<qint64> druhyStart;
    auto druhy = [](Schvalovani *s, const QElapsedTimer *clock, std::optional<qint64> *druhyStart) -> QCoro::Task<bool> {
        // Starts the second request at about 100 ms, so the first request's stale expiry (~400 ms)
        // falls while the second one is pending.
        co_await QCoro::sleepFor(std::chrono::milliseconds(std::max<qint64>(0, 100 - clock->elapsed())));
        *druhyStart = clock->elapsed();
        const bool v = co_await zeptej(s, QString());
        co_return v;
    };
    EXPECT_FALSE(QCoro::waitFor(druhy(&s, &clock, &druhyStart)));
    ASSERT_TRUE(druhyStart);
    EXPECT_GE(clock.elapsed() - *druhyStart, 390);
}

// Regression: the expiry ran on a clock that stops while the machine sleeps.
TEST(Schvalovani, ARequestWhoseExpiryPassedDuringSleepIsRefusedAtWakeUp)
{
    // A fake boot clock; moving it 121 s past the 120 s limit and calling `recheckAll` stands for
    // a wake-up.
    std::chrono::milliseconds ted{5'000'000};
    BootClock::setSource([&ted] { return ted; });
    Schvalovani s(120s);
    QTimer::singleShot(0, &s, [&] {
        ASSERT_TRUE(s.waiting());
        ted += 121s;
        BootDeadline::recheckAll();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(QCoro::waitFor(zeptej(&s)));
    // Well under 10 s shows the refusal came from the recheck, not from real time passing.
    EXPECT_LT(clock.elapsed(), 10'000);
    EXPECT_FALSE(s.waiting());
    // Restores the real clock source for later tests.
    BootClock::setSource({});
}

TEST(Schvalovani, ContentHashVectors)
{
    // SHA-256 test vectors (FIPS 180-2): "abc" and the empty message.
    EXPECT_EQ(Schvalovani::otisk("abc"), "ba7816bf8f01cfea");
    // The empty-message vector.
    EXPECT_EQ(Schvalovani::otisk(""), "e3b0c44298fc1c14");
}

} // namespace
