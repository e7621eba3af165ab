import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

// The tray panel: the link line, a waiting approval, the running agent
// task, the voice assistant's state, shortcut and problem, and the way to
// the main window or out of the app. It hides when it loses the focus.
Window {
    id: panel
    objectName: "panel"
    width: 340
    height: obsah.implicitHeight + 28
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: Vzhled.pozadi
    title: "Mivora"
    onActiveChanged: if (!active) hide()

    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: App.quit() }
    Shortcut { sequence: StandardKey.Cancel; onActivated: panel.hide() }

    Rectangle { anchors.fill: parent; color: "transparent"; border.color: Vzhled.okraj; border.width: 1 }

    Column {
        id: obsah
        objectName: "panelContent"
        x: 14; y: 14
        width: panel.width - 28
        spacing: 10
        // Qt's buttons draw with the palette's colours, light or dark.
        palette.window: Vzhled.pozadi
        palette.windowText: Vzhled.inkoust
        palette.button: Vzhled.plocha
        palette.buttonText: Vzhled.inkoust
        palette.highlight: Vzhled.modra
        palette.mid: Vzhled.okraj

        Item {
            width: parent.width
            implicitHeight: heading.implicitHeight
            // The heading is the handle: where the window manager does not
            // let the app place the panel (Wayland), the user moves it.
            MouseArea {
                anchors.fill: parent
                onPressed: panel.startSystemMove()
            }
            Row {
                id: heading
                spacing: 8
                Symbol { nazev: "waveform.circle.fill"; textSize: 22; anchors.verticalCenter: parent.verticalCenter }
                Column {
                    spacing: 2
                    width: obsah.width - 30
                    Text { text: T.l("Mivora", T.language); color: Vzhled.inkoust; font.pixelSize: 15; font.weight: Font.DemiBold }
                    Text { objectName: "stavPanelu"; width: parent.width; text: Model.phoneState; color: Vzhled.seda; font.pixelSize: 11; wrapMode: Text.Wrap; Accessible.name: text }
                }
            }
        }

        Column {
            visible: Model.schvalovani.waiting
            width: parent.width
            spacing: 10
            Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
            Text {
                // The line opens the window on the request, with its detail.
                objectName: "approvalLine"
                width: parent.width
                wrapMode: Text.Wrap
                text: T.f("Čeká na potvrzení: %@", [T.l(Model.schvalovani.nadpis, T.language)], T.language)
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.role: Accessible.Link
                Accessible.name: text
                Accessible.onPressAction: App.showApproval()
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: App.showApproval() }
            }
            Row {
                spacing: 8
                Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; text: T.l("Potvrdit", T.language); onClicked: Model.schvalovani.rozhodnout(true); Accessible.name: text; Accessible.onPressAction: clicked() }
                Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; text: T.l("Zamítnout", T.language); onClicked: Model.schvalovani.rozhodnout(false); Accessible.name: text; Accessible.onPressAction: clicked() }
            }
        }

        Column {
            visible: Model.runningTask !== ""
            width: parent.width
            spacing: 10
            Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
            Text {
                objectName: "beziciUkol"
                width: parent.width
                wrapMode: Text.Wrap
                text: T.f("Běží: %@", [Model.runningTask], T.language)
                color: Vzhled.inkoust
                font.pixelSize: 13
                Accessible.name: text
            }
        }

        Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
        Item {
            width: parent.width
            implicitHeight: Math.max(voiceStatus.implicitHeight, zastavit.visible ? zastavit.implicitHeight : 0)
            Rectangle {
                id: voiceDot
                objectName: "teckaHlasu"
                width: 8; height: 8; radius: 4
                color: Vzhled.forScheme(Model.voiceStatus.panelColor, Vzhled.dark)
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: voiceStatus
                objectName: "stavHlasuPanelu"
                text: Model.voiceStatus.panelText
                color: Vzhled.inkoust
                font.pixelSize: 13
                wrapMode: Text.Wrap
                anchors.left: voiceDot.right
                anchors.leftMargin: 8
                anchors.right: zastavit.visible ? zastavit.left : parent.right
                anchors.rightMargin: zastavit.visible ? 8 : 0
                anchors.verticalCenter: parent.verticalCenter
                Accessible.name: text
            }
            Button {
                // Enter and Return press the focused button, as Space does.
                Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }
                Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }
                id: zastavit
                objectName: "zastavitHlas"
                visible: Model.hlas.continuous
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: T.l("Zastavit", T.language)
                onClicked: Model.hlas.stop()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }
        Text {
            objectName: "panelShortcutHint"
            // Not twice: the ready row names the shortcut already.
            visible: Model.voiceStatus.panelShortcutHint
            width: parent.width
            wrapMode: Text.Wrap
            text: T.f("Stiskni %@ pro otevření hlasového rozhovoru", [Model.hlas.shortcutText], T.language)
            color: Vzhled.seda
            font.pixelSize: 11
            Accessible.name: text
        }
        Text {
            objectName: "problemHlasuPanelu"
            // Not twice: the voice row may already say what is missing.
            visible: Model.voiceStatus.potiz !== "" && Model.voiceStatus.potiz !== Model.voiceStatus.panelText
            width: parent.width
            wrapMode: Text.Wrap
            text: Model.voiceStatus.potiz
            color: Vzhled.cervena
            font.pixelSize: 11
            Accessible.name: text
        }

        Rectangle { width: parent.width; height: 1; color: Vzhled.okraj }
        Item {
            width: parent.width
            implicitHeight: otevrit.implicitHeight
            Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; id: otevrit; text: T.l("Otevřít nastavení", T.language); onClicked: App.showWindow(); Accessible.name: text; Accessible.onPressAction: clicked() }
            Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; anchors.right: parent.right; text: T.l("Ukončit Mivora", T.language); onClicked: App.quit(); Accessible.name: text; Accessible.onPressAction: clicked() }
        }
    }
}
