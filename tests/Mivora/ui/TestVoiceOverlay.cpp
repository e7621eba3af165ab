// The voice overlay: where it is placed, its status line, and the panel the
// controller shows offscreen: made once and reused, never taking the focus,
// ended by its own button, and drawing frames only while it is on screen.
#include "FakeAudioDevices.h"
#include "Wait.h"

#include "VoiceDial.h"
#include "Localize.h"
#include "MacAudioSession.h"
#include "MacRealtimeClient.h"
#include "MacVoiceController.h"
#include "VoiceOverlay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <chrono>
#include <functional>

#include "QmlWarnings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;


bool vystaveno(QWindow *window)
{
    return waitUntil([window] { return window->isExposed(); }, 5s);
}

// Lets queued events (focus changes, repaints) arrive.
void chvili()
{
    const QDeadlineTimer limit(50ms);
    while (!limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

using Case = MacRealtimeClientState::Case;

TEST(VoiceOverlayPlacement, CentredAboveTheBottomOfTheScreenUnderThePointer)
{
    // The panel is 232 × 232, so each expected point is the chosen screen's available centre minus
    // 116 across and its available bottom minus 42 minus 232 down; for the notebook that is 960 −
    // 116 = 844 and 1040 − 274 = 766.
    const QSize panel(232, 232);
    // A laptop screen with a 40-pixel panel along the bottom.
    const OverlayScreen notebook{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    // A larger screen to its right with a top bar and a dock at the bottom.
    const OverlayScreen vpravo{{1920, 0, 2560, 1440}, {1920, 32, 2560, 1360}};
    // A dock on the left and one along the bottom.
    const OverlayScreen sDokem{{0, 0, 1366, 768}, {64, 0, 1302, 700}};

    // An empty ocekavane stands for overlayPosition returning no position at all.
    struct TableCase
    {
        const char *nazev;
        std::vector<OverlayScreen> obrazovky;
        QPoint ukazatel;
        std::optional<QPoint> ocekavane;
    };
    // For the pointer at 1920,0 the right screen is used: its available area runs 1920 to 4480,
    // centre 3200, giving 3084, and ends at 32 + 1360 = 1392, giving 1118. A pointer off every
    // screen falls back to the first listed screen, whichever side it is on.
    const TableCase pripady[] = {
        {"one screen", {notebook}, {100, 100}, QPoint(960 - 116, 1040 - 42 - 232)},
        {"pointer on the second screen", {notebook, vpravo}, {3000, 500}, QPoint(1920 + 1280 - 116, 1392 - 42 - 232)},
        {"pointer on the second screen's first column", {notebook, vpravo}, {1920, 0}, QPoint(3084, 1118)},
        {"pointer outside every screen: the primary", {notebook, vpravo}, {-500, 2000}, QPoint(844, 766)},
        {"primary listed first even when it is on the right", {vpravo, notebook}, {5000, 5000}, QPoint(3084, 1118)},
        {"docks on two sides", {sDokem}, {700, 767}, QPoint(64 + 651 - 116, 700 - 42 - 232)},
        {"no screen: stays where it is", {}, {10, 10}, std::nullopt},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.nazev);
        const std::optional<QPoint> kam = overlayPosition(p.obrazovky, p.ukazatel, panel);
        // Presence is asserted before anything else so that ocekavane is dereferenced only when
        // both sides hold a point.
        ASSERT_EQ(kam.has_value(), p.ocekavane.has_value());
        if (kam) {
            EXPECT_EQ(*kam, *p.ocekavane) << kam->x() << "," << kam->y();
        }
    }
}

// The microphone flag only changes the idle line; listening and failed appear with both flags to
// show that it is ignored there.
TEST(VoiceOverlayStatus, OneLinePerStateAndTheMicrophoneOnlyWhileIdle)
{
    struct TableCase
    {
        Case stav;
        bool mikrofon;
        const char *klic;
    };
    const TableCase pripady[] = {
        {Case::idle, true, "Připraven k rozhovoru"},
        {Case::idle, false, "Mikrofon je vypnutý"},
        {Case::connecting, true, "Připojuji hlas…"},
        {Case::listening, true, "Poslouchám, mluv"},
        {Case::listening, false, "Poslouchám, mluv"},
        {Case::thinking, false, "Zpracovávám…"},
        {Case::speaking, true, "Odpovídám…"},
        {Case::failed, true, "Hlas potřebuje pozornost"},
        {Case::failed, false, "Hlas potřebuje pozornost"},
    };
    for (const TableCase &p : pripady) {
        SCOPED_TRACE(p.klic);
        // The table holds Czech keys and the expected text goes through lokalizuj, so the check
        // holds in whichever language lokalizuj picks.
        const QString ocekavane = lokalizuj(QString::fromUtf8(p.klic));
        EXPECT_EQ(VoiceOverlayController::statusText(p.stav, p.mikrofon), ocekavane);
        // QML hands the state over as a number.
        VoiceOverlayController overlay(nullptr);
        EXPECT_EQ(overlay.stateText(static_cast<int>(p.stav), p.mikrofon), ocekavane);
    }
}

// Each case builds its own chain of fake audio devices, audio session, realtime client, voice
// controller and overlay, with settings in an ini file inside a fresh temporary folder.
class VoiceOverlayPanel : public ::testing::Test
{
protected:
    std::optional<mivoratest::QmlWarnings> m_varovani;

    void SetUp() override
    {
        // The warning collector is created before anything QML-related and reset last in TearDown,
        // so it spans both creation and destruction of the panel.
        m_varovani.emplace();
        ASSERT_TRUE(m_slozka.isValid());
        auto settings = std::make_shared<QSettings>(m_slozka.filePath("s.ini"), QSettings::IniFormat);
        auto klient = std::make_unique<MacRealtimeClient>(
            settings, std::make_unique<MacAudioSession>(std::make_unique<FakeAudioDevices>()));
        m_hlas = std::make_unique<MacVoiceController>(settings, std::move(klient));
        m_overlay = std::make_unique<VoiceOverlayController>(m_hlas.get());
    }

    // The overlay goes before the controller it points at, then the collector, and only then is
    // the collected list checked for being empty.
    void TearDown() override
    {
        m_overlay.reset();
        m_hlas.reset();
        m_varovani.reset();
        EXPECT_TRUE(mivoratest::QmlWarnings::list().isEmpty())
            << mivoratest::QmlWarnings::list().join(u'\n').toStdString();
    }

    // This looks an item up by objectName under the panel's root object. It yields nullptr while
    // no panel or root exists yet, which is why callers assert on it.
    template <typename T = QQuickItem>
    T *prvek(const char *jmeno) const
    {
        QQuickView *panel = m_overlay->panel();
        return panel && panel->rootObject() ? panel->rootObject()->findChild<T *>(QLatin1String(jmeno)) : nullptr;
    }

    QTemporaryDir m_slozka;
    std::unique_ptr<MacVoiceController> m_hlas;
    std::unique_ptr<VoiceOverlayController> m_overlay;
};

TEST_F(VoiceOverlayPanel, FirstShowMakesTheFloatingPanelAndLaterShowsReuseIt)
{
    // A hide before any show makes nothing.
    m_overlay->setVisible(false);
    // setVisible(false) on an overlay that never showed leaves panel() null rather than creating a
    // hidden window.
    EXPECT_EQ(m_overlay->panel(), nullptr);

    m_overlay->setVisible(true);
    QQuickView *panel = m_overlay->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(vystaveno(panel));
    EXPECT_EQ(panel->size(), QSize(232, 232));
    const Qt::WindowFlags priznaky = panel->flags();
    EXPECT_TRUE(priznaky.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(priznaky.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(priznaky.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(priznaky.testFlag(Qt::Tool));
    // Centred on the (only) screen, 42 above the bottom of its available area.
    const QRect plocha = QGuiApplication::primaryScreen()->availableGeometry();
    // The panel position is derived from the primary screen's available area with the same 116 and
    // 42 + 232 offsets as the placement table.
    EXPECT_EQ(panel->position(), QPoint(plocha.x() + plocha.width() / 2 - 116, plocha.y() + plocha.height() - 42 - 232));

    auto *radek = prvek("stavovyRadek");
    ASSERT_NE(radek, nullptr);
    EXPECT_EQ(radek->property("text").toString(), lokalizuj(QStringLiteral("Připraven k rozhovoru")));
    auto *mikrofon = prvek("mikrofon");
    ASSERT_NE(mikrofon, nullptr);
    EXPECT_EQ(mikrofon->property("napoveda").toString(), lokalizuj(QStringLiteral("Vypnout mikrofon")));

    // Hidden and shown again: the same window, moved back into place.
    m_overlay->setVisible(false);
    EXPECT_FALSE(panel->isVisible());
    // The panel is moved by hand so that the following show has to place it again instead of
    // leaving it where it was.
    panel->setPosition(5, 5);
    m_overlay->setVisible(true);
    EXPECT_EQ(m_overlay->panel(), panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(panel->position(), QPoint(5, 5));
}

TEST_F(VoiceOverlayPanel, ShowingLeavesTheFocusWithTheUsersWindow)
{
    // A window of the test's own takes the focus first, so the check below can tell whether
    // showing the panel moved it.
    QWindow prace;
    prace.resize(300, 200);
    prace.show();
    prace.requestActivate();
    ASSERT_TRUE(waitUntil([&prace] { return prace.isActive(); }, 5s));
    ASSERT_EQ(QGuiApplication::focusWindow(), &prace);

    m_overlay->setVisible(true);
    ASSERT_NE(m_overlay->panel(), nullptr);
    ASSERT_TRUE(vystaveno(m_overlay->panel()));
    // A fixed 50 ms pause is used because there is no state to wait for; a focus change would
    // arrive within it if there were one.
    chvili();
    EXPECT_EQ(QGuiApplication::focusWindow(), &prace);
    EXPECT_FALSE(m_overlay->panel()->isActive());
}

TEST_F(VoiceOverlayPanel, TheEndButtonStopsTheConversationAndHidesThePanel)
{
    m_overlay->setVisible(true);
    ASSERT_NE(m_overlay->panel(), nullptr);
    ASSERT_TRUE(vystaveno(m_overlay->panel()));
    QQuickItem *end = prvek("konec");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->property("napoveda").toString(), lokalizuj(QStringLiteral("Ukončit rozhovor")));
    // The clicked signal is invoked directly, without a mouse, and the results are checked at
    // once, so hiding the panel and ending the conversation happen within that call.
    ASSERT_TRUE(QMetaObject::invokeMethod(end, "clicked"));
    EXPECT_FALSE(m_overlay->panel()->isVisible());
    EXPECT_FALSE(m_hlas->continuous());
}

TEST_F(VoiceOverlayPanel, TheDialDrawsOnlyWhileThePanelIsOnScreen)
{
    m_overlay->setVisible(true);
    ASSERT_NE(m_overlay->panel(), nullptr);
    auto *cifernik = prvek<VoiceDial>("cifernik");
    ASSERT_NE(cifernik, nullptr);
    EXPECT_EQ(cifernik->size(), QSizeF(148, 148));
    // bezi follows both the window being on screen and the dial's own visibility, as the toggles
    // below trace.
    EXPECT_TRUE(cifernik->bezi());

    m_overlay->setVisible(false);
    EXPECT_FALSE(cifernik->bezi());

    m_overlay->setVisible(true);
    EXPECT_TRUE(cifernik->bezi());
    // Hidden inside a window that stays on screen, it stops too.
    cifernik->setVisible(false);
    EXPECT_FALSE(cifernik->bezi());
    cifernik->setVisible(true);
    EXPECT_TRUE(cifernik->bezi());

    // Frames do get painted while it runs.
    QQuickView *panel = m_overlay->panel();
    ASSERT_TRUE(vystaveno(panel));
    const QImage snimek = panel->grabWindow();
    // Point 74,74 is the middle of the 148-pixel dial; it is mapped to scene coordinates and
    // scaled by the image's device pixel ratio, because grabWindow returns device pixels.
    const QPoint stred = cifernik->mapToScene(QPointF(74, 74)).toPoint() * snimek.devicePixelRatio();
    // An alpha above 200 at the centre shows that a frame was actually painted there.
    EXPECT_GT(qAlpha(snimek.pixel(stred)), 200);
}

TEST_F(VoiceOverlayPanel, NothingIsShownOnceTheVoiceControllerIsGone)
{
    m_overlay->setVisible(true);
    ASSERT_NE(m_overlay->panel(), nullptr);
    // The panel goes with the controller it reads.
    m_hlas.reset();
    EXPECT_EQ(m_overlay->panel(), nullptr);
    m_overlay->setVisible(true);
    EXPECT_EQ(m_overlay->panel(), nullptr);

    // Nor does an overlay that never showed make a panel for a gone controller.
    auto settings = std::make_shared<QSettings>(m_slozka.filePath("t.ini"), QSettings::IniFormat);
    auto hlas = std::make_unique<MacVoiceController>(
        settings, std::make_unique<MacRealtimeClient>(
                      settings, std::make_unique<MacAudioSession>(std::make_unique<FakeAudioDevices>())));
    // This overlay gets a controller that is destroyed before its first show, so no panel is ever
    // made for it.
    VoiceOverlayController overlay(hlas.get());
    hlas.reset();
    overlay.setVisible(true);
    EXPECT_EQ(overlay.panel(), nullptr);
}

} // namespace
