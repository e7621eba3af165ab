/*
 * Holds two fixed palettes with the same roles, light and dark, and lets one instance switch
 * between them. QML reads the shown scheme through properties that all notify on paletteChanged,
 * and forScheme maps a light colour handed out elsewhere to its dark counterpart.
 */
#include "Vzhled.h"

#include <array>

namespace {

// Channels run from 0 to 1, as QColor::fromRgbF expects; alpha defaults to opaque.
QColor rgb(float red, float green, float blue, float alpha = 1.0f)
{
    return QColor::fromRgbF(red, green, blue, alpha);
}

} // namespace

const Vzhled::Colors &Vzhled::lightColors()
{
    // This is a function-local static, so it is built once on the first call. The returned
    // reference stays valid for the program's whole run, which the pointer pairs in forScheme rely
    // on.
    static const Colors s_colors{
        .pozadi = Qt::white,
        .pozadiKarty = rgb(0.975f, 0.982f, 0.988f),
        .okraj = rgb(0.82f, 0.86f, 0.89f),
        .plocha = rgb(0.93f, 0.95f, 0.965f),
        .modra = rgb(0.02f, 0.55f, 0.82f),
        .modraPodklad = rgb(0.02f, 0.55f, 0.82f, 0.12f),
        .oranzova = rgb(1.0f, 0.48f, 0.13f),
        .inkoust = rgb(0.08f, 0.11f, 0.14f),
        .seda = rgb(0.38f, 0.44f, 0.5f),
        .zelena = rgb(0.04f, 0.58f, 0.43f),
        .cervena = rgb(0.86f, 0.2f, 0.16f),
        .link = rgb(0.0f, 0.42f, 0.66f),
        .textOnAccent = Qt::white,
    };
    return s_colors;
}

// The same roles on a dark ground: text and state colours lightened until
// each reads at 4.5:1 or more on the window, the cards, the light fill and
// the primary buttons' tint; the tint a little stronger to show on dark.
const Vzhled::Colors &Vzhled::darkColors()
{
    static const Colors s_colors{
        .pozadi = rgb(0.11f, 0.12f, 0.135f),
        .pozadiKarty = rgb(0.15f, 0.165f, 0.18f),
        .okraj = rgb(0.27f, 0.3f, 0.33f),
        .plocha = rgb(0.2f, 0.22f, 0.245f),
        .modra = rgb(0.28f, 0.66f, 0.92f),
        .modraPodklad = rgb(0.28f, 0.66f, 0.92f, 0.18f),
        .oranzova = rgb(1.0f, 0.6f, 0.3f),
        .inkoust = rgb(0.92f, 0.94f, 0.955f),
        .seda = rgb(0.64f, 0.69f, 0.74f),
        .zelena = rgb(0.3f, 0.8f, 0.62f),
        .cervena = rgb(1.0f, 0.5f, 0.46f),
        .link = rgb(0.47f, 0.76f, 1.0f),
        .textOnAccent = rgb(0.05f, 0.07f, 0.09f),
    };
    return s_colors;
}

void Vzhled::setDark(bool dark)
{
    // Emits only on a real change, so bindings on every colour property are not re-evaluated for
    // nothing.
    if (m_dark == dark)
        return;
    m_dark = dark;
    Q_EMIT paletteChanged();
}

QColor Vzhled::forScheme(const QColor &light, bool dark) const
{
    if (!dark)
        return light;
    const Colors &from = lightColors();
    const Colors &to = darkColors();
    const std::array pairs{
        std::pair{&from.pozadi, &to.pozadi},     std::pair{&from.pozadiKarty, &to.pozadiKarty},
        std::pair{&from.okraj, &to.okraj},       std::pair{&from.plocha, &to.plocha},
        std::pair{&from.modra, &to.modra},       std::pair{&from.modraPodklad, &to.modraPodklad},
        std::pair{&from.oranzova, &to.oranzova}, std::pair{&from.inkoust, &to.inkoust},
        std::pair{&from.seda, &to.seda},         std::pair{&from.zelena, &to.zelena},
        std::pair{&from.cervena, &to.cervena},   std::pair{&from.link, &to.link},
    };
    for (const auto &[lightColor, darkColor] : pairs) {
        // Compares the packed 8-bit ARGB value, alpha included, so modra and modraPodklad never
        // match each other. The first hit wins: Qt::white, which is both pozadi and textOnAccent
        // in the light scheme, maps to the dark pozadi.
        if (light.rgba() == lightColor->rgba())
            return *darkColor;
    }
    return light;
}
