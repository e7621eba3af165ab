import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The direct mail accounts: each with its last connection test and
// "Upravit", the default sender, and the editor over this sheet while an
// account is being added or edited.
Popup {
    id: list
    objectName: "primeUcty"
    readonly property var accounts: Model.directAccounts
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window, whatever size it has.
    width: Math.min(620, (parent ? parent.width : 620) - 24)
    height: Math.min(580, (parent ? parent.height : 580) - 24)
    padding: 22
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16
        SheetHeader {
            Layout.fillWidth: true
            title: "SMTP / IMAP"
            subtitle: T.l("Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.", T.language)
            // Escape belongs to the editor while it is open.
            shortcut: list.accounts.editor === null
            onDismiss: list.close()
        }

        Item {
            visible: list.accounts.accounts.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                spacing: 12
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; nazev: "server.rack"; textSize: 34; barva: Vzhled.seda }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: T.l("Zatím není připojený žádný SMTP účet.", T.language)
                    color: Vzhled.seda
                    font.pixelSize: 13
                    Accessible.name: text
                }
                Tlacitko { objectName: "pridatPrimyUcet"; anchors.horizontalCenter: parent.horizontalCenter; klic: "Přidat účet"; hlavni: true; onClicked: list.accounts.add() }
            }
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
                        objectName: "primyUcet"
                        width: parent.width
                        implicitHeight: Math.max(texts.implicitHeight, upravit.implicitHeight) + 20
                        Symbol {
                            id: iconName
                            nazev: "envelope.badge"
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            id: texts
                            spacing: 2
                            anchors.left: iconName.right
                            anchors.leftMargin: 12
                            anchors.right: stav.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            Text { text: ucet.modelData.nazev; color: Vzhled.inkoust; font.pixelSize: 13; elide: Text.ElideRight; width: parent.width; Accessible.name: text }
                            Text { text: ucet.modelData.adresa; color: Vzhled.seda; font.pixelSize: 11; elide: Text.ElideRight; width: parent.width; Accessible.name: text }
                        }
                        Item {
                            id: stav
                            anchors.right: upravit.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: ucet.modelData.stav === "overuje" ? 16
                                 : ucet.modelData.stav === "overeno" ? tested.implicitWidth
                                 : ucet.modelData.stav === "selhalo" ? selhalo.width : 0
                            height: Math.max(16, tested.implicitHeight)
                            BusyIndicator {
                                visible: ucet.modelData.stav === "overuje"
                                running: visible
                                width: 16; height: 16
                                padding: 0
                                anchors.verticalCenter: parent.verticalCenter
                            }
                            Row {
                                id: tested
                                visible: ucet.modelData.stav === "overeno"
                                spacing: 4
                                anchors.verticalCenter: parent.verticalCenter
                                Symbol { nazev: "checkmark.circle.fill"; barva: Vzhled.zelena; textSize: 13; anchors.verticalCenter: parent.verticalCenter }
                                Text { text: T.l("Ověřeno", T.language); color: Vzhled.zelena; font.pixelSize: 12; Accessible.name: text }
                            }
                            Text {
                                id: selhalo
                                visible: ucet.modelData.stav === "selhalo"
                                // The failure as the service said it, one line at most.
                                text: T.message(ucet.modelData.chyba, T.language)
                                color: "red"
                                font.pixelSize: 11
                                width: Math.min(implicitWidth, 220)
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                anchors.verticalCenter: parent.verticalCenter
                                Accessible.name: text
                            }
                        }
                        LinkText {
                            id: upravit
                            klic: "Upravit"
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            onClicked: list.accounts.upravit(ucet.modelData.id)
                            Accessible.description: ucet.modelData.nazev
                        }
                        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Vzhled.okraj }
                    }
                }
            }
        }

        RowLayout {
            visible: list.accounts.accounts.length > 0
            Layout.fillWidth: true
            Tlacitko { klic: "Přidat účet"; onClicked: list.accounts.add() }
            Text {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                text: T.l("Výchozí účet pro odesílání", T.language); color: Vzhled.inkoust; font.pixelSize: 13; Accessible.name: text
            }
            ValuePicker {
                objectName: "vychoziPrimyUcet"
                Layout.preferredWidth: 220
                Layout.minimumWidth: 120
                model: [T.l("Není vybrán", T.language)].concat(list.accounts.options.map(m => m.nazev))
                storedIndex: list.accounts.defaultIndex
                onActivated: (index) => list.accounts.setDefault(index)
                Accessible.name: T.l("Výchozí účet pro odesílání", T.language)
            }
        }
    }

    MacSMTPAccountEditor {
        id: editor
        editor: list.accounts.editor
    }
    // The sheet going away takes an open editor with it.
    onClosed: list.accounts.closeEditor()
}
