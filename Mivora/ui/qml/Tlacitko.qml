import QtQuick
import QtQuick.Controls.Basic

// A tinted button: primary (blue on pale blue) or secondary (ink on the
// light fill), 9 points above and below, `horizontal` at the sides, radius 9.
// `text` is a lookup key; `destructive` makes a plain red text button.
Button {
    id: tlacitko
    property string klic
    property bool hlavni: false
    property bool destructive: false
    property int horizontal: 14
    text: T.l(klic, T.language)
    topPadding: 9; bottomPadding: 9
    leftPadding: horizontal; rightPadding: horizontal
    font.pixelSize: 13
    hoverEnabled: true
    // The ring marks the button Return presses: whenever it has the keyboard,
    // unless a click put it there. Tab alone is not enough: the window gives
    // the keyboard to a decision when it brings one into view. The keyboard
    // coming back to the button (a popup it opened closes, the window is
    // turned to again) comes the way it came before, so a click still counts.
    readonly property bool focusRingShown: activeFocus && !clickedInto
    property bool clickedInto: false
    onActiveFocusChanged: {
        if (!activeFocus || focusReason === Qt.PopupFocusReason || focusReason === Qt.ActiveWindowFocusReason)
            return
        clickedInto = focusReason === Qt.MouseFocusReason
    }
    contentItem: Text {
        text: tlacitko.text
        font: tlacitko.font
        color: tlacitko.destructive ? Vzhled.cervena : (tlacitko.hlavni ? Vzhled.link : Vzhled.inkoust)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 9
        color: tlacitko.destructive ? "transparent" : (tlacitko.hlavni ? Vzhled.modraPodklad : Vzhled.plocha)
        opacity: tlacitko.down ? 0.7 : 1
        border.width: tlacitko.focusRingShown ? 2 : 0
        border.color: Vzhled.link
    }
    // Enter and Return press the focused button, as Space does.
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = true }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = true }
    Accessible.name: text
    // A screen reader's press obeys a disabled button as a click would.
    Accessible.onPressAction: if (enabled) clicked()
}
