import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The form of one custom app over the apps sheet. The token field starts
// empty at every opening and is only ever written to the editor.
Popup {
    id: list
    objectName: "editorVlastniAplikace"
    property var editor: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window; a form taller than it scrolls.
    width: Math.min(520, (parent ? parent.width : 520) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 24)
    padding: 22
    visible: editor !== null
    z: 1
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
    onClosed: if (editor !== null) Model.customApps.closeEditor()

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        Column {
            id: obsah
            width: scroller.availableWidth
            // One form per editor object: every opening starts from the
            // service's values, never from what was typed before.
            Repeater {
                model: list.editor !== null ? [list.editor] : []
                delegate: ColumnLayout {
                    id: form
                    required property var modelData
                    readonly property var e: modelData
                    width: obsah.width
                    spacing: 14
                    Text {
                        text: form.e.isNew ? T.l("Přidat vlastní aplikaci", T.language) : T.l("Upravit vlastní aplikaci", T.language)
                        color: Vzhled.inkoust
                        font.pixelSize: 20
                        font.weight: Font.DemiBold
                        Accessible.name: text
                    }
                    TextField {
                        // Enter saves, as the form's button does.
                        onAccepted: { if (form.e.canSave) form.e.ulozit() }
                        objectName: "pole_name"
                        Layout.fillWidth: true
                        // The first field takes the keyboard as the form opens.
                        Component.onCompleted: forceActiveFocus()
                        placeholderText: T.l("Název", T.language)
                        text: form.e.name
                        onTextChanged: form.e.name = text
                        Accessible.name: T.l("Název", T.language)
                    }
                    TextField {
                        // Enter saves, as the form's button does.
                        onAccepted: { if (form.e.canSave) form.e.ulozit() }
                        objectName: "pole_endpoint"
                        Layout.fillWidth: true
                        placeholderText: "https://mcp.example.com/mcp"
                        text: form.e.endpoint
                        onTextChanged: form.e.endpoint = text
                        Accessible.name: "URL"
                    }
                    SecretField {
                        // Enter saves, as the form's button does.
                        onAccepted: { if (form.e.canSave) form.e.ulozit() }
                        objectName: "pole_token"
                        Layout.fillWidth: true
                        placeholderText: form.e.isNew ? T.l("Přístupový token — volitelný", T.language)
                                                         : T.l("Nový token — ponech prázdné beze změny", T.language)
                        onTextChanged: form.e.setToken(text)
                        label: placeholderText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: T.l("Token se ukládá pouze do Keychainu tohoto Macu.", T.language)
                        color: Vzhled.seda
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    Text {
                        objectName: "chybaVlastniAplikace"
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: T.message(form.e.potiz, T.language)
                        color: Vzhled.cervena
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Item { Layout.fillWidth: true }
                        Tlacitko { objectName: "zrusitVlastniAplikaci"; klic: "Zrušit"; onClicked: Model.customApps.closeEditor() }
                        Tlacitko { klic: "Uložit"; hlavni: true; enabled: form.e.canSave; onClicked: form.e.ulozit() }
                    }
                    Shortcut { sequence: StandardKey.Cancel; enabled: list.visible; onActivated: Model.customApps.closeEditor() }
                }
            }
        }
    }
}
