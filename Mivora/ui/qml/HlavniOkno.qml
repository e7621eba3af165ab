import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Dialogs

// The main window: the sections the model lists, top to bottom, the note
// and summary sheets and the confirmation before the task history is cleared.
ApplicationWindow {
    id: hlavniOkno
    objectName: "hlavniOkno"
    title: "Mivora"
    width: 720
    height: 560
    minimumWidth: 560
    minimumHeight: 420
    color: Vzhled.pozadi
    palette.window: Vzhled.pozadi
    palette.windowText: Vzhled.inkoust
    palette.highlight: Vzhled.modra

    function otevriPoznamku(zaznam) { poznamka.zaznam = zaznam; poznamka.open() }
    function otevriSouhrn(zaznam) { souhrn.zaznam = zaznam; souhrn.open() }
    function potvrditVymazaniHistorie() { vymazaniHistorie.open() }

    // Access may have changed outside the app (a folder removed, made
    // unreadable) while another window was in front.
    onActiveChanged: if (active) Okno.osobniData.obnov()

    Shortcut { sequence: StandardKey.Quit; context: Qt.ApplicationShortcut; onActivated: Aplikace.ukonci() }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Aplikace.ukonci() }

    ScrollView {
        id: posuv
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        Column {
            id: sekce
            x: 14
            y: 14
            width: posuv.availableWidth - 28
            spacing: 14
            bottomPadding: 14
            Repeater {
                model: Okno.sekce
                delegate: Loader {
                    required property string modelData
                    objectName: "sekce" + modelData
                    width: sekce.width
                    source: modelData + ".qml"
                }
            }
        }
    }

    PoznamkaNaMacu { id: poznamka }

    Popup {
        id: souhrn
        property var zaznam: ({})
        objectName: "souhrn"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: Math.max(520, hlavniOkno.width * 0.8)
        height: Math.max(420, hlavniOkno.height * 0.8)
        padding: 20
        background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
        Column {
            anchors.fill: parent
            spacing: 12
            Item {
                width: parent.width
                implicitHeight: nazev.implicitHeight
                Text { id: nazev; text: souhrn.zaznam.nazev || ""; font.pixelSize: 17; font.weight: Font.DemiBold; color: Vzhled.inkoust; anchors.left: parent.left; anchors.right: tlacitka.left; elide: Text.ElideRight }
                Row {
                    id: tlacitka
                    anchors.right: parent.right
                    spacing: 8
                    Button { text: T.l("Kopírovat", T.jazyk); onClicked: Okno.souhrny.kopirovat(souhrn.zaznam); Accessible.name: text; Accessible.onPressAction: clicked() }
                    Button { text: T.l("Hotovo", T.jazyk); onClicked: souhrn.close(); Accessible.name: text; Accessible.onPressAction: clicked() }
                }
            }
            ScrollView {
                width: parent.width
                height: parent.height - nazev.implicitHeight - 12
                TextEdit {
                    width: parent.width
                    text: souhrn.zaznam.telo || ""
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: Vzhled.inkoust
                    font.pixelSize: 13
                }
            }
        }
    }

    Popup {
        id: vymazaniHistorie
        objectName: "potvrditVymazaniHistorie"
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 380
        padding: 20
        background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
        Column {
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: T.s("Vymazat historii úkolů?", T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: T.s("Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.", T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Tlacitko { text: T.s("Zrušit", T.jazyk); onClicked: vymazaniHistorie.close() }
                Tlacitko {
                    text: T.s("Vymazat historii", T.jazyk)
                    cervene: true
                    onClicked: { Okno.ukoly.vymazat(); vymazaniHistorie.close() }
                }
            }
        }
    }

    FolderDialog {
        id: vyberSlozky
        onAccepted: VyberSlozek.vybrano(selectedFolder)
        onRejected: VyberSlozek.zruseno()
    }
    Connections {
        target: VyberSlozek
        function onOtevrit(tlacitko, zprava, pocatek) {
            vyberSlozky.title = T.l(zprava, T.jazyk)
            vyberSlozky.acceptLabel = T.l(tlacitko, T.jazyk)
            vyberSlozky.currentFolder = pocatek
            vyberSlozky.open()
        }
    }
}
