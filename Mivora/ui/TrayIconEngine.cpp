/*
 * Draws the tray picture from an SVG at any size Qt asks for, and hands out the theme name through
 * iconName to hosts that look icons up themselves. pixmap and scaledPixmap both render through
 * paint into a transparent pixmap, so each size is drawn afresh and never scaled from another
 * bitmap.
 */
#include "TrayIconEngine.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

TrayIconEngine::TrayIconEngine(QString themeName, QString picture)
    : m_themeName(std::move(themeName))
    , m_picture(std::move(picture))
{}

void TrayIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    QSvgRenderer renderer(m_picture);
    if (!renderer.isValid())
        return;
    // Square and centred, whatever the panel's slot is.
    const int side = std::min(rect.width(), rect.height());
    // E.g. a 24×22 slot gives side 22 and a square offset by (24 − 22) / 2 = 1 in x and 0 in y.
    const QRect square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    renderer.render(painter, square);
}

QPixmap TrayIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TrayIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // E.g. size 22 at scale 2.0 gives a 44×44 pixmap that reports 22×22 once its ratio is set.
    QPixmap pixmap(size * scale);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), pixmap.size()), mode, state);
    }
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QList<QSize> TrayIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    // The sizes panels ask for; the picture is drawn afresh for each.
    return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
}
