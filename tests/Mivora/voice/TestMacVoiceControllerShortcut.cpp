// The shortcut half of the voice controller: the stored shortcut, arming
// the sources once, and which key presses start the voice.
#include "FakeShortcutSource.h"

#include "MacVoiceController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

const MacHotkey s_ctrlShiftK{MacHotkey::Kind::key, MacHotkey::keyCodeFor(Qt::Key_K),
                             MacHotkey::control | MacHotkey::shift, QStringLiteral("K")};

class ShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_slozka.isValid());
        m_settings = std::make_shared<QSettings>(m_slozka.filePath("s.ini"), QSettings::IniFormat);
    }

    // A controller whose every trigger is counted: with no phone paired a
    // trigger only asks whether one is.
    std::unique_ptr<MacVoiceController> hlas(std::vector<bool> zdroje)
    {
        auto h = std::make_unique<MacVoiceController>(m_settings);
        h->configure({}, {}, [this] {
            ++m_executable;
            return false;
        });
        std::vector<std::unique_ptr<ShortcutSource>> seznam;
        for (const bool sleduje : zdroje) {
            auto zdroj = std::make_unique<FakeShortcutSource>(sleduje);
            m_zdroje.push_back(zdroj.get());
            seznam.push_back(std::move(zdroj));
        }
        h->setShortcutSources(std::move(seznam));
        return h;
    }

    static QString problem()
    {
        return QStringLiteral(
            "Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.");
    }

    QTemporaryDir m_slozka;
    std::shared_ptr<QSettings> m_settings;
    std::vector<FakeShortcutSource *> m_zdroje;
    int m_executable = 0;
};

} // namespace

TEST_F(ShortcutTest, TheShortcutIsStoredAndReadBack)
{
    {
        auto h = hlas({});
        EXPECT_EQ(h->shortcut(), MacHotkey::defaultHotkey());
        h->setShortcut(s_ctrlShiftK);
        EXPECT_EQ(m_settings->value("voice.hotkey").toByteArray(), s_ctrlShiftK.json());
    }
    EXPECT_EQ(MacVoiceController(m_settings).shortcut(), s_ctrlShiftK);

    // Unreadable data keeps the default; a stored Fn shortcut stays stored
    // but is shown and heard as the default, since Fn never reaches us.
    m_settings->setValue("voice.hotkey", QByteArray(R"({"kind":"mouse","keyCode":1,"modifiers":0,"keyLabel":"x"})"));
    EXPECT_EQ(MacVoiceController(m_settings).shortcut(), MacHotkey::defaultHotkey());
    m_settings->setValue("voice.hotkey", MacHotkey::fn().json());
    const MacVoiceController zFn(m_settings);
    EXPECT_EQ(zFn.shortcut(), MacHotkey::defaultHotkey());
    EXPECT_EQ(zFn.shortcutText(), QStringLiteral("Ctrl+Alt+Space"));
    EXPECT_EQ(m_settings->value("voice.hotkey").toByteArray(), MacHotkey::fn().json());
}

TEST_F(ShortcutTest, StartMonitoringArmsTheSourcesOnceAndSaysWhenNoneObserves)
{
    const struct {
        std::vector<bool> zdroje;
        bool problem;
    } pripady[] = {{{}, true}, {{false}, true}, {{false, true}, false}};
    for (const auto &p : pripady) {
        m_zdroje.clear();
        auto h = hlas(p.zdroje);
        h->startMonitoring();
        // Our own windows are always watched.
        EXPECT_TRUE(h->monitoring());
        EXPECT_EQ(h->hotkeyProblem(), p.problem ? problem() : QString());
        h->startMonitoring();
        for (const FakeShortcutSource *zdroj : m_zdroje)
            EXPECT_EQ(zdroj->watched, std::vector<MacHotkey>{MacHotkey::defaultHotkey()});
    }
}

TEST_F(ShortcutTest, OnePressTriggersOnceAndRepeatsAreIgnored)
{
    auto h = hlas({true});
    h->startMonitoring();
    FakeShortcutSource &zdroj = *m_zdroje.front();
    const std::uint64_t ctrlAlt = MacHotkey::control | MacHotkey::option;
    Q_EMIT zdroj.keyPressed(Qt::Key_Space, ctrlAlt, false);
    Q_EMIT zdroj.keyPressed(Qt::Key_Space, ctrlAlt, true);
    Q_EMIT zdroj.keyPressed(Qt::Key_Space, ctrlAlt, true);
    Q_EMIT zdroj.keyPressed(Qt::Key_Space, ctrlAlt | MacHotkey::shift, false);
    EXPECT_EQ(m_executable, 1);
    Q_EMIT zdroj.activated();
    EXPECT_EQ(m_executable, 2);

    // A new shortcut is watched at once and the old one no longer counts.
    h->setShortcut(s_ctrlShiftK);
    EXPECT_EQ(zdroj.watched.back(), s_ctrlShiftK);
    Q_EMIT zdroj.keyPressed(Qt::Key_Space, ctrlAlt, false);
    Q_EMIT zdroj.keyPressed(Qt::Key_K, MacHotkey::control | MacHotkey::shift, false);
    EXPECT_EQ(m_executable, 3);

    // A source that finds out later that it cannot observe says so.
    EXPECT_TRUE(h->hotkeyProblem().isEmpty());
    Q_EMIT zdroj.unavailable();
    EXPECT_EQ(h->hotkeyProblem(), problem());
}

TEST_F(ShortcutTest, OurOwnWindowsSeeTheShortcutAndPassItOn)
{
    auto h = hlas({});
    h->startMonitoring();
    QWindow window;
    QObject neniOkno;
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    QKeyEvent stisk(QEvent::KeyPress, Qt::Key_Space, ctrlAlt, QStringLiteral(" "));
    QKeyEvent opakovani(QEvent::KeyPress, Qt::Key_Space, ctrlAlt, QStringLiteral(" "), true);
    QKeyEvent pusteni(QEvent::KeyRelease, Qt::Key_Space, ctrlAlt, QStringLiteral(" "));
    for (QKeyEvent *udalost : {&stisk, &opakovani, &pusteni}) {
        udalost->ignore();
        QCoreApplication::sendEvent(&window, udalost);
    }
    // The same press passed on to the window's contents is not a second one.
    QCoreApplication::sendEvent(&neniOkno, &stisk);
    EXPECT_EQ(m_executable, 1);
    // The watcher never takes the event away from the window.
    EXPECT_FALSE(stisk.isAccepted());

    h.reset();
    QCoreApplication::sendEvent(&window, &stisk);
    EXPECT_EQ(m_executable, 1);
}
