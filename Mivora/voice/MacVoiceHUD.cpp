#include "MacVoiceHUD.h"

#include <QDateTime>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The dial is drawn pixel by pixel rather than through QPainter's paths:
// every part of it is a circle, an arc, a radial segment or a radial
// gradient, so each pixel's coverage follows from its distance to the
// centre and its angle. QPainter would rasterise some twenty antialiased
// strokes and two blurred layers per frame and, for shapes this large, hand
// every fill to its thread pool; at thirty frames a second that costs more
// than the whole frame budget on a busy machine. Drawn here the frame is one
// pass over the pixels on the calling thread and one image blit.

namespace {

constexpr double orangeMimoRec = 0.32;
constexpr double naRadiany = M_PI / 180;

/// A premultiplied colour.
struct Barva
{
    float r = 0, g = 0, b = 0, a = 0;
};

Barva sAlfou(const QColor &barva, double alpha)
{
    const auto a = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    return {barva.redF() * a, barva.greenF() * a, barva.blueF() * a, a};
}

Barva smichej(const Barva &x, const Barva &y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

/// Paints `zdroj` over `cil` where `pokryti` of the pixel is covered.
inline void pres(Barva &cil, const Barva &zdroj, float pokryti)
{
    if (pokryti <= 0)
        return;
    const float zbytek = 1 - zdroj.a * pokryti;
    cil.r = zdroj.r * pokryti + cil.r * zbytek;
    cil.g = zdroj.g * pokryti + cil.g * zbytek;
    cil.b = zdroj.b * pokryti + cil.b * zbytek;
    cil.a = zdroj.a * pokryti + cil.a * zbytek;
}

/// Coverage of a pixel whose centre lies `x` pixels inside an edge.
inline float hrana(double x)
{
    return static_cast<float>(std::clamp(x + 0.5, 0.0, 1.0));
}

/// Coverage of a pixel whose centre lies `vzdalenost` from the middle of a
/// line `width` pixels wide; a line thinner than a pixel covers at most its width.
inline float cara(double width, double vzdalenost)
{
    return static_cast<float>(std::clamp(std::min(width * 0.5 - vzdalenost + 0.5, width), 0.0, 1.0));
}

/// Faster than std::hypot, whose care for overflow these sizes never need.
inline double hypot2(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

/// atan2 in radians within 2e-8, several times faster than the library's:
/// a polynomial for atan on [0, 1] and the octant folded back.
inline double rychlyAtan2(double y, double x)
{
    const double ax = std::abs(x);
    const double ay = std::abs(y);
    const double vetsi = std::max(ax, ay);
    if (vetsi == 0)
        return 0;
    const double u = std::min(ax, ay) / vetsi;
    const double u2 = u * u;
    double a = u
        * (1
           + u2
               * (-0.3333314528
                  + u2
                      * (0.1999355085
                         + u2
                             * (-0.1420889944
                                + u2
                                    * (0.1065626393
                                       + u2
                                           * (-0.0752896400
                                              + u2 * (0.0429096138 + u2 * (-0.0161657367 + u2 * 0.0028662257))))))));
    if (ay > ax)
        a = M_PI_2 - a;
    if (x < 0)
        a = M_PI - a;
    return y < 0 ? -a : a;
}

inline double mod360(double angle)
{
    return angle - 360 * std::floor(angle / 360);
}

/// A radial profile sampled evenly from 0 to `end`, read with linear interpolation.
struct Profile
{
    static constexpr int n = 512;
    double end = 1;
    std::array<float, n + 1> hodnoty{};

    /// The value at `x` given as `x` · n / `end`, so the division is done once.
    [[nodiscard]] float sampleFormat(double u) const
    {
        if (u >= n)
            return hodnoty[n];
        const auto i = static_cast<int>(u);
        const auto f = static_cast<float>(u - i);
        return hodnoty[i] + (hodnoty[i + 1] - hodnoty[i]) * f;
    }
};

/// The opacity, by distance from its centre, of a disc blurred as a whole
/// by a Gaussian: the disc has radius `radius` and its opacity falls from 1
/// at the centre to 0 at `prechod`. Lengths in units of the dial's radius,
/// so one table serves every size. Computed on a grid once.
Profile rozmazanyDisk(double radius, double prechod, double sigma)
{
    constexpr double step = 0.01;
    const int m = static_cast<int>(std::ceil(radius / step));
    const int strana = 2 * m + 1;
    std::vector<double> disk(static_cast<size_t>(strana) * strana);
    for (int y = -m; y <= m; ++y) {
        for (int x = -m; x <= m; ++x) {
            const double rho = hypot2(x * step, y * step);
            disk[static_cast<size_t>(y + m) * strana + (x + m)] = rho <= radius ? 1 - rho / prechod : 0;
        }
    }
    const double norma = step / (sigma * std::sqrt(2 * M_PI));
    auto gauss = [&](double u) { return norma * std::exp(-u * u / (2 * sigma * sigma)); };
    std::vector<double> vSloupci(strana);
    for (int y = -m; y <= m; ++y)
        vSloupci[y + m] = gauss(y * step);

    Profile profil;
    profil.end = radius + 5 * sigma;
    std::vector<double> vRadku(strana);
    for (int j = 0; j <= Profile::n; ++j) {
        // Rotational symmetry: the value at distance d is the value at (d, 0).
        const double d = profil.end * j / Profile::n;
        for (int x = -m; x <= m; ++x)
            vRadku[x + m] = gauss(x * step - d);
        double soucet = 0;
        for (int y = -m; y <= m; ++y) {
            const double *radek = &disk[static_cast<size_t>(y + m) * strana];
            double vRadek = 0;
            for (int x = 0; x < strana; ++x)
                vRadek += radek[x] * vRadku[x];
            soucet += vRadek * vSloupci[y + m];
        }
        // The far tail would be denormal floats, which cost a hundred times
        // the time of a normal number in every pixel they touch.
        profil.hodnoty[j] = soucet < 1e-6 ? 0.0f : static_cast<float>(soucet);
    }
    profil.hodnoty[Profile::n] = 0;
    return profil;
}

/// An arc stroked with round caps, in device pixels.
struct Arc
{
    double od = 0, delka = 0; ///< start angle and sweep, degrees
    double radius = 0, width = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0; ///< its ends, from the centre
    Barva barva;

    Arc(double rho, double zacatek, double end, double w, Barva c)
        : od(zacatek), delka(end - zacatek), radius(rho), width(w), barva(c)
    {
        x1 = rho * std::cos(zacatek * naRadiany);
        y1 = rho * std::sin(zacatek * naRadiany);
        x2 = rho * std::cos(end * naRadiany);
        y2 = rho * std::sin(end * naRadiany);
    }

    [[nodiscard]] float pokryti(double dx, double dy, double d, double angle) const
    {
        if (mod360(angle - od) <= delka)
            return cara(width, std::abs(d - radius));
        const double kKonci = std::min(hypot2(dx - x1, dy - y1), hypot2(dx - x2, dy - y2));
        return cara(width, kKonci);
    }
};

} // namespace

double MacVoiceHUD::speed(State::Case stav)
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

double MacVoiceHUD::elapsedSeconds(const QDateTime &kdy)
{
    static const qint64 pocatek = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return static_cast<double>(kdy.toMSecsSinceEpoch() - pocatek) / 1000.0;
}

MacVoiceHUD::Frame MacVoiceHUD::frame(const QRectF &plocha, double elapsedSeconds, const State &stav,
                                        double level)
{
    Frame s;
    s.cx = plocha.center().x();
    s.cy = plocha.center().y();
    s.r = std::min(plocha.width(), plocha.height()) / 2;
    s.k = speed(stav.kind);
    s.p = elapsedSeconds * s.k;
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
    s.dotRadius = 0.035 * s.r * (s.speaking ? 1 + 0.3 * std::sin(7 * elapsedSeconds) : 1.0);
    return s;
}

MacVoiceHUD::Tick MacVoiceHUD::tick(const Frame &s, int i)
{
    Tick c;
    const bool hlavni = i % 8 == 0;
    c.angle = s.ticks + 5.0 * i;
    c.outer = 0.94 * s.r;
    c.inner = c.outer * (1 - (hlavni ? 0.085 : 0.045));
    c.width = hlavni ? 1.4 : 0.8;
    if (!hlavni) {
        c.barva = TickColor::modraWeak;
        c.alpha = 0.38;
    } else if (i % 16 == 8) {
        c.barva = TickColor::modraStrong;
        c.alpha = 0.7;
    } else {
        c.barva = TickColor::oranzova;
        c.alpha = s.oranzova.majorTick;
    }
    return c;
}

QPointF MacVoiceHUD::point(const Frame &s, double angle, double rho)
{
    const double rad = angle * M_PI / 180;
    return {s.cx + rho * std::cos(rad), s.cy + rho * std::sin(rad)};
}

void MacVoiceHUD::draw(QPainter &painter, const QRectF &plocha, double elapsedSeconds, const State &stav,
                           double level, const Colors &barvy)
{
    const Frame s = frame(plocha, elapsedSeconds, stav, level);
    if (!(s.r > 0))
        return;

    // The dial is drawn in device pixels: the painter's transform gives the
    // scale and where the canvas lands.
    const QTransform t = painter.deviceTransform();
    const double meritko = std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
    if (!(meritko > 0))
        return;
    const QRectF naZarizeni = t.mapRect(plocha);
    const int x0 = static_cast<int>(std::floor(naZarizeni.left()));
    const int y0 = static_cast<int>(std::floor(naZarizeni.top()));
    const int width = static_cast<int>(std::ceil(naZarizeni.right())) - x0;
    const int vyska = static_cast<int>(std::ceil(naZarizeni.bottom())) - y0;
    if (width <= 0 || vyska <= 0 || width > 8192 || vyska > 8192)
        return;
    const QPointF stred = t.map(QPointF(s.cx, s.cy));
    const double R = s.r * meritko;
    auto px = [meritko](double body) { return body * meritko; };

    const QColor &B = barvy.blue;
    const QColor &O = barvy.orange;

    // 1. Glow: a blue disc and an orange spot, blurred with a radius of 0.16 r.
    static const Profile modraZare = rozmazanyDisk(0.55, 0.62, 0.16);
    static const Profile oranzovaZare = rozmazanyDisk(0.3, 0.34, 0.16);
    // The glow's shape depends only on the canvas, so its opacities are
    // kept per pixel from one frame to the next; only their strength changes.
    struct Glow
    {
        int width = 0, vyska = 0;
        double R = 0, cx = 0, cy = 0;
        std::vector<float> modra, oranzova;
        /// Each pixel's distance from the centre and its angle in degrees;
        /// they change only with the canvas, so no frame computes them.
        std::vector<float> vzdalenost, angle;
    };
    static thread_local Glow zare;
    const Barva zareModra = sAlfou(B, s.glowAlpha);
    const Barva zareOranzova = sAlfou(O, s.oranzova.glowSpot);
    const double skvrnaX = 0.3 * R;
    const double skvrnaY = -0.12 * R;

    // 2. Ticks.
    struct DeviceStroke
    {
        double smerX, smerY, inner, width;
        Barva barva;
    };
    std::array<DeviceStroke, tickCount> carky{};
    for (int i = 0; i < tickCount; ++i) {
        const Tick c = tick(s, i);
        const double angle = mod360(c.angle) * naRadiany;
        carky[i] = {std::cos(angle), std::sin(angle), px(c.inner), px(c.width),
                    sAlfou(c.barva == TickColor::oranzova ? O : B, c.alpha)};
    }
    const double pocatekCarek = mod360(s.ticks);
    const double carkyVne = px(0.94 * s.r);
    const double carkyUvnitr = carkyVne * (1 - 0.085);

    // 3. Circle.
    const double kruh = 0.86 * R;
    const Barva barvaKruhu = sAlfou(B, 0.42);
    const double sirkaKruhu = px(1);

    // 4. Dashed ring: 3 on, 7 off along the ring from its start.
    const double pocatekPrstence = mod360(s.dashStart);
    const double prstenec = 0.8 * R;
    const Barva barvaPrstence = sAlfou(B, 0.6);
    const double sirkaPrstence = px(1.3);
    const double tick = px(3);
    const double perioda = px(10);

    // 5., 6. Outer and counter-rotating arcs.
    // The phase grows with the date into billions of degrees; angles are
    // taken within one turn before any trigonometry.
    const double a = mod360(s.outerArcs);
    const double b = mod360(s.counterArcs);
    const std::array<Arc, 5> outer{
        Arc(0.72 * R, a + 2, a + 68, px(3), sAlfou(B, 1)),
        Arc(0.72 * R, a + 102, a + 178, px(2), sAlfou(B, 0.64)),
        Arc(0.72 * R, a + 214, a + 306, px(3), sAlfou(O, s.oranzova.outerArc)),
        Arc(0.61 * R, b + 20, b + 132, px(2), sAlfou(B, 0.76)),
        Arc(0.61 * R, b + 180, b + 332, px(2), sAlfou(O, s.oranzova.counterArc)),
    };

    // 7. Level ring and its glow: the stroke twice as wide, blurred with a
    // radius of 5 points, across the ring (the ring is wide against the blur,
    // so its curvature does not show).
    const double uroven = px(s.levelRadius);
    const double sirkaUrovne = px(s.levelWidth);
    const Barva barvaUrovne = sAlfou(B, s.levelAlpha);
    const double rozmazUrovne = px(5);
    const double dosahZare = sirkaUrovne + 4 * rozmazUrovne;
    Profile zareUrovne;
    zareUrovne.end = dosahZare;
    for (int j = 0; j <= Profile::n; ++j) {
        const double u = dosahZare * j / Profile::n;
        const double k = 1 / (rozmazUrovne * std::sqrt(2.0));
        const double hodnota = 0.5 * (std::erf((u + sirkaUrovne) * k) - std::erf((u - sirkaUrovne) * k));
        zareUrovne.hodnoty[j] = hodnota < 1e-6 ? 0.0f : static_cast<float>(hodnota);
    }
    zareUrovne.hodnoty[Profile::n] = 0;
    const double naZarUrovne = Profile::n / dosahZare;

    // 8. Core.
    const double q = px(s.coreRadius);
    const double ohniskoX = -0.22 * q;
    const double ohniskoY = -0.25 * q;
    const std::array<Barva, 3> jadro{sAlfou(B, 0.68), sAlfou(B, 0.2), sAlfou(Qt::white, 0.82)};
    const Barva okrajJadra = sAlfou(B, 0.82);

    // 9. Inner arcs.
    const double c = mod360(s.innerArcs);
    const std::array<Arc, 2> inner{
        Arc(0.27 * R, c, c + 92, px(2), sAlfou(B, 1)),
        Arc(0.27 * R, c + 150, c + 238, px(2), sAlfou(O, s.oranzova.innerArc)),
    };

    // 10. Marks, 11. centre dot.
    const Barva barvaZnacek = sAlfou(B, 0.48);
    const double sirkaZnacek = px(1);
    const double tecka = px(s.dotRadius);
    const Barva barvaTecky = sAlfou(Qt::white, 0.95);

    // Beyond this nothing is drawn: the glow has faded and every stroke ends.
    const double dosah = std::max(1.1 * R, uroven + dosahZare) + 2;

    if (zare.width != width || zare.vyska != vyska || zare.R != R || zare.cx != stred.x() - x0
        || zare.cy != stred.y() - y0) {
        zare = {width, vyska, R, stred.x() - x0, stred.y() - y0, {}, {}, {}, {}};
        zare.modra.resize(static_cast<size_t>(width) * vyska);
        zare.oranzova.resize(zare.modra.size());
        zare.vzdalenost.resize(zare.modra.size());
        zare.angle.resize(zare.modra.size());
        const double naModrou = Profile::n / (modraZare.end * R);
        const double naOranzovou = Profile::n / (oranzovaZare.end * R);
        for (int y = 0; y < vyska; ++y) {
            const double dy = y0 + y + 0.5 - stred.y();
            for (int x = 0; x < width; ++x) {
                const double dx = x0 + x + 0.5 - stred.x();
                const size_t i = static_cast<size_t>(y) * width + x;
                zare.modra[i] = modraZare.sampleFormat(hypot2(dx, dy) * naModrou);
                zare.oranzova[i] = oranzovaZare.sampleFormat(hypot2(dx - skvrnaX, dy - skvrnaY) * naOranzovou);
                zare.vzdalenost[i] = static_cast<float>(hypot2(dx, dy));
                zare.angle[i] = static_cast<float>(rychlyAtan2(dy, dx) / naRadiany);
            }
        }
    }

    QImage obraz(width, vyska, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < vyska; ++y) {
        auto *radek = reinterpret_cast<QRgb *>(obraz.scanLine(y));
        const float *modraVRadku = zare.modra.data() + static_cast<size_t>(y) * width;
        const float *oranzovaVRadku = zare.oranzova.data() + static_cast<size_t>(y) * width;
        const float *vzdalenostVRadku = zare.vzdalenost.data() + static_cast<size_t>(y) * width;
        const float *uhelVRadku = zare.angle.data() + static_cast<size_t>(y) * width;
        const double dy = y0 + y + 0.5 - stred.y();
        for (int x = 0; x < width; ++x) {
            const double dx = x0 + x + 0.5 - stred.x();
            const double d = vzdalenostVRadku[x];
            if (d > dosah) {
                radek[x] = 0;
                continue;
            }
            Barva p;
            auto zjistiUhel = [&] { return static_cast<double>(uhelVRadku[x]); };

            pres(p, zareModra, modraVRadku[x]);
            pres(p, zareOranzova, oranzovaVRadku[x]);

            if (d > carkyUvnitr - 2 && d < carkyVne + 2) {
                // The nearest tick; they lie 5 degrees apart.
                const auto k = static_cast<int>(std::lround(mod360(zjistiUhel() - pocatekCarek) / 5)) % tickCount;
                const DeviceStroke &ck = carky[k];
                const double napric = std::abs(dy * ck.smerX - dx * ck.smerY);
                const double podel = dx * ck.smerX + dy * ck.smerY;
                pres(p, ck.barva, cara(ck.width, napric) * hrana(podel - ck.inner) * hrana(carkyVne - podel));
            }

            pres(p, barvaKruhu, cara(sirkaKruhu, std::abs(d - kruh)));

            if (std::abs(d - prstenec) < sirkaPrstence) {
                const double delka = mod360(zjistiUhel() - pocatekPrstence) * naRadiany * prstenec;
                const double m = delka - perioda * std::floor(delka / perioda);
                const float podel = std::max(hrana(std::min(m, tick - m)), hrana(m - perioda));
                pres(p, barvaPrstence, cara(sirkaPrstence, std::abs(d - prstenec)) * podel);
            }

            for (const Arc &o : outer) {
                if (std::abs(d - o.radius) < o.width)
                    pres(p, o.barva, o.pokryti(dx, dy, d, zjistiUhel()));
            }

            const double odUrovne = std::abs(d - uroven);
            if (odUrovne < dosahZare) {
                pres(p, barvaUrovne, zareUrovne.sampleFormat(odUrovne * naZarUrovne));
                pres(p, barvaUrovne, cara(sirkaUrovne, odUrovne));
            }

            if (d < q + 1.5) {
                const double gt = std::min(hypot2(dx - ohniskoX, dy - ohniskoY) / (1.5 * q), 1.0);
                const Barva vypln = gt < 0.5 ? smichej(jadro[0], jadro[1], static_cast<float>(gt * 2))
                                             : smichej(jadro[1], jadro[2], static_cast<float>(gt * 2 - 1));
                pres(p, vypln, hrana(q - d));
                pres(p, okrajJadra, cara(px(1), std::abs(d - q)));
            }

            for (const Arc &o : inner) {
                if (std::abs(d - o.radius) < o.width)
                    pres(p, o.barva, o.pokryti(dx, dy, d, zjistiUhel()));
            }

            if (d > 0.78 * R - 2 && d < 0.98 * R + 2) {
                // Left, right and top; none at the bottom. They never meet.
                const double ax = std::abs(dx);
                const float horizontal = cara(sirkaZnacek, std::abs(dy)) * hrana(ax - 0.78 * R) * hrana(0.98 * R - ax);
                const float nahore =
                    cara(sirkaZnacek, std::abs(dx)) * hrana(-dy - 0.78 * R) * hrana(0.98 * R + dy);
                pres(p, barvaZnacek, std::max(horizontal, nahore));
            }

            if (d < tecka + 1)
                pres(p, barvaTecky, hrana(tecka - d));

            auto kanal = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
            const int alfa = kanal(p.a);
            radek[x] = qRgba(std::min(kanal(p.r), alfa), std::min(kanal(p.g), alfa), std::min(kanal(p.b), alfa), alfa);
        }
    }

    // Back to the painter's coordinates: the image covers whole device pixels.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(t.inverted().mapRect(QRectF(x0, y0, width, vyska)), obraz);
    painter.restore();
}
