// The voice dial: the angles, speeds and sizes of a frame at fixed times, and
// one rendered frame whose pixels the geometry decides.
#include "MacVoiceHUD.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using State = MacVoiceHUD::State;
using Case = State::Case;

const QRectF overlay(0, 0, 148, 148);

TEST(MacVoiceHUDTest, SpeedsAndAnglesAtFixedTimes)
{
    struct Row
    {
        Case stav;
        double k;
    };
    const Row rows[] = {{Case::idle, 0.75},     {Case::connecting, 1.8}, {Case::listening, 0.75},
                           {Case::thinking, 1.1},  {Case::speaking, 1.35},  {Case::failed, 0.75}};
    for (const Row &radek : rows) {
        for (double t : {0.0, 2.0, 700000000.5}) {
            SCOPED_TRACE(::testing::Message() << "state " << int(radek.stav) << " t " << t);
            const auto s = MacVoiceHUD::frame(overlay, t, State{radek.stav, {}}, 0);
            const double p = t * radek.k;
            EXPECT_DOUBLE_EQ(s.p, p);
            EXPECT_DOUBLE_EQ(s.ticks, 9 * p);
            EXPECT_DOUBLE_EQ(s.dashStart, -20 * p);
            EXPECT_DOUBLE_EQ(s.outerArcs, 28 * p);
            EXPECT_DOUBLE_EQ(s.counterArcs, -35 * p);
            EXPECT_DOUBLE_EQ(s.innerArcs, 58 * p);
            EXPECT_DOUBLE_EQ(MacVoiceHUD::tick(s, 3).angle, 9 * p + 15);
        }
    }
    // Connecting turns everything 2.4 times as fast as the calm states.
    const auto idle = MacVoiceHUD::frame(overlay, 10, State{}, 0);
    const auto connecting = MacVoiceHUD::frame(overlay, 10, State{Case::connecting, {}}, 0);
    EXPECT_DOUBLE_EQ(connecting.innerArcs / idle.innerArcs, 2.4);
    // The time base is 2001-01-01 UTC.
    EXPECT_DOUBLE_EQ(MacVoiceHUD::elapsedSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 2, 500), Qt::UTC)), 2.5);
}

TEST(MacVoiceHUDTest, OrangeOpacitiesAndDotFollowSpeaking)
{
    for (Case stav : {Case::idle, Case::connecting, Case::listening, Case::thinking, Case::speaking,
                      Case::failed}) {
        const bool mluvi = stav == Case::speaking;
        const double f = mluvi ? 1.0 : 0.32;
        // sin(7t) = 1 here, so a speaking dot is at its largest.
        const double t = M_PI / 14;
        const auto s = MacVoiceHUD::frame(overlay, t, State{stav, {}}, 0.3);
        SCOPED_TRACE(int(stav));
        EXPECT_DOUBLE_EQ(s.oranzova.majorTick, 0.88 * f);
        EXPECT_DOUBLE_EQ(s.oranzova.glowSpot, 0.38 * f);
        EXPECT_DOUBLE_EQ(s.oranzova.outerArc, 0.68 * f);
        EXPECT_DOUBLE_EQ(s.oranzova.counterArc, 0.68 * f);
        EXPECT_DOUBLE_EQ(s.oranzova.innerArc, 1.0 * f);
        EXPECT_DOUBLE_EQ(MacVoiceHUD::tick(s, 0).alpha, 0.88 * f);
        EXPECT_NEAR(s.dotRadius, 0.035 * 74 * (mluvi ? 1.3 : 1.0), 1e-12);
        const auto dole = MacVoiceHUD::frame(overlay, 3 * M_PI / 14, State{stav, {}}, 0.3);
        EXPECT_NEAR(dole.dotRadius, 0.035 * 74 * (mluvi ? 0.7 : 1.0), 1e-12);
    }
}

TEST(MacVoiceHUDTest, LevelRingAndSizes)
{
    struct Row
    {
        double level, radius, alpha, width;
    };
    const Row rows[] = {{-0.5, 37, 0.76, 1.8},       {0, 37, 0.76, 1.8},   {std::nan(""), 37, 0.76, 1.8},
                           {0.5, 37 * 1.09, 0.88, 2.9}, {1, 37 * 1.18, 1, 4}, {3, 37 * 1.18, 1, 4}};
    for (const Row &radek : rows) {
        SCOPED_TRACE(radek.level);
        const auto s = MacVoiceHUD::frame(overlay, 5, State{}, radek.level);
        EXPECT_NEAR(s.levelRadius, radek.radius, 1e-12);
        EXPECT_NEAR(s.levelAlpha, radek.alpha, 1e-12);
        EXPECT_NEAR(s.levelWidth, radek.width, 1e-12);
    }
    const auto s = MacVoiceHUD::frame(overlay, 0, State{}, 0);
    EXPECT_DOUBLE_EQ(s.r, 74);
    EXPECT_NEAR(MacVoiceHUD::tick(s, 5).outer, 69.56, 1e-9);
    EXPECT_NEAR(s.coreRadius, 26.64, 1e-9);
    // A wide canvas uses its shorter side and stays centred.
    const auto siroky = MacVoiceHUD::frame(QRectF(10, 20, 300, 100), 0, State{}, 0);
    EXPECT_DOUBLE_EQ(siroky.r, 50);
    EXPECT_DOUBLE_EQ(siroky.cx, 160);
    EXPECT_DOUBLE_EQ(siroky.cy, 70);
}

TEST(MacVoiceHUDTest, TickTable)
{
    using Barva = MacVoiceHUD::TickColor;
    struct Row
    {
        int i;
        Barva barva;
        double alpha, width, delka;
    };
    const Row rows[] = {{0, Barva::oranzova, 0.2816, 1.4, 0.085}, {1, Barva::modraWeak, 0.38, 0.8, 0.045},
                           {8, Barva::modraStrong, 0.7, 1.4, 0.085},  {16, Barva::oranzova, 0.2816, 1.4, 0.085},
                           {56, Barva::modraStrong, 0.7, 1.4, 0.085}, {71, Barva::modraWeak, 0.38, 0.8, 0.045}};
    const auto s = MacVoiceHUD::frame(overlay, 1, State{}, 0);
    for (const Row &radek : rows) {
        SCOPED_TRACE(radek.i);
        const auto c = MacVoiceHUD::tick(s, radek.i);
        EXPECT_EQ(c.barva, radek.barva);
        EXPECT_NEAR(c.alpha, radek.alpha, 1e-12);
        EXPECT_DOUBLE_EQ(c.width, radek.width);
        EXPECT_NEAR(c.inner, 69.56 * (1 - radek.delka), 1e-9);
        EXPECT_DOUBLE_EQ(c.angle, 0.75 * 9 + 5 * radek.i);
    }
}

QImage vykresli(Case stav)
{
    // The overlay's 148-point dial at two pixels per point.
    QImage obraz(296, 296, QImage::Format_ARGB32_Premultiplied);
    obraz.fill(Qt::transparent);
    QPainter painter(&obraz);
    painter.scale(2, 2);
    MacVoiceHUD::draw(painter, overlay, 0, State{stav, {}}, 0, MacVoiceHUD::Colors{});
    return obraz;
}

TEST(MacVoiceHUDTest, RenderedFramePixels)
{
    const QImage obraz = vykresli(Case::idle);
    for (QPoint roh : {QPoint(0, 0), QPoint(295, 0), QPoint(0, 295), QPoint(295, 295)})
        EXPECT_EQ(qAlpha(obraz.pixel(roh)), 0) << roh.x() << "," << roh.y();

    // The centre dot: nearly opaque white over the blue core.
    const QColor stred = obraz.pixelColor(148, 148);
    EXPECT_GT(stred.red(), 225);
    EXPECT_GT(stred.alpha(), 240);

    // Inside the core, off the dot: blue.
    const QColor jadro = obraz.pixelColor(148, 148 + 26);
    EXPECT_GT(jadro.alpha(), 100);
    EXPECT_LT(jadro.red(), jadro.green());
    EXPECT_LT(jadro.green(), jadro.blue());

    // At t = 0 nothing but the left mark lies at 0.88 r to the left, and
    // there is no mark at the bottom.
    const QColor vlevo = obraz.pixelColor(148 - 130, 148);
    EXPECT_NEAR(vlevo.alphaF(), 0.48, 0.06);
    EXPECT_LT(vlevo.red(), 20);
    EXPECT_GT(vlevo.blue(), 140);
    EXPECT_LT(qAlpha(obraz.pixel(148, 148 + 130)), 15);
}

QImage vykresliV(double elapsedSeconds, Case stav, double level)
{
    QImage obraz(296, 296, QImage::Format_ARGB32_Premultiplied);
    obraz.fill(Qt::transparent);
    QPainter painter(&obraz);
    painter.scale(2, 2);
    MacVoiceHUD::draw(painter, overlay, elapsedSeconds, State{stav, {}}, level, MacVoiceHUD::Colors{});
    return obraz;
}

TEST(MacVoiceHUDTest, TodaysDateDrawsTheSameDialAsTheStartOfTheTimeBase)
{
    // Idle, every part returns to its place every 480 s, so a frame in
    // 2026, with phases of billions of degrees, must look like the frame
    // near t = 0 whose angles are the same within a turn.
    const double t = 3.1;
    const double dnes = 480.0 * 1'700'000;
    const QImage blizko = vykresliV(t, Case::idle, 0.4);
    const QImage daleko = vykresliV(t + dnes, Case::idle, 0.4);
    int nejvetsi = 0;
    for (int y = 0; y < 296; ++y) {
        for (int x = 0; x < 296; ++x) {
            const QRgb a = blizko.pixel(x, y);
            const QRgb b = daleko.pixel(x, y);
            nejvetsi = std::max({nejvetsi, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                 std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    }
    EXPECT_LE(nejvetsi, 8);
}

TEST(MacVoiceHUDTest, SpeakingLightsTheOrangeArc)
{
    // At t = 0 the top of the 0.72 r ring lies inside the outer orange arc.
    const QPoint nahore(148, 148 - 107);
    const QColor klid = vykresli(Case::idle).pixelColor(nahore);
    const QColor mluvi = vykresli(Case::speaking).pixelColor(nahore);
    EXPECT_GT(mluvi.red(), mluvi.blue());
    EXPECT_GT(mluvi.alpha(), klid.alpha());
    EXPECT_LT(klid.alpha(), 130);
}

} // namespace
