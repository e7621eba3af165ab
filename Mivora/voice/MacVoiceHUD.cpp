#include "MacVoiceHUD.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double orangeMimoRec = 0.32;

QColor sAlfou(QColor barva, double alpha)
{
    barva.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return barva;
}

QPen pero(const QColor &barva, double sirka, Qt::PenCapStyle konce = Qt::FlatCap)
{
    QPen pen(barva, sirka, Qt::SolidLine, konce, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

QRectF kruh(const MacVoiceHUD::Snimek &s, double rho)
{
    return {s.cx - rho, s.cy - rho, 2 * rho, 2 * rho};
}

/// An arc from `od` through growing angles to `po`, angles clockwise on screen.
QPainterPath oblouk(const MacVoiceHUD::Snimek &s, double rho, double od, double po)
{
    QPainterPath cesta;
    const QRectF obdelnik = kruh(s, rho);
    // Qt counts angles counter-clockwise as seen, hence the signs.
    cesta.arcMoveTo(obdelnik, -od);
    cesta.arcTo(obdelnik, -od, -(po - od));
    return cesta;
}

// Three box blurs in a row come close to a Gaussian; these are their radii
// for a standard deviation `sigma`.
std::array<int, 3> polomeryKrabic(double sigma)
{
    const double idealni = std::sqrt(12.0 * sigma * sigma / 3 + 1);
    int dolni = static_cast<int>(std::floor(idealni));
    if (dolni % 2 == 0)
        --dolni;
    const int horni = dolni + 2;
    const double m = std::round((12 * sigma * sigma - 3.0 * dolni * dolni - 12.0 * dolni - 9)
                                / (-4.0 * dolni - 4));
    std::array<int, 3> polomery{};
    for (int i = 0; i < 3; ++i)
        polomery[i] = std::max(0, ((i < m ? dolni : horni) - 1) / 2);
    return polomery;
}

/// One box pass along `n` pixels `krok` apart; outside the image is transparent.
void krabice(const quint32 *zdroj, quint32 *cil, int n, int krok, int polomer)
{
    const int sirka = 2 * polomer + 1;
    std::array<int, 4> soucet{};
    auto pridej = [&](int i, int znamenko) {
        if (i < 0 || i >= n)
            return;
        const quint32 px = zdroj[i * krok];
        for (int c = 0; c < 4; ++c)
            soucet[c] += znamenko * static_cast<int>((px >> (8 * c)) & 0xff);
    };
    for (int i = -polomer; i < polomer; ++i)
        pridej(i, 1);
    for (int i = 0; i < n; ++i) {
        pridej(i + polomer, 1);
        quint32 px = 0;
        for (int c = 0; c < 4; ++c)
            px |= static_cast<quint32>((soucet[c] + sirka / 2) / sirka) << (8 * c);
        cil[i * krok] = px;
        pridej(i - polomer, -1);
    }
}

void rozmaz(QImage &obraz, double sigma)
{
    if (sigma < 0.5)
        return;
    const int w = obraz.width();
    const int h = obraz.height();
    auto *data = reinterpret_cast<quint32 *>(obraz.bits());
    std::vector<quint32> pomocny(static_cast<size_t>(w) * h);
    for (int polomer : polomeryKrabic(sigma)) {
        if (polomer == 0)
            continue;
        for (int y = 0; y < h; ++y)
            krabice(data + y * w, pomocny.data() + y * w, w, 1, polomer);
        for (int x = 0; x < w; ++x)
            krabice(pomocny.data() + x, data + x, h, w, polomer);
    }
}

/// Paints what `kresli` draws through a layer blurred as a whole.
template <typename Kresleni>
void rozmazanaVrstva(QPainter &painter, const QRectF &plocha, double polomer, Kresleni kresli)
{
    const QTransform t = painter.deviceTransform();
    const double naZarizeni = std::max(std::hypot(t.m11(), t.m12()), 1e-6);
    // A wide blur hides detail anyway, so the layer is drawn and blurred at a
    // resolution where the blur spans about four pixels and then scaled up:
    // far fewer pixels to blur, and no visible difference.
    const double meritko = naZarizeni * std::min(1.0, 4.0 / std::max(polomer * naZarizeni, 1e-6));
    const QSize velikost(static_cast<int>(std::ceil(plocha.width() * meritko)),
                         static_cast<int>(std::ceil(plocha.height() * meritko)));
    if (velikost.isEmpty())
        return;
    QImage vrstva(velikost, QImage::Format_ARGB32_Premultiplied);
    vrstva.fill(Qt::transparent);
    {
        QPainter p(&vrstva);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(meritko, meritko);
        p.translate(-plocha.topLeft());
        kresli(p);
    }
    // The blur radius is taken as the Gaussian's standard deviation.
    rozmaz(vrstva, polomer * meritko);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(plocha.topLeft(), QSizeF(velikost) / meritko), vrstva);
    painter.restore();
}

} // namespace

double MacVoiceHUD::rychlost(State::Case stav)
{
    switch (stav) {
    case State::Case::connecting:
        return 1.8;
    case State::Case::thinking:
        return 1.1;
    case State::Case::speaking:
        return 1.35;
    case State::Case::idle:
    case State::Case::listening:
    case State::Case::failed:
        break;
    }
    return 0.75;
}

MacVoiceHUD::Oranzova MacVoiceHUD::oranzova(bool speaking)
{
    const double f = speaking ? 1.0 : orangeMimoRec;
    return {0.88 * f, 0.38 * f, 0.68 * f, 0.68 * f, 1.0 * f};
}

double MacVoiceHUD::cas(const QDateTime &kdy)
{
    static const qint64 pocatek = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return static_cast<double>(kdy.toMSecsSinceEpoch() - pocatek) / 1000.0;
}

MacVoiceHUD::Snimek MacVoiceHUD::snimek(const QRectF &plocha, double cas, const State &stav,
                                        double level)
{
    Snimek s;
    s.cx = plocha.center().x();
    s.cy = plocha.center().y();
    s.r = std::min(plocha.width(), plocha.height()) / 2;
    s.k = rychlost(stav.kind);
    s.p = cas * s.k;
    s.speaking = stav.kind == State::Case::speaking;
    // Also catches NaN: a level that is not above 0 counts as silence.
    s.level = level > 0 ? std::min(level, 1.0) : 0.0;
    s.oranzova = oranzova(s.speaking);
    s.glowAlpha = 0.42 + 0.25 * s.level;
    s.ticks = 9 * s.p;
    s.dashStart = -20 * s.p;
    s.outerArcs = 28 * s.p;
    s.counterArcs = -35 * s.p;
    s.innerArcs = 58 * s.p;
    s.levelRadius = 0.5 * s.r * (1 + 0.18 * s.level);
    s.levelAlpha = 0.76 + 0.24 * s.level;
    s.levelWidth = 1.8 + 2.2 * s.level;
    s.coreRadius = 0.36 * s.r;
    s.dotRadius = 0.035 * s.r * (s.speaking ? 1 + 0.3 * std::sin(7 * cas) : 1.0);
    return s;
}

MacVoiceHUD::Carka MacVoiceHUD::carka(const Snimek &s, int i)
{
    Carka c;
    const bool hlavni = i % 8 == 0;
    c.uhel = s.ticks + 5.0 * i;
    c.vnejsi = 0.94 * s.r;
    c.vnitrni = c.vnejsi * (1 - (hlavni ? 0.085 : 0.045));
    c.sirka = hlavni ? 1.4 : 0.8;
    if (!hlavni) {
        c.barva = BarvaCarky::modraSlaba;
        c.alpha = 0.38;
    } else if (i % 16 == 8) {
        c.barva = BarvaCarky::modraSilna;
        c.alpha = 0.7;
    } else {
        c.barva = BarvaCarky::oranzova;
        c.alpha = s.oranzova.majorTick;
    }
    return c;
}

QPointF MacVoiceHUD::bod(const Snimek &s, double uhel, double rho)
{
    const double rad = uhel * M_PI / 180;
    return {s.cx + rho * std::cos(rad), s.cy + rho * std::sin(rad)};
}

void MacVoiceHUD::nakresli(QPainter &painter, const QRectF &plocha, double cas, const State &stav,
                           double level, const Barvy &barvy)
{
    const Snimek s = snimek(plocha, cas, stav, level);
    const QColor &B = barvy.blue;
    const QColor &O = barvy.orange;
    const double r = s.r;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // 1. Glow.
    rozmazanaVrstva(painter, plocha, 0.16 * r, [&](QPainter &p) {
        p.setPen(Qt::NoPen);
        const QPointF stred(s.cx, s.cy);
        QRadialGradient modra(stred, 0.62 * r);
        modra.setColorAt(0, sAlfou(B, s.glowAlpha));
        modra.setColorAt(1, sAlfou(B, 0));
        p.setBrush(modra);
        p.drawEllipse(stred, 0.55 * r, 0.55 * r);
        const QPointF skvrna(s.cx + 0.3 * r, s.cy - 0.12 * r);
        QRadialGradient oranzova(skvrna, 0.34 * r);
        oranzova.setColorAt(0, sAlfou(O, s.oranzova.glowSpot));
        oranzova.setColorAt(1, sAlfou(O, 0));
        p.setBrush(oranzova);
        p.drawEllipse(skvrna, 0.3 * r, 0.3 * r);
    });

    painter.setBrush(Qt::NoBrush);

    // 2. Ticks, one path per colour and width; no two ticks overlap.
    std::array<QPainterPath, 3> carky;
    std::array<Carka, 3> vzor{};
    for (int i = 0; i < pocetCarek; ++i) {
        const Carka c = carka(s, i);
        const auto skupina = static_cast<size_t>(c.barva);
        carky[skupina].moveTo(bod(s, c.uhel, c.vnitrni));
        carky[skupina].lineTo(bod(s, c.uhel, c.vnejsi));
        vzor[skupina] = c;
    }
    for (size_t g = 0; g < carky.size(); ++g) {
        const QColor &zaklad = vzor[g].barva == BarvaCarky::oranzova ? O : B;
        painter.strokePath(carky[g], pero(sAlfou(zaklad, vzor[g].alpha), vzor[g].sirka));
    }

    // 3. Circle.
    painter.setPen(pero(sAlfou(B, 0.42), 1));
    painter.drawEllipse(QPointF(s.cx, s.cy), 0.86 * r, 0.86 * r);

    // 4. Dashed ring; Qt measures dashes in line widths.
    {
        const double sirka = 1.3;
        QPen pen = pero(sAlfou(B, 0.6), sirka);
        pen.setDashPattern({3 / sirka, 7 / sirka});
        pen.setDashOffset(0);
        painter.strokePath(oblouk(s, 0.8 * r, s.dashStart, s.dashStart + 360), pen);
    }

    // 5. Outer arcs.
    const double a = s.outerArcs;
    painter.strokePath(oblouk(s, 0.72 * r, a + 2, a + 68), pero(B, 3, Qt::RoundCap));
    painter.strokePath(oblouk(s, 0.72 * r, a + 102, a + 178), pero(sAlfou(B, 0.64), 2, Qt::RoundCap));
    painter.strokePath(oblouk(s, 0.72 * r, a + 214, a + 306),
                       pero(sAlfou(O, s.oranzova.outerArc), 3, Qt::RoundCap));

    // 6. Counter-rotating arcs.
    const double b = s.counterArcs;
    painter.strokePath(oblouk(s, 0.61 * r, b + 20, b + 132), pero(sAlfou(B, 0.76), 2, Qt::RoundCap));
    painter.strokePath(oblouk(s, 0.61 * r, b + 180, b + 332),
                       pero(sAlfou(O, s.oranzova.counterArc), 2, Qt::RoundCap));

    // 7. Level ring with its glow.
    const QColor barvaUrovne = sAlfou(B, s.levelAlpha);
    const QPointF stred(s.cx, s.cy);
    rozmazanaVrstva(painter, plocha, 5, [&](QPainter &p) {
        p.setBrush(Qt::NoBrush);
        p.setPen(pero(barvaUrovne, 2 * s.levelWidth));
        p.drawEllipse(stred, s.levelRadius, s.levelRadius);
    });
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pero(barvaUrovne, s.levelWidth));
    painter.drawEllipse(stred, s.levelRadius, s.levelRadius);

    // 8. Core.
    const double q = s.coreRadius;
    QRadialGradient jadro(QPointF(s.cx - 0.22 * q, s.cy - 0.25 * q), 1.5 * q);
    jadro.setColorAt(0, sAlfou(B, 0.68));
    jadro.setColorAt(0.5, sAlfou(B, 0.2));
    jadro.setColorAt(1, sAlfou(Qt::white, 0.82));
    painter.setPen(Qt::NoPen);
    painter.setBrush(jadro);
    painter.drawEllipse(stred, q, q);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pero(sAlfou(B, 0.82), 1));
    painter.drawEllipse(stred, q, q);

    // 9. Inner arcs.
    const double c = s.innerArcs;
    painter.strokePath(oblouk(s, 0.27 * r, c, c + 92), pero(B, 2, Qt::RoundCap));
    painter.strokePath(oblouk(s, 0.27 * r, c + 150, c + 238),
                       pero(sAlfou(O, s.oranzova.innerArc), 2, Qt::RoundCap));

    // 10. Left, right and top marks; none at the bottom.
    QPainterPath znacky;
    znacky.moveTo(s.cx - 0.98 * r, s.cy);
    znacky.lineTo(s.cx - 0.78 * r, s.cy);
    znacky.moveTo(s.cx + 0.78 * r, s.cy);
    znacky.lineTo(s.cx + 0.98 * r, s.cy);
    znacky.moveTo(s.cx, s.cy - 0.98 * r);
    znacky.lineTo(s.cx, s.cy - 0.78 * r);
    painter.strokePath(znacky, pero(sAlfou(B, 0.48), 1));

    // 11. Centre dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(sAlfou(Qt::white, 0.95));
    painter.drawEllipse(stred, s.dotRadius, s.dotRadius);

    painter.restore();
}
