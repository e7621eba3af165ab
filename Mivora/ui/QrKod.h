#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

#include <optional>

/// The QR code of a text: error correction level L, each module 10 × 10
/// pixels, black on white, no quiet zone (the view adds the white margin).
/// Nothing when the text cannot be encoded.
std::optional<QImage> qrObrazek(const QString &text);

/// The same code for a terminal, so a phone can scan it there: two module
/// rows per line drawn with the half blocks ▀ ▄ █ (dark modules drawn,
/// light ones blank) inside a quiet zone of four light modules. `ansi` wraps
/// each line in black on white, so the code also reads on a dark terminal.
/// Empty when the text cannot be encoded.
QString qrTerminalText(const QString &text, bool ansi);

/// The QR code as a QML item, drawn sharp (no smoothing) into its size.
/// Made again whenever the text changes; `valid` is false when it could not
/// be made, so the view shows its error text instead.
class QrKod : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)

public:
    explicit QrKod(QQuickItem *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool valid() const { return m_obrazek.has_value(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
    std::optional<QImage> m_obrazek;
};
