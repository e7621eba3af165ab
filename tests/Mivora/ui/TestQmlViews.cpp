// The app's QML as it runs on a user's machine: every view compiled by the
// real engine with the modules the install script installs, and the folder
// chooser opened and answered over the real file system, with no stub in its
// place. A module missing on the machine (the chooser needs
// Qt.labs.folderlistmodel, which nothing else imports) fails here rather than
// leaving a button that opens nothing.
#include "AccessibleUi.h"
#include "CompanionTestEnv.h"
#include "QmlWarnings.h"
#include "Wait.h"

#include "Contrast.h"

#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "MacContactsService.h"
#include "MacRemindersService.h"
#include "MacVoiceController.h"
#include "MailAccountModels.h"
#include "MacSMTPService.h"
#include "Schvalovani.h"
#include "WindowModel.h"
#include "PoznamkyStore.h"
#include "SouhrnyStore.h"
#include "AppWindows.h"
#include "VoiceOverlay.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "Slozky.h"
#include "Vzhled.h"

#include <QAccessible>
#include <QDir>
#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

using mivoratest::AccessibleUi;

namespace {


class QmlViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        ASSERT_TRUE(m_home.isValid());
        // The chooser starts in the user's home; this one is the test's own.
        m_puvodniHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_home.path()));
        m_varovani.emplace();
        QSettings().clear();
        Companion::Environment prostredi = m_env.environment();
        prostredi.settingsFile = QSettings().fileName();
        m_companion = std::make_unique<Companion>(std::make_unique<lintrel::PametoveUloziste>(), prostredi);
        QCoro::waitFor(m_companion->spust());
        m_okna = std::make_unique<AppWindows>(*m_companion, AppWindows::Settings{false});
        m_okna->showWindow();
        ASSERT_NE(window(), nullptr);
        window()->resize(720, 1000);
        ASSERT_TRUE(waitUntil([&] { return window()->isExposed(); }));
    }

    void TearDown() override
    {
        m_okna.reset();
        m_companion.reset();
        QSettings().clear();
        qputenv("HOME", m_puvodniHome);
        m_varovani.reset();
        EXPECT_TRUE(mivoratest::QmlWarnings::list().isEmpty())
            << mivoratest::QmlWarnings::list().join(u'\n').toStdString();
    }

    QQuickWindow *window() const { return m_okna->window(); }

    // The folder chooser's list once it is open, in the window's overlay
    // (its name differs between the styles' variants of the dialog).
    QQuickItem *seznamDialogu() const
    {
        for (const char *jmeno : {"folderDialogListView", "fileDialogListView"}) {
            if (QQuickItem *seznam = AccessibleUi::item(window()->contentItem(), QLatin1String(jmeno)))
                return seznam;
        }
        return nullptr;
    }

    // The list's row for the folder named `nazev`.
    QQuickItem *radek(const QString &nazev) const
    {
        QQuickItem *seznam = seznamDialogu();
        if (!seznam)
            return nullptr;
        for (QQuickItem *dite : seznam->property("contentItem").value<QQuickItem *>()->childItems()) {
            if (dite->objectName().startsWith(QLatin1String("folderDialogDelegate"))
                && dite->property("fileName").toString() == nazev)
                return dite;
        }
        return nullptr;
    }

    // The dialog's button with that text, in the window's overlay where
    // popups live (the window below may have one by the same name).
    QQuickItem *tlacitko(const QString &text) const
    {
        QQuickItem *vrstva = nullptr;
        for (QQuickItem *dite : window()->contentItem()->childItems()) {
            if (QByteArray(dite->metaObject()->className()).contains("Overlay"))
                vrstva = dite;
        }
        if (!vrstva)
            return nullptr;
        std::function<QQuickItem *(QQuickItem *)> search = [&](QQuickItem *polozka) -> QQuickItem * {
            if (polozka->inherits("QQuickAbstractButton") && polozka->property("text").toString() == text)
                return polozka;
            for (QQuickItem *dite : polozka->childItems()) {
                if (QQuickItem *nalezene = search(dite))
                    return nalezene;
            }
            return nullptr;
        };
        return search(vrstva);
    }

    // A mouse click in the middle of the item, as the window gets it.
    void klikni(QQuickItem *polozka) const
    {
        ASSERT_NE(polozka, nullptr);
        const QPointF stred = polozka->mapToScene(QPointF(polozka->width() / 2, polozka->height() / 2));
        const QPointF globalne = window()->mapToGlobal(stred);
        for (const QEvent::Type typ : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent udalost(typ, stred, globalne, Qt::LeftButton,
                                typ == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &udalost);
        }
    }

    // A double click, in the order a display server delivers one.
    void doubleClick(QQuickItem *item) const
    {
        ASSERT_NE(item, nullptr);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        const QPointF global = window()->mapToGlobal(centre);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, centre, global, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &event);
        }
    }

    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {}) const
    {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key, modifiers, text);
            QCoreApplication::sendEvent(window(), &event);
        }
    }

    // Types `text` key by key, as a keyboard does.
    void type(const QString &text) const
    {
        for (const QChar c : text)
            pressKey(Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    }

    // The item of the chooser named `name` (the dialog lives in the overlay).
    QQuickItem *dialogPart(const QString &name) const { return AccessibleUi::item(window()->contentItem(), name); }

    // The name of the list's current row; empty when none.
    QString currentRow() const
    {
        auto *row = seznamDialogu()->property("currentItem").value<QQuickItem *>();
        return row ? row->property("fileName").toString() : QString();
    }

    void saveScreenshot(const QString &name) const
    {
        const QString folder = qEnvironmentVariable("MIVORA_TEST_BIN_DIR") + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        window()->grabWindow().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Opens the chooser from the folders card; false when it did not open.
    bool openChooser() const
    {
        return waitUntil(
                   [&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Přidat nebo obnovit složku"))); })
            && waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); });
    }

    QUrl chooserFolder() const
    {
        return seznamDialogu()->property("model").value<QObject *>()->property("folder").toUrl();
    }

    QTemporaryDir m_home;
    QByteArray m_puvodniHome;
    std::optional<mivoratest::QmlWarnings> m_varovani;
    CompanionTestEnv m_env;
    std::unique_ptr<Companion> m_companion;
    std::unique_ptr<AppWindows> m_okna;
};

// The app started over a notes and a summaries archive it cannot read.
class QmlViewsOverUnusableArchives : public QmlViews
{
protected:
    void SetUp() override
    {
        const QString data = m_env.environment().dataFolder;
        ASSERT_TRUE(QDir().mkpath(data));
        for (const char *name : {"notes-from-iphone.json", "summaries-from-iphone.json"}) {
            QFile file(data + QLatin1Char('/') + QLatin1String(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{");
        }
        QmlViews::SetUp();
    }
};

} // namespace

// Regression: an archive that could not be read was only logged; the window
// said nothing while its notes or summaries were missing.
TEST_F(QmlViewsOverUnusableArchives, NotesAndSummariesCardsNameTheFileSetAside)
{
    m_companion->integrations().setNotes(true);
    for (const QString &problem : {m_companion->poznamky().potiz(), m_companion->souhrny().potiz()}) {
        SCOPED_TRACE(problem.toStdString());
        ASSERT_TRUE(problem.contains(QLatin1String(".set-aside-")));
        EXPECT_TRUE(waitUntil([&] { return AccessibleUi::first(window(), localizeServiceText(problem)) != nullptr; }))
            << "not shown in the window";
    }
}

TEST_F(QmlViews, EveryViewAndTheDialogsTheyUseCompileWithTheInstalledModules)
{
    // The panel and the voice panel are windows of their own; the voice
    // panel has an engine of its own, too.
    m_okna->togglePanel();
    ASSERT_NE(m_okna->panel(), nullptr);
    m_okna->voiceOverlay().setVisible(true);
    m_okna->voiceOverlay().setVisible(false);
    QQmlApplicationEngine &engine = *m_okna->engine();

    QStringList soubory;
    QDirIterator pruchod(QStringLiteral(":/qml"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (pruchod.hasNext())
        soubory << QStringLiteral("qrc") + pruchod.next();
    ASSERT_GT(soubory.size(), 20);
    for (const QString &soubor : std::as_const(soubory)) {
        QQmlComponent komponenta(&engine, QUrl(soubor), QQmlComponent::PreferSynchronous);
        ASSERT_TRUE(waitUntil([&] { return !komponenta.isLoading(); })) << soubor.toStdString();
        EXPECT_TRUE(komponenta.isReady()) << soubor.toStdString() << ": " << komponenta.errorString().toStdString();
    }
}

TEST_F(QmlViews, FolderPickedInTheRealChooserIsAllowed)
{
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Projekty")));
    const QString projekty = QDir(m_home.path()).filePath(QStringLiteral("Projekty"));
    m_companion->hlas().setLanguageMode(QStringLiteral("de"));
    m_companion->integrations().setFiles(true);

    ASSERT_TRUE(waitUntil(
        [&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Přidat nebo obnovit složku"))); }));
    ASSERT_TRUE(waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); }))
        << "the folder chooser did not open";

    // It starts in the home folder and lists its folders.
    QObject *model = seznamDialogu()->property("model").value<QObject *>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->property("folder").toUrl(), QUrl::fromLocalFile(m_home.path()));
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("Projekty")) != nullptr; }));
    // The buttons follow the app's language, not the system's, and the
    // accept button says what it does.
    QQuickItem *zrusit = tlacitko(QStringLiteral("Abbrechen"));
    ASSERT_NE(zrusit, nullptr) << "Cancel is not in German";
    QQuickItem *potvrdit = tlacitko(QStringLiteral("Erlauben"));
    ASSERT_NE(potvrdit, nullptr) << "the accept button is not the German \"Povolit\"";

    // One click selects the folder, the accept button allows it.
    klikni(radek(QStringLiteral("Projekty")));
    klikni(potvrdit);
    ASSERT_TRUE(waitUntil([&] { return !m_companion->slozky().povolene().isEmpty(); }));
    EXPECT_EQ(m_companion->slozky().povolene(), QStringList{projekty});
    EXPECT_FALSE(seznamDialogu() && seznamDialogu()->isVisible());
}

// The folder granted is the one the user is in, not the first row the list
// happens to show, unless the user picked a row; an empty folder can be
// granted too. Opened by double click, and from the keyboard.
TEST_F(QmlViews, TheChooserGrantsTheFolderTheUserIsIn)
{
    const QDir home(m_home.path());
    ASSERT_TRUE(home.mkpath(QStringLiteral("Projekty/demo app")));
    ASSERT_TRUE(home.mkpath(QStringLiteral("Projekty/prazdna")));
    const QString projekty = home.filePath(QStringLiteral("Projekty"));
    const QString prazdna = home.filePath(QStringLiteral("Projekty/prazdna"));
    m_companion->integrations().setFiles(true);

    // Into Projekty by double click, then the accept button.
    ASSERT_TRUE(openChooser());
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("Projekty")) != nullptr; }));
    doubleClick(radek(QStringLiteral("Projekty")));
    ASSERT_TRUE(waitUntil([&] { return chooserFolder() == QUrl::fromLocalFile(projekty); }));
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("demo app")) != nullptr; }));
    klikni(tlacitko(lokalizuj(QStringLiteral("Povolit"))));
    ASSERT_TRUE(waitUntil([&] { return !m_companion->slozky().povolene().isEmpty(); }));
    EXPECT_EQ(m_companion->slozky().povolene(), QStringList{projekty});

    // Into the empty folder from the keyboard: pick the row, Enter opens it,
    // Enter again grants the folder the user is in.
    ASSERT_TRUE(openChooser());
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("Projekty")) != nullptr; }));
    doubleClick(radek(QStringLiteral("Projekty")));
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("prazdna")) != nullptr; }));
    klikni(radek(QStringLiteral("prazdna")));
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return chooserFolder() == QUrl::fromLocalFile(prazdna); }));
    QQuickItem *grant = tlacitko(lokalizuj(QStringLiteral("Povolit")));
    ASSERT_NE(grant, nullptr);
    EXPECT_TRUE(grant->isEnabled());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return m_companion->slozky().povolene().contains(prazdna); }));
    EXPECT_FALSE(m_companion->slozky().povolene().contains(home.filePath(QStringLiteral("Projekty/demo app"))));
    EXPECT_FALSE(seznamDialogu() && seznamDialogu()->isVisible());
}

// The row the user picked reads clearly, in the light and the dark scheme:
// it was white on a pale grey (1.12:1). A hidden folder is picked, shown
// by Ctrl+H; the pictures go to build/screenshots/.
TEST_F(QmlViews, ThePickedRowReadsInTheLightAndTheDarkScheme)
{
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral(".local")));
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Projekty")));
    m_companion->integrations().setFiles(true);
    auto *scheme = qobject_cast<Vzhled *>(
        m_okna->engine()->rootContext()->contextProperty(QStringLiteral("Vzhled")).value<QObject *>());
    ASSERT_NE(scheme, nullptr);
    bool hiddenShown = false;
    for (const char *language : {"en", "cs"}) {
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(language) + (dark ? " dark" : " light"));
            m_companion->hlas().setLanguageMode(QString::fromLatin1(language));
            scheme->setDark(dark);
            ASSERT_TRUE(openChooser());
            if (!std::exchange(hiddenShown, true))
                pressKey(Qt::Key_H, Qt::ControlModifier);
            ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral(".local")) != nullptr; }));
            pressKey(Qt::Key_Down);
            QQuickItem *row = radek(QStringLiteral(".local"));
            ASSERT_TRUE(waitUntil([&] { return row->property("highlighted").toBool(); }));
            const QRect area = row->mapRectToScene(QRectF(0, 0, row->width(), row->height())).toAlignedRect();
            mivoratest::AreaColors seen;
            // Drawn at the next frame.
            EXPECT_TRUE(waitUntil([&] {
                seen = mivoratest::areaColors(window()->grabWindow(), area);
                return seen.ratio() >= 4.5;
            })) << seen.ink.name().toStdString() << " on " << seen.ground.name().toStdString() << ": " << seen.ratio();
            saveScreenshot(QStringLiteral("chooser-hidden-picked-%1-%2")
                               .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"), QString::fromLatin1(language)));
            klikni(tlacitko(lokalizuj(QStringLiteral("Zrušit"))));
            ASSERT_TRUE(waitUntil([&] { return !(seznamDialogu() && seznamDialogu()->isVisible()); }));
        }
    }
}

// The chooser behind an access sheet's "Vybrat složku…" has the window's
// room, with several rows in view, and each integration's starts in its own
// default folder or the home, not where another one ended. Regression: it
// took the room of the sheet (492 × 126 px from the calendar's, with no
// row at all; about 2½ rows from the reminders'), and kept the last folder.
TEST_F(QmlViews, PickerFromEachAccessSheetHasTheWindowsRoom)
{
    QTemporaryDir data;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });
    const QDir home(m_home.path());
    for (const char *name : {"Dokumenty", "Hudba", "Obrázky", "Projekty", "Stažené", "Videa", "Šablony"})
        ASSERT_TRUE(home.mkpath(QString::fromUtf8(name) + QStringLiteral("/uvnitr")));
    m_companion->integrations().setCalendar(true);
    m_companion->integrations().setReminders(true);
    m_companion->integrations().setContacts(true);
    // The window at its least size, where the sheets are lowest.
    window()->resize(window()->minimumSize());
    // The reminders' default folder is there already: its chooser starts in it.
    const QString remindersRoot = m_companion->reminders().defaultRoot();
    ASSERT_TRUE(QDir().mkpath(remindersRoot + QStringLiteral("/osobni")));

    struct Sheet {
        const char *row;
        QString start;
    };
    const Sheet sheets[] = {{"Kalendář", m_home.path()}, {"Připomínky", remindersRoot}, {"Kontakty", m_home.path()}};
    for (const Sheet &sheet : sheets) {
        SCOPED_TRACE(sheet.row);
        const QString row = lokalizuj(QString::fromUtf8(sheet.row));
        ASSERT_TRUE(
            waitUntil([&] { return AccessibleUi::pressInRow(window(), lokalizuj(QStringLiteral("Povolit")), row); }));
        ASSERT_TRUE(
            waitUntil([&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Vybrat složku…"))); }));
        ASSERT_TRUE(waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); }));
        EXPECT_EQ(chooserFolder(), QUrl::fromLocalFile(sheet.start));
        QQuickItem *first = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            first = AccessibleUi::item(seznamDialogu(), QStringLiteral("folderDialogDelegate0"));
            return first && first->height() > 0;
        }));
        const qreal rows = seznamDialogu()->height() / first->height();
        EXPECT_GE(rows, 6) << "the list is " << seznamDialogu()->width() << " × " << seznamDialogu()->height()
                           << " for rows " << first->height() << " high";
        // Somewhere else, then away: the next chooser does not start there.
        doubleClick(first);
        ASSERT_TRUE(waitUntil([&] { return chooserFolder() != QUrl::fromLocalFile(sheet.start); }));
        klikni(tlacitko(lokalizuj(QStringLiteral("Zrušit"))));
        ASSERT_TRUE(waitUntil([&] { return !(seznamDialogu() && seznamDialogu()->isVisible()); }));
        ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QStringLiteral("Hotovo"))));
        ASSERT_TRUE(waitUntil(
            [&] { return AccessibleUi::first(window(), lokalizuj(QStringLiteral("Vybrat složku…"))) == nullptr; }));
    }
}

// For a grant of a folder of the user's choice, "Spravovat" → "Vybrat
// složku…" starts the chooser in that folder; once the folder is gone, in
// the default one or the home, as before any grant. Regression: always in
// the home.
TEST_F(QmlViews, ChooserForAGrantedFolderStartsInIt)
{
    QTemporaryDir data;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", before); });
    m_companion->integrations().setReminders(true);
    m_companion->integrations().setContacts(true);
    const QDir home(m_home.path());
    struct Case {
        const char *row;
        PersonalService &service;
        const char *folder;
    };
    const Case cases[] = {{"Připomínky", m_companion->reminders(), "Sync/ukoly"},
                          {"Kontakty", m_companion->contacts(), "Sync/kontakty"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        const QString granted = home.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(home.mkpath(granted + QStringLiteral("/osobni")));
        ASSERT_EQ(c.service.grantAccess(granted), std::nullopt);
        const QString row = lokalizuj(QString::fromUtf8(c.row));
        const auto openChooserFromTheSheet = [&] {
            ASSERT_TRUE(waitUntil(
                [&] { return AccessibleUi::pressInRow(window(), lokalizuj(QStringLiteral("Spravovat")), row); }));
            ASSERT_TRUE(
                waitUntil([&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Vybrat složku…"))); }));
            ASSERT_TRUE(waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); }));
        };
        const auto closeChooserAndSheet = [&] {
            klikni(tlacitko(lokalizuj(QStringLiteral("Zrušit"))));
            ASSERT_TRUE(waitUntil([&] { return !(seznamDialogu() && seznamDialogu()->isVisible()); }));
            ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QStringLiteral("Hotovo"))));
            ASSERT_TRUE(waitUntil(
                [&] { return AccessibleUi::first(window(), lokalizuj(QStringLiteral("Vybrat složku…"))) == nullptr; }));
        };
        openChooserFromTheSheet();
        EXPECT_EQ(chooserFolder().toLocalFile().toStdString(), granted.toStdString());
        closeChooserAndSheet();

        ASSERT_TRUE(QDir(granted).removeRecursively());
        openChooserFromTheSheet();
        EXPECT_EQ(chooserFolder().toLocalFile().toStdString(), m_home.path().toStdString());
        closeChooserAndSheet();
    }
}

// The focus ring marks a button the keyboard reached, never one a click put
// the keyboard on, also once the chooser it opened closes and the keyboard
// comes back to it. Regression: "Přidat nebo obnovit složku", clicked, showed
// the ring after "Zrušit".
TEST_F(QmlViews, RingAfterTheChooserShowsOnlyWhereTheKeyboardOpenedIt)
{
    m_companion->integrations().setFiles(true);
    // Tall enough that the folders card is in view, where a click reaches it.
    window()->resize(720, 1600);
    QQuickItem *add = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        add = AccessibleUi::item(window()->contentItem(), QStringLiteral("pridatSlozku"));
        return add && add->isVisible() && add->height() > 0
               && QRectF(QPointF(), window()->size()).contains(add->mapRectToScene(add->boundingRect()));
    }));
    const QColor ring = mivoratest::focusRingColor(m_okna->engine());
    const auto ringDrawn = [&] {
        return mivoratest::ringAlongTheTop(window()->grabWindow(), window()->width(),
                                           add->mapRectToScene(add->boundingRect()), ring);
    };

    // A click opens the chooser and a click closes it.
    klikni(add);
    ASSERT_TRUE(waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); }));
    klikni(tlacitko(lokalizuj(QStringLiteral("Zrušit"))));
    ASSERT_TRUE(waitUntil([&] { return !(seznamDialogu() && seznamDialogu()->isVisible()) && add->hasActiveFocus(); }));
    EXPECT_FALSE(add->property("focusRingShown").toBool());
    EXPECT_FALSE(ringDrawn()) << "a ring after a click";

    // The keyboard: Tab away and back, Return opens it, Escape closes it.
    pressKey(Qt::Key_Tab);
    pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return add->hasActiveFocus(); }));
    EXPECT_TRUE(add->property("focusRingShown").toBool());
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return seznamDialogu() && seznamDialogu()->isVisible(); }));
    pressKey(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !(seznamDialogu() && seznamDialogu()->isVisible()) && add->hasActiveFocus(); }));
    EXPECT_TRUE(add->property("focusRingShown").toBool());
    EXPECT_TRUE(waitUntil(ringDrawn)) << "no ring where the keyboard is";
}

// The README sends the user to ~/.local/share/vdirsyncer/calendars, under a
// hidden folder: it is reached with the keyboard alone, through hidden
// folders shown by Ctrl+H or by their switch, or by a path typed after Ctrl+L.
enum class Reach { ControlH, Switch, TypedPath };
struct CalendarRoute {
    const char *name;
    Reach reach;
};

class GuideCalendarFolder : public QmlViews, public ::testing::WithParamInterface<CalendarRoute>
{};

TEST_P(GuideCalendarFolder, IsChosenWithTheKeyboardAlone)
{
    const QDir home(m_home.path());
    ASSERT_TRUE(home.mkpath(QStringLiteral(".local/share/vdirsyncer/calendars")));
    ASSERT_TRUE(home.mkpath(QStringLiteral("Dokumenty")));
    const QString calendars = home.filePath(QStringLiteral(".local/share/vdirsyncer/calendars"));
    m_companion->integrations().setFiles(true);
    ASSERT_TRUE(openChooser());
    ASSERT_TRUE(waitUntil([&] { return radek(QStringLiteral("Dokumenty")) != nullptr; }));
    EXPECT_EQ(radek(QStringLiteral(".local")), nullptr) << "hidden folders are listed before they are asked for";

    switch (GetParam().reach) {
    case Reach::ControlH:
        pressKey(Qt::Key_H, Qt::ControlModifier);
        break;
    case Reach::Switch:
        // Tab to the switch, Space turns it on, back to the list.
        pressKey(Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *part = dialogPart(QStringLiteral("folderPickerHidden"));
            return part && part->hasActiveFocus();
        }));
        pressKey(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return seznamDialogu()->hasActiveFocus(); }));
        break;
    case Reach::TypedPath:
        pressKey(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *part = dialogPart(QStringLiteral("folderPickerPathField"));
            return part && part->hasActiveFocus();
        }));
        // The path shown is selected: what is typed replaces it.
        type(QStringLiteral("~/.local/share/vdirsyncer/calendar"));
        pressKey(Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] {
            QQuickItem *part = dialogPart(QStringLiteral("folderPickerTypedProblem"));
            return part && part->isVisible();
        }))
            << "a path to no folder is not said";
        type(QStringLiteral("s"));
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return chooserFolder() == QUrl::fromLocalFile(calendars); }));
        break;
    }
    if (GetParam().reach != Reach::TypedPath) {
        for (const QString name : {QStringLiteral(".local"), QStringLiteral("share"), QStringLiteral("vdirsyncer"),
                                   QStringLiteral("calendars")}) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(waitUntil([&] { return radek(name) != nullptr; }));
            for (int i = 0; i < 20 && currentRow() != name; ++i)
                pressKey(Qt::Key_Down);
            ASSERT_EQ(currentRow(), name);
            pressKey(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return chooserFolder().toLocalFile().endsWith(u'/' + name); }));
        }
    }
    // Enter grants the folder the user is in.
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !m_companion->slozky().povolene().isEmpty(); }));
    EXPECT_EQ(m_companion->slozky().povolene(), QStringList{calendars});
}

INSTANTIATE_TEST_SUITE_P(Routes, GuideCalendarFolder,
                         ::testing::Values(CalendarRoute{"ControlH", Reach::ControlH},
                                           CalendarRoute{"Switch", Reach::Switch},
                                           CalendarRoute{"TypedPath", Reach::TypedPath}),
                         [](const ::testing::TestParamInfo<CalendarRoute> &info) { return std::string(info.param.name); });

namespace {

// The text fields under `window` that a screen reader calls `name`.
QList<QAccessibleInterface *> fieldsNamed(QQuickWindow *window, const QString &name)
{
    QList<QAccessibleInterface *> fields;
    for (QAccessibleInterface *node : AccessibleUi::all(window, name)) {
        if (node->role() == QAccessible::EditableText)
            fields.append(node);
    }
    return fields;
}

// Every way a screen reader reads what a field holds.
QStringList textsOf(QAccessibleInterface *field)
{
    QStringList texts{field->text(QAccessible::Value)};
    if (QAccessibleTextInterface *text = field->textInterface())
        texts << text->text(0, text->characterCount());
    return texts;
}

} // namespace

// Regression: the mail password field reached accessibility tools with no
// name (Qt drops the name of a password field), the placeholder "••••••••"
// as its description, and the typed password as its text; the custom app's
// token field the same. Both are typed into as a user does.
TEST_F(QmlViews, SecretFieldsHaveTheirNameAndGiveNoTypedCharacter)
{
    const QString secret = QStringLiteral("tajneHeslo42");
    struct Field {
        const char *row;
        const char *add;
        const char *objectName;
        const char *name;
        const char *close;
    };
    const Field fields[] = {
        {"SMTP / IMAP", "Přidat účet", "pole_heslo", "Heslo nebo heslo pro aplikaci", "Zahodit změny"},
        {"Vlastní aplikace", "Přidat aplikaci", "pole_token", "Přístupový token — volitelný", "Zrušit"},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.row);
        // The protocol's name is never translated.
        const QString row = QString::fromUtf8(f.row) == QStringLiteral("SMTP / IMAP")
                                ? QString::fromUtf8(f.row)
                                : lokalizuj(QString::fromUtf8(f.row));
        ASSERT_TRUE(
            waitUntil([&] { return AccessibleUi::pressInRow(window(), lokalizuj(QStringLiteral("Spravovat")), row); }));
        ASSERT_TRUE(waitUntil([&] { return AccessibleUi::press(window(), lokalizuj(QString::fromUtf8(f.add))); }));
        QPointer<QQuickItem> input;
        ASSERT_TRUE(waitUntil([&] {
            input = AccessibleUi::item(window()->contentItem(), QLatin1String(f.objectName));
            return input && input->isVisible();
        }));
        input->forceActiveFocus(Qt::TabFocusReason);
        type(secret);
        ASSERT_EQ(input->property("text").toString(), secret) << "the typing did not reach the field";

        const QString name = lokalizuj(QString::fromUtf8(f.name));
        const QList<QAccessibleInterface *> named = fieldsNamed(window(), name);
        ASSERT_EQ(named.size(), 1) << "no field named " << name.toStdString();
        QAccessibleInterface *field = named.first();
        EXPECT_TRUE(field->state().passwordEdit);
        EXPECT_TRUE(field->state().focused);
        EXPECT_EQ(field->text(QAccessible::Value).size(), secret.size()) << "the dots shown, one a character";
        for (const QString &text : textsOf(field)) {
            for (const QChar c : secret)
                EXPECT_FALSE(text.contains(c)) << "\"" << text.toStdString() << "\" gives away a typed character";
        }
        // The placeholder no longer looks like a password already filled in.
        const QString placeholder = input->property("placeholderText").toString();
        EXPECT_FALSE(placeholder.isEmpty());
        EXPECT_FALSE(placeholder.contains(QChar(0x2022))) << placeholder.toStdString();

        ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QString::fromUtf8(f.close))));
        ASSERT_TRUE(waitUntil([&] { return !input || !input->isVisible(); }));
        ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QStringLiteral("Hotovo"))));
    }
}

// Regression: in the add-account sheet "× Hotovo" beside "Uložit" did not
// say whether what was typed is kept, and after "Uložit" the form stayed
// open. The close names what it drops while something typed is unsaved;
// "Uložit" keeps the account and closes the form.
TEST_F(QmlViews, AccountEditorCloseSaysWhatItDropsAndSaveCloses)
{
    const SMTPSettingsModel &accounts = *m_okna->model().directAccounts();
    const QString discard = lokalizuj(QStringLiteral("Zahodit změny"));
    const QString done = lokalizuj(QStringLiteral("Hotovo"));
    ASSERT_TRUE(waitUntil([&] {
        return AccessibleUi::pressInRow(window(), lokalizuj(QStringLiteral("Spravovat")),
                                        QStringLiteral("SMTP / IMAP"));
    }));
    ASSERT_TRUE(waitUntil([&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Přidat účet"))); }));
    ASSERT_TRUE(waitUntil([&] { return accounts.editor() != nullptr; }));
    QQuickItem *label = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        label = AccessibleUi::item(window()->contentItem(), QStringLiteral("pole_label"));
        return label && label->hasActiveFocus();
    }));
    // Nothing typed: nothing to drop (the sheet's own close and the form's).
    EXPECT_EQ(AccessibleUi::first(window(), discard), nullptr);
    EXPECT_EQ(AccessibleUi::all(window(), done).size(), 2);

    type(QStringLiteral("Studio"));
    ASSERT_TRUE(waitUntil([&] { return AccessibleUi::first(window(), discard) != nullptr; }));
    EXPECT_EQ(AccessibleUi::all(window(), done).size(), 1);
    saveScreenshot(QStringLiteral("account-editor-unsaved"));

    // Saved, the account is kept and the form closes onto the list.
    ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QStringLiteral("Uložit"))));
    ASSERT_TRUE(waitUntil([&] { return accounts.editor() == nullptr; })) << "the form stayed open after saving";
    ASSERT_EQ(m_companion->smtpMail().accounts().size(), 1u);
    EXPECT_EQ(m_companion->smtpMail().accounts().front().label, QStringLiteral("Studio"));

    // Opened again, typed into and closed: the close said it drops it, and so it does.
    ASSERT_TRUE(waitUntil([&] { return AccessibleUi::press(window(), lokalizuj(QStringLiteral("Upravit"))); }));
    ASSERT_TRUE(waitUntil([&] { return accounts.editor() != nullptr; }));
    EXPECT_EQ(AccessibleUi::first(window(), discard), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        label = AccessibleUi::item(window()->contentItem(), QStringLiteral("pole_label"));
        return label && label->hasActiveFocus();
    }));
    type(QStringLiteral("X"));
    ASSERT_TRUE(waitUntil([&] { return AccessibleUi::press(window(), discard); }));
    ASSERT_TRUE(waitUntil([&] { return accounts.editor() == nullptr; }));
    EXPECT_EQ(m_companion->smtpMail().accounts().front().label, QStringLiteral("Studio"));
}

// Regression: a request that came while the window was open lay below the
// view (its card at y=1275 in a window ending at 767) and nothing in view
// changed. It is said at the top, the keyboard stays where the user has it,
// and "Zobrazit žádost" brings the card into view.
TEST_F(QmlViews, ApprovalWhileTheWindowIsOpenIsSaidAtTheTopWithoutTakingTheKeyboard)
{
    window()->resize(720, 560);
    // The window in use: turning to it is not turning to the request.
    window()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window()->isActive(); }));
    auto *view = AccessibleUi::item(window()->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(view, nullptr);
    auto *flick = view->property("flick").value<QQuickItem *>();
    ASSERT_NE(flick, nullptr);
    // Unpaired, the window opens at the pairing card; then the user scrolls
    // up to the integrations, the keyboard on the first control there.
    ASSERT_TRUE(waitUntil([&] { return view->property("pairingY").toReal() > 0; }));
    flick->setProperty("contentY", 0);
    pressKey(Qt::Key_Tab);
    QQuickItem *focused = window()->activeFocusItem();
    ASSERT_NE(focused, nullptr);
    const qreal focusedY = focused->mapToScene(QPointF()).y();

    auto result = std::make_shared<std::optional<bool>>();
    QCoro::connect(m_companion->schvalovani().pozadat("mac.notes.create", "Vytvořit poznámku", "Nahlas", "Podrobnosti"),
                   m_companion.get(), [result](bool v) { *result = v; });
    const QString said = formatText(lokalizuj(QStringLiteral("Čeká na potvrzení: %@")),
                                    {lokalizuj(QStringLiteral("Vytvořit poznámku"))});
    const QRectF windowArea(QPointF(), window()->size());
    const auto inView = [&](QQuickItem *item) {
        return item && item->isVisible() && windowArea.contains(item->mapRectToScene(item->boundingRect()));
    };
    QAccessibleInterface *line = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        line = AccessibleUi::first(window(), said);
        return line && inView(qobject_cast<QQuickItem *>(line->object()));
    })) << "nothing in view says that a request waits";
    EXPECT_NEAR(focused->mapToScene(QPointF()).y(), focusedY, 0.5) << "the view moved under the user";
    EXPECT_EQ(window()->activeFocusItem(), focused) << "the request took the keyboard";
    saveScreenshot(QStringLiteral("approval-while-open"));

    ASSERT_TRUE(AccessibleUi::press(window(), lokalizuj(QStringLiteral("Zobrazit žádost"))));
    QQuickItem *approve = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        approve = AccessibleUi::item(window()->contentItem(), QStringLiteral("approvalApprove"));
        return inView(approve);
    })) << "the card did not come into view";
    // In view, the line at the top has done its work.
    EXPECT_TRUE(waitUntil([&] { return AccessibleUi::first(window(), said) == nullptr; }));
    m_companion->schvalovani().rozhodnout(false);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
}

namespace {

// Where the user reads when a request comes and goes.
struct Reading {
    const char *name;
    // The section at the top of the view.
    const char *section;
};

} // namespace

// What the user reads stays where it is on the screen while a request comes
// (the line at the top, the card above the view) and when it ends, whether
// the card's place is below the view or above it. Regression: the card grew
// above the view and the text being read moved 218 px down.
TEST_F(QmlViews, ContentStaysInPlaceWhileARequestComesAndGoes)
{
    window()->resize(720, 560);
    window()->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window()->isActive(); }));
    auto *view = AccessibleUi::item(window()->contentItem(), QStringLiteral("scrollView"));
    ASSERT_NE(view, nullptr);
    auto *flick = view->property("flick").value<QQuickItem *>();
    ASSERT_NE(flick, nullptr);
    // Unpaired, the window opens at the pairing card; the user scrolls from there.
    ASSERT_TRUE(waitUntil([&] { return view->property("pairingY").toReal() > 0 && flick->height() <= 560; }));
    // The first request makes the card, which then stays with the outcome.
    for (const Reading reading : {Reading{"below the card", "sekceDostupnost"}, Reading{"at the top", "sekceSpojeni"},
                                  Reading{"below the card's outcome", "sekceDostupnost"}}) {
        SCOPED_TRACE(reading.name);
        QQuickItem *section = AccessibleUi::item(window()->contentItem(), QLatin1String(reading.section));
        ASSERT_NE(section, nullptr);
        const qreal top = section->mapToItem(flick->property("contentItem").value<QQuickItem *>(), QPointF()).y();
        flick->setProperty("contentY", std::max(0.0, top - 14));
        const qreal before = section->mapToScene(QPointF()).y();
        const auto stays = [&] { return std::abs(section->mapToScene(QPointF()).y() - before) < 0.5; };

        auto result = std::make_shared<std::optional<bool>>();
        QCoro::connect(m_companion->schvalovani().pozadat("mac.notes.create", "Vytvořit poznámku", "Nahlas",
                                                          "Podrobnosti\ndalší řádek\na ještě jeden"),
                       m_companion.get(), [result](bool v) { *result = v; });
        // The card laid out and the line at the top shown.
        QQuickItem *card = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            card = AccessibleUi::item(window()->contentItem(), QStringLiteral("sekceApprovalCard"));
            QQuickItem *line = AccessibleUi::item(window()->contentItem(), QStringLiteral("approvalBanner"));
            return card && card->height() > 100 && line && line->isVisible() && line->height() > 0;
        }));
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(stays()) << "moved by " << section->mapToScene(QPointF()).y() - before << " px as the request came";
        m_companion->schvalovani().rozhodnout(false);
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        ASSERT_TRUE(waitUntil([&] {
            QQuickItem *line = AccessibleUi::item(window()->contentItem(), QStringLiteral("approvalBanner"));
            return line && !line->isVisible();
        }));
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(stays()) << "moved by " << section->mapToScene(QPointF()).y() - before << " px as it ended";
    }
}
