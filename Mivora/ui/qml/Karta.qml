import QtQuick

// A card: its items stacked 10 apart at the leading edge, 16 inside, the
// card background, a 1-point inner border with radius 14 and a soft shadow.
Item {
    id: karta
    default property alias obsah: column.data
    implicitHeight: column.implicitHeight + 32
    width: parent ? parent.width : implicitWidth

    Rectangle {
        // The shadow: black at 3.5 %, 3 points down.
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.035)
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Vzhled.pozadiKarty
        border.color: Vzhled.okraj
        border.width: 1
    }
    Column {
        id: column
        x: 16
        y: 16
        width: karta.width - 32
        spacing: 10
    }
}
