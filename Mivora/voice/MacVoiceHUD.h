#pragma once

#include "MacRealtimeClientState.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

class QDateTime;
class QPainter;

/// The animated dial of the voice overlay: ticks, arcs and a glowing core
/// that turn at a speed set by the conversation state, a ring that swells
/// with the microphone level and orange accents that light up while the
/// assistant speaks. Every frame is a pure function of the time, the state,
/// the level and the two colours, so nothing is kept between frames and a
/// change of state moves every part to its new position at once.
class MacVoiceHUD
{
public:
    using State = MacRealtimeClientState;

    struct Colors
    {
        QColor blue{QColor::fromRgbF(0.0f, 0.36f, 0.64f)};
        QColor orange{QColor::fromRgbF(0.82f, 0.3f, 0.04f)};
    };

    /// Opacities of the orange elements: full while speaking, 0.32 of it otherwise.
    struct Oranzova
    {
        double majorTick = 0;
        double glowSpot = 0;
        double outerArc = 0;
        double counterArc = 0;
        double innerArc = 0;
    };

    /// Everything one frame needs, derived from its inputs. Angles in degrees,
    /// clockwise on screen (y points down).
    struct Frame
    {
        double cx = 0, cy = 0, r = 0;
        double k = 0;     ///< degrees of phase per second
        double p = 0;     ///< phase, t·k
        bool speaking = false;
        double level = 0; ///< clamped to 0…1
        Oranzova oranzova;
        double glowAlpha = 0;      ///< opacity of the blue glow's centre
        double ticks = 0;          ///< angle of tick 0
        double dashStart = 0;      ///< start of the dashed ring
        double outerArcs = 0;      ///< a
        double counterArcs = 0;    ///< b
        double innerArcs = 0;      ///< c
        double levelRadius = 0;
        double levelAlpha = 0;
        double levelWidth = 0;
        double coreRadius = 0;
        double dotRadius = 0;
    };

    enum class TickColor { modraWeak, modraStrong, oranzova };

    /// One of the 72 ticks.
    struct Tick
    {
        double angle = 0;
        double inner = 0; ///< inner radius
        double outer = 0;  ///< outer radius
        double width = 0;   ///< line width
        TickColor barva = TickColor::modraWeak;
        double alpha = 0;
    };

    static constexpr int tickCount = 72;

    /// The phase speed of a state.
    static double speed(State::Case stav);
    static Oranzova oranzova(bool speaking);
    /// Seconds since 2001-01-01 00:00:00 UTC, the time base of the dial.
    static double elapsedSeconds(const QDateTime &kdy);

    static Frame frame(const QRectF &plocha, double elapsedSeconds, const State &stav, double level);
    static Tick tick(const Frame &s, int i);
    /// The point at `angle` degrees and radius `rho` from the centre.
    static QPointF point(const Frame &s, double angle, double rho);

    /// Draws one frame into `plocha`; the painter's transform (a scale and a
    /// translation) decides the pixel scale. The frame is computed on the
    /// calling thread and put down as one image.
    static void draw(QPainter &painter, const QRectF &plocha, double elapsedSeconds, const State &stav,
                         double level, const Colors &barvy);
};
