// The pairing QR code drawn for a terminal: what a scanner reads off it is
// the text, byte for byte, and it is the same code the window draws.
#include "QrKod.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The modules the half blocks stand for: two rows per line.
std::vector<std::vector<bool>> modules(const QString &text)
{
    // Each text line yields two module rows, first the upper half of every character and then the
    // lower half, so a line of N characters gives two rows of N modules.
    std::vector<std::vector<bool>> rows;
    for (const QString &radek : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::vector<bool> horni, dolni;
        for (const QChar znak : radek) {
            // A full block (U+2588) or an upper half block (U+2580) darkens the top module, while
            // a space or a lower half leaves it light.
            horni.push_back(znak == QChar(0x2588) || znak == QChar(0x2580));
            // Likewise a full block or a lower half block (U+2584) darkens the bottom module.
            dolni.push_back(znak == QChar(0x2588) || znak == QChar(0x2584));
        }
        rows.push_back(std::move(horni));
        rows.push_back(std::move(dolni));
    }
    return rows;
}

QString decode(const QImage &obrazek)
{
    // The temporary folder and the PNG inside it are removed when slozka goes out of scope, after
    // zbarimg has read the file.
    QTemporaryDir slozka;
    const QString soubor = slozka.filePath(QStringLiteral("qr.png"));
    if (!obrazek.save(soubor))
        return {};
    QProcess zbar;
    // zbarimg prints only the payload, quietly, and -Sbinary hands back the raw bytes so multibyte
    // UTF-8 is compared unaltered.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), soubor});
    // A failed save, a timeout or no output gives an empty string, which then fails the comparison
    // with the text.
    if (!zbar.waitForFinished(20000))
        return {};
    QByteArray precteno = zbar.readAllStandardOutput();
    // zbarimg ends its output with a newline that is not part of the payload.
    if (precteno.endsWith('\n'))
        precteno.chop(1);
    return QString::fromUtf8(precteno);
}

} // namespace

TEST(QrKod, TerminalTextIsTheWindowsCodeInAQuietZoneAndScans)
{
    // The text mixes a URL with Czech diacritics so any byte-level slip in the UTF-8 shows up in
    // the decoded result.
    const QString text = QStringLiteral("mivora-pair:v1:relay=https://relay.example.net:8443/;pair=Zkouška-ěščř-0123456789");
    const std::optional<QImage> window = qrObrazek(text);
    ASSERT_TRUE(window.has_value());
    // The window image is read as ten pixels per module, so a width of 290 means 29 modules.
    const int count = window->width() / 10;

    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "ansi" : "plain");
        QString terminal = qrTerminalText(text, ansi);
        ASSERT_FALSE(terminal.isEmpty());
        if (ansi) {
            // Each line black on white, reset at its end.
            for (const QString &radek : terminal.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                EXPECT_TRUE(radek.startsWith(QStringLiteral("\x1b[30;47m")));
                EXPECT_TRUE(radek.endsWith(QStringLiteral("\x1b[0m")));
            }
            terminal.remove(QStringLiteral("\x1b[30;47m")).remove(QStringLiteral("\x1b[0m"));
        }
        const auto m = modules(terminal);
        // Four quiet modules are added on each side, so 29 modules give a side of 37.
        const int strana = count + 8;
        // An odd side leaves one spare row from the last line's lower halves, so there may be more
        // rows than the side.
        ASSERT_GE(static_cast<int>(m.size()), strana);
        ASSERT_EQ(static_cast<int>(m.front().size()), strana);
        // Each module is redrawn as 8×8 pixels on white, so zbarimg scans what the terminal shows,
        // not the window image.
        QImage obrazek(strana * 8, strana * 8, QImage::Format_Grayscale8);
        obrazek.fill(Qt::white);
        for (int y = 0; y < strana; ++y) {
            for (int x = 0; x < strana; ++x) {
                const bool tmavy = m[y][x];
                // With 29 modules, x and y from 4 to 32 are inside the code and everything else is
                // quiet zone.
                const bool vKodu = x >= 4 && y >= 4 && x < count + 4 && y < count + 4;
                // Four light modules all round; inside, the window's modules.
                if (!vKodu)
                    EXPECT_FALSE(tmavy) << x << "," << y;
                else
                    EXPECT_EQ(tmavy, qGray(window->pixel((x - 4) * 10 + 5, (y - 4) * 10 + 5)) < 128) << x << "," << y;
                if (tmavy)
                    for (int dy = 0; dy < 8; ++dy)
                        std::fill_n(obrazek.scanLine(y * 8 + dy) + x * 8, 8, uchar(0));
            }
        }
        EXPECT_EQ(decode(obrazek), text);
    }
    // An empty text must give no terminal output at all.
    EXPECT_TRUE(qrTerminalText(QString(), false).isEmpty());
}
