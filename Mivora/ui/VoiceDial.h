#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>

class QQuickWindow;

/// The voice dial in QML: paints `MacVoiceHUD` for the current time, the
/// conversation state and the microphone level. Its frame timer runs only
/// while the item is visible in a window that is on screen, so a hidden
/// overlay wakes the app for nothing.
class VoiceDial : public QQuickPaintedItem
{
    Q_OBJECT
    /// `MacRealtimeClientState::Case` as int.
    Q_PROPERTY(int stav READ stav WRITE setStav NOTIFY stavChanged)
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(QColor modra READ modra WRITE setModra NOTIFY colorsChanged)
    Q_PROPERTY(QColor oranzova READ oranzova WRITE setOranzova NOTIFY colorsChanged)
    /// Whether frames are being drawn now.
    Q_PROPERTY(bool bezi READ bezi NOTIFY beziChanged)

public:
    /// The dial's frame rate.
    static constexpr int s_framesPerSecond = 30;

    explicit VoiceDial(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

    [[nodiscard]] int stav() const { return m_stav; }
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] const QColor &modra() const { return m_modra; }
    [[nodiscard]] const QColor &oranzova() const { return m_oranzova; }
    [[nodiscard]] bool bezi() const { return m_snimky.isActive(); }

    void setStav(int stav);
    void setLevel(double level);
    void setModra(const QColor &barva);
    void setOranzova(const QColor &barva);

Q_SIGNALS:
    void stavChanged();
    void levelChanged();
    void colorsChanged();
    void beziChanged();

protected:
    void itemChange(ItemChange zmena, const ItemChangeData &data) override;

private:
    void sledujOkno(QQuickWindow *okno);
    void obnovBeh();

    int m_stav = 0;
    double m_level = 0;
    QColor m_modra;
    QColor m_oranzova;
    QTimer m_snimky;
    QPointer<QQuickWindow> m_okno;
};
