import QtQuick
import QtQuick.Controls.Basic

// The allowed folders: the list, the folders to grant again, the last
// failure, and the chooser behind "Přidat nebo obnovit složku".
Karta {
    Nadpis { klic: "Povolené složky" }
    Caption {
        visible: Model.slozky.length === 0
        klic: "Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou."
        font.pixelSize: 13
    }
    Caption {
        visible: Model.slozky.length > 0 && Model.folderManager.vyzadujiObnoveni.length > 0
        klic: "U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu."
        color: Vzhled.cervena
        font.pixelSize: 13
    }
    Repeater {
        model: Model.slozky
        delegate: Item {
            id: folderRow
            required property string modelData
            objectName: "folderRow"
            width: parent ? parent.width : 0
            implicitHeight: row.implicitHeight + 4
            // A name or path cut short is read whole on hovering the row.
            readonly property bool cutShort: folderName.truncated || folderPath.truncated
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered && cutShort
            ToolTip.delay: 500
            ToolTip.text: modelData
            Row {
                id: row
                y: 2
                spacing: 8
                width: parent.width - removeButton.width - 12
                Symbol { id: icon; nazev: "folder"; barva: Vzhled.modra; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    spacing: 1
                    width: row.width - icon.width - row.spacing
                    Text { id: folderName; width: parent.width; text: Model.folderName(folderRow.modelData); color: Vzhled.inkoust; font.pixelSize: 13; elide: Text.ElideRight; Accessible.name: text; Accessible.description: folderRow.modelData }
                    Text { id: folderPath; width: parent.width; text: folderRow.modelData; color: Vzhled.seda; font.pixelSize: 10; elide: Text.ElideMiddle }
                    Text {
                        visible: Model.folderManager.vyzadujiObnoveni.indexOf(folderRow.modelData) >= 0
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
                onClicked: Model.folderManager.odebrat(folderRow.modelData)
            }
        }
    }
    Caption {
        visible: Model.folderManager.chybaOpravneni !== ""
        klic: T.message(Model.folderManager.chybaOpravneni, T.language)
        verbatim: true
        color: Vzhled.cervena
        font.pixelSize: 13
    }
    Tlacitko { objectName: "pridatSlozku"; klic: "Přidat nebo obnovit složku"; hlavni: true; onClicked: Model.addFolder() }
    Caption { klic: "Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou." }
}
