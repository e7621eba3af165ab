import QtQuick

// A status row: a 7-point dot in the state colour, the label, and the value
// at the trailing edge. Both texts go through the text lookup.
Item {
    property string nazev
    property string hodnota
    property color barva: Vzhled.seda
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(caption.implicitHeight, hodnotaText.implicitHeight) + 6

    Rectangle {
        id: dot
        width: 7; height: 7; radius: 3.5
        color: barva
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        id: caption
        text: T.l(nazev, T.language)
        color: Vzhled.inkoust
        font.pixelSize: 13
        anchors.left: dot.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        // The label keeps at most half the row; the value elides in the rest.
        width: Math.min(implicitWidth, parent.width / 2)
        elide: Text.ElideRight
        Accessible.name: text
    }
    Text {
        id: hodnotaText
        text: hodnota === "" ? "" : T.l(hodnota, T.language)
        color: barva
        font.pixelSize: 12
        elide: Text.ElideMiddle
        horizontalAlignment: Text.AlignRight
        anchors.right: parent.right
        anchors.left: caption.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Accessible.name: text
    }
}
