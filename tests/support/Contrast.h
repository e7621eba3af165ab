#pragma once

#include <QColor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QImage>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>

namespace mivoratest {

/// The relative brightness of an sRGB colour (WCAG's relative luminance).
inline double brightness(const QColor &color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

/// The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
inline double contrast(const QColor &a, const QColor &b)
{
    const double first = brightness(a);
    const double second = brightness(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

/// What an area of a screenshot shows: the colour most of its pixels have
/// (the ground) and the pixel that stands out most from it (the ink).
struct AreaColors {
    QColor ground;
    QColor ink;
    [[nodiscard]] double ratio() const { return contrast(ground, ink); }
};

inline AreaColors areaColors(const QImage &image, const QRect &area)
{
    const QRect inside = area.intersected(QRect(QPoint(0, 0), image.size()));
    // By "#rrggbb": the ground of a screenshot is opaque.
    std::map<QString, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixelColor(x, y).name()];
    AreaColors colors;
    int most = 0;
    for (const auto &[color, count] : counts) {
        if (count > most) {
            most = count;
            colors.ground = QColor(color);
        }
    }
    colors.ink = colors.ground;
    for (const auto &[color, count] : counts) {
        if (contrast(QColor(color), colors.ground) > colors.ratio())
            colors.ink = QColor(color);
    }
    return colors;
}

/// The color the window draws its focus ring in (the look's link color).
inline QColor focusRingColor(QQmlEngine *engine)
{
    return engine->rootContext()
        ->contextProperty(QStringLiteral("Vzhled"))
        .value<QObject *>()
        ->property("link")
        .value<QColor>();
}

/// Whether a focus ring of `ring`'s colour is drawn along the top edge of
/// the item at `area` (scene coordinates) in a window's `shot` of
/// `sceneWidth` points: the middle half of the edge's second row of pixels,
/// nine in ten of them.
inline bool ringAlongTheTop(const QImage &shot, double sceneWidth, const QRectF &area, const QColor &ring)
{
    const double scale = shot.width() / sceneWidth;
    const auto apart = [](int a, int b) { return a > b ? a - b : b - a; };
    const int y = qRound(area.top() * scale) + 1;
    int matching = 0;
    int all = 0;
    for (int x = qRound((area.left() + area.width() / 4) * scale);
         x < qRound((area.right() - area.width() / 4) * scale); ++x) {
        ++all;
        const QColor seen = shot.pixelColor(x, y);
        if (apart(seen.red(), ring.red()) + apart(seen.green(), ring.green()) + apart(seen.blue(), ring.blue()) < 24)
            ++matching;
    }
    return all > 0 && matching * 10 >= all * 9;
}

} // namespace mivoratest
