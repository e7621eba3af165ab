import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The tray panel: the link line, a waiting approval, the running agent
// task, and the way to the main window or out of the app. It hides when it
// loses the focus.
Window {
    id: panel
    objectName: "panel"
    width: 340
    height: obsah.implicitHeight + 28
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Vzhled.pozadi
    title: "Mivora"
    onActiveChanged: if (!active) hide()

    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: Aplikace.ukonci() }
    Shortcut { sequence: StandardKey.Cancel; onActivated: panel.hide() }

    Rectangle { anchors.fill: parent; color: "transparent"; border.color: Vzhled.okraj; border.width: 1 }

    Column {
        id: obsah
        x: 14; y: 14
        width: panel.width - 28
        spacing: 10

        Row {
            spacing: 8
            Symbol { nazev: "waveform.circle.fill"; velikost: 22; anchors.verticalCenter: parent.verticalCenter }
            Column {
                spacing: 2
                Text { text: T.s("Mivora", T.jazyk); color: Vzhled.inkoust; font.pixelSize: 15; font.weight: Font.DemiBold }
                Text { objectName: "stavPanelu"; text: Okno.stavTelefonu; color: Vzhled.seda; font.pixelSize: 11; Accessible.name: text }
            }
        }

        Column {
            visible: Okno.schvalovani.ceka
            width: parent.width
            spacing: 10
            Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: T.f("Čeká na potvrzení: %@", [Okno.schvalovani.nadpis], T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.name: text
            }
            Row {
                spacing: 8
                Button { text: T.l("Potvrdit", T.jazyk); onClicked: Okno.schvalovani.rozhodnout(true); Accessible.name: text; Accessible.onPressAction: clicked() }
                Button { text: T.l("Zamítnout", T.jazyk); onClicked: Okno.schvalovani.rozhodnout(false); Accessible.name: text; Accessible.onPressAction: clicked() }
            }
        }

        Column {
            visible: Okno.beziciUkol !== ""
            width: parent.width
            spacing: 10
            Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
            Text {
                objectName: "beziciUkol"
                width: parent.width
                wrapMode: Text.Wrap
                text: T.f("Běží: %@", [Okno.beziciUkol], T.jazyk)
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.name: text
            }
        }

        Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
        Item {
            width: parent.width
            implicitHeight: otevrit.implicitHeight
            Button { id: otevrit; text: T.l("Otevřít nastavení", T.jazyk); onClicked: Aplikace.zobrazOkno(); Accessible.name: text; Accessible.onPressAction: clicked() }
            Button { anchors.right: parent.right; text: T.l("Ukončit Mivora", T.jazyk); onClicked: Aplikace.ukonci(); Accessible.name: text; Accessible.onPressAction: clicked() }
        }
    }
}
