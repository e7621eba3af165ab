#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <memory>

class ApprovalNotification;
class Companion;
class WindowModel;
class QMenu;
class QQmlApplicationEngine;
class QSystemTrayIcon;
class Texts;
class VoiceOverlayController;
class WindowFolderPicker;
class Vzhled;

// Where the tray panel opens: beside the tray icon (anchor), on the side of
// it that faces the middle of the screen (its free area), so it never covers
// the bar the icon sits in, and wholly on the screen.
[[nodiscard]] QPoint trayPanelPosition(const QRect &anchor, const QSize &panel, const QRect &screen);

// Where the main window opens from the tray: beside the icon as the panel
// does where the tray tells the icon's place (an XEmbed tray), else in the
// middle of the screen (a StatusNotifier host tells the place to nobody).
[[nodiscard]] QPoint trayWindowPosition(const QRect &anchor, const QSize &window, const QRect &screen);

// The size of a window's inside that, with the window manager's frame
// around it, fits in the screen's free area: `wanted` where it fits.
[[nodiscard]] QSize windowSizeOnScreen(const QSize &wanted, const QMargins &frame, const QRect &area);

/// The app's face: the tray icon with its panel and the main window. The QML
/// engine and the windows are made on first use, so an app that stays in the
/// tray does not carry them. Without a system tray the main window opens at
/// once and closing it ends the app, until a tray host appears. Main thread
/// only.
class AppWindows : public QObject
{
    Q_OBJECT

public:
    struct Settings {
        /// Use the system tray when one is available.
        bool tray = true;
    };

    AppWindows(Companion &companion, Settings nastaveni, QObject *parent = nullptr);
    ~AppWindows() override;

    /// Shows the tray icon, or the main window when there is no tray.
    void spust();

    /// The start has read the pairing: in the tray with no phone paired, the
    /// window opens on the pairing card, placed by `trayWindowPosition`.
    /// Once per run.
    void startFinished();
    /// Opens the main window or brings it to the front.
    Q_INVOKABLE void showWindow();
    /// Opens the main window on the waiting approval request.
    Q_INVOKABLE void showApproval();
    /// Shows the panel near the pointer, or hides it when it is shown.
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void quit();

    [[nodiscard]] bool hasTray() const { return m_tray != nullptr; }
    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] QQuickWindow *panel() const { return m_panel; }
    [[nodiscard]] QSystemTrayIcon *tray() const { return m_tray.get(); }
    [[nodiscard]] WindowModel &model() const { return *m_model; }
    [[nodiscard]] Texts &texts() const { return *m_texts; }
    [[nodiscard]] QQmlApplicationEngine *engine() const { return m_engine.get(); }
    /// The floating panel of spoken conversations.
    [[nodiscard]] VoiceOverlayController &voiceOverlay() const { return *m_voiceOverlay; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void windowShown();
    /// The window is to bring the approval card into view. `decide`: the
    /// user asked for the request itself ("Zobrazit žádost", the
    /// notification's action), so the keyboard goes to its first decision;
    /// otherwise (the user turned to a window that asked for attention) it
    /// goes to the card's heading, where no key decides anything.
    void approvalShown(bool decide);

private:
    void makeTray();
    void placeWindowByTray();
    /// Keeps the window within its screen's free area, its frame included.
    void fitWindowToScreen();
    /// Opened again: the frame where it was left, within the free area.
    void placeWhereLeft();
    /// The window manager has framed the window, or changed its frame: the
    /// window is fitted and placed again with the frame it now has.
    void frameChanged();
    void placePanel();
    /// The tray icon and the window mark a waiting approval.
    void updateAttention();
    /// Whether the user sees a request the moment it comes: the panel is
    /// open, or the window is active, where its line or its card says it.
    [[nodiscard]] bool approvalSeenAsItComes() const;
    QQmlApplicationEngine &zajistiEngine();
    QQuickWindow *nacti(const char *soubor);
    void obnovIkonu();
    void obnovMenu();
    void obnovViditelnost();
    void oknoZavreno();

    Companion &m_companion;
    Settings m_nastaveni;
    Texts *m_texts = nullptr;
    Vzhled *m_vzhled = nullptr;
    WindowModel *m_model = nullptr;
    WindowFolderPicker *m_vyberSlozek = nullptr;
    VoiceOverlayController *m_voiceOverlay = nullptr;
    ApprovalNotification *m_approvalNotification = nullptr;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickWindow> m_panel;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    bool m_startFinished = false;
    // The window's frame as last fitted and placed; the window manager tells
    // it only once it has framed the window, after it is shown.
    QMargins m_fittedFrame;
    QSize m_fittedSize;
    bool m_placedByTray = false;
    // The framed window's last place while shown, and its frame then.
    QRect m_leftFrame;
    QMargins m_leftMargins;
    // The window has opened beside the tray icon once (a tray that tells
    // the icon's place); until then every opening places it there.
    bool m_openedBesideTheIcon = false;
    // Where the panel opened: it stays against it when its height changes.
    QRect m_panelAnchor;
    // The window asked for attention for a waiting approval; turning to it
    // brings the approval into view.
    bool m_attentionForApproval = false;
};
