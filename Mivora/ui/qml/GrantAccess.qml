import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

// Where the calendars, reminders or contacts live, and the user's consent
// to use them: nothing on this system asks for it, so this sheet does. A
// good grant closes it; a refused one says why here.
Popup {
    id: list
    objectName: "povolitPristup"
    readonly property var access: Model.personalData
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(560, (parent ? parent.width : 560) - 24)
    padding: 22
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }

    ColumnLayout {
        width: parent.width
        spacing: 16
        SheetHeader {
            Layout.fillWidth: true
            title: T.l("Povolit přístup", T.language)
            subtitle: list.access.kind === "reminders"
                      ? T.l("Mivora bude číst a měnit připomínky ve složce, kterou vybereš. Každá podsložka je jeden seznam připomínek (formát vdir, jako vdirsyncer a todoman).", T.language)
                      : list.access.kind === "contacts"
                        ? T.l("Mivora bude číst kontakty ve složce, kterou vybereš. Každá podsložka je jeden adresář (formát vdir, jako vdirsyncer a khard).", T.language)
                        : T.l("Mivora bude číst a měnit kalendáře ve složce, kterou vybereš. Každá podsložka je jeden kalendář (formát vdir, jako vdirsyncer a khal).", T.language)
            // Closing grants nothing. Escape in the chooser over the sheet
            // closes the chooser alone.
            shortcut: !folderPicker.opened
            onDismiss: list.close()
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text { text: T.l("Výchozí složka", T.language); color: Vzhled.seda; font.pixelSize: 11; Accessible.name: text }
            TextEdit {
                // Paths as they are; selectable so they can be copied.
                objectName: "vychoziKoren"
                width: parent.width
                text: list.access.defaultRoot
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.name: text
            }
        }
        Column {
            visible: list.access.root !== list.access.defaultRoot
            Layout.fillWidth: true
            spacing: 2
            Text { text: T.l("Nyní používaná složka", T.language); color: Vzhled.seda; font.pixelSize: 11; Accessible.name: text }
            TextEdit {
                width: parent.width
                text: list.access.root
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.name: text
            }
        }
        Text {
            // The service's reason, as it came.
            visible: list.access.potiz !== ""
            Layout.fillWidth: true
            text: T.message(list.access.potiz, T.language)
            color: Vzhled.cervena
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Flow {
            Layout.fillWidth: true
            spacing: 10
            Tlacitko { klic: "Použít výchozí složku"; hlavni: true; onClicked: list.access.useDefault() }
            Tlacitko {
                klic: "Vybrat složku…"
                // Each integration's chooser starts anew in the folder it
                // uses (another one granted before), else in its own default
                // folder (or the home), not where the last one ended.
                onClicked: {
                    folderPicker.openFolder(FolderPicker.startFolder(list.access.rootExists ? list.access.root : list.access.defaultRoot))
                    folderPicker.open()
                }
            }
            Tlacitko { klic: "Otevřít složku"; visible: list.access.rootExists; onClicked: list.access.openFolder() }
        }
        // A grant made here can be taken back here; the files stay.
        Column {
            visible: list.access.accessGranted
            Layout.fillWidth: true
            spacing: 8
            Text {
                width: parent.width
                text: T.l("Přístup je povolený. Po odebrání ho Mivora přestane používat, soubory ve složce zůstanou.", T.language)
                color: Vzhled.seda
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            Tlacitko { objectName: "odebratPristup"; klic: "Odebrat přístup"; destructive: true; onClicked: list.access.revokeAccess() }
        }
        // Place reminders look places up in a service the user names: it
        // receives what was typed, so nothing is preset.
        Column {
            visible: list.access.kind === "reminders"
            Layout.fillWidth: true
            spacing: 6
            Text { text: T.l("Služba pro hledání míst", T.language); color: Vzhled.seda; font.pixelSize: 11; Accessible.name: text }
            Text {
                width: parent.width
                text: T.l("Připomínky s místem hledají místa ve službě s rozhraním Nominatim, například https://nominatim.openstreetmap.org/search. Bez adresy jsou vypnuté.", T.language)
                color: Vzhled.seda
                font.pixelSize: 12
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            RowLayout {
                width: parent.width
                spacing: 10
                TextField {
                    id: searchAddress
                    objectName: "geocoderURL"
                    Layout.fillWidth: true
                    text: list.access.geocoderURL
                    placeholderText: "https://"
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
                    selectByMouse: true
                    onAccepted: list.access.saveGeocoderURL(text)
                    Accessible.name: T.l("Služba pro hledání míst", T.language)
                }
                Tlacitko { objectName: "ulozitAdresuHledani"; klic: "Uložit adresu"; onClicked: list.access.saveGeocoderURL(searchAddress.text) }
            }
        }
    }

    FolderPickerDialog {
        id: folderPicker
        title: T.l("Vybrat složku…", T.language)
        acceptLabel: T.l("Vybrat", T.language)
        onAccepted: (folder) => list.access.useFolder(folder)
    }
}
