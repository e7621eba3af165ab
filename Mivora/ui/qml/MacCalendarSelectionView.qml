import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The calendars the assistant may see, and the one for new events. Each
// change goes to the service at once, so closing writes nothing.
Popup {
    id: list
    objectName: "vyberKalendaru"
    readonly property var calendars: Model.calendars
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window, whatever size it has.
    width: Math.min(680, (parent ? parent.width : 680) - 24)
    height: Math.min(580, (parent ? parent.height : 580) - 24)
    padding: 22
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        SheetHeader {
            Layout.fillWidth: true
            title: T.l("Vybrat kalendáře", T.language)
            subtitle: T.l("Mivora uvidí pouze označené kalendáře.", T.language)
            onDismiss: list.close()
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Column {
                width: parent.width
                spacing: 0
                Repeater {
                    model: list.calendars.calendars
                    delegate: Item {
                        id: calendar
                        required property var modelData
                        objectName: "kalendar"
                        width: parent.width
                        implicitHeight: Math.max(popis.implicitHeight, toggle.implicitHeight) + 18
                        Column {
                            id: popis
                            spacing: 2
                            anchors.left: parent.left
                            anchors.right: toggle.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            // Names as the folders give them, never looked up.
                            Text { text: calendar.modelData.nazev; color: Vzhled.inkoust; font.pixelSize: 13; elide: Text.ElideRight; width: parent.width }
                            Text { text: calendar.modelData.ucet; color: Vzhled.seda; font.pixelSize: 11; elide: Text.ElideRight; width: parent.width }
                        }
                        ToggleSwitch {
                            id: toggle
                            checked: calendar.modelData.enabled
                            anchors.right: parent.right
                            // Clear of the scroll bar.
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            onToggled: list.calendars.setCalendar(calendar.modelData.id, checked)
                            Accessible.name: calendar.modelData.nazev
                            Accessible.description: calendar.modelData.ucet
                            Accessible.onPressAction: { toggle(); list.calendars.setCalendar(calendar.modelData.id, checked) }
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Vzhled.okraj }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text { text: T.l("Výchozí pro nové události", T.language); color: Vzhled.inkoust; font.pixelSize: 13; Accessible.name: text }
            Item { Layout.fillWidth: true }
            ValuePicker {
                objectName: "vychoziKalendar"
                Layout.preferredWidth: 270
                model: [T.l("Automaticky", T.language)].concat(list.calendars.options.map(m => m.nazev))
                storedIndex: list.calendars.defaultIndex
                onActivated: (index) => list.calendars.setDefault(index)
                Accessible.name: T.l("Výchozí pro nové události", T.language)
            }
        }
        // The folder and the grant live in the access sheet.
        Tlacitko {
            objectName: "pristupKeKalendarum"
            klic: "Přístup ke složce…"
            onClicked: { list.close(); Model.personalData.manageAccess("calendar") }
        }
    }
}
