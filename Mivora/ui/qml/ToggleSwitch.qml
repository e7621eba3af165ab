import QtQuick
import QtQuick.Controls.Basic

// A switch whose track is the accent colour when on and the border grey when
// off, so on and off differ by more than a shade; a ring in the link colour
// shows keyboard focus. Greyed out while disabled.
Switch {
    id: control
    // Enter and Return flip the focused switch, as Space does.
    Keys.onReturnPressed: (event) => { if (enabled) { toggle(); toggled() } event.accepted = true }
    Keys.onEnterPressed: (event) => { if (enabled) { toggle(); toggled() } event.accepted = true }
    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 22
        x: control.text ? control.leftPadding : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: !control.enabled ? Vzhled.plocha : (control.checked ? Vzhled.modra : Vzhled.okraj)
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: control.enabled ? "white" : Vzhled.pozadiKarty
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.08)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            color: "transparent"
            border.width: 2
            border.color: Vzhled.link
            visible: control.visualFocus
        }
    }
}
