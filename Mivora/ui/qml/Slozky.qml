import QtQuick

// The allowed folders: the list, the folders to grant again, the last
// failure, and the chooser behind "Přidat nebo obnovit složku".
Karta {
    Nadpis { klic: "Povolené složky" }
    Caption {
        visible: Okno.slozky.length === 0
        klic: "Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou."
        font.pixelSize: 13
    }
    Caption {
        visible: Okno.slozky.length > 0 && Okno.folderManager.vyzadujiObnoveni.length > 0
        klic: "U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu."
        color: Vzhled.cervena
        font.pixelSize: 13
    }
    Repeater {
        model: Okno.slozky
        delegate: Item {
            required property string modelData
            width: parent ? parent.width : 0
            implicitHeight: row.implicitHeight + 4
            Row {
                id: row
                y: 2
                spacing: 8
                width: parent.width - removeButton.width - 12
                Symbol { id: icon; nazev: "folder"; barva: Vzhled.modra; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    spacing: 1
                    width: row.width - icon.width - row.spacing
                    Text { width: parent.width; text: Okno.folderName(modelData); color: Vzhled.inkoust; font.pixelSize: 13; elide: Text.ElideRight; Accessible.name: text }
                    Text { width: parent.width; text: modelData; color: Vzhled.seda; font.pixelSize: 10; elide: Text.ElideMiddle }
                    Text {
                        visible: Okno.folderManager.vyzadujiObnoveni.indexOf(modelData) >= 0
                        text: T.l("Vyžaduje znovu povolit", T.language)
                        color: Vzhled.cervena
                        font.pixelSize: 10
                    }
                }
            }
            LinkText {
                id: removeButton
                klic: "Odebrat"; barva: Vzhled.cervena
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                onClicked: Okno.folderManager.odebrat(modelData)
            }
        }
    }
    Caption {
        visible: Okno.folderManager.chybaOpravneni !== ""
        klic: T.message(Okno.folderManager.chybaOpravneni, T.language)
        verbatim: true
        color: Vzhled.cervena
        font.pixelSize: 13
    }
    Tlacitko { objectName: "pridatSlozku"; klic: "Přidat nebo obnovit složku"; hlavni: true; onClicked: Okno.addFolder() }
    Caption { klic: "Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou." }
}
