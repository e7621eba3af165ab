#pragma once

#include <QColor>
#include <QObject>

/// The one palette of every window, card and sheet. QML reads it as the
/// singleton `Vzhled`; nothing defines a second palette.
class Vzhled : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor pozadi READ pozadi CONSTANT)
    Q_PROPERTY(QColor pozadiKarty READ pozadiKarty CONSTANT)
    Q_PROPERTY(QColor okraj READ okraj CONSTANT)
    Q_PROPERTY(QColor plocha READ plocha CONSTANT)
    Q_PROPERTY(QColor modra READ modra CONSTANT)
    Q_PROPERTY(QColor modraPodklad READ modraPodklad CONSTANT)
    Q_PROPERTY(QColor oranzova READ oranzova CONSTANT)
    Q_PROPERTY(QColor inkoust READ inkoust CONSTANT)
    Q_PROPERTY(QColor seda READ seda CONSTANT)
    Q_PROPERTY(QColor zelena READ zelena CONSTANT)
    Q_PROPERTY(QColor cervena READ cervena CONSTANT)
    Q_PROPERTY(QColor link READ link CONSTANT)

public:
    using QObject::QObject;

    static QColor pozadi() { return Qt::white; }
    static QColor pozadiKarty() { return QColor::fromRgbF(0.975f, 0.982f, 0.988f); }
    static QColor okraj() { return QColor::fromRgbF(0.82f, 0.86f, 0.89f); }
    static QColor plocha() { return QColor::fromRgbF(0.93f, 0.95f, 0.965f); }
    static QColor modra() { return QColor::fromRgbF(0.02f, 0.55f, 0.82f); }
    /// The accent at 12 % opacity: a pale tint over the card background.
    static QColor modraPodklad() { return QColor::fromRgbF(0.02f, 0.55f, 0.82f, 0.12f); }
    static QColor oranzova() { return QColor::fromRgbF(1.0f, 0.48f, 0.13f); }
    static QColor inkoust() { return QColor::fromRgbF(0.08f, 0.11f, 0.14f); }
    static QColor seda() { return QColor::fromRgbF(0.38f, 0.44f, 0.5f); }
    static QColor zelena() { return QColor::fromRgbF(0.04f, 0.58f, 0.43f); }
    static QColor cervena() { return QColor::fromRgbF(0.86f, 0.2f, 0.16f); }
    /// The accent darkened for text: link-style buttons and the text of
    /// primary buttons, at least 4.5:1 on the card, the sheets and the
    /// primary buttons' tint (the accent itself reaches only about 3.5:1).
    static QColor link() { return QColor::fromRgbF(0.0f, 0.42f, 0.66f); }
};
