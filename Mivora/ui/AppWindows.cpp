#include "AppWindows.h"

#include "ApprovalNotification.h"
#include "Bdelost.h"
#include "Companion.h"
#include "DesktopColorScheme.h"
#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "MacHotkeyRecorder.h"
#include "MacVoiceController.h"
#include "WindowModel.h"
#include "ParovaniModel.h"
#include "MailAccountModels.h"
#include "PersonalDataAccess.h"
#include "QrKod.h"
#include "QtTranslations.h"
#include "Schvalovani.h"
#include "TaskListModel.h"
#include "EntryListModel.h"
#include "VoiceStatusModel.h"
#include "Slozky.h"
#include "SymbolMenu.h"
#include "SymbolImages.h"
#include "SecretFieldAccessible.h"
#include "Texts.h"
#include "TrayHost.h"
#include "TrayIconEngine.h"
#include "VoiceOverlay.h"
#include "CalendarSelectionModel.h"
#include "WindowFolderPicker.h"
#include "Vzhled.h"

#include <algorithm>
#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QSystemTrayIcon>

#include <utility>

Q_LOGGING_CATEGORY(lcOkna, "mivora.okna")

namespace {

void zaregistrujTypy()
{
    static bool s_hotovo = false;
    if (s_hotovo)
        return;
    s_hotovo = true;
    const char *uri = "Mivora";
    qmlRegisterType<QrKod>(uri, 1, 0, "QrKod");
    qmlRegisterType<MacHotkeyRecorder>(uri, 1, 0, "MacHotkeyRecorder");
    const QString jenZModelu = QStringLiteral("provided by the app");
    qmlRegisterUncreatableType<WindowModel>(uri, 1, 0, "WindowModel", jenZModelu);
    qmlRegisterUncreatableType<ParovaniModel>(uri, 1, 0, "ParovaniModel", jenZModelu);
    qmlRegisterUncreatableType<EntryListModel>(uri, 1, 0, "EntryListModel", jenZModelu);
    qmlRegisterUncreatableType<TaskListModel>(uri, 1, 0, "TaskListModel", jenZModelu);
    qmlRegisterUncreatableType<Schvalovani>(uri, 1, 0, "Schvalovani", jenZModelu);
    qmlRegisterUncreatableType<Bdelost>(uri, 1, 0, "Bdelost", jenZModelu);
    qmlRegisterUncreatableType<MacIntegrationSettings>(uri, 1, 0, "MacIntegrationSettings", jenZModelu);
    qmlRegisterUncreatableType<Slozky>(uri, 1, 0, "Slozky", jenZModelu);
    qmlRegisterUncreatableType<MacVoiceController>(uri, 1, 0, "MacVoiceController", jenZModelu);
    qmlRegisterUncreatableType<MacRealtimeClient>(uri, 1, 0, "MacRealtimeClient", jenZModelu);
    qmlRegisterUncreatableType<VoiceStatusModel>(uri, 1, 0, "VoiceStatusModel", jenZModelu);
    qmlRegisterUncreatableType<WindowFolderPicker>(uri, 1, 0, "WindowFolderPicker", jenZModelu);
    qmlRegisterUncreatableType<MailSelectionModel>(uri, 1, 0, "MacMailSelectionView", jenZModelu);
    qmlRegisterUncreatableType<SMTPSettingsModel>(uri, 1, 0, "MacSMTPSettingsView", jenZModelu);
    qmlRegisterUncreatableType<SMTPAccountEditorModel>(uri, 1, 0, "MacSMTPAccountEditor", jenZModelu);
    qmlRegisterUncreatableType<PersonalDataAccess>(uri, 1, 0, "PersonalDataAccess", jenZModelu);
    qmlRegisterUncreatableType<CalendarSelectionModel>(uri, 1, 0, "MacCalendarSelectionView", jenZModelu);
    qmlRegisterUncreatableType<AppWindows>(uri, 1, 0, "AppWindows", jenZModelu);
    QAccessible::installFactory(&SecretFieldAccessible::factory);
}

} // namespace

AppWindows::AppWindows(Companion &companion, Settings nastaveni, QObject *parent)
    : QObject(parent)
    , m_companion(companion)
    , m_nastaveni(nastaveni)
{
    m_texts = new Texts(this);
    m_vzhled = new Vzhled(this);
    // The windows follow a dark desktop, now and when it changes.
    auto *scheme = new DesktopColorScheme(QDBusConnection::sessionBus(), this);
    m_vzhled->setDark(scheme->isDark());
    connect(scheme, &DesktopColorScheme::darkChanged, m_vzhled, &Vzhled::setDark);
    m_model = new WindowModel(companion, *m_texts, this);
    m_vyberSlozek = new WindowFolderPicker(this);
    companion.slozky().setFolderPicker(std::shared_ptr<FolderPicker>(m_vyberSlozek, [](FolderPicker *) {
        // Owned by this object as its QObject child.
    }));
    connect(&companion.hlas(), &MacVoiceController::languageCodeChanged, m_texts, &Texts::reloadLanguage);
    // Qt's own dialogs speak the app's language too; the engine updateLanguages
    // itself when the translators change.
    auto *qtTranslations = new QtTranslations(this);
    qtTranslations->follow(m_texts->language());
    connect(m_texts, &Texts::languageChanged, qtTranslations, [this, qtTranslations] { qtTranslations->follow(m_texts->language()); });
    // Made with the windows, so a headless app has no overlay; the panel
    // itself waits for the first conversation.
    // The voice panel keeps its own, light palette whatever the desktop's
    // scheme: its dial is drawn for a light ground.
    m_voiceOverlay = new VoiceOverlayController(&companion.hlas(), this, m_texts);
    connect(m_texts, &Texts::languageChanged, this, &AppWindows::obnovMenu);
    connect(m_texts, &Texts::languageChanged, this, &AppWindows::obnovIkonu);
    connect(m_model, &WindowModel::spojeniChanged, this, &AppWindows::obnovIkonu);
    connect(&companion.schvalovani(), &Schvalovani::zadostChanged, this, &AppWindows::updateAttention);
    // With or without a tray, a waiting approval is announced on the desktop,
    // unless the app in front says it already. Once the panel or the window
    // shows the request, the notification goes: where the desktop puts it,
    // it may lie over the panel's buttons or the window's line.
    m_approvalNotification = new ApprovalNotification(
        companion.schvalovani(), [this] { showApproval(); }, [this] { return approvalSeenAsItComes(); }, this);
    connect(m_texts, &Texts::languageChanged, m_approvalNotification, &ApprovalNotification::updateLanguage);
    connect(this, &AppWindows::approvalShown, m_approvalNotification, &ApprovalNotification::requestInView);
}

AppWindows::~AppWindows()
{
    // The folders outlive this object inside Companion; they must not keep
    // a chooser that is gone.
    m_companion.slozky().setFolderPicker(nullptr);
    // The voice panel reads the texts and the palette; it goes first.
    delete m_voiceOverlay;
    m_voiceOverlay = nullptr;
    // Windows go before the engine that made them, and tell this object
    // nothing on their way out: a window being destroyed is no longer a
    // QQuickWindow.
    for (QQuickWindow *window : {m_panel.data(), m_window.data()}) {
        if (window)
            disconnect(window, nullptr, this, nullptr);
    }
    delete m_panel.data();
    delete m_window.data();
}

void AppWindows::spust()
{
    if (m_nastaveni.tray && TrayHost::available()) {
        // The tray keeps the app; closing the window only hides it.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        makeTray();
        return;
    }
    // No tray to come back to: the window is the app, and closing it quits.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    showWindow();
    if (!m_nastaveni.tray)
        return;
    // At login the panel often starts after the app: once its tray host is
    // there, the app moves to the tray and closing the window no longer ends it.
    auto *host = new TrayHost(this);
    connect(host, &TrayHost::appeared, this, [this] {
        if (m_tray)
            return;
        QGuiApplication::setQuitOnLastWindowClosed(false);
        makeTray();
    });
    host->watch();
}

void AppWindows::makeTray()
{
    m_tray = std::make_unique<QSystemTrayIcon>();
    m_tray->setToolTip(QStringLiteral("Mivora"));
    m_menu = std::make_unique<QMenu>();
    obnovMenu();
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason duvod) {
        if (duvod == QSystemTrayIcon::Trigger || duvod == QSystemTrayIcon::MiddleClick)
            togglePanel();
    });
    obnovIkonu();
    m_tray->show();
    updateAttention();
}

void AppWindows::updateAttention()
{
    const Schvalovani &schvalovani = m_companion.schvalovani();
    // An open window asks for attention until the user turns to it; when
    // they do, it is for the approval.
    m_attentionForApproval = false;
    if (schvalovani.waiting() && m_window && m_window->isVisible() && !m_window->isActive()) {
        m_window->alert(0);
        m_attentionForApproval = true;
    }
    obnovMenu();
    // The desktop notification is the approval notification's alone (Qt's
    // tray message would be a second one); the tray marks the wait in its
    // icon, which every kind of tray shows.
    obnovIkonu();
}

void AppWindows::startFinished()
{
    // Until a phone is paired the app does nothing: the first thing to do
    // is the pairing, not an icon in the tray.
    if (m_startFinished)
        return;
    m_startFinished = true;
    if (m_tray && !m_companion.paired()) {
        showWindow();
        placeWindowByTray();
    }
}

void AppWindows::placeWindowByTray()
{
    if (!m_window || !m_tray)
        return;
    const QRect anchor = m_tray->geometry();
    QScreen *screen = anchor.isValid() ? QGuiApplication::screenAt(anchor.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is known only once the window manager has framed the
    // window: until then this is a first guess, made again once it is.
    const QMargins frame = m_window->frameMargins();
    const QRect area = screen->availableGeometry();
    m_fittedFrame = frame;
    QSize inside = m_window->size();
    if (inside == m_fittedSize)
        inside = windowSizeOnScreen(inside, frame, area);
    if (inside != m_window->size())
        m_window->resize(inside);
    m_fittedSize = inside;
    m_window->setFramePosition(trayWindowPosition(anchor, inside.grownBy(frame), area));
    m_placedByTray = frame.isNull();
    m_openedBesideTheIcon = anchor.isValid();
}

void AppWindows::fitWindowToScreen()
{
    if (!m_window)
        return;
    QScreen *screen = m_window->screen();
    if (!screen)
        return;
    const QMargins frame = m_window->frameMargins();
    const QRect area = screen->availableGeometry();
    m_fittedFrame = frame;
    // A small screen, or a large scale, leaves less room than the window's
    // least size: the screen wins.
    const QSize minimum = windowSizeOnScreen(m_window->minimumSize(), frame, area);
    if (minimum != m_window->minimumSize())
        m_window->setMinimumSize(minimum);
    const QSize inside = windowSizeOnScreen(m_window->size(), frame, area);
    if (inside != m_window->size())
        m_window->resize(inside);
    m_fittedSize = inside;
}

void AppWindows::placeWhereLeft()
{
    if (!m_window || !m_leftFrame.isValid())
        return;
    QScreen *screen = QGuiApplication::screenAt(m_leftFrame.center());
    if (!screen)
        screen = m_window->screen();
    if (!screen)
        return;
    // The frame is placed, and the window manager puts the inside in it.
    // Left to Qt, the window would be shown again asking for its inside's
    // last place as the frame's (Qt asks so once a frame's place was set),
    // and a window manager that honours that (openbox) moves it by its
    // frame at every opening, over the bar and off the screen.
    const QRect area = screen->availableGeometry();
    const QSize frame = m_window->size().grownBy(m_leftMargins);
    const int x = std::clamp(m_leftFrame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(m_leftFrame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    m_window->setFramePosition(QPoint(x, y));
}

void AppWindows::frameChanged()
{
    if (!m_window || !m_window->isVisible() || m_window->frameMargins() == m_fittedFrame)
        return;
    // A maximized or full-screen window is the window manager's to size.
    if (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    // A size someone chose since the last fit is theirs; the place still
    // follows the frame.
    if (m_window->size() == m_fittedSize)
        fitWindowToScreen();
    else
        m_fittedFrame = m_window->frameMargins();
    if (m_placedByTray)
        placeWindowByTray();
}

bool AppWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (m_window && watched == m_window.data()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
            // Framing the window moves its inside; the frame is read then,
            // and acted on once the event is done.
            if (m_window->isVisible() && m_window->frameMargins() != m_fittedFrame)
                QMetaObject::invokeMethod(this, &AppWindows::frameChanged, Qt::QueuedConnection);
            // Where the framed window is, for its next opening.
            if (m_window->isVisible() && !m_window->frameMargins().isNull()
                && !(m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
                m_leftFrame = m_window->frameGeometry();
                m_leftMargins = m_window->frameMargins();
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

QQmlApplicationEngine &AppWindows::zajistiEngine()
{
    if (m_engine)
        return *m_engine;
    zaregistrujTypy();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    QQmlContext *kontext = m_engine->rootContext();
    kontext->setContextProperty(QStringLiteral("Model"), m_model);
    kontext->setContextProperty(QStringLiteral("T"), m_texts);
    kontext->setContextProperty(QStringLiteral("Vzhled"), m_vzhled);
    kontext->setContextProperty(QStringLiteral("App"), this);
    kontext->setContextProperty(QStringLiteral("FolderPicker"), m_vyberSlozek);
    m_engine->addImageProvider(QStringLiteral("symbol"), new SymbolImages);
    return *m_engine;
}

QQuickWindow *AppWindows::nacti(const char *soubor)
{
    QQmlApplicationEngine &engine = zajistiEngine();
    const qsizetype pred = engine.rootObjects().size();
    engine.load(QUrl(QStringLiteral("qrc:/qml/%1").arg(QLatin1String(soubor))));
    if (engine.rootObjects().size() <= pred) {
        qCWarning(lcOkna) << "window could not be loaded:" << soubor;
        return nullptr;
    }
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constLast());
    if (window)
        connect(window, &QWindow::visibleChanged, this, &AppWindows::obnovViditelnost);
    return window;
}

void AppWindows::showWindow()
{
    if (!m_window) {
        m_window = nacti("ContentView.qml");
        if (m_window) {
            m_window->installEventFilter(this);
            connect(m_window, &QWindow::visibleChanged, this, [this](bool viditelne) {
                if (!viditelne)
                    oknoZavreno();
            });
            connect(m_window, &QWindow::activeChanged, this, [this] {
                if (!m_window->isActive())
                    return;
                const bool turnedTo = std::exchange(m_attentionForApproval, false);
                if (!m_companion.schvalovani().waiting())
                    return;
                // The window in front says the request, in its line or its
                // card: a notification left there could lie over them.
                m_approvalNotification->requestInView();
                // Turning to the window is no decision to look at the
                // request: it comes into view, the keyboard not on a
                // decision (the user may have come back to type).
                if (turnedTo)
                    Q_EMIT approvalShown(false);
            });
        }
    }
    if (!m_window)
        return;
    if (m_panel)
        m_panel->hide();
    if (!m_window->isVisible()) {
        fitWindowToScreen();
        // Opened from the tray the first time: beside the icon where the
        // tray tells its place, rather than where the window manager puts
        // a new window (the top left corner). That holds as well for a
        // window first shown with no tray, once a tray that came later
        // tells its place; after that the window opens where it was left.
        if (!m_openedBesideTheIcon && m_tray && m_tray->geometry().isValid())
            placeWindowByTray();
        else
            placeWhereLeft();
    }
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    Q_EMIT windowShown();
}

void AppWindows::showApproval()
{
    // The window's activation that follows is this road's, not the user
    // turning to a window that asked for attention.
    m_attentionForApproval = false;
    showWindow();
    if (!m_window)
        return;
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    Q_EMIT approvalShown(true);
}

bool AppWindows::approvalSeenAsItComes() const
{
    if (m_panel && m_panel->isVisible())
        return true;
    return m_window && m_window->isVisible() && m_window->isActive()
           && !(m_window->windowStates() & Qt::WindowMinimized);
}

QPoint trayPanelPosition(const QRect &anchor, const QSize &panel, const QRect &screen)
{
    const bool below = anchor.center().y() < screen.center().y();
    int y = below ? anchor.bottom() + 1 : anchor.top() - panel.height();
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height()));
    int x = anchor.center().x() - panel.width() / 2;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width()));
    return {x, y};
}

QPoint trayWindowPosition(const QRect &anchor, const QSize &window, const QRect &screen)
{
    if (anchor.isValid())
        return trayPanelPosition(anchor, window, screen);
    const int x = screen.left() + std::max(0, (screen.width() - window.width()) / 2);
    const int y = screen.top() + std::max(0, (screen.height() - window.height()) / 2);
    return {x, y};
}

QSize windowSizeOnScreen(const QSize &wanted, const QMargins &frame, const QRect &area)
{
    const QSize room(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    return wanted.boundedTo(room);
}

void AppWindows::togglePanel()
{
    if (!m_panel) {
        m_panel = nacti("MenuBarObsah.qml");
        // Its texts catch up once it shows, and a line comes or goes while
        // it is open: the panel stays against the icon whatever its height.
        if (m_panel) {
            connect(m_panel, &QWindow::heightChanged, this, [this] {
                if (m_panel->isVisible())
                    placePanel();
            });
        }
    }
    if (!m_panel)
        return;
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    // The icon's own place where the tray tells it (XEmbed trays do), else
    // the pointer, which is on the icon after a click.
    QRect anchor = m_tray ? m_tray->geometry() : QRect();
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    m_panelAnchor = anchor;
    placePanel();
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    m_approvalNotification->requestInView();
}

void AppWindows::placePanel()
{
    if (!m_panel || !m_panelAnchor.isValid())
        return;
    // Within the free area: a tray icon sits inside its bar's edge, so
    // against the icon would be over the bar. The window manager keeps a
    // new window off the bar, but not one that moves.
    QScreen *screen = QGuiApplication::screenAt(m_panelAnchor.center());
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    m_panel->setPosition(trayPanelPosition(m_panelAnchor, m_panel->size(), area));
}

void AppWindows::quit()
{
    QCoreApplication::quit();
}

void AppWindows::obnovIkonu()
{
    if (!m_tray)
        return;
    const Schvalovani &schvalovani = m_companion.schvalovani();
    if (schvalovani.waiting()) {
        m_tray->setIcon(QIcon(new TrayIconEngine(QString(), QStringLiteral(":/tray/approval.svg"))));
        m_tray->setToolTip(
            QStringLiteral("Mivora — ")
            + formatText(lokalizuj(QStringLiteral("Čeká na potvrzení: %@")), {lokalizuj(schvalovani.nadpis())}));
        return;
    }
    const SymbolIcon ikona = symbolIcon(m_model->symbol());
    // The name only where this desktop's theme has it; the picture always.
    QString jmeno;
    for (const QString &candidate : ikona.theme) {
        if (QIcon::hasThemeIcon(candidate)) {
            jmeno = candidate;
            break;
        }
    }
    m_tray->setIcon(QIcon(new TrayIconEngine(jmeno, ikona.soubor)));
    m_tray->setToolTip(QStringLiteral("Mivora — ") + m_model->phoneState());
}

void AppWindows::obnovMenu()
{
    if (!m_menu)
        return;
    m_menu->clear();
    if (m_companion.schvalovani().waiting())
        m_menu->addAction(lokalizuj(QStringLiteral("Zobrazit žádost")), this, &AppWindows::showApproval);
    m_menu->addAction(lokalizuj(QStringLiteral("Otevřít nastavení")), this, &AppWindows::showWindow);
    m_menu->addAction(lokalizuj(QStringLiteral("Ukončit Mivora")), this, &AppWindows::quit);
}

void AppWindows::oknoZavreno()
{
    // Closing the window ends a conversation that would otherwise run on
    // until stopped; the app itself stays in the tray.
    m_placedByTray = false;
    MacVoiceController &hlas = m_companion.hlas();
    if (hlas.continuous())
        hlas.stop();
}

void AppWindows::obnovViditelnost()
{
    const bool viditelne = (m_window && m_window->isVisible()) || (m_panel && m_panel->isVisible());
    m_texts->setVisible(viditelne);
}
