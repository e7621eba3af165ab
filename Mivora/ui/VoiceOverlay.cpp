#include "VoiceOverlay.h"

#include "VoiceDial.h"
#include "Localize.h"
#include "MacVoiceController.h"
#include "SymbolImages.h"
#include "Texts.h"
#include "Vzhled.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QSurfaceFormat>

Q_LOGGING_CATEGORY(lcOverlay, "mivora.overlay")

std::optional<QPoint> overlayPosition(const std::vector<OverlayScreen> &obrazovky, QPoint ukazatel,
                                       QSize size)
{
    if (obrazovky.empty())
        return std::nullopt;
    const OverlayScreen *cil = &obrazovky.front();
    for (const OverlayScreen &obrazovka : obrazovky) {
        if (obrazovka.geometry.contains(ukazatel)) {
            cil = &obrazovka;
            break;
        }
    }
    const QRect &plocha = cil->available;
    // QRect's right() and bottom() are one pixel inside the area; the edges
    // lie at x + width and y + height.
    const int x = plocha.x() + plocha.width() / 2 - size.width() / 2;
    const int y = plocha.y() + plocha.height() - VoiceOverlayController::s_fromBottom - size.height();
    return QPoint(x, y);
}

VoiceOverlayController::VoiceOverlayController(MacVoiceController *voice, QObject *parent, Texts *texts,
                                               Vzhled *vzhled)
    : QObject(parent)
    , m_voice(voice)
    , m_texts(texts)
    , m_vzhled(vzhled)
{
    if (!voice)
        return;
    QPointer<VoiceOverlayController> self(this);
    voice->setOverlayVisibleCallback([self](bool visible) {
        if (self)
            self->setVisible(visible);
    });
    // The view reads the voice controller; it must not outlive it.
    connect(voice, &QObject::destroyed, this, [this] { delete m_panel.data(); });
}

VoiceOverlayController::~VoiceOverlayController()
{
    delete m_panel.data();
}

void VoiceOverlayController::setVisible(bool visible)
{
    if (!visible) {
        if (m_panel)
            m_panel->hide();
        return;
    }
    if (!m_voice)
        return;
    if (!m_panel)
        vytvorPanel();
    if (!m_panel)
        return;
    umisti();
    if (QWindow *fokus = QGuiApplication::focusWindow(); fokus != m_panel)
        m_predchoziFokus = fokus;
    // show(), not requestActivate(): the panel comes to the front but the
    // keyboard stays with the application the user works in.
    const bool uzVidet = m_panel->isVisible();
    m_panel->show();
    if (uzVidet)
        m_panel->raise();
}

void VoiceOverlayController::vytvorPanel()
{
    static const bool s_typy = [] {
        qmlRegisterType<VoiceDial>("Mivora", 1, 0, "VoiceDial");
        return true;
    }();
    Q_UNUSED(s_typy);

    if (!m_texts) {
        m_texts = new Texts(this);
        connect(m_voice, &MacVoiceController::languageCodeChanged, m_texts, &Texts::reloadLanguage);
    }
    if (!m_vzhled)
        m_vzhled = new Vzhled(this);

    auto *panel = new QQuickView();
    // A tool window never shows in the task bar; with no focus accepted the
    // window manager keeps the keyboard where it is.
    panel->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    QSurfaceFormat format = panel->format();
    format.setAlphaBufferSize(8);
    panel->setFormat(format);
    panel->setColor(Qt::transparent);
    panel->setTitle(QStringLiteral("Mivora"));
    const QSize size(s_side, s_side);
    panel->setMinimumSize(size);
    panel->setMaximumSize(size);
    panel->resize(size);
    panel->setResizeMode(QQuickView::SizeRootObjectToView);

    QQmlContext *kontext = panel->rootContext();
    kontext->setContextProperty(QStringLiteral("Hlas"), m_voice.data());
    kontext->setContextProperty(QStringLiteral("Client"), m_voice->realtimePtr());
    kontext->setContextProperty(QStringLiteral("T"), m_texts);
    kontext->setContextProperty(QStringLiteral("Vzhled"), m_vzhled);
    kontext->setContextProperty(QStringLiteral("Overlay"), this);
    panel->engine()->addImageProvider(QStringLiteral("symbol"), new SymbolImages);
    panel->setSource(QUrl(QStringLiteral("qrc:/qml/VoiceOverlayView.qml")));
    if (panel->status() != QQuickView::Ready) {
        for (const QQmlError &chyba : panel->errors())
            qCWarning(lcOverlay) << "voice overlay could not be loaded:" << chyba.toString();
        delete panel;
        return;
    }
    m_panel = panel;
    // Some platforms hand a newly shown window the focus whatever its flags
    // say; the panel gives it straight back to our window that had it.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *fokus) {
        if (fokus && fokus == m_panel && m_predchoziFokus && m_predchoziFokus->isVisible())
            m_predchoziFokus->requestActivate();
    });
}

void VoiceOverlayController::umisti()
{
    std::vector<OverlayScreen> obrazovky;
    // Qt lists the primary screen first.
    for (QScreen *obrazovka : QGuiApplication::screens())
        obrazovky.push_back({obrazovka->geometry(), obrazovka->availableGeometry()});
    if (const auto kam = overlayPosition(obrazovky, QCursor::pos(), m_panel->size()))
        m_panel->setPosition(*kam);
}

QString VoiceOverlayController::statusText(MacRealtimeClientState::Case stav, bool microphoneEnabled)
{
    using Case = MacRealtimeClientState::Case;
    switch (stav) {
    case Case::idle:
        return microphoneEnabled ? lokalizuj(QStringLiteral("Připraven k rozhovoru"))
                                 : lokalizuj(QStringLiteral("Mikrofon je vypnutý"));
    case Case::connecting:
        return lokalizuj(QStringLiteral("Připojuji hlas…"));
    case Case::listening:
        return lokalizuj(QStringLiteral("Poslouchám, mluv"));
    case Case::thinking:
        return lokalizuj(QStringLiteral("Zpracovávám…"));
    case Case::speaking:
        return lokalizuj(QStringLiteral("Odpovídám…"));
    case Case::failed:
        break;
    }
    // The failure's own text belongs to the main window, not to this line.
    return lokalizuj(QStringLiteral("Hlas potřebuje pozornost"));
}

QString VoiceOverlayController::stateText(int stav, bool microphoneEnabled, const QVariant &) const
{
    using Case = MacRealtimeClientState::Case;
    const bool znamy = stav >= static_cast<int>(Case::idle) && stav <= static_cast<int>(Case::failed);
    return statusText(znamy ? static_cast<Case>(stav) : Case::failed, microphoneEnabled);
}

void VoiceOverlayController::startMove()
{
    if (m_panel)
        m_panel->startSystemMove();
}
