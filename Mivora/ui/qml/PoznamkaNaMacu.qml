import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic

// One note as it was opened: title, the whole body (selectable), when it
// was edited, "Kopírovat" and "Zavřít".
Popup {
    id: list
    property var record: ({})
    objectName: "poznamka"
    modal: true
    // The sheet takes the keyboard, so Escape closes it and Tab stays in it.
    focus: true
    anchors.centerIn: Overlay.overlay
    // Never wider or taller than the window, whatever size it has.
    width: Math.min(Math.max(520, (parent ? parent.width : 600) * 0.8), (parent ? parent.width : 600) - 24)
    height: Math.min(Math.max(380, (parent ? parent.height : 480) * 0.8), (parent ? parent.height : 480) - 24)
    padding: 20
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
    Column {
        anchors.fill: parent
        spacing: 14
        Item {
            width: parent.width
            implicitHeight: nazev.implicitHeight
            Text { id: nazev; text: list.record.nazev || ""; font.pixelSize: 17; font.weight: Font.DemiBold; color: Vzhled.inkoust; anchors.left: parent.left; anchors.right: close.left; elide: Text.ElideRight; Accessible.name: text }
            Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; id: close; anchors.right: parent.right; text: T.l("Zavřít", T.language); onClicked: list.close(); Accessible.name: text; Accessible.onPressAction: clicked() }
        }
        Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
        ScrollView {
            width: parent.width
            height: parent.height - nazev.implicitHeight - bottomBar.implicitHeight - 2 * 14 - 4 * 14
            TextEdit {
                width: parent.width
                text: list.record.telo || ""
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Vzhled.inkoust
                font.pixelSize: 13
            }
        }
        Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
        Item {
            id: bottomBar
            width: parent.width
            implicitHeight: kopirovat.implicitHeight
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: list.record.time ? T.f("Upraveno %@", [T.dateAndTime(list.record.time, T.language)], T.language) : ""
                color: Vzhled.seda
                font.pixelSize: 11
            }
            Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; id: kopirovat; anchors.right: parent.right; text: T.l("Kopírovat", T.language); onClicked: Model.poznamky.kopirovat(list.record); Accessible.name: text; Accessible.onPressAction: clicked() }
        }
    }
}
