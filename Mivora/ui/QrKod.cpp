/*
 * Turns a text into a QR symbol with libqrencode and draws it as a grayscale image or as
 * half-block terminal text. The QrKod item builds the image once per text and stretches it over
 * its bounds when painted. For empty text or a failed encoding, encode returns a null handle, and
 * each renderer then returns its empty result. The Code handle frees the symbol with QRcode_free
 * when it goes out of scope.
 */
#include "QrKod.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace {

using Code = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

Code encode(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Empty text is never encoded; both callers read the null handle as "cannot be encoded".
    if (utf8.isEmpty())
        return Code(nullptr, &QRcode_free);
    // 8-bit mode over the UTF-8 bytes, so the phone reads back exactly them.
    return Code(QRcode_encodeData(static_cast<int>(utf8.size()),
                                 reinterpret_cast<const unsigned char *>(utf8.constData()), 0, QR_ECLEVEL_L),
               &QRcode_free);
}

} // namespace

QString qrTerminalText(const QString &text, bool ansi)
{
    const Code kod = encode(text);
    if (!kod)
        return {};
    constexpr int okraj = 4;
    const int moduly = kod->width;
    // The quiet zone is added on both sides: a 21-module symbol becomes 29 cells per side.
    const int strana = moduly + 2 * okraj;
    // The low bit of each module byte says dark; the quiet zone is light.
    const auto tmavy = [&](int x, int y) {
        x -= okraj;
        y -= okraj;
        return x >= 0 && y >= 0 && x < moduly && y < moduly && (kod->data[y * moduly + x] & 1);
    };
    QString vysledek;
    // Two module rows per line: 29 rows make 15 lines, and the last line's lower half is light
    // because y + 1 reaches 29.
    for (int y = 0; y < strana; y += 2) {
        if (ansi)
            vysledek += QStringLiteral("\x1b[30;47m");
        for (int x = 0; x < strana; ++x) {
            const bool horni = tmavy(x, y);
            const bool dolni = y + 1 < strana && tmavy(x, y + 1);
            // Both dark gives the full block, top only the upper half, bottom only the lower half,
            // and neither a space.
            vysledek += horni ? (dolni ? QChar(0x2588) : QChar(0x2580)) : (dolni ? QChar(0x2584) : QChar(u' '));
        }
        if (ansi)
            vysledek += QStringLiteral("\x1b[0m");
        vysledek += QLatin1Char('\n');
    }
    return vysledek;
}

std::optional<QImage> qrObrazek(const QString &text)
{
    const Code kod = encode(text);
    if (!kod)
        return std::nullopt;
    constexpr int meritko = 10;
    const int moduly = kod->width;
    // 21 modules at scale 10 give a 210 × 210 image.
    QImage obrazek(moduly * meritko, moduly * meritko, QImage::Format_Grayscale8);
    if (obrazek.isNull())
        return std::nullopt;
    obrazek.fill(Qt::white);
    for (int y = 0; y < moduly; ++y) {
        for (int x = 0; x < moduly; ++x) {
            // The low bit of each module byte says dark or light.
            if (kod->data[y * moduly + x] & 1) {
                for (int dy = 0; dy < meritko; ++dy) {
                    // Grayscale8 has one byte per pixel, so a module is filled 10 bytes at a time,
                    // with 0 as black.
                    uchar *radek = obrazek.scanLine(y * meritko + dy) + x * meritko;
                    std::fill(radek, radek + meritko, uchar(0));
                }
            }
        }
    }
    return obrazek;
}

QrKod::QrKod(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
    setSmooth(false);
}

void QrKod::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The image is made here once per change; paint only draws the cached image.
    m_obrazek = qrObrazek(text);
    Q_EMIT textChanged();
    update();
}

void QrKod::paint(QPainter *painter)
{
    if (!m_obrazek)
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Stretched to the item's bounds with smoothing off, so module edges stay hard at any size.
    painter->drawImage(boundingRect(), *m_obrazek);
}
