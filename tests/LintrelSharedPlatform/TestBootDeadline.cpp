// Limits measured on the boot clock. Regression: Qt's timers stop while the
// machine sleeps, so a two-minute approval or a 60-second command limit
// stretched by the whole night.
#include "LintrelSharedPlatform/async/BootClock.h"
#include "LintrelSharedPlatform/async/BootDeadline.h"

#include "Wait.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class BootDeadlineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BootClock::setSource([this] { return m_now; });
    }
    void TearDown() override { BootClock::setSource({}); }

    std::chrono::milliseconds m_now{1'000'000};
};

TEST_F(BootDeadlineTest, ALimitThatPassedDuringSleepEndsAtWakeUpAndOnlyThen)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds asleep;
        bool ends;
    };
    const Case cases[] = {
        {"slept past the limit", 200s, true},
        {"slept exactly to the limit", 120s, true},
        {"woke before the limit", 60s, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BootDeadline deadline;
        int expired = 0;
        QObject::connect(&deadline, &BootDeadline::expired, [&expired] { ++expired; });
        deadline.start(120s);
        m_now += c.asleep; // the event loop's timers did not run meanwhile
        BootDeadline::recheckAll();
        // A marker posted after the re-check: once it ran, so did the re-check.
        bool marker = false;
        QMetaObject::invokeMethod(&deadline, [&marker] { marker = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return marker; }));
        EXPECT_EQ(expired, c.ends ? 1 : 0);
        EXPECT_EQ(deadline.isActive(), !c.ends);
    }
}

TEST_F(BootDeadlineTest, ATimerThatFiresBeforeTheBootDeadlineWaitsForTheRest)
{
    BootDeadline deadline;
    bool expired = false;
    QObject::connect(&deadline, &BootDeadline::expired, [&expired] { expired = true; });
    deadline.start(20ms);
    // The boot clock stands still: the timer fires and re-arms, again and again.
    EXPECT_FALSE(waitUntil([&] { return expired; }, 150ms));
    EXPECT_TRUE(deadline.isActive());
    m_now += 20ms;
    EXPECT_TRUE(waitUntil([&] { return expired; }));
    EXPECT_FALSE(deadline.isActive());
}

TEST_F(BootDeadlineTest, AStoppedOrDeletedDeadlineNeverFires)
{
    bool expired = false;
    BootDeadline stopped;
    QObject::connect(&stopped, &BootDeadline::expired, [&expired] { expired = true; });
    stopped.start(10s);
    {
        BootDeadline deleted;
        QObject::connect(&deleted, &BootDeadline::expired, [&expired] { expired = true; });
        deleted.start(10s);
        m_now += 20s;
        BootDeadline::recheckAll();
        stopped.stop();
    }
    bool marker = false;
    QMetaObject::invokeMethod(&stopped, [&marker] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    EXPECT_FALSE(expired);
}

TEST(BootClock, CountsFromBootLikeTheSystemsClock)
{
    timespec ts{};
    ASSERT_EQ(::clock_gettime(CLOCK_BOOTTIME, &ts), 0);
    const auto now = BootClock::now();
    EXPECT_GE(now, std::chrono::seconds(ts.tv_sec));
    EXPECT_LT(now, std::chrono::seconds(ts.tv_sec + 2));
}

} // namespace
