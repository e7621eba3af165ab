import QtQuick
import QtQuick.Controls.Basic

// The header of a sheet: title and subtitle, and "Hotovo" (also Escape).
Item {
    id: heading
    property string title
    property string subtitle
    // What the close button does, as a lookup key: a sheet that drops what
    // was typed says so.
    property string closeKey: "Hotovo"
    // Off while a sheet over this one takes Escape.
    property bool shortcut: true
    signal dismiss()
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(column.implicitHeight, hotovo.implicitHeight)

    Column {
        id: column
        spacing: 3
        anchors.left: parent.left
        anchors.right: hotovo.left
        anchors.rightMargin: 12
        Text { text: heading.title; color: Vzhled.inkoust; font.pixelSize: 20; font.weight: Font.DemiBold; wrapMode: Text.Wrap; width: parent.width }
        Text { text: heading.subtitle; color: Vzhled.seda; font.pixelSize: 11; wrapMode: Text.Wrap; width: parent.width; visible: text !== "" }
    }
    Button {
        // Enter and Return press the focused button, as Space does.
        Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }
        Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }
        id: hotovo
        anchors.right: parent.right
        text: "✕ " + T.l(heading.closeKey, T.language)
        onClicked: heading.dismiss()
        Accessible.name: T.l(heading.closeKey, T.language)
        Accessible.onPressAction: heading.dismiss()
    }
    Shortcut { sequence: StandardKey.Cancel; enabled: heading.shortcut && heading.visible; onActivated: heading.dismiss() }
}
