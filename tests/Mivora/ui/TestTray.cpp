// The tray icon as a StatusNotifier host sees it. Qt draws a tray only on a
// real display (never under `offscreen`), so this test runs on the xcb
// platform under a private Xvfb (see tests/CMakeLists.txt), with a fake
// watcher on the test session's bus that says a host is there before the app
// makes its icon. Qt then publishes the icon over D-Bus rather than as an X
// tray window, and the test reads it back the way a panel does.
#include "CompanionTestEnv.h"
#include "FakeNotificationServer.h"
#include "FakeStatusNotifierWatcher.h"
#include "FakeXEmbedTray.h"
#include "Wait.h"

#include "AppWindows.h"
#include "Localize.h"
#include "WindowModel.h"
#include "Schvalovani.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using lintrel::MacAvailability;

namespace {

// What the item publishes of its icon: a theme name, or pictures.
struct Icon {
    std::string nazev;
    std::string images; // digest of every IconPixmap picture, sizes and pixels; empty without any
};

// Reads one property of the item the way a host does. The call is
// asynchronous: the item is served by this very thread, which must keep
// running its event loop to answer.
QVariant vlastnost(const QString &sluzba, const QString &jmeno)
{
    QDBusMessage dotaz = QDBusMessage::createMethodCall(sluzba, QStringLiteral("/StatusNotifierItem"),
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
    dotaz << QStringLiteral("org.kde.StatusNotifierItem") << jmeno;
    QDBusPendingCall odpoved = QDBusConnection::sessionBus().asyncCall(dotaz, 5000);
    if (!waitUntil([&] { return odpoved.isFinished(); }) || odpoved.isError()
        || odpoved.reply().arguments().isEmpty())
        return {};
    return odpoved.reply().arguments().constFirst().value<QDBusVariant>().variant();
}

Icon ikona(const QString &sluzba)
{
    Icon vysledek;
    vysledek.nazev = vlastnost(sluzba, QStringLiteral("IconName")).toString().toStdString();
    QCryptographicHash otisk(QCryptographicHash::Sha256);
    bool nejaky = false;
    // a(iiay): width, height and ARGB32 pixels of each size.
    const auto images = vlastnost(sluzba, QStringLiteral("IconPixmap")).value<QDBusArgument>();
    images.beginArray();
    while (!images.atEnd()) {
        int width = 0;
        int iconHeight = 0;
        QByteArray pixelData;
        images.beginStructure();
        images >> width >> iconHeight >> pixelData;
        images.endStructure();
        otisk.addData(QByteArray::number(width) + 'x' + QByteArray::number(iconHeight) + ':');
        otisk.addData(pixelData);
        nejaky = true;
    }
    images.endArray();
    if (nejaky)
        vysledek.images = otisk.result().toHex().toStdString();
    return vysledek;
}

// The 22 × 22 picture of IconPixmap (ARGB32 in network byte order); null
// without one.
QImage pictureOf(const QString &sluzba)
{
    const auto images = vlastnost(sluzba, QStringLiteral("IconPixmap")).value<QDBusArgument>();
    QImage vysledek;
    images.beginArray();
    while (!images.atEnd()) {
        int width = 0;
        int iconHeight = 0;
        QByteArray pixelData;
        images.beginStructure();
        images >> width >> iconHeight >> pixelData;
        images.endStructure();
        if (width != 22 || iconHeight != 22 || pixelData.size() != 22 * 22 * 4)
            continue;
        vysledek = QImage(22, 22, QImage::Format_ARGB32);
        for (int i = 0; i < 22 * 22; ++i) {
            const quint32 argb = qFromBigEndian<quint32>(pixelData.constData() + 4 * i);
            vysledek.setPixel(i % 22, i / 22, argb);
        }
    }
    images.endArray();
    return vysledek;
}

double luminance(const QColor &barva)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(barva.redF()) + 0.7152 * linear(barva.greenF()) + 0.0722 * linear(barva.blueF());
}

// How an icon stands out on a panel: the WCAG contrast ratio against the
// panel's colour that at least a third of the icon's opaque pixels reach
// once drawn on it. A dark symbolic icon on a dark panel scores about 1.1;
// a shape with a contrasting halo keeps one of its two tones readable.
double contrastOn(const QImage &icon, const QColor &panel)
{
    QImage drawn(icon.size(), QImage::Format_RGB32);
    drawn.fill(panel);
    {
        QPainter painter(&drawn);
        painter.drawImage(0, 0, icon);
    }
    const double background = luminance(panel);
    std::vector<double> ratios;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) < 128)
                continue;
            const double pixel = luminance(drawn.pixelColor(x, y));
            ratios.push_back((std::max(pixel, background) + 0.05) / (std::min(pixel, background) + 0.05));
        }
    }
    if (ratios.empty())
        return 0;
    std::sort(ratios.begin(), ratios.end());
    return ratios[(ratios.size() - 1) * 2 / 3];
}

const QColor s_darkPanel(0x2b, 0x2b, 0x2b);
const QColor s_lightPanel(0xf0, 0xf0, 0xf0);

// What the icon theme of the test holds: the stock warning sign, nothing,
// or the symbolic icons `cmake --install` puts in hicolor.
enum class Theme { sVarovanim, bezVarovani, sIkonamiAplikace };

// An icon theme of its own for the test.
class IconTheme
{
public:
    explicit IconTheme(Theme theme)
    {
        const bool sVarovanim = theme == Theme::sVarovanim;
        const QString root = m_slozka.filePath(QStringLiteral("mivora-test"));
        QDir().mkpath(root + QStringLiteral("/32x32/status"));
        QFile index(root + QStringLiteral("/index.theme"));
        if (index.open(QIODevice::WriteOnly)) {
            index.write("[Icon Theme]\nName=mivora-test\nDirectories=32x32/status\n\n"
                        "[32x32/status]\nSize=32\nContext=Status\nType=Fixed\n");
        }
        if (sVarovanim) {
            QImage varovani(32, 32, QImage::Format_ARGB32);
            varovani.fill(Qt::red);
            varovani.save(root + QStringLiteral("/32x32/status/dialog-warning.png"));
        }
        if (theme == Theme::sIkonamiAplikace) {
            // Where every theme looks last, as installed.
            const QString hicolor = m_slozka.filePath(QStringLiteral("hicolor"));
            QDir().mkpath(hicolor + QStringLiteral("/scalable/status"));
            QFile hicolorIndex(hicolor + QStringLiteral("/index.theme"));
            if (hicolorIndex.open(QIODevice::WriteOnly)) {
                hicolorIndex.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/status\n\n"
                                   "[scalable/status]\nSize=16\nMinSize=8\nMaxSize=512\nContext=Status\nType=Scalable\n");
            }
            const QDir zdroj(QStringLiteral(MIVORA_FIXTURES_DIR "/../../Mivora/app/icons"));
            for (const QString &soubor : zdroj.entryList({QStringLiteral("*-symbolic.svg")}))
                QFile::copy(zdroj.filePath(soubor), hicolor + QStringLiteral("/scalable/status/") + soubor);
        }
        m_cesty = QIcon::themeSearchPaths();
        m_theme = QIcon::themeName();
        QIcon::setThemeSearchPaths({m_slozka.path()});
        QIcon::setThemeName(QStringLiteral("mivora-test"));
    }
    ~IconTheme()
    {
        QIcon::setThemeSearchPaths(m_cesty);
        QIcon::setThemeName(m_theme);
    }

private:
    QTemporaryDir m_slozka;
    QStringList m_cesty;
    QString m_theme;
};

class Bar : public ::testing::TestWithParam<Theme>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        m_theme = std::make_unique<IconTheme>(GetParam());
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        // Qt decides between a D-Bus tray and an X tray window once per
        // process, the first time it looks for a tray: the watcher must be
        // there before that.
        ASSERT_TRUE(m_watcher.publish());
        m_companion = m_env.create();
        QCoro::waitFor(m_companion->spust());
        m_okna = std::make_unique<AppWindows>(*m_companion, AppWindows::Settings{});
        m_okna->spust();
        ASSERT_TRUE(m_okna->hasTray());
        ASSERT_TRUE(waitUntil([&] { return !m_watcher.items().isEmpty(); }));
        m_sluzba = m_watcher.items().constFirst();
    }

    void TearDown() override
    {
        m_okna.reset();
        m_companion.reset();
    }

    CompanionTestEnv m_env;
    std::unique_ptr<IconTheme> m_theme;
    FakeStatusNotifierWatcher m_watcher;
    std::unique_ptr<Companion> m_companion;
    std::unique_ptr<AppWindows> m_okna;
    QString m_sluzba;
};

TEST_P(Bar, IconFollowsTheLinkState)
{
    ASSERT_EQ(m_okna->model().symbol(), QStringLiteral("exclamationmark.circle"));
    const Icon nesparovano = ikona(m_sluzba);
    if (GetParam() == Theme::sIkonamiAplikace) {
        // Our symbolic icons by name: the panel draws them in its own text
        // colour, legible on dark and light panels.
        EXPECT_EQ(nesparovano.nazev, "app.mivora.Mivora-problem-symbolic");
        m_companion->setDostupnost(MacAvailability{MacAvailability::Pripojuji{1, 0}});
        EXPECT_EQ(ikona(m_sluzba).nazev, "app.mivora.Mivora-connecting-symbolic");
        m_companion->setDostupnost(MacAvailability{MacAvailability::Pripraveny{}});
        EXPECT_EQ(ikona(m_sluzba).nazev, "app.mivora.Mivora-ready-symbolic");
        return;
    }
    if (GetParam() == Theme::sVarovanim) {
        // The theme's own warning sign, by name, so the panel draws it in its style.
        EXPECT_EQ(nesparovano.nazev, "dialog-warning");
    } else {
        // Our own picture, sent as pixels.
        EXPECT_EQ(nesparovano.nazev, "");
        EXPECT_FALSE(nesparovano.images.empty());
    }

    m_companion->setDostupnost(MacAvailability{MacAvailability::Pripojuji{1, 0}});
    const Icon pripojuji = ikona(m_sluzba);
    EXPECT_EQ(pripojuji.nazev, "");
    EXPECT_FALSE(pripojuji.images.empty());
    EXPECT_NE(pripojuji.images, nesparovano.images);

    m_companion->setDostupnost(MacAvailability{MacAvailability::Pripraveny{}});
    const Icon pripraveny = ikona(m_sluzba);
    EXPECT_EQ(pripraveny.nazev, "");
    EXPECT_FALSE(pripraveny.images.empty());
    EXPECT_NE(pripraveny.images, pripojuji.images);

    // Back to where it started.
    m_companion->setDostupnost(MacAvailability{MacAvailability::Nesparovano{}});
    const Icon znovu = ikona(m_sluzba);
    EXPECT_EQ(znovu.nazev, nesparovano.nazev);
    EXPECT_EQ(znovu.images, nesparovano.images);
}

// While an approval waits the tray icon marks it and the desktop shows one
// notification, the app's own, with the action that opens the window on it;
// once decided the icon is the link state's again and the notification is
// gone. Regression: Qt's tray message came as a second notification.
TEST_P(Bar, WaitingApprovalIsMarkedInTheIconWithOneNotification)
{
    FakeNotificationServer notifications;
    ASSERT_TRUE(notifications.publish());
    const Icon previous = ikona(m_sluzba);
    auto vysledek = std::make_shared<std::optional<bool>>();
    QCoro::connect(m_companion->schvalovani().pozadat("mac.notes.create", "Vytvořit poznámku", "Nahlas", "Podrobnosti"),
                   m_companion.get(), [vysledek](bool v) { *vysledek = v; });
    ASSERT_TRUE(waitUntil([&] { return !notifications.received().isEmpty(); }));
    EXPECT_FALSE(waitUntil([&] { return notifications.received().size() > 1; }, std::chrono::milliseconds(500)))
        << notifications.received().constLast().summary.toStdString();
    // One action, the bubble's own: a server that draws actions as buttons
    // shows one.
    const QStringList actions = notifications.received().constFirst().actions;
    ASSERT_EQ(actions.size(), 2) << actions.join(u',').toStdString();
    EXPECT_EQ(actions.constFirst(), QStringLiteral("default"));
    ASSERT_TRUE(waitUntil([&] { return ikona(m_watcher.items().constLast()).images != previous.images; }));
    const Icon waiting = ikona(m_watcher.items().constLast());
    EXPECT_EQ(waiting.nazev, "");
    const QImage image = pictureOf(m_watcher.items().constLast());
    EXPECT_GE(contrastOn(image, s_darkPanel), 3.0);
    EXPECT_GE(contrastOn(image, s_lightPanel), 3.0);

    // The tray's menu leads to the request: the window opens on it, with
    // the keyboard on its first decision.
    QAction *toRequest = m_okna->tray()->contextMenu()->actions().value(0);
    ASSERT_NE(toRequest, nullptr);
    EXPECT_EQ(toRequest->text(), lokalizuj(QStringLiteral("Zobrazit žádost")));
    toRequest->trigger();
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *focused = m_okna->window() ? m_okna->window()->activeFocusItem() : nullptr;
        return focused && focused->objectName() == u"approvalApprove";
    }));
    // Shown in the window, the request's notification goes.
    EXPECT_TRUE(waitUntil([&] { return notifications.open().isEmpty(); }));

    m_companion->schvalovani().rozhodnout(true);
    ASSERT_TRUE(waitUntil([&] { return vysledek->has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return ikona(m_watcher.items().constLast()).images == previous.images; }));
    EXPECT_NE(m_okna->tray()->contextMenu()->actions().value(0)->text(), lokalizuj(QStringLiteral("Zobrazit žádost")));
    EXPECT_EQ(ikona(m_watcher.items().constLast()).nazev, previous.nazev);
    EXPECT_TRUE(waitUntil([&] { return notifications.open().isEmpty(); }));
    EXPECT_EQ(notifications.received().size(), 1);
    // Still the app's icon, with its menu.
    EXPECT_TRUE(m_okna->hasTray());
    EXPECT_NE(m_okna->tray()->contextMenu(), nullptr);
}

// Whatever the panel does with the name, the pixels sent with it read on a
// dark and on a light panel, in every link state. Regression: the symbolic
// icon's own dark pixels went along (1.07:1 on a dark panel), and a panel
// that does not search the app's prefix drew those.
TEST_P(Bar, PixelsReadOnDarkAndLightPanels)
{
    const std::vector<MacAvailability> states{
        MacAvailability{MacAvailability::Nesparovano{}}, MacAvailability{MacAvailability::Pripojuji{1, 0}},
        MacAvailability{MacAvailability::Pripraveny{}}, MacAvailability{MacAvailability::Zaneprazdneny{}},
        MacAvailability{MacAvailability::Offline{}}};
    for (const MacAvailability &stav : states) {
        m_companion->setDostupnost(stav);
        const QString symbol = m_okna->model().symbol();
        SCOPED_TRACE(symbol.toStdString());
        const QImage image = pictureOf(m_sluzba);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(contrastOn(image, s_darkPanel), 3.0);
        EXPECT_GE(contrastOn(image, s_lightPanel), 3.0);
    }
}

// The first start with no phone paired opens the window on the pairing
// card. Regression: only a "!" in the tray showed. A StatusNotifier host
// tells nobody where the icon is (Qt's item has no geometry, and Activate's
// place comes only with a click), so the window opens in the middle of the
// screen; beside the icon where the tray tells its place, see
// XEmbedTray.UnpairedStartOpensTheWindowBesideTheIcon. Regression: it
// opened at the top left, far from a tray at the bottom right.
TEST_P(Bar, UnpairedStartOpensTheWindowInTheMiddleOfTheScreen)
{
    ASSERT_FALSE(m_companion->paired());
    EXPECT_TRUE(m_okna->window() == nullptr || !m_okna->window()->isVisible());
    EXPECT_FALSE(m_okna->tray()->geometry().isValid());
    m_okna->startFinished();
    QQuickWindow *window = m_okna->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_TRUE(m_okna->hasTray());
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(area.width(), window->frameGeometry().width());
    ASSERT_GT(area.height(), window->frameGeometry().height());
    // Where the display has put it, not only where it was asked to go.
    EXPECT_TRUE(waitUntil([&] {
        const QPoint offset = window->frameGeometry().center() - area.center();
        return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    })) << "window at "
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " on a screen of " << area.width()
        << "×" << area.height();
}

INSTANTIATE_TEST_SUITE_P(Theme, Bar,
                         ::testing::Values(Theme::sVarovanim, Theme::bezVarovani, Theme::sIkonamiAplikace),
                         [](const ::testing::TestParamInfo<Theme> &info) {
                             switch (info.param) {
                             case Theme::sVarovanim:
                                 return std::string("SVarovanim");
                             case Theme::bezVarovani:
                                 return std::string("BezVarovani");
                             case Theme::sIkonamiAplikace:
                                 break;
                             }
                             return std::string("SIkonamiAplikace");
                         });

// Qt settles on its kind of tray once per process, the first time it looks
// for one. A test of a tray that comes later runs again in a process of its
// own, where none has been looked for yet: true there (the test goes on),
// false here once that process has passed or failed it.
bool inOwnProcess()
{
    if (qEnvironmentVariableIsSet("MIVORA_LISTA_POZDEJI"))
        return true;
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess dite;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIVORA_LISTA_POZDEJI"), QStringLiteral("1"));
    dite.setProcessEnvironment(env);
    dite.setProcessChannelMode(QProcess::MergedChannels);
    dite.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2")
                    .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    if (!dite.waitForFinished(120000)) {
        ADD_FAILURE() << "the test's own process did not end";
        return false;
    }
    const QByteArray vystup = dite.readAll();
    EXPECT_EQ(dite.exitCode(), 0) << vystup.constData();
    EXPECT_TRUE(vystup.contains("[  PASSED  ] 1 test")) << vystup.constData();
    return false;
}

// The app started on X11 while no tray host runs yet.
struct AppBeforeTheTray {
    AppBeforeTheTray()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QCoro::waitFor(companion->spust());
        appWindows.spust();
    }
    CompanionTestEnv env;
    std::unique_ptr<Companion> companion = env.create();
    AppWindows appWindows{*companion, AppWindows::Settings{}};
};

// At login the panel often starts after the app.
TEST(LateTray, AppMovesToTheTrayWhenTheHostStartsAfterIt)
{
    if (!inOwnProcess())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AppBeforeTheTray app;
    AppWindows &appWindows = app.appWindows;
    // No tray yet: the window is the app.
    EXPECT_FALSE(appWindows.hasTray());
    ASSERT_NE(appWindows.window(), nullptr);
    EXPECT_TRUE(appWindows.window()->isVisible());
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    FakeStatusNotifierWatcher watcher;
    ASSERT_TRUE(watcher.publish());
    ASSERT_TRUE(waitUntil([&] { return appWindows.hasTray() && !watcher.items().isEmpty(); }));
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(appWindows.window()->isVisible());
    // The icon a panel shows, over D-Bus.
    EXPECT_FALSE(vlastnost(watcher.items().constFirst(), QStringLiteral("Status")).toString().isEmpty());
}

// An X11 panel with an XEmbed tray (xfce4-panel's older tray, trayer,
// stalonetray) started after the app: the app moves to the tray as it does
// for a late StatusNotifier host, and closing the window no longer ends it.
// Qt draws the icon itself there, so its pixels must read on a dark panel.
// "Open Settings" then opens the window beside the icon, as at a start in
// the tray. Regression: where it was first shown, far from the icon.
TEST(LateTray, AppMovesToALateXEmbedTray)
{
    if (!inOwnProcess())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    AppBeforeTheTray app;
    AppWindows &appWindows = app.appWindows;
    ASSERT_FALSE(appWindows.hasTray());
    ASSERT_NE(appWindows.window(), nullptr);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());

    FakeXEmbedTray tray;
    ASSERT_TRUE(tray.start());
    ASSERT_TRUE(waitUntil([&] { return appWindows.hasTray(); }));
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_TRUE(appWindows.window()->isVisible());
    const QImage image = appWindows.tray()->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GE(contrastOn(image, s_darkPanel), 3.0);
    EXPECT_GE(contrastOn(image, s_lightPanel), 3.0);

    ASSERT_TRUE(waitUntil([&] { return appWindows.tray()->geometry().isValid(); }));
    const QRect icon = appWindows.tray()->geometry();
    QQuickWindow *window = appWindows.window();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    appWindows.showWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isExposed(); }));
    const QRect area = QGuiApplication::screenAt(icon.center())->availableGeometry();
    const QPoint expected = trayPanelPosition(icon, window->frameGeometry().size(), area);
    EXPECT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == expected; }))
        << "window at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << ", icon at " << icon.x()
        << "," << icon.y();
}

// An X11 panel's XEmbed tray tells where the icon is: the first start with
// no phone paired opens the window beside it, as the panel opens, and wholly
// on the screen.
TEST(XEmbedTray, UnpairedStartOpensTheWindowBesideTheIcon)
{
    if (!inOwnProcess())
        return;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    FakeXEmbedTray tray;
    ASSERT_TRUE(tray.start());
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    std::unique_ptr<Companion> companion = env.create();
    QCoro::waitFor(companion->spust());
    AppWindows appWindows(*companion, AppWindows::Settings{});
    appWindows.spust();
    ASSERT_TRUE(appWindows.hasTray());
    ASSERT_TRUE(waitUntil([&] { return appWindows.tray()->geometry().isValid(); }));
    const QRect icon = appWindows.tray()->geometry();
    appWindows.startFinished();
    QQuickWindow *window = appWindows.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    const QRect area = QGuiApplication::screenAt(icon.center())->availableGeometry();
    const QPoint expected = trayPanelPosition(icon, window->frameGeometry().size(), area);
    EXPECT_TRUE(waitUntil([&] { return window->frameGeometry().topLeft() == expected; }))
        << "window at " << window->frameGeometry().x() << "," << window->frameGeometry().y() << ", icon at " << icon.x()
        << "," << icon.y();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame));
    EXPECT_FALSE(frame.intersects(icon));
    // Beside: right above or below the icon.
    EXPECT_TRUE(frame.top() == icon.bottom() + 1 || frame.bottom() + 1 == icon.top());
}

} // namespace

// Where the main window opens from the tray: beside the icon where its place
// is known, else in the middle of the screen; wholly on the screen either way.
TEST(TrayWindowPlace, BesideTheIconOrInTheMiddle)
{
    struct Row {
        const char *name;
        QRect anchor;
        QPoint expected;
    };
    const QRect screen(0, 0, 1280, 800);
    const QSize window(720, 560);
    const Row rows[] = {
        {"icon at the bottom right", {1256, 776, 24, 24}, {560, 216}},
        {"icon at the top left", {4, 0, 24, 24}, {0, 24}},
        {"no place known", {}, {280, 120}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = trayWindowPosition(row.anchor, window, screen);
        EXPECT_EQ(at, row.expected);
        EXPECT_TRUE(screen.contains(QRect(at, window)));
        EXPECT_FALSE(QRect(at, window).intersects(row.anchor));
    }
}

// The panel opens beside the icon and never over the bar the icon sits in:
// an XEmbed tray reports the icon's place, and a panel opened over it hid
// the icon and the bar.
TEST(TrayPanelPlace, OpensBesideTheIconAndWhollyOnTheScreen)
{
    struct Row {
        const char *name;
        QRect screen;
        QRect anchor;
        QPoint expected;
    };
    const QSize panel(340, 197);
    const std::vector<Row> rows = {
        {"bar at the bottom, icon at the right end", {0, 0, 1280, 800}, {1256, 770, 24, 24}, {940, 573}},
        {"bar at the top", {0, 0, 1280, 800}, {600, 4, 24, 24}, {441, 28}},
        {"pointer only, bottom left corner", {0, 0, 1280, 800}, {5, 795, 1, 1}, {0, 598}},
        {"second screen, bottom right", {1280, 0, 1920, 1080}, {3170, 1050, 24, 24}, {2860, 853}},
        {"screen lower than the panel", {0, 0, 800, 150}, {400, 130, 20, 20}, {239, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = trayPanelPosition(row.anchor, panel, row.screen);
        EXPECT_EQ(at, row.expected);
        const QRect placed(at, panel);
        if (row.screen.height() >= panel.height()) {
            EXPECT_TRUE(row.screen.contains(placed));
            EXPECT_FALSE(placed.intersects(row.anchor));
        }
    }
}
