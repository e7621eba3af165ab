// The X11 key grab against a virtual display of its own, with keys pressed
// by xdotool through the XTEST extension, as a real keyboard would.
#include "Wait.h"
#include "X11ShortcutSource.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

using Press = std::tuple<int, quint64, bool>;

class X11ShortcutSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is missing; run scripts/install-deps.sh";
        // Xvfb picks a free display itself and writes its number to stdout.
        // The server repeats a held key soon and often, as a keyboard does.
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-ardelay"), QStringLiteral("200"),
                                              QStringLiteral("-arinterval"), QStringLiteral("50"),
                                              QStringLiteral("-screen"), QStringLiteral("0"),
                                              QStringLiteral("640x480x24")});
        ASSERT_TRUE(m_xvfb.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([this] { return m_xvfb.canReadLine(); }, std::chrono::seconds(20)));
        m_displej = ":" + m_xvfb.readLine().trimmed();
    }

    void TearDown() override
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }

    void xdotool(const QStringList &argumenty)
    {
        QProcess proces;
        QProcessEnvironment prostredi = QProcessEnvironment::systemEnvironment();
        prostredi.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_displej));
        proces.setProcessEnvironment(prostredi);
        proces.start(QStringLiteral("xdotool"), argumenty);
        ASSERT_TRUE(proces.waitForFinished(10000));
        ASSERT_EQ(proces.exitCode(), 0) << proces.readAllStandardError().toStdString();
    }

    std::unique_ptr<X11ShortcutSource> zdroj(std::vector<Press> &stisky)
    {
        auto z = std::make_unique<X11ShortcutSource>(m_displej);
        QObject::connect(z.get(), &ShortcutSource::keyPressed, z.get(),
                         [&stisky](int keyPressed, quint64 bity, bool opakovani) {
                             stisky.emplace_back(keyPressed, bity, opakovani);
                         });
        return z;
    }

    QProcess m_xvfb;
    QByteArray m_displej;
};

constexpr quint64 s_ctrlAlt = MacHotkey::control | MacHotkey::option;

} // namespace

TEST(X11ShortcutSourceSession, OnlyAnX11SessionIsGrabbedFrom)
{
    const struct {
        const char *display, *wayland, *typ;
        bool x11;
    } pripady[] = {
        {":0", "", "x11", true},
        {":0", "", "", true},
        {":0", "wayland-0", "", false},
        {":0", "", "wayland", false},
        {"", "", "x11", false},
    };
    for (const auto &p : pripady) {
        QProcessEnvironment prostredi;
        prostredi.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(p.display));
        prostredi.insert(QStringLiteral("WAYLAND_DISPLAY"), QString::fromLatin1(p.wayland));
        prostredi.insert(QStringLiteral("XDG_SESSION_TYPE"), QString::fromLatin1(p.typ));
        EXPECT_EQ(X11ShortcutSource::isX11Session(prostredi), p.x11) << p.display << p.wayland << p.typ;
    }
}

TEST_F(X11ShortcutSourceTest, APressIsSeenOnceAndItsRepeatsAsRepeats)
{
    std::vector<Press> stisky;
    auto z = zdroj(stisky);
    ASSERT_TRUE(z->connected());
    ASSERT_TRUE(z->watch(MacHotkey::defaultHotkey()));

    // Held down, the key repeats: one press, the rest repeats.
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+alt+space")});
    ASSERT_TRUE(waitUntil([&] { return stisky.size() >= 3; }));
    EXPECT_EQ(stisky.front(), Press(Qt::Key_Space, s_ctrlAlt, false));
    for (std::size_t i = 1; i < stisky.size(); ++i)
        EXPECT_EQ(stisky[i], Press(Qt::Key_Space, s_ctrlAlt, true)) << i;

    // Releasing reports nothing, and the repeats stop.
    xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    const std::size_t poPusteni = stisky.size();
    EXPECT_FALSE(waitUntil([&] { return stisky.size() > poPusteni; }, std::chrono::milliseconds(400)));

    // The next press is a new one, and it is held until it repeats too.
    xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
    ASSERT_TRUE(waitUntil([&] { return stisky.size() > poPusteni + 1; }));
    EXPECT_EQ(stisky[poPusteni], Press(Qt::Key_Space, s_ctrlAlt, false));
    EXPECT_EQ(stisky[poPusteni + 1], Press(Qt::Key_Space, s_ctrlAlt, true));
    xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+alt")});

    // The grab holds with NumLock on too. The event loop stands still while
    // xdotool runs, so repeats of the hold above may still be unread here, the
    // more so on a loaded machine: the press sought is the first one that is
    // not a repeat, and all before it are repeats of that hold.
    // Regression: such a late repeat was taken for the NumLock press, which
    // looked as if the release had been lost.
    xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+space")});
    // An index, not an iterator: the list grows while the loop runs.
    const auto novyStisk = [&] {
        std::size_t i = poPusteni + 1;
        while (i < stisky.size() && std::get<2>(stisky[i]))
            ++i;
        return i;
    };
    ASSERT_TRUE(waitUntil([&] { return novyStisk() < stisky.size(); }));
    const std::size_t isNew = novyStisk();
    EXPECT_EQ(stisky[isNew], Press(Qt::Key_Space, s_ctrlAlt, false));
    for (std::size_t i = poPusteni + 1; i < isNew; ++i)
        EXPECT_EQ(stisky[i], Press(Qt::Key_Space, s_ctrlAlt, true)) << i;
}

TEST_F(X11ShortcutSourceTest, ACombinationHeldByAnotherProgramCannotBeWatched)
{
    std::vector<Press> prvniStisky, druheStisky;
    auto first = zdroj(prvniStisky);
    auto druhy = zdroj(druheStisky);
    ASSERT_TRUE(first->watch(MacHotkey::defaultHotkey()));
    EXPECT_FALSE(druhy->watch(MacHotkey::defaultHotkey()));

    // Moving to another combination lets the old one go.
    const MacHotkey ctrlShiftK{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_K),
                               MacHotkey::control | MacHotkey::shift, QStringLiteral("K")};
    ASSERT_TRUE(first->watch(ctrlShiftK));
    ASSERT_TRUE(druhy->watch(MacHotkey::defaultHotkey()));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
    ASSERT_TRUE(waitUntil([&] { return !prvniStisky.empty(); }));
    EXPECT_EQ(prvniStisky.front(), Press(Qt::Key_K, MacHotkey::control | MacHotkey::shift, false));
    EXPECT_TRUE(druheStisky.empty());
}

TEST_F(X11ShortcutSourceTest, AServerThatGoesAwayIsReportedOnce)
{
    std::vector<Press> stisky;
    auto z = zdroj(stisky);
    int unavailable = 0;
    QObject::connect(z.get(), &ShortcutSource::unavailable, z.get(), [&unavailable] { ++unavailable; });
    ASSERT_TRUE(z->watch(MacHotkey::defaultHotkey()));
    m_xvfb.terminate();
    ASSERT_TRUE(m_xvfb.waitForFinished(10000));
    ASSERT_TRUE(waitUntil([&] { return unavailable == 1; }));
    // The dead socket no longer wakes the loop, and nothing more is said.
    EXPECT_FALSE(waitUntil([&] { return unavailable > 1; }, std::chrono::milliseconds(200)));
    EXPECT_FALSE(z->watch(MacHotkey::defaultHotkey()));
}

TEST(X11ShortcutSourceNoDisplay, WithoutAServerNothingIsWatched)
{
    X11ShortcutSource z(QByteArrayLiteral(":9999"));
    EXPECT_FALSE(z.connected());
    EXPECT_FALSE(z.watch(MacHotkey::defaultHotkey()));
}
