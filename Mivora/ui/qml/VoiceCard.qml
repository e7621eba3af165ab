import QtQuick
import QtQuick.Controls.Basic

// The voice assistant of this computer: its state, the start/stop button,
// the input level, the shortcut, whether the OpenAI key has arrived, what
// keeps it from working, and the last exchange.
Karta {
    id: karta
    readonly property var hlas: Model.hlas
    readonly property var stav: Model.voiceStatus
    // The settings buttons are offered only where the desktop has a page to
    // open; with neither, the problem stands alone.
    readonly property bool microphoneWorks: hlas.canOpenPrivacySettings("Privacy_Microphone")
    readonly property bool shortcutsWork: hlas.canOpenPrivacySettings("Privacy_Accessibility")

    Item {
        width: parent.width
        implicitHeight: Math.max(heading.implicitHeight, tlacitko.implicitHeight)
        Column {
            id: heading
            spacing: 4
            anchors.left: parent.left
            anchors.right: tlacitko.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Nadpis { klic: "Hlas na Macu" }
            Text {
                objectName: "stavHlasu"
                width: parent.width
                text: karta.stav.text
                color: Vzhled.forScheme(karta.stav.barva, Vzhled.dark)
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.name: text
            }
        }
        Button {
            id: tlacitko
            objectName: "spustitHlas"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: karta.hlas.continuous ? T.l("Zastavit", T.language) : T.l("Mluvit bez držení", T.language)
            // While the voice cannot start, a press would do nothing: the
            // button is off, plain, and the state line beside it says why.
            enabled: karta.hlas.continuous || karta.stav.canStart
            topPadding: 7; bottomPadding: 7; leftPadding: 14; rightPadding: 14
            contentItem: Text {
                text: tlacitko.text
                color: tlacitko.enabled ? Vzhled.textOnAccent : Vzhled.seda
                font.pixelSize: 13
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 7
                color: tlacitko.enabled ? Vzhled.modra : Vzhled.plocha
                border.width: tlacitko.enabled ? 0 : 1
                border.color: Vzhled.okraj
                opacity: tlacitko.down ? 0.75 : 1
                Rectangle {
                    objectName: "focusRing"
                    anchors.fill: parent
                    anchors.margins: -3
                    radius: 9
                    color: "transparent"
                    border.width: 2
                    border.color: Vzhled.link
                    visible: tlacitko.visualFocus
                }
            }
            onClicked: karta.hlas.toggle()
            Keys.onReturnPressed: (event) => { if (enabled) clicked(); event.accepted = true }
            Keys.onEnterPressed: (event) => { if (enabled) clicked(); event.accepted = true }
            Accessible.name: text
            // Why it is off, for a screen reader as for the eye.
            Accessible.description: enabled ? "" : karta.stav.text
            Accessible.onPressAction: if (enabled) clicked()
        }
    }

    ProgressBar {
        id: level
        objectName: "urovenHlasu"
        width: parent.width
        from: 0; to: 1
        value: karta.hlas.realtime.level
        background: Rectangle { implicitHeight: 4; radius: 2; color: Vzhled.plocha }
        contentItem: Item {
            implicitHeight: 4
            Rectangle { width: level.visualPosition * parent.width; height: parent.height; radius: 2; color: Vzhled.modra }
        }
    }

    // Only where pressing it would start the voice: under a line that says
    // why the voice cannot start, the hint would send the user nowhere.
    Caption {
        objectName: "voiceShortcutHint"
        visible: karta.stav.shortcutWorks
        text: T.f("Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.", [karta.hlas.shortcutText], T.language)
    }

    // The key's state and the main device side by side, the second going
    // under the first where both do not fit.
    Flow {
        width: parent.width
        spacing: 12
        Row {
            id: klic
            objectName: "klicHlasu"
            spacing: 5
            readonly property color barva: karta.hlas.hasApiKey ? Vzhled.zelena : Vzhled.seda
            Symbol {
                objectName: "symbolKlice"
                nazev: karta.hlas.hasApiKey ? "checkmark.shield.fill" : "iphone.slash"
                barva: klic.barva
                textSize: 13
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                width: Math.min(implicitWidth, karta.width - 32 - 18)
                wrapMode: Text.Wrap
                text: karta.hlas.hasApiKey ? T.l("OpenAI klíč bezpečně převzat z iPhonu", T.language) : T.l("Čekám na OpenAI klíč z iPhonu", T.language)
                color: klic.barva
                font.pixelSize: 11
                Accessible.name: text
            }
        }
        Text {
            id: hlavni
            width: Math.min(implicitWidth, karta.width - 32)
            wrapMode: Text.Wrap
            text: T.l("iPhone zůstává hlavní zařízení", T.language)
            color: Vzhled.seda
            font.pixelSize: 11
            Accessible.name: text
        }
    }

    Column {
        objectName: "problemHlasu"
        // Not twice: the state line may already say what is missing.
        visible: karta.stav.potiz !== "" && karta.stav.potiz !== karta.stav.text
        width: parent.width
        spacing: 6
        Caption { klic: karta.stav.potiz; verbatim: true; color: Vzhled.cervena }
        Row {
            spacing: 12
            visible: karta.microphoneWorks || karta.shortcutsWork
            LinkText { klic: "Otevřít nastavení mikrofonu"; visible: karta.microphoneWorks; onClicked: karta.hlas.openPrivacySettings("Privacy_Microphone") }
            LinkText { klic: "Otevřít nastavení klávesových zkratek"; visible: karta.shortcutsWork; onClicked: karta.hlas.openPrivacySettings("Privacy_Accessibility") }
        }
    }

    Text {
        objectName: "posledniDotaz"
        visible: text !== ""
        width: parent.width
        text: karta.stav.lastQuestion
        color: Vzhled.seda
        font.pixelSize: 11
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        Accessible.name: text
    }
    Text {
        objectName: "posledniOdpoved"
        visible: text !== ""
        width: parent.width
        text: karta.stav.lastAnswer
        color: Vzhled.inkoust
        font.pixelSize: 11
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        Accessible.name: text
    }
}
