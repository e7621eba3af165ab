#pragma once

#include <QColor>
#include <QObject>

/// The one palette of every window, card and sheet. QML reads it as the
/// singleton `Vzhled`; nothing defines a second palette.
///
/// The static colours are the light scheme. An instance shows the light or
/// the dark scheme (`dark`), so a window can follow a dark desktop; the
/// dark scheme keeps every role of the light one, text readable on every
/// background it is used on.
class Vzhled : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark WRITE setDark NOTIFY paletteChanged)
    Q_PROPERTY(QColor pozadi READ shownPozadi NOTIFY paletteChanged)
    Q_PROPERTY(QColor pozadiKarty READ shownPozadiKarty NOTIFY paletteChanged)
    Q_PROPERTY(QColor okraj READ shownOkraj NOTIFY paletteChanged)
    Q_PROPERTY(QColor plocha READ shownPlocha NOTIFY paletteChanged)
    Q_PROPERTY(QColor modra READ shownModra NOTIFY paletteChanged)
    Q_PROPERTY(QColor modraPodklad READ shownModraPodklad NOTIFY paletteChanged)
    Q_PROPERTY(QColor oranzova READ shownOranzova NOTIFY paletteChanged)
    Q_PROPERTY(QColor inkoust READ shownInkoust NOTIFY paletteChanged)
    Q_PROPERTY(QColor seda READ shownSeda NOTIFY paletteChanged)
    Q_PROPERTY(QColor zelena READ shownZelena NOTIFY paletteChanged)
    Q_PROPERTY(QColor cervena READ shownCervena NOTIFY paletteChanged)
    Q_PROPERTY(QColor link READ shownLink NOTIFY paletteChanged)
    /// Text on the accent (`modra`) as a fill: a selection, a highlighted item.
    Q_PROPERTY(QColor textOnAccent READ shownTextOnAccent NOTIFY paletteChanged)

public:
    /// The colours of one scheme, by role.
    struct Colors {
        QColor pozadi;
        QColor pozadiKarty;
        QColor okraj;
        QColor plocha;
        QColor modra;
        QColor modraPodklad;
        QColor oranzova;
        QColor inkoust;
        QColor seda;
        QColor zelena;
        QColor cervena;
        QColor link;
        QColor textOnAccent;
    };

    using QObject::QObject;

    static const Colors &lightColors();
    static const Colors &darkColors();

    static QColor pozadi() { return lightColors().pozadi; }
    static QColor pozadiKarty() { return lightColors().pozadiKarty; }
    static QColor okraj() { return lightColors().okraj; }
    static QColor plocha() { return lightColors().plocha; }
    static QColor modra() { return lightColors().modra; }
    /// The accent at 12 % opacity: a pale tint over the card background.
    static QColor modraPodklad() { return lightColors().modraPodklad; }
    static QColor oranzova() { return lightColors().oranzova; }
    static QColor inkoust() { return lightColors().inkoust; }
    static QColor seda() { return lightColors().seda; }
    static QColor zelena() { return lightColors().zelena; }
    static QColor cervena() { return lightColors().cervena; }
    /// The accent darkened for text: link-style buttons and the text of
    /// primary buttons, at least 4.5:1 on the card, the sheets and the
    /// primary buttons' tint (the accent itself reaches only about 3.5:1).
    static QColor link() { return lightColors().link; }

    [[nodiscard]] bool isDark() const { return m_dark; }
    void setDark(bool dark);
    [[nodiscard]] const Colors &shown() const { return m_dark ? darkColors() : lightColors(); }

    /// A colour of the light scheme (as the models hand out state colours)
    /// in the scheme shown; any other colour unchanged. QML passes `dark`
    /// along so the binding follows a change of scheme.
    Q_INVOKABLE QColor forScheme(const QColor &light, bool dark) const;

    QColor shownPozadi() const { return shown().pozadi; }
    QColor shownPozadiKarty() const { return shown().pozadiKarty; }
    QColor shownOkraj() const { return shown().okraj; }
    QColor shownPlocha() const { return shown().plocha; }
    QColor shownModra() const { return shown().modra; }
    QColor shownModraPodklad() const { return shown().modraPodklad; }
    QColor shownOranzova() const { return shown().oranzova; }
    QColor shownInkoust() const { return shown().inkoust; }
    QColor shownSeda() const { return shown().seda; }
    QColor shownZelena() const { return shown().zelena; }
    QColor shownCervena() const { return shown().cervena; }
    QColor shownLink() const { return shown().link; }
    QColor shownTextOnAccent() const { return shown().textOnAccent; }

Q_SIGNALS:
    void paletteChanged();

private:
    bool m_dark = false;
};
