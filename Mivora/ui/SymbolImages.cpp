/*
 * Draws a named SVG symbol from the app's resources into an image of the requested size, or 22x22
 * by default. The ink colour is replaced by the colour after '?' in the id. A rejected name or a
 * missing file gives a transparent image of the same size.
 */
#include "SymbolImages.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

SymbolImages::SymbolImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SymbolImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype otaznik = id.indexOf(QLatin1Char('?'));
    const QString nazev = otaznik < 0 ? id : id.left(otaznik);
    // For "gear?#ff0000", the name is "gear" and the colour is red. Without '?', or with a colour
    // QColor cannot parse, the file's own ink stays.
    const QColor barva(otaznik < 0 ? QStringLiteral("#232629") : id.mid(otaznik + 1));
    const QSize imageSize = requestedSize.isValid() ? requestedSize : QSize(22, 22);
    if (size)
        *size = imageSize;

    QImage obrazek(imageSize, QImage::Format_ARGB32_Premultiplied);
    obrazek.fill(Qt::transparent);
    // Only names of our own pictures; anything else draws nothing.
    if (nazev.contains(QLatin1Char('/')) || nazev.startsWith(QLatin1Char('.')))
        return obrazek;
    QFile soubor(QStringLiteral(":/icons/%1.svg").arg(nazev));
    if (!soubor.open(QIODevice::ReadOnly))
        return obrazek;
    QByteArray svg = soubor.readAll();
    // The pictures are drawn in one ink colour, replaced by the asked one.
    svg.replace("#232629", barva.isValid() ? barva.name(QColor::HexRgb).toLatin1() : QByteArray("#232629"));
    QSvgRenderer kreslic(svg);
    QPainter painter(&obrazek);
    kreslic.render(&painter);
    return obrazek;
}
