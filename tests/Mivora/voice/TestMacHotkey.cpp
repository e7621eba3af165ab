// The shortcut value: how it is shown, named, matched and stored.
#include "MacHotkey.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint64_t s_capsLock = 0x10000;
constexpr std::uint64_t s_fnBit = MacHotkey::functionBit;
// Qt names keys beyond Latin-1 by their upper-case code point.
constexpr int s_klavesaCh = 0x010C;

// Builds a key-kind shortcut through keyCodeFor, so each case stores the same code that matching
// derives from a Qt key. The label is taken as given and is not derived from the key.
MacHotkey keyPressed(int qtKey, std::uint64_t modifikatory, const char *popisek)
{
    return MacHotkey{MacHotkey::Kind::key, MacHotkey::keyCodeFor(qtKey), modifikatory, QString::fromUtf8(popisek)};
}

} // namespace

// Each row checks both renderings: the glyph text of the stored form and the text shown on Linux.
// The fn shortcut shows "fn", but its Linux text is the default's Ctrl+Alt+Space, which agrees
// with the matching test where fn acts as the default. The four-modifier row expects the glyphs in
// one fixed order. The last row has an empty label and only bits outside the four modifiers, and
// it expects both texts to be empty.
TEST(MacHotkey, DisplayTextPutsTheGlyphsInTheirOrder)
{
    // The stored form's glyphs, and the names the windows show on Linux.
    const struct {
        MacHotkey zkratka;
        const char *text;
        const char *linux;
    } pripady[] = {
        {MacHotkey::fn(), "fn", "Ctrl+Alt+Space"},
        {MacHotkey::defaultHotkey(), "⌃⌥Space", "Ctrl+Alt+Space"},
        {keyPressed(Qt::Key_Space, MacHotkey::command | MacHotkey::shift | MacHotkey::option | MacHotkey::control,
                 "Space"),
         "⌃⌥⇧⌘Space", "Ctrl+Alt+Shift+Super+Space"},
        {keyPressed(Qt::Key_K, MacHotkey::command | MacHotkey::shift | MacHotkey::control, "K"), "⌃⇧⌘K",
         "Ctrl+Shift+Super+K"},
        {keyPressed(Qt::Key_F5, s_capsLock | s_fnBit, ""), "", ""},
    };
    for (const auto &p : pripady) {
        EXPECT_EQ(p.zkratka.displayText(), QString::fromUtf8(p.text)) << p.text;
        EXPECT_EQ(p.zkratka.linuxText(), QString::fromUtf8(p.linux)) << p.text;
    }
}

// keyLabelFor takes both the Qt key and the event text, because with Ctrl held the text can be a
// control character (the "\x0b" row for K) or empty, yet the label still comes from the key.
// Return and Enter both give "Return", and the non-Latin-1 key gives its upper-case letter.
// Escape, F1 and Shift give an empty label.
TEST(MacHotkey, KeyLabelNamesTheKeyEvenWhenCtrlSpoilsTheText)
{
    const struct {
        int keyPressed;
        QString text;
        const char *popisek;
    } pripady[] = {
        {Qt::Key_Space, QStringLiteral(" "), "Space"},
        {Qt::Key_Return, QStringLiteral("\r"), "Return"},
        {Qt::Key_Enter, QStringLiteral("\r"), "Return"},
        {Qt::Key_K, QStringLiteral("k"), "K"},
        {Qt::Key_K, QStringLiteral("\x0b"), "K"},
        {Qt::Key_K, QString(), "K"},
        {s_klavesaCh, QStringLiteral("č"), "Č"},
        {Qt::Key_Escape, QStringLiteral("\x1b"), ""},
        {Qt::Key_F1, QString(), ""},
        {Qt::Key_Shift, QString(), ""},
    };
    for (const auto &p : pripady)
        EXPECT_EQ(MacHotkey::keyLabelFor(p.keyPressed, p.text), QString::fromUtf8(p.popisek)) << p.keyPressed;
}

// Only Control, Alt, Shift and Meta map to bits. Keypad and GroupSwitch yield zero, so they never
// reach a stored shortcut's modifiers.
TEST(MacHotkey, ModifierBitsComeFromQtsFlagsOnly)
{
    EXPECT_EQ(MacHotkey::modifierBits(Qt::ControlModifier | Qt::AltModifier), MacHotkey::control | MacHotkey::option);
    EXPECT_EQ(MacHotkey::modifierBits(Qt::ShiftModifier | Qt::MetaModifier), MacHotkey::shift | MacHotkey::command);
    EXPECT_EQ(MacHotkey::modifierBits(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
}

// The stored code is the Qt key value itself, as Return's 0x01000004 shows, and qtKeyFor gives
// back the same key for every sample, including function keys and the non-Latin-1 key. Key_unknown
// maps to 0, which no sample key produces.
TEST(MacHotkey, KeyCodesAreTheQtKeysThemselves)
{
    EXPECT_EQ(MacHotkey::keyCodeFor(Qt::Key_Return), 0x01000004u);
    EXPECT_EQ(MacHotkey::keyCodeFor(Qt::Key_Escape), static_cast<std::uint32_t>(Qt::Key_Escape));
    for (const int qt : {int(Qt::Key_Space), int(Qt::Key_K), int(Qt::Key_0), int(Qt::Key_Return), int(Qt::Key_Escape),
                         int(Qt::Key_F1), s_klavesaCh}) {
        EXPECT_NE(MacHotkey::keyCodeFor(qt), 0) << qt;
        EXPECT_EQ(MacHotkey::qtKeyFor(MacHotkey::keyCodeFor(qt)), qt) << qt;
    }
    // F1 must not pass for the digit 0, which a 16-bit truncation would give.
    EXPECT_NE(MacHotkey::keyCodeFor(Qt::Key_F1), MacHotkey::keyCodeFor(Qt::Key_0));
    EXPECT_EQ(MacHotkey::keyCodeFor(Qt::Key_unknown), 0);
}

// The rows set out the rules of matches. Caps Lock and the Fn bit are ignored. Any other
// difference in the four modifiers, or a different key, fails. A repeat never fires, even when key
// and modifiers agree.
TEST(MacHotkey, MatchingComparesTheFourModifiersAndSkipsRepeats)
{
    const MacHotkey cmdK = keyPressed(Qt::Key_K, MacHotkey::command, "K");
    const struct {
        MacHotkey zkratka;
        int keyPressed;
        std::uint64_t modifikatory;
        bool opakovani;
        bool spusti;
    } pripady[] = {
        {cmdK, Qt::Key_K, MacHotkey::command, false, true},
        {cmdK, Qt::Key_K, MacHotkey::command | s_capsLock, false, true},
        {cmdK, Qt::Key_K, MacHotkey::command | s_fnBit, false, true},
        {cmdK, Qt::Key_K, MacHotkey::command | MacHotkey::shift, false, false},
        {cmdK, Qt::Key_K, 0, false, false},
        {cmdK, Qt::Key_K, MacHotkey::command, true, false},
        {cmdK, Qt::Key_L, MacHotkey::command, false, false},
        {keyPressed(Qt::Key_Return, MacHotkey::control, "Return"), Qt::Key_Return, MacHotkey::control, false, true},
        // The Fn shortcut acts as the default, and nothing else.
        {MacHotkey::fn(), Qt::Key_Space, MacHotkey::control | MacHotkey::option, false, true},
        {MacHotkey::fn(), Qt::Key_Space, MacHotkey::control | MacHotkey::option, true, false},
        {MacHotkey::fn(), Qt::Key_Space, s_fnBit, false, false},
        {MacHotkey::fn(), 0, 0, false, false},
    };
    for (const auto &p : pripady) {
        EXPECT_EQ(p.zkratka.matches(p.keyPressed, p.modifikatory, p.opakovani), p.spusti)
            << p.zkratka.displayText().toStdString() << " key " << p.keyPressed << " mods " << p.modifikatory;
    }
}

// json writes the fields in the order kind, keyCode, modifiers, keyLabel. fn stores kind
// "function" with code and modifiers 0. zJson must rebuild an equal value for each sample,
// including one that keeps the Caps Lock bit in its modifiers and one with a non-Latin-1 label.
TEST(MacHotkey, JsonRoundTripsAndRefusesBrokenForms)
{
    EXPECT_EQ(MacHotkey::defaultHotkey().json(),
              QByteArray(R"({"kind":"key","keyCode":32,"modifiers":786432,"keyLabel":"Space"})"));
    EXPECT_EQ(MacHotkey::fn().json(), QByteArray(R"({"kind":"function","keyCode":0,"modifiers":0,"keyLabel":"fn"})"));
    for (const MacHotkey &zkratka :
         {MacHotkey::defaultHotkey(), MacHotkey::fn(), keyPressed(Qt::Key_Return, MacHotkey::shift | s_capsLock, "Return"),
          keyPressed(s_klavesaCh, MacHotkey::command, "Č")}) {
        EXPECT_EQ(MacHotkey::zJson(zkratka.json()), zkratka) << zkratka.json().toStdString();
    }
    // Every entry must give an empty optional: text that is not JSON, a non-object, a missing
    // field, an unknown kind, a field of the wrong type or null, or a keyCode that is negative or
    // too large.
    for (const char *spatny : {
             "",
             "[]",
             "{",
             R"({"kind":"key","keyCode":32,"modifiers":0})",
             R"({"kind":"key","keyCode":32,"keyLabel":"Space"})",
             R"({"kind":"mouse","keyCode":32,"modifiers":0,"keyLabel":"Space"})",
             R"({"kind":1,"keyCode":32,"modifiers":0,"keyLabel":"Space"})",
             R"({"kind":"key","keyCode":"32","modifiers":0,"keyLabel":"Space"})",
             R"({"kind":"key","keyCode":-1,"modifiers":0,"keyLabel":"Space"})",
             R"({"kind":"key","keyCode":4294967296,"modifiers":0,"keyLabel":"Space"})",
             R"({"kind":"key","keyCode":32,"modifiers":null,"keyLabel":"Space"})",
             R"({"kind":"key","keyCode":32,"modifiers":0,"keyLabel":5})",
         }) {
        EXPECT_FALSE(MacHotkey::zJson(QByteArray(spatny)).has_value()) << spatny;
    }
}

// QML reads displayText by name from the QVariant-wrapped value, so MacHotkey must expose it as a
// property to the meta-object system.
TEST(MacHotkey, QmlReadsTheDisplayText)
{
    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("shortcut"), QVariant::fromValue(MacHotkey::defaultHotkey()));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nItem { property string text: shortcut.displayText }", QUrl());
    // The unique_ptr owns the created object. A QML error leaves it null, and the assertion then
    // prints the component's error text.
    std::unique_ptr<QObject> objekt(component.create());
    ASSERT_TRUE(objekt) << component.errorString().toStdString();
    EXPECT_EQ(objekt->property("text").toString(), QStringLiteral("⌃⌥Space"));
}
