import QtQuick
import QtQuick.Controls.Basic

// One service row: icon tile, title, status line with its dot, the optional
// action and the switch. Off shows "Vypnuto" and a grey dot; a road this
// computer lacks shows its switch off and greyed and its line in grey.
Item {
    id: row
    property string icon
    property string title
    property string detail
    property bool enabled_: false
    property bool healthy: false
    property bool available: true
    readonly property bool on: enabled_ && available
    property string actionTitle
    signal toggled(bool switchedOn)
    signal action()
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(tile.height, texts.implicitHeight, toggle.implicitHeight) + 14

    Rectangle {
        id: tile
        width: 30; height: 30; radius: 8
        color: Vzhled.plocha
        anchors.verticalCenter: parent.verticalCenter
        Symbol { anchors.centerIn: parent; nazev: row.icon; barva: row.on ? Vzhled.modra : Vzhled.seda }
    }
    Column {
        id: texts
        spacing: 2
        anchors.left: tile.right
        anchors.leftMargin: 12
        anchors.right: actionButton.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: row.title
            color: Vzhled.inkoust
            font.pixelSize: 13
            font.weight: Font.Medium
            elide: Text.ElideRight
            Accessible.name: text
        }
        Row {
            width: parent.width
            spacing: 6
            Rectangle {
                id: dot
                width: 6; height: 6; radius: 3
                anchors.verticalCenter: parent.verticalCenter
                color: !row.on ? Vzhled.seda : (row.healthy ? Vzhled.zelena : Vzhled.oranzova)
            }
            Text {
                // Up to two lines, then cut: it never runs under the action
                // or the switch.
                width: parent.width - dot.width - parent.spacing
                text: row.enabled_ || !row.available ? row.detail : T.l("Vypnuto", T.language)
                color: Vzhled.seda
                font.pixelSize: 11
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.name: text
            }
        }
    }
    LinkText {
        id: actionButton
        visible: row.actionTitle !== ""
        klic: row.actionTitle
        verbatim: true
        anchors.right: toggle.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        onClicked: row.action()
        // Which row's action, for a screen reader among several alike.
        Accessible.description: row.title
    }
    ToggleSwitch {
        id: toggle
        checked: row.on
        enabled: row.available
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onToggled: row.toggled(checked)
        Accessible.name: row.title
        Accessible.onPressAction: { toggle(); row.toggled(checked) }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width; height: 1
        color: Vzhled.okraj
    }
}
