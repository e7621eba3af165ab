#pragma once

#include <QQuickImageProvider>

/// "image://symbol/<name>?<colour>": one of our symbol pictures drawn in a
/// colour of the palette, so QML needs no colour effects.
class SymbolObrazky : public QQuickImageProvider
{
public:
    SymbolObrazky();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
