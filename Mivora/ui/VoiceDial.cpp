/*
 * Repaints the voice HUD at a fixed frame rate while it can be seen. The timer only calls update;
 * paint reads the clock, the state, the level and both colours each time, so each setter only
 * stores its value and schedules one repaint. itemChange and the window's visibleChanged both lead
 * to obnovBeh, which starts or stops the timer.
 */
#include "VoiceDial.h"

#include "MacVoiceHUD.h"

#include <QDateTime>
#include <QPainter>
#include <QQuickWindow>

VoiceDial::VoiceDial(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    // A default Colors supplies the starting blue and orange until QML sets its own.
    const MacVoiceHUD::Colors vychozi;
    m_modra = vychozi.blue;
    m_oranzova = vychozi.orange;
    setAntialiasing(true);
    // Integer division: 1000 / 30 gives a 33 ms interval.
    m_snimky.setInterval(1000 / s_framesPerSecond);
    // Frames need no better than the display's pace; a precise timer would
    // only add wake-ups.
    m_snimky.setTimerType(Qt::CoarseTimer);
    connect(&m_snimky, &QTimer::timeout, this, [this] { update(); });
}

void VoiceDial::paint(QPainter *painter)
{
    using State = MacRealtimeClientState;
    // Any int outside idle…failed, as QML may pass, is drawn as idle; the state's other member is
    // left empty.
    const bool znamy = m_stav >= static_cast<int>(State::Case::idle) && m_stav <= static_cast<int>(State::Case::failed);
    const State stav{znamy ? static_cast<State::Case>(m_stav) : State::Case::idle, {}};
    MacVoiceHUD::draw(*painter, QRectF(0, 0, width(), height()),
                          MacVoiceHUD::elapsedSeconds(QDateTime::currentDateTimeUtc()), stav, m_level,
                          MacVoiceHUD::Colors{m_modra, m_oranzova});
}

void VoiceDial::setStav(int stav)
{
    if (stav == m_stav)
        return;
    m_stav = stav;
    Q_EMIT stavChanged();
    update();
}

void VoiceDial::setLevel(double level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT levelChanged();
    update();
}

void VoiceDial::setModra(const QColor &barva)
{
    if (barva == m_modra)
        return;
    m_modra = barva;
    Q_EMIT colorsChanged();
    update();
}

void VoiceDial::setOranzova(const QColor &barva)
{
    if (barva == m_oranzova)
        return;
    m_oranzova = barva;
    Q_EMIT colorsChanged();
    update();
}

void VoiceDial::itemChange(ItemChange zmena, const ItemChangeData &data)
{
    QQuickPaintedItem::itemChange(zmena, data);
    // On a scene change data.window is the new window, or null when the item leaves its window.
    if (zmena == ItemSceneChange)
        sledujOkno(data.window);
    if (zmena == ItemSceneChange || zmena == ItemVisibleHasChanged)
        obnovBeh();
}

void VoiceDial::sledujOkno(QQuickWindow *okno)
{
    // Drops every connection from the old window to this item, so only the current window's
    // visibility counts.
    if (m_okno)
        disconnect(m_okno, nullptr, this, nullptr);
    m_okno = okno;
    if (okno)
        connect(okno, &QWindow::visibleChanged, this, &VoiceDial::obnovBeh);
}

void VoiceDial::obnovBeh()
{
    const bool bezet = isVisible() && m_okno && m_okno->isVisible();
    // When the timer is already in the wanted state nothing changes and beziChanged is not
    // emitted.
    if (bezet == m_snimky.isActive())
        return;
    if (bezet) {
        m_snimky.start();
        // The picture left from the last show is stale.
        update();
    } else {
        m_snimky.stop();
    }
    Q_EMIT beziChanged();
}
