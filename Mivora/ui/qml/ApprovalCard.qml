import QtQuick
import QtQuick.Controls.Basic

// The approval waiting for the user: its title, its whole detail and the
// two decisions. Once the request ends, the card keeps its place and says
// how it ended (and whether the approved action then failed), where the
// user was looking, until the next request.
Karta {
    id: card
    readonly property bool waiting: Model.schvalovani.waiting

    // The keyboard on the first decision, when the user asked to see the
    // request ("Zobrazit žádost", the notification's action).
    function focusFirstDecision() {
        if (waiting)
            approve.forceActiveFocus(Qt.OtherFocusReason)
    }
    // The keyboard on the card's heading, where no key decides anything.
    function focusHeading() {
        if (waiting)
            heading.forceActiveFocus(Qt.OtherFocusReason)
    }
    // Whether the keyboard is on something of this card, shown or not.
    function holdsKeyboard() {
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item === card)
                return true
        }
        return false
    }
    // The request ended while the keyboard was in the card: the outcome,
    // which takes the card's place, takes the keyboard too (it is set once
    // the request's end has been told, right after).
    property bool focusToOutcome: false
    onWaitingChanged: {
        if (!waiting && (approve.activeFocus || refuse.activeFocus || detail.activeFocus || heading.activeFocus)) {
            focusToOutcome = true
            Qt.callLater(keepFocusOnTheOutcome)
        } else if (waiting && holdsKeyboard()) {
            // A request that comes by itself takes the outcome's place with
            // the keyboard on its heading: a Return or a Space the user
            // meant for what was there decides nothing unseen.
            // Nor does the view move to it: the user reads on where they were.
            focusToOutcome = false
            keyboardMovedInPlace = true
            heading.forceActiveFocus(Qt.OtherFocusReason)
            keyboardMovedInPlace = false
        }
    }
    // Set while the card moves the keyboard within itself where the user
    // did not look: the window leaves the view where it is.
    property bool keyboardMovedInPlace: false
    function keepFocusOnTheOutcome() {
        if (focusToOutcome && !waiting && outcomeRow.visible)
            outcome.forceActiveFocus(Qt.OtherFocusReason)
        focusToOutcome = false
    }

    Row {
        visible: card.waiting
        spacing: 8
        Symbol { nazev: "exclamationmark.shield.fill"; barva: Vzhled.oranzova; textSize: 17; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: heading
            objectName: "approvalHeading"
            // The services give the title and the detail's labels in Czech.
            text: T.l(Model.schvalovani.nadpis, T.language)
            color: Vzhled.inkoust
            font.pixelSize: 15
            font.weight: Font.DemiBold
            activeFocusOnTab: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
            Rectangle {
                // The focus ring, as the buttons draw theirs.
                anchors.fill: parent
                anchors.margins: -4
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: Vzhled.link
                visible: heading.activeFocus
            }
        }
    }
    Rectangle {
        visible: card.waiting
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
                text: T.labels(Model.schvalovani.detail, T.language)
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
    Caption { visible: card.waiting; klic: "Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení." }
    Row {
        visible: card.waiting
        spacing: 10
        Tlacitko {
            id: approve
            objectName: "approvalApprove"
            klic: "Potvrdit"; hlavni: true; horizontal: 16
            onClicked: Model.schvalovani.rozhodnout(true)
        }
        Tlacitko {
            id: refuse
            klic: "Zamítnout"; destructive: true; horizontal: 16
            onClicked: Model.schvalovani.rozhodnout(false)
        }
    }
    // How the last request ended, until the next one.
    Row {
        id: outcomeRow
        visible: !card.waiting && Model.approvalOutcome !== ""
        width: parent.width
        spacing: 8
        Symbol {
            nazev: Model.approvalOutcomeGood ? "checkmark.circle.fill" : "exclamationmark.circle"
            barva: Model.approvalOutcomeGood ? Vzhled.zelena : Vzhled.cervena
            textSize: 17
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: outcome
            objectName: "approvalOutcome"
            width: parent.width - 25
            text: Model.approvalOutcome
            wrapMode: Text.Wrap
            color: Vzhled.inkoust
            font.pixelSize: 13
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Rectangle {
                // The focus ring, as the buttons draw theirs.
                anchors.fill: parent
                anchors.margins: -4
                radius: 6
                color: "transparent"
                border.width: 2
                border.color: Vzhled.link
                visible: outcome.activeFocus
            }
        }
    }
}
