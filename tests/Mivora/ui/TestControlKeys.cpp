// The app's controls driven by the keyboard alone: Enter and Return do what
// Space does, on each kind of control, and the voice button shows where the
// keyboard is.
#include "AccessibleUi.h"
#include "AppWindows.h"
#include "CompanionTestEnv.h"
#include "MacVoiceController.h"
#include "Texts.h"
#include "Vzhled.h"
#include "Wait.h"

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSettings>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

void pressKey(QQuickWindow *window, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &release);
}

// One kind of control, made in a window of its own; `done` is how many times
// its action ran (a press, a flip, an open list).
struct Control {
    const char *name;
    const char *qml;
    const char *done;
};

class ControlKeys : public ::testing::TestWithParam<Control>
{};

TEST_P(ControlKeys, EnterAndReturnDoWhatSpaceDoes)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQmlEngine engine;
    Texts texts;
    Vzhled palette;
    engine.rootContext()->setContextProperty(QStringLiteral("T"), &texts);
    engine.rootContext()->setContextProperty(QStringLiteral("Vzhled"), &palette);
    QQmlComponent component(&engine);
    const QByteArray source = QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls.Basic\nimport \"qrc:/qml\"\n"
                                                "Window { width: 300; height: 300; visible: true\n")
                              + GetParam().qml + "\n}\n";
    component.setData(source, QUrl(QStringLiteral("qrc:/qml/keys.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QQuickItem *control = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("control"));
    ASSERT_NE(control, nullptr);
    control->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasActiveFocus());
    // A ring shows where the keyboard is.
    EXPECT_TRUE(control->property("visualFocus").toBool());

    const auto done = [&] { return root->property(GetParam().done).toInt(); };
    int expected = 0;
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
        // An open list closes first, so the key lands on the control again.
        QMetaObject::invokeMethod(root.get(), "reset");
        control->forceActiveFocus(Qt::TabFocusReason);
        pressKey(window, key);
        ++expected;
        EXPECT_TRUE(waitUntil([&] { return done() == expected; })) << "key " << key << ": " << done();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControlKeys,
                         ::testing::Values(Control{"Tlacitko", R"(property int n: 0; function reset() {}
            Tlacitko { objectName: "control"; klic: "Potvrdit"; onClicked: n++ })",
                                                   "n"},
                                           Control{"LinkText", R"(property int n: 0; function reset() {}
            LinkText { objectName: "control"; klic: "Potvrdit"; onClicked: n++ })",
                                                   "n"},
                                           Control{"ToggleSwitch", R"(property int n: 0; function reset() {}
            ToggleSwitch { objectName: "control"; onToggled: n++ })",
                                                   "n"},
                                           Control{"ValuePicker",
                                                   R"(property int n: 0; function reset() { picker.popup.close() }
            ValuePicker { id: picker; objectName: "control"; model: ["a", "b"]; storedIndex: 0
                Connections { target: picker.popup; function onOpened() { n++ } } })",
                                                   "n"}),
                         [](const ::testing::TestParamInfo<Control> &info) { return std::string(info.param.name); });

// The voice card's own button ("Mluvit bez držení") shows a ring under the
// keyboard, as every other control does, once the voice can start (until
// then the button is off and takes no keyboard).
TEST(VoiceButtonKeys, ShowsAFocusRing)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    CompanionTestEnv env;
    auto companion = env.create();
    MacVoiceController &voice = companion->hlas();
    const auto clearKey = qScopeGuard([&] { QCoro::waitFor(voice.setApiKeyFromPhone(QString())); });
    voice.configure({}, {}, [] { return true; });
    QCoro::waitFor(voice.setApiKeyFromPhone(QStringLiteral("sk-test")));
    AppWindows windows(*companion, AppWindows::Settings{.tray = false});
    windows.showWindow();
    QQuickWindow *window = windows.window();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
    QQuickItem *button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (button = mivoratest::AccessibleUi::item(window->contentItem(), QStringLiteral("spustitHlas")));
    }));
    QQuickItem *ring = mivoratest::AccessibleUi::item(button, QStringLiteral("focusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());
    button->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ring->isVisible());
}

} // namespace
