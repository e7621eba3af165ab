#pragma once

#include <QQuickImageProvider>

/// "image://symbol/<name>?<colour>": one of our symbol pictures drawn in a
/// colour of the palette, so QML needs no colour effects.
class SymbolImages : public QQuickImageProvider
{
public:
    SymbolImages();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
