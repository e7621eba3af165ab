import QtQuick
import QtQuick.Controls.Basic
import Mivora

// The floating panel of a spoken conversation: the dial and the status line
// in the middle, the microphone switch and the end button along the top.
// Everything shown is read from the realtime client `Client`; the panel keeps
// no state of its own.
Item {
    id: root
    width: 232; height: 232
    // The client goes away with the app; until then it is always there.
    readonly property bool microphone: Client ? Client.microphoneEnabled : true
    readonly property int stav: Client ? Client.stav : 0

    component CircleButton: Button {
        id: tlacitko
        property string symbol
        property color barva
        property color backdrop
        property real cover: 1
        property string napoveda
        width: 28; height: 28
        padding: 0
        hoverEnabled: true
        // A click must not pull the keyboard away from the user's application.
        focusPolicy: Qt.NoFocus
        background: Rectangle {
            radius: width / 2
            color: tlacitko.backdrop
            opacity: tlacitko.cover * (tlacitko.down ? 0.7 : 1)
        }
        contentItem: Item {
            Symbol {
                anchors.centerIn: parent
                nazev: tlacitko.symbol
                barva: tlacitko.barva
                textSize: 14
            }
        }
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: napoveda
        Accessible.name: napoveda
        Accessible.onPressAction: clicked()
    }

    Rectangle {
        objectName: "karta"
        anchors.fill: parent
        radius: 34
        // Light and a little see-through: there is no blur material to lay
        // under it here.
        color: Qt.rgba(Vzhled.pozadiKarty.r, Vzhled.pozadiKarty.g, Vzhled.pozadiKarty.b, 0.94)
        border.color: Vzhled.okraj
        border.width: 1
        antialiasing: true

        // The background is the handle: dragging it moves the panel until
        // the next show places it again.
        MouseArea {
            anchors.fill: parent
            onPressed: Overlay.startMove()
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 10

        VoiceDial {
            objectName: "cifernik"
            width: 148; height: 148
            anchors.horizontalCenter: parent.horizontalCenter
            stav: root.stav
            level: Client ? Client.level : 0
            modra: Qt.rgba(0.0, 0.36, 0.64, 1)
            oranzova: Qt.rgba(0.82, 0.3, 0.04, 1)
            Accessible.ignored: true
        }

        Text {
            objectName: "stavovyRadek"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 24)
            text: Overlay.stateText(root.stav, root.microphone, T.language)
            color: Vzhled.inkoust
            font.pixelSize: 11
            font.weight: Font.DemiBold
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Accessible.name: text
        }
    }

    CircleButton {
        objectName: "mikrofon"
        x: 12; y: 12
        symbol: root.microphone ? "mic.fill" : "mic.slash.fill"
        barva: root.microphone ? Vzhled.modra : Vzhled.cervena
        backdrop: barva
        cover: 0.22
        napoveda: root.microphone ? T.l("Vypnout mikrofon", T.language) : T.l("Zapnout mikrofon", T.language)
        onClicked: if (Client) Client.toggleMicrophone()
    }

    CircleButton {
        objectName: "konec"
        x: root.width - 12 - width; y: 12
        symbol: "xmark"
        barva: Vzhled.inkoust
        backdrop: Vzhled.plocha
        napoveda: T.l("Ukončit rozhovor", T.language)
        onClicked: if (Hlas) Hlas.stop()
    }
}
