import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The custom apps: each with its switch, the Mac's own also with "Upravit"
// and "Odebrat", and the editor over this sheet while one is being added
// or edited.
Popup {
    id: list
    objectName: "vlastniAplikace"
    readonly property var apps: Model.customApps
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window, whatever size it has.
    width: Math.min(650, (parent ? parent.width : 650) - 24)
    height: Math.min(580, (parent ? parent.height : 580) - 24)
    padding: 22
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        // The shared sheet header, with "Přidat aplikaci" before "Hotovo".
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Column {
                // Its width comes from the row, never from its texts.
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 3
                Text { text: T.l("Vlastní aplikace", T.language); color: Vzhled.inkoust; font.pixelSize: 20; font.weight: Font.DemiBold; wrapMode: Text.Wrap; width: parent.width }
                Text { text: T.l("Připoj vlastní MCP službu přes zabezpečenou HTTPS adresu.", T.language); color: Vzhled.seda; font.pixelSize: 11; wrapMode: Text.Wrap; width: parent.width }
            }
            Tlacitko { klic: "Přidat aplikaci"; hlavni: true; onClicked: list.apps.add() }
            Button {
                // Enter and Return press the focused button, as Space does.
                Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }
                Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }
                text: "✕ " + T.l("Hotovo", T.language)
                onClicked: list.close()
                Accessible.name: T.l("Hotovo", T.language)
                Accessible.onPressAction: list.close()
            }
        }
        // Escape belongs to the editor while it is open.
        Shortcut { sequence: StandardKey.Cancel; enabled: list.visible && list.apps.editor === null; onActivated: list.close() }

        Item {
            visible: list.apps.apps.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: 12
                Symbol { anchors.horizontalCenter: parent.horizontalCenter; nazev: "puzzlepiece.extension"; textSize: 38 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: T.l("Žádné vlastní aplikace", T.language)
                    color: Vzhled.inkoust
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: T.l("Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.", T.language)
                    color: Vzhled.seda
                    font.pixelSize: 13
                    Accessible.name: text
                }
            }
        }

        ScrollView {
            visible: list.apps.apps.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn
            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: list.apps.apps
                    delegate: Rectangle {
                        id: app
                        required property var modelData
                        objectName: "vlastniAplikace_" + modelData.id
                        width: parent.width - 16
                        implicitHeight: Math.max(texts.implicitHeight, switchedOn.implicitHeight) + 24
                        radius: 12
                        color: Vzhled.plocha
                        RowLayout {
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 12
                            Symbol {
                                objectName: "symbolAplikace"
                                nazev: "puzzlepiece.extension.fill"
                                barva: app.modelData.enabled ? Vzhled.modra : Vzhled.seda
                            }
                            Column {
                                id: texts
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                spacing: 2
                                Text { text: app.modelData.name; color: Vzhled.inkoust; font.pixelSize: 13; font.weight: Font.DemiBold; elide: Text.ElideRight; width: parent.width; Accessible.name: text }
                                Text { text: app.modelData.endpoint; color: Vzhled.seda; font.pixelSize: 11; elide: Text.ElideRight; maximumLineCount: 1; width: parent.width; Accessible.name: text }
                                Text {
                                    text: app.modelData.comesFromIPhone ? T.l("Synchronizováno z iPhonu", T.language) : T.l("Přidáno na Macu", T.language)
                                    color: Vzhled.seda
                                    font.pixelSize: 10
                                    Accessible.name: text
                                }
                            }
                            LinkText {
                                visible: !app.modelData.comesFromIPhone
                                klic: "Upravit"
                                onClicked: list.apps.upravit(app.modelData.id)
                                Accessible.description: app.modelData.name
                            }
                            LinkText {
                                visible: !app.modelData.comesFromIPhone
                                klic: "Odebrat"
                                barva: Vzhled.cervena
                                onClicked: list.apps.odebrat(app.modelData.id)
                                Accessible.description: app.modelData.name
                            }
                            ToggleSwitch {
                                id: switchedOn
                                checked: app.modelData.enabled
                                onToggled: list.apps.setEnabled(app.modelData.id, checked)
                                Accessible.name: app.modelData.name
                                Accessible.onPressAction: { toggle(); list.apps.setEnabled(app.modelData.id, checked) }
                            }
                        }
                    }
                }
            }
        }
    }

    CustomAppEditor {
        editor: list.apps.editor
    }
    // The sheet going away takes an open editor with it.
    onClosed: list.apps.closeEditor()
}
