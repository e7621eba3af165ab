// Frame time of the voice dial at the overlay's size on a two-pixel-per-point screen.
#include "MacVoiceHUD.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// Each iteration clears a 296x296 image and scales the painter by 2, so the 148x148 rect fills it.
// It then draws the speaking state and advances t by a thirtieth of a second, like successive 30
// fps frames.
static void BM_VoiceHUDFrame(benchmark::State &state)
{
    QImage obraz(296, 296, QImage::Format_ARGB32_Premultiplied);
    const MacVoiceHUD::Colors barvy;
    const MacVoiceHUD::State mluvi{MacVoiceHUD::State::Case::speaking, {}};
    double t = 700000000;
    for (auto _ : state) {
        obraz.fill(Qt::transparent);
        QPainter painter(&obraz);
        painter.scale(2, 2);
        MacVoiceHUD::draw(painter, QRectF(0, 0, 148, 148), t, mluvi, 0.6, barvy);
        painter.end();
        benchmark::DoNotOptimize(obraz.constBits());
        t += 1.0 / 30;
    }
}
BENCHMARK(BM_VoiceHUDFrame)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
