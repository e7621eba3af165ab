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

    // Keyboard focus moving to a control below (or above) the visible part
    // brings it into view; controls in sheets are left alone.
    onActiveFocusItemChanged: posuv.ukaz(activeFocusItem)

    Shortcut { sequence: StandardKey.Quit; context: Qt.ApplicationShortcut; onActivated: Aplikace.ukonci() }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Aplikace.ukonci() }

    ScrollView {
        id: posuv
        objectName: "posuv"
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        readonly property Flickable plocha: contentItem

        // `polozka` within the view, with a margin, when it lies in a card.
        function ukaz(polozka) {
            let p = polozka
            while (p && p !== sekce)
                p = p.parent
            if (!p)
                return
            const misto = polozka.mapToItem(sekce, 0, 0)
            const nahore = misto.y + sekce.y - 14
            const dole = misto.y + sekce.y + polozka.height + 14
            if (nahore < plocha.contentY)
                posun(nahore)
            else if (dole > plocha.contentY + plocha.height)
                posun(dole - plocha.height)
        }
        function posun(y) {
            plocha.contentY = Math.max(0, Math.min(y, plocha.contentHeight - plocha.height))
        }

        // Unpaired, the window opens at the pairing card, so the first step
        // is in view; the card keeps its place while the cards above settle
        // until the user scrolls.
        property bool kParovani: Okno.parovani.blok === "nesparovany"
        property real zadano: -1
        function kParovaniPosun() {
            const parovani = karty.itemAt(Okno.sekce.indexOf("Parovani"))
            if (!kParovani || !parovani || plocha.height <= 0)
                return
            zadano = Math.max(0, Math.min(parovani.y + sekce.y - 14, plocha.contentHeight - plocha.height))
            plocha.contentY = zadano
        }
        Connections {
            target: posuv.plocha
            function onContentYChanged() { if (posuv.zadano >= 0 && posuv.plocha.contentY !== posuv.zadano) posuv.kParovani = false }
            function onContentHeightChanged() { posuv.kParovaniPosun() }
            function onHeightChanged() { posuv.kParovaniPosun() }
        }

        Column {
            id: sekce
            x: 14
            y: 14
            width: posuv.availableWidth - 28
            spacing: 14
            bottomPadding: 14
            Repeater {
                id: karty
                model: Okno.sekce
                delegate: Loader {
                    required property string modelData
                    objectName: "sekce" + modelData
                    width: sekce.width
                    source: modelData + ".qml"
                    onYChanged: if (modelData === "Parovani") posuv.kParovaniPosun()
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
        // The sheet takes the keyboard, so Escape closes it and Tab stays in it.
        focus: true
        anchors.centerIn: Overlay.overlay
        // 520 × 420 where the window allows it, never more than the window.
        width: Math.min(Math.max(520, hlavniOkno.width * 0.8), hlavniOkno.width - 24)
        height: Math.min(Math.max(420, hlavniOkno.height * 0.8), hlavniOkno.height - 24)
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
        focus: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(380, hlavniOkno.width - 24)
        padding: 20
        background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
        Column {
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: T.l("Vymazat historii úkolů?", T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: T.l("Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.", T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Tlacitko { text: T.l("Zrušit", T.jazyk); onClicked: vymazaniHistorie.close() }
                Tlacitko {
                    text: T.l("Vymazat historii", T.jazyk)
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
            if (pocatek.toString() !== "")
                vyberSlozky.currentFolder = pocatek
            vyberSlozky.open()
        }
    }
}
