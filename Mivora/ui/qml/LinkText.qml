import QtQuick
import QtQuick.Controls.Basic

// A plain text button (link style); `klic` is a lookup key unless `doslovne`.
// Keyboard focus draws a ring around it, as the text alone shows none.
Button {
    id: odkaz
    property string klic
    property bool doslovne: false
    property color barva: Vzhled.link
    property int velikost: 12
    text: doslovne ? klic : T.l(klic, T.language)
    padding: 0
    flat: true
    contentItem: Text {
        text: odkaz.text
        color: odkaz.barva
        font.pixelSize: odkaz.velikost
        font.weight: odkaz.font.weight
        font.underline: odkaz.hovered
    }
    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: 4
            color: "transparent"
            border.width: 2
            border.color: Vzhled.link
            visible: odkaz.visualFocus
        }
    }
    hoverEnabled: true
    Accessible.name: text
    // A screen reader's press obeys a disabled button as a click would.
    Accessible.onPressAction: if (enabled) clicked()
}
