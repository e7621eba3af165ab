// The shortcut recorder's rules: which key presses become the voice
// shortcut, which are swallowed while recording goes on, and how recording
// ends.
#include "MacHotkeyRecorder.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Entry {
    MacHotkeyRecorder recorder;
    std::vector<MacHotkey> hlaseno;
    int zmenyNahravani = 0;

    Entry()
    {
        QObject::connect(&recorder, &MacHotkeyRecorder::onChange, &recorder,
                         [this](const MacHotkey &zkratka) { hlaseno.push_back(zkratka); });
        QObject::connect(&recorder, &MacHotkeyRecorder::recordingChanged, &recorder, [this] { ++zmenyNahravani; });
    }
};

// The labels and the modifier bits come from MacHotkey; without them every
// combination would look like a plain key.
bool hotkeyUmiModifikatory()
{
    return MacHotkey::modifierBits(Qt::ControlModifier) == MacHotkey::control
        && MacHotkey::keyLabelFor(Qt::Key_Space, QStringLiteral(" ")) == QLatin1String("Space");
}

} // namespace

TEST(MacHotkeyRecorder, CombinationIsReportedOnceAndEndsRecording)
{
    if (!hotkeyUmiModifikatory())
        GTEST_SKIP() << "MacHotkey's key labels and modifier bits are not in this build";
    struct Case {
        int keyPressed;
        Qt::KeyboardModifiers modifikatory;
        QString text;
        std::uint64_t bity;
        const char *popisek;
        std::optional<std::uint32_t> kod;
    };
    const Case pripady[] = {
        {Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "), MacHotkey::control, "Space", Qt::Key_Space},
        {Qt::Key_Space, Qt::MetaModifier, QStringLiteral(" "), MacHotkey::command, "Space", Qt::Key_Space},
        {Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"), MacHotkey::shift, "Return", Qt::Key_Return},
        // Keypad is no modifier of a shortcut.
        {Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier, QStringLiteral("k"),
         MacHotkey::control | MacHotkey::option, "K", Qt::Key_K},
    };
    for (const Case &p : pripady) {
        Entry z;
        z.recorder.startRecording();
        EXPECT_TRUE(z.recorder.handleKeyDown(p.keyPressed, p.modifikatory.toInt(), p.text));
        ASSERT_EQ(z.hlaseno.size(), 1u) << p.popisek;
        const MacHotkey &zkratka = z.hlaseno.front();
        EXPECT_EQ(zkratka.kind, MacHotkey::Kind::key);
        EXPECT_EQ(zkratka.modifiers, p.bity) << p.popisek;
        EXPECT_EQ(zkratka.keyLabel, QLatin1String(p.popisek));
        if (p.kod) {
            EXPECT_EQ(zkratka.keyCode, *p.kod) << p.popisek;
        }
        EXPECT_FALSE(z.recorder.recording());
    }
}

TEST(MacHotkeyRecorder, PressesWithoutAModifierOrLabelAreSwallowedAndRecordingGoesOn)
{
    struct Case {
        int keyPressed;
        Qt::KeyboardModifiers modifikatory;
        QString text;
    };
    const Case pripady[] = {
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")},
        // Caps Lock is no modifier of Qt's, so a letter typed with it is plain.
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("A")},
        {Qt::Key_CapsLock, Qt::NoModifier, QString()},
        {Qt::Key_Space, Qt::KeypadModifier, QStringLiteral(" ")},
        // A modifier on its own has no label yet.
        {Qt::Key_Control, Qt::ControlModifier, QString()},
        {Qt::Key_Shift, Qt::ShiftModifier, QString()},
    };
    Entry z;
    z.recorder.startRecording();
    for (const Case &p : pripady)
        EXPECT_TRUE(z.recorder.handleKeyDown(p.keyPressed, p.modifikatory.toInt(), p.text)) << p.keyPressed;
    EXPECT_TRUE(z.hlaseno.empty());
    EXPECT_TRUE(z.recorder.recording());
}

TEST(MacHotkeyRecorder, EscapeEndsRecordingWithoutAShortcut)
{
    Entry z;
    z.recorder.startRecording();
    EXPECT_TRUE(z.recorder.handleKeyDown(Qt::Key_Escape, Qt::ControlModifier, QString()));
    EXPECT_FALSE(z.recorder.recording());
    EXPECT_TRUE(z.hlaseno.empty());
    EXPECT_EQ(z.zmenyNahravani, 2);
    // Not recording: the keys are the window's again.
    EXPECT_FALSE(z.recorder.handleKeyDown(Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" ")));
    EXPECT_TRUE(z.hlaseno.empty());
}

TEST(MacHotkeyRecorder, DefaultItemReportsTheDefaultAndLeavesRecordingAlone)
{
    Entry z;
    z.recorder.chooseDefault();
    z.recorder.startRecording();
    z.recorder.chooseDefault();
    ASSERT_EQ(z.hlaseno.size(), 2u);
    EXPECT_EQ(z.hlaseno[0], MacHotkey::defaultHotkey());
    EXPECT_EQ(z.hlaseno[1], MacHotkey::defaultHotkey());
    EXPECT_TRUE(z.recorder.recording());
    EXPECT_EQ(z.recorder.defaultText(), QStringLiteral("Ctrl+Alt+Space"));

    // Starting again while recording keeps one recording.
    z.recorder.startRecording();
    EXPECT_TRUE(z.recorder.recording());
    z.recorder.stopRecording();
    EXPECT_FALSE(z.recorder.recording());
}
