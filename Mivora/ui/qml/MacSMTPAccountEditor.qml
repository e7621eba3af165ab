import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One direct mail account's form over the accounts sheet. The fields edit a
// working copy; only "Uložit" and "Uložit a ověřit" hand it to the service.
Popup {
    id: list
    objectName: "editorUctuPosty"
    property var editor: null
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Takes the keyboard while open: Tab stays in the sheet.
    focus: true
    closePolicy: Popup.NoAutoClose
    // Never wider or taller than the window; a form taller than it scrolls.
    width: Math.min(600, (parent ? parent.width : 600) - 24)
    height: Math.min(implicitHeight, (parent ? parent.height : implicitHeight) - 24)
    padding: 22
    visible: editor !== null
    z: 1
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
    onClosed: if (editor !== null) Model.directAccounts.closeEditor()

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true
        Column {
            id: obsah
            width: scroller.availableWidth
            // One form per editor object, made with it and gone before it: the
            // form never sees the editor change under it, nor turn null.
            Repeater {
                model: list.editor !== null ? [list.editor] : []
                delegate: ColumnLayout {
                    id: form
                    required property var modelData
                    readonly property var e: modelData
                    width: obsah.width
                    spacing: 14
                    SheetHeader {
                        Layout.fillWidth: true
                        // The label as it is typed; none yet reads as a new account.
                        title: form.e.label !== "" ? form.e.label : T.l("Přidat SMTP účet", T.language)
                        subtitle: T.l("Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.", T.language)
                        // Closing keeps only what was saved; with something
                        // typed since, the button says that it is dropped.
                        closeKey: form.e.modified ? "Zahodit změny" : "Hotovo"
                        onDismiss: Model.directAccounts.closeEditor()
                    }
                    GridLayout {
                        columns: 2
                        columnSpacing: 14
                        rowSpacing: 12
                        Text { text: T.l("Název účtu", T.language); color: Vzhled.inkoust; font.pixelSize: 13 }
                        TextField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_label"
                        // The first field takes the keyboard as the form opens.
                        Component.onCompleted: forceActiveFocus()
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            placeholderText: "Studio"
                            text: form.e.label
                            onTextChanged: form.e.label = text
                            Accessible.name: T.l("Název účtu", T.language)
                        }
                        Text { text: T.l("E-mailová adresa", T.language); color: Vzhled.inkoust; font.pixelSize: 13 }
                        TextField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_address"
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            placeholderText: "jana@example.com"
                            text: form.e.address
                            onTextChanged: form.e.address = text
                            Accessible.name: T.l("E-mailová adresa", T.language)
                        }
                        Text { text: T.l("Jméno odesílatele", T.language); color: Vzhled.inkoust; font.pixelSize: 13 }
                        TextField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_senderName"
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            placeholderText: "Jana"
                            text: form.e.senderName
                            onTextChanged: form.e.senderName = text
                            Accessible.name: T.l("Jméno odesílatele", T.language)
                        }
                        Text { text: T.l("Heslo nebo heslo pro aplikaci", T.language); color: Vzhled.inkoust; font.pixelSize: 13 }
                        SecretField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_heslo"
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            // Dots here would read as a password already filled in.
                            placeholderText: T.l("Heslo zatím není uložené", T.language)
                            text: form.e.password
                            onTextChanged: form.e.password = text
                            label: T.l("Heslo nebo heslo pro aplikaci", T.language)
                        }
                        Text { text: "IMAP"; color: Vzhled.inkoust; font.pixelSize: 13 }
                        TextField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_imapHost"
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            placeholderText: "imap.example.com"
                            text: form.e.imapHost
                            onTextChanged: form.e.imapHost = text
                            Accessible.name: "IMAP"
                        }
                        Text { text: "SMTP"; color: Vzhled.inkoust; font.pixelSize: 13 }
                        TextField {
                            // Enter saves, as the form's button does.
                            onAccepted: form.e.ulozit()
                            objectName: "pole_smtpHost"
                            Layout.minimumWidth: 160
                            Layout.fillWidth: true
                            placeholderText: "smtp.example.com"
                            text: form.e.smtpHost
                            onTextChanged: form.e.smtpHost = text
                            Accessible.name: "SMTP"
                        }
                    }
                    // The save error first, then the last test's failure; both may show.
                    Text {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: T.message(form.e.savePotiz, T.language)
                        color: "red"
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    Text {
                        visible: text !== ""
                        Layout.fillWidth: true
                        text: T.message(form.e.testPotiz, T.language)
                        color: "red"
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        Accessible.name: text
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Tlacitko { visible: form.e.saved; klic: "Odstranit účet"; destructive: true; onClicked: form.e.remove() }
                        Item { Layout.fillWidth: true }
                        Tlacitko { klic: "Uložit"; onClicked: form.e.ulozit() }
                        Tlacitko { klic: "Uložit a ověřit"; hlavni: true; enabled: form.e.canTest; onClicked: form.e.saveAndTest() }
                    }
                }
            }
        }
    }
}
