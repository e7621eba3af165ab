import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The Apple Mail accounts: a switch per account and the default sender.
// Each change goes to the service at once, so closing loses nothing.
Popup {
    id: list
    objectName: "uctyAppleMail"
    readonly property var accounts: Model.mailAccounts
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window, whatever size it has.
    width: Math.min(600, (parent ? parent.width : 600) - 24)
    height: Math.min(560, (parent ? parent.height : 560) - 24)
    padding: 22
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        SheetHeader {
            Layout.fillWidth: true
            title: T.l("Apple Mail", T.language)
            subtitle: T.l("Mivora zde vidí jen účty přidané přímo do Apple Mailu.", T.language)
            onDismiss: list.close()
        }
        Text {
            // The service's problem stands in for an empty list, as it came.
            visible: list.accounts.accounts.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            text: list.accounts.potiz !== "" ? T.message(list.accounts.potiz, T.language) : T.l("V Apple Mailu není nastavený žádný účet.", T.language)
            color: Vzhled.seda
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.name: text
        }
        ScrollView {
            visible: list.accounts.accounts.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Column {
                width: parent.width
                spacing: 0
                Repeater {
                    model: list.accounts.accounts
                    delegate: Item {
                        id: ucet
                        required property var modelData
                        width: parent.width
                        implicitHeight: toggle.implicitHeight + 20
                        Text {
                            // Exactly as Apple Mail names it, never looked up.
                            text: ucet.modelData.nazev
                            color: Vzhled.inkoust
                            font.pixelSize: 13
                            elide: Text.ElideRight
                            anchors.left: parent.left
                            anchors.right: toggle.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        ToggleSwitch {
                            id: toggle
                            checked: ucet.modelData.enabled
                            anchors.right: parent.right
                            // Clear of the scroll bar.
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            onToggled: list.accounts.setAccount(ucet.modelData.nazev, checked)
                            Accessible.name: ucet.modelData.nazev
                            Accessible.onPressAction: { toggle(); list.accounts.setAccount(ucet.modelData.nazev, checked) }
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Vzhled.okraj }
                    }
                }
            }
        }
        RowLayout {
            visible: list.accounts.accounts.length > 0
            Layout.fillWidth: true
            Text { text: T.l("Výchozí účet pro odesílání", T.language); color: Vzhled.inkoust; font.pixelSize: 13; Accessible.name: text }
            Item { Layout.fillWidth: true }
            ValuePicker {
                objectName: "vychoziUcetPosty"
                Layout.preferredWidth: 250
                model: [T.l("Není vybrán", T.language)].concat(list.accounts.options)
                storedIndex: list.accounts.defaultIndex
                onActivated: (index) => list.accounts.setDefault(index)
                Accessible.name: T.l("Výchozí účet pro odesílání", T.language)
            }
        }
    }
}
