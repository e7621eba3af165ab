#pragma once

#include "MacRealtimeClientState.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickView>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class MacVoiceController;
class Texts;
class Vzhled;

/// One screen as the overlay's placement sees it, in global coordinates
/// (y grows downwards).
struct OverlayScreen
{
    QRect geometry;
    /// Without the desktop's panels and docks.
    QRect available;
};

/// Where the overlay's top-left corner goes: centred on the available area
/// of the first screen that holds the pointer (else of the primary screen,
/// the first in the list), 42 points above that area's bottom edge. None
/// when there is no screen at all, so the panel stays where it is.
std::optional<QPoint> overlayPosition(const std::vector<OverlayScreen> &obrazovky, QPoint ukazatel,
                                       QSize size);

/// The small floating panel of a spoken conversation: the dial, one status
/// line, a microphone button and an end button. It floats above other
/// windows and never takes the keyboard focus, so the user keeps typing in
/// the application they work in. The window is made on the first show and
/// kept for later ones; hidden, it costs nothing but its memory.
/// Main thread only.
class VoiceOverlayController : public QObject
{
    Q_OBJECT

public:
    static constexpr int s_side = 232;
    static constexpr int s_fromBottom = 42;

    /// Installs itself as `voice`'s overlay callback, replacing any other.
    /// The panel uses the windows' texts and palette; without them it makes
    /// its own when first shown.
    explicit VoiceOverlayController(MacVoiceController *voice, QObject *parent = nullptr, Texts *texts = nullptr,
                                    Vzhled *vzhled = nullptr);
    ~VoiceOverlayController() override;

    /// Shows the panel under the pointer without activating it, or hides it.
    void setVisible(bool visible);

    /// The status line of the panel for a conversation state.
    [[nodiscard]] static QString statusText(MacRealtimeClientState::Case stav, bool microphoneEnabled);
    /// The same for QML; `zavislost` re-evaluates a binding on a language change.
    Q_INVOKABLE QString stateText(int stav, bool microphoneEnabled, const QVariant &zavislost = {}) const;
    /// Starts moving the panel with the pointer (the drag on its background).
    Q_INVOKABLE void startMove();

    /// The panel; none until the first show.
    [[nodiscard]] QQuickView *panel() const { return m_panel; }

private:
    void vytvorPanel();
    void umisti();

    QPointer<MacVoiceController> m_voice;
    QPointer<QQuickView> m_panel;
    /// Our window that had the keyboard when the panel was last shown.
    QPointer<QWindow> m_predchoziFokus;
    Texts *m_texts = nullptr;
    Vzhled *m_vzhled = nullptr;
};
