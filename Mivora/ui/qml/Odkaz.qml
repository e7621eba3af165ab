import QtQuick
import QtQuick.Controls.Basic

// A plain text button (link style); `klic` is a lookup key unless `doslovne`.
Button {
    id: odkaz
    property string klic
    property bool doslovne: false
    property color barva: Vzhled.modra
    property int velikost: 12
    text: doslovne ? klic : T.l(klic, T.jazyk)
    padding: 0
    flat: true
    contentItem: Text {
        text: odkaz.text
        color: odkaz.barva
        font.pixelSize: odkaz.velikost
        font.weight: odkaz.font.weight
        font.underline: odkaz.hovered
    }
    background: Item {}
    hoverEnabled: true
    Accessible.name: text
    // A screen reader's press obeys a disabled button as a click would.
    Accessible.onPressAction: if (enabled) clicked()
}
