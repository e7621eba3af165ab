import QtQuick
import QtQuick.Controls.Basic

// A plain text button (link style); `klic` is a lookup key unless `verbatim`.
// Keyboard focus draws a ring around it, as the text alone shows none.
Button {
    id: link
    property string klic
    property bool verbatim: false
    property color barva: Vzhled.link
    property int textSize: 12
    text: verbatim ? klic : T.l(klic, T.language)
    padding: 0
    flat: true
    contentItem: Text {
        text: link.text
        color: link.barva
        font.pixelSize: link.textSize
        font.weight: link.font.weight
        font.underline: link.hovered
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: Vzhled.link
            visible: link.visualFocus
        }
    }
    hoverEnabled: true
    // Enter and Return press the focused button, as Space does.
    Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = true }
    Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = true }
    Accessible.name: text
    // A screen reader's press obeys a disabled button as a click would.
    Accessible.onPressAction: if (enabled) clicked()
}
