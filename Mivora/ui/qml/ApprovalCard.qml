import QtQuick
import QtQuick.Controls.Basic

// The approval waiting for the user: its title, its whole detail and the
// two decisions. It disappears by itself once the request is resolved.
Karta {
    Row {
        spacing: 8
        Symbol { nazev: "exclamationmark.shield.fill"; barva: Vzhled.oranzova; textSize: 17; anchors.verticalCenter: parent.verticalCenter }
        Text {
            // The services give the title and the detail's labels in Czech.
            text: T.l(Okno.schvalovani.nadpis, T.language)
            color: Vzhled.inkoust
            font.pixelSize: 15
            font.weight: Font.DemiBold
            Accessible.name: text
        }
    }
    Rectangle {
        width: parent.width
        height: Math.min(220, detail.implicitHeight + 20)
        radius: 8
        color: Vzhled.plocha
        clip: true
        ScrollView {
            anchors.fill: parent
            anchors.margins: 10
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            TextEdit {
                id: detail
                width: parent.width
                text: T.labels(Okno.schvalovani.detail, T.language)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 12
                color: Vzhled.inkoust
                Accessible.name: text
            }
        }
    }
    Caption { klic: "Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení." }
    Row {
        spacing: 10
        Tlacitko { klic: "Potvrdit"; hlavni: true; horizontal: 16; onClicked: Okno.schvalovani.rozhodnout(true) }
        Tlacitko { klic: "Zamítnout"; destructive: true; horizontal: 16; onClicked: Okno.schvalovani.rozhodnout(false) }
    }
}
