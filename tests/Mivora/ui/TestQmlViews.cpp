// The app's QML as it runs on a user's machine: every view compiled by the
// real engine with the modules the install script installs, and Qt's own
// folder chooser opened and answered, with no stub in its place. A module
// missing on the machine (the chooser needs Qt.labs.folderlistmodel, which
// nothing else imports) fails here rather than leaving a button that opens
// nothing.
#include "AccessibleUi.h"
#include "CompanionTestEnv.h"
#include "QmlWarnings.h"
#include "Wait.h"

#include "Localize.h"
#include "MacIntegrationSettings.h"
#include "MacVoiceController.h"
#include "PoznamkyStore.h"
#include "SouhrnyStore.h"
#include "AppWindows.h"
#include "VoiceOverlay.h"
#include "LintrelSharedPlatform/identity/PametoveUloziste.h"
#include "Slozky.h"

#include <QDir>
#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using mivoratest::AccessibleUi;

namespace {

// The implementation Qt Quick falls back to for each dialog type the views
// use, when the platform offers no native dialog (Debian's Qt without a
// platform theme plugin, and offscreen); the engine picks the variant of the
// style in use. Compiling it compiles its imports.
const char *const s_dialogy[] = {"FolderDialog"};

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
        Companion::Prostredi prostredi = m_env.environment();
        prostredi.settingsFile = QSettings().fileName();
        m_companion = std::make_unique<Companion>(std::make_unique<lintrel::PametoveUloziste>(), prostredi);
        QCoro::waitFor(m_companion->spust());
        m_okna = std::make_unique<AppWindows>(*m_companion, AppWindows::Settings{false});
        m_okna->zobrazOkno();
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
        const QString data = m_env.environment().slozkaDat;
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
    m_okna->prepniPanel();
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
    for (const char *dialog : s_dialogy) {
        const QUrl url(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/%1.qml")
                           .arg(QLatin1String(dialog)));
        QQmlComponent komponenta(&engine, url, QQmlComponent::PreferSynchronous);
        ASSERT_TRUE(waitUntil([&] { return !komponenta.isLoading(); })) << dialog;
        EXPECT_TRUE(komponenta.isReady()) << dialog << ": " << komponenta.errorString().toStdString();
    }
}

TEST_F(QmlViews, FolderPickedInTheRealChooserIsAllowed)
{
    ASSERT_TRUE(QDir(m_home.path()).mkdir(QStringLiteral("Projekty")));
    const QString projekty = QDir(m_home.path()).filePath(QStringLiteral("Projekty"));
    // Qt's own buttons follow the app's language, not the system's.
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
    // Qt's own buttons follow the app's language, not the system's.
    QQuickItem *zrusit = tlacitko(QStringLiteral("Abbrechen"));
    ASSERT_NE(zrusit, nullptr) << "Qt's Cancel is not in German";
    // The accept button: "Povolit" where the dialog shows the label it is
    // given; Qt 6.4's own dialog keeps its standard "Open" (in the chosen
    // language as well).
    QQuickItem *potvrdit = tlacitko(lokalizuj(QStringLiteral("Povolit")));
    if (!potvrdit)
        potvrdit = tlacitko(QCoreApplication::translate("QPlatformTheme", "Open"));
    ASSERT_NE(potvrdit, nullptr);

    // One click selects the folder, the accept button allows it.
    klikni(radek(QStringLiteral("Projekty")));
    klikni(potvrdit);
    ASSERT_TRUE(waitUntil([&] { return !m_companion->slozky().povolene().isEmpty(); }));
    EXPECT_EQ(m_companion->slozky().povolene(), QStringList{projekty});
    EXPECT_FALSE(seznamDialogu() && seznamDialogu()->isVisible());
}
