import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic

// The main window: the sections the model lists, top to bottom, the note
// and summary sheets and the confirmation before the task history is cleared.
ApplicationWindow {
    id: mainWindow
    objectName: "hlavniOkno"
    title: "Mivora"
    width: 720
    height: 560
    minimumWidth: 560
    minimumHeight: 420
    color: Vzhled.pozadi
    // Qt's own controls (buttons, fields, menus, pickers, scroll bars) draw
    // with the palette's colours, in the light and the dark scheme alike.
    palette.window: Vzhled.pozadi
    palette.windowText: Vzhled.inkoust
    palette.base: Vzhled.pozadi
    palette.alternateBase: Vzhled.pozadiKarty
    palette.text: Vzhled.inkoust
    palette.placeholderText: Vzhled.seda
    palette.button: Vzhled.plocha
    palette.buttonText: Vzhled.inkoust
    palette.brightText: Vzhled.pozadi
    palette.highlight: Vzhled.modra
    palette.highlightedText: Vzhled.textOnAccent
    palette.light: Vzhled.plocha
    palette.midlight: Vzhled.okraj
    palette.mid: Vzhled.okraj
    palette.dark: Vzhled.seda
    palette.toolTipBase: Vzhled.pozadiKarty
    palette.toolTipText: Vzhled.inkoust
    palette.link: Vzhled.link

    function openNote(record) { noteDialog.record = record; noteDialog.open() }
    function openSummary(record) { summaryDialog.record = record; summaryDialog.open() }
    function potvrditVymazaniHistorie() { clearHistoryDialog.open() }

    // Access may have changed outside the app (a folder removed, made
    // unreadable) while another window was in front.
    onActiveChanged: if (active) Model.personalData.refresh()

    // Keyboard focus moving to a control below (or above) the visible part
    // brings it into view; controls in sheets are left alone.
    onActiveFocusItemChanged: scrollView.reveal(activeFocusItem)

    Shortcut { sequence: StandardKey.Quit; context: Qt.ApplicationShortcut; onActivated: App.quit() }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: App.quit() }

    // A request that comes while the window is open with its card out of
    // view is said at the top, where it is seen; it leaves the keyboard where
    // the user has it, and "Zobrazit žádost" brings the card into view.
    Rectangle {
        id: approvalBanner
        objectName: "approvalBanner"
        readonly property bool shown: Model.schvalovani.waiting && !scrollView.approvalInView
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: shown ? Math.max(bannerText.implicitHeight, showRequest.implicitHeight) + 16 : 0
        visible: shown
        property real lastHeight: 0
        onHeightChanged: {
            scrollView.keepContentUnderTheLine(height - lastHeight)
            lastHeight = height
        }
        color: Vzhled.pozadiKarty
        Symbol {
            id: bannerIcon
            nazev: "exclamationmark.shield.fill"
            barva: Vzhled.oranzova
            textSize: 15
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: bannerText
            anchors.left: bannerIcon.right
            anchors.leftMargin: 8
            anchors.right: showRequest.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: T.f("Čeká na potvrzení: %@", [T.l(Model.schvalovani.nadpis, T.language)], T.language)
            color: Vzhled.inkoust
            font.pixelSize: 13
            wrapMode: Text.Wrap
            Accessible.name: text
        }
        Tlacitko {
            id: showRequest
            objectName: "showRequest"
            klic: "Zobrazit žádost"
            hlavni: true
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            // The app's own road to the request: it also withdraws the
            // request's notification, which would otherwise stay on screen.
            onClicked: App.showApproval()
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Vzhled.okraj }
    }

    ScrollView {
        id: scrollView
        objectName: "scrollView"
        anchors.top: approvalBanner.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AsNeeded
        readonly property Flickable flick: contentItem

        // `item` within the view, with a margin, when it lies in a card.
        function reveal(item) {
            let p = item
            while (p && p !== sections) {
                if (p.keyboardMovedInPlace === true)
                    return
                p = p.parent
            }
            if (!p)
                return
            const at = item.mapToItem(sections, 0, 0)
            const top = at.y + sections.y - 14
            const bottom = at.y + sections.y + item.height + 14
            if (top < flick.contentY)
                scrollTo(top)
            else if (bottom > flick.contentY + flick.height)
                scrollTo(bottom - flick.height)
        }
        function scrollTo(y) {
            flick.contentY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
        }

        // Unpaired, the window opens at the pairing card, so the first step
        // is in view; the card keeps its place while the cards above settle
        // until the user scrolls.
        property bool toPairing: Model.parovani.block === "nesparovany"
        property real pairingY: -1
        function scrollToPairing() {
            const card = cards.itemAt(Model.allSections.indexOf("ParovaniView"))
            if (!toPairing || !card || flick.height <= 0)
                return
            pairingY = Math.max(0, Math.min(card.y + sections.y - 14, flick.contentHeight - flick.height))
            flick.contentY = pairingY
        }
        // Once asked for, the QR code comes wholly into view, with the card
        // around it as far as the window allows: a phone cannot read half a
        // code.
        // The card settles (the code drawn, the texts wrapped) after its
        // block changes, so it is followed while the code shows.
        readonly property bool showingQr: Model.parovani.block === "cekam"
        function revealPairing() {
            const card = cards.itemAt(Model.allSections.indexOf("ParovaniView"))
            if (card && showingQr)
                reveal(card)
        }
        onShowingQrChanged: if (showingQr) Qt.callLater(revealPairing)
        // Opened on the approval (its notification, the tray, the window's
        // line, the window's attention): the card comes wholly into view,
        // with the keyboard on its first decision when the user asked for
        // the request, else on its heading. A window just made, or brought
        // back from the task bar, lays its cards out after this, so the
        // card is followed as it settles, until the user scrolls or the
        // request ends.
        property bool followApproval: false
        property bool approvalFocused: false
        property bool approvalDecide: false
        property real approvalY: -1
        function showApproval(decide) {
            toPairing = false
            followApproval = Model.schvalovani.waiting
            approvalFocused = false
            approvalDecide = decide
            approvalY = -1
            revealApproval()
            Qt.callLater(revealApproval)
        }
        function revealApproval() {
            if (!followApproval)
                return
            if (!Model.schvalovani.waiting) {
                followApproval = false
                return
            }
            const card = cards.itemAt(Model.allSections.indexOf("ApprovalCard"))
            if (!card || !card.item || card.height <= 0 || flick.height <= 0)
                return
            const top = card.y + sections.y - 14
            const bottom = card.y + sections.y + card.height + 14
            let y = flick.contentY
            if (top < y || bottom - top > flick.height)
                y = top
            else if (bottom > y + flick.height)
                y = bottom - flick.height
            approvalY = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
            flick.contentY = approvalY
            if (!approvalFocused) {
                approvalFocused = true
                if (approvalDecide)
                    card.item.focusFirstDecision()
                else
                    card.item.focusHeading()
            }
        }
        Connections {
            target: App
            function onApprovalShown(decide) { scrollView.showApproval(decide) }
        }

        // What the user is reading stays where it is on the screen while a
        // card above it comes, grows, shrinks or goes (a request arriving or
        // ending): the first section in view is the anchor, and the view
        // moves with it. Left alone while the view follows the pairing or
        // the approval card, which place the view themselves.
        property Item anchorSection: null
        property real anchorOffset: 0
        function recordAnchor() {
            anchorSection = null
            for (let i = 0; i < cards.count; ++i) {
                const section = cards.itemAt(i)
                if (!section || !section.visible || section.height <= 0)
                    continue
                if (section.y + sections.y + section.height > flick.contentY) {
                    anchorSection = section
                    anchorOffset = section.y + sections.y - flick.contentY
                    return
                }
            }
        }
        function keepAnchor() {
            if (toPairing || followApproval)
                return
            if (!anchorSection || !anchorSection.visible || anchorSection.height <= 0) {
                recordAnchor()
                return
            }
            // Past the end only until the content's new height is known,
            // a moment later in the same layout.
            const y = Math.max(0, anchorSection.y + sections.y - anchorOffset)
            if (y !== flick.contentY)
                flick.contentY = y
        }
        // The line at the top pushes the view down, or gives the room back:
        // the view's content moves the other way, so it stays in its place.
        function keepContentUnderTheLine(delta) {
            if (toPairing || followApproval || delta === 0)
                return
            flick.contentY = Math.max(0, flick.contentY + delta)
        }
        // Whether the waiting request's card is in view: at least half of
        // it, or as much of it as the view can hold.
        property bool approvalInView: false
        function updateApprovalInView() {
            const card = cards.itemAt(Model.allSections.indexOf("ApprovalCard"))
            if (!card || !card.item || card.height <= 0 || flick.height <= 0) {
                approvalInView = false
                return
            }
            const top = card.y + sections.y
            const bottom = top + card.height
            const seen = Math.min(bottom, flick.contentY + flick.height) - Math.max(top, flick.contentY)
            approvalInView = seen >= Math.min(card.height, flick.height) / 2
        }
        Connections {
            target: Model.schvalovani
            function onZadostChanged() { Qt.callLater(scrollView.updateApprovalInView) }
        }
        Connections {
            target: scrollView.flick
            function onContentYChanged() {
                if (scrollView.pairingY >= 0 && scrollView.flick.contentY !== scrollView.pairingY) scrollView.toPairing = false
                if (scrollView.approvalY >= 0 && scrollView.flick.contentY !== scrollView.approvalY) scrollView.followApproval = false
                scrollView.recordAnchor()
                scrollView.updateApprovalInView()
            }
            function onContentHeightChanged() { scrollView.scrollToPairing(); scrollView.revealApproval(); scrollView.updateApprovalInView() }
            function onHeightChanged() { scrollView.scrollToPairing(); scrollView.revealApproval(); scrollView.updateApprovalInView() }
        }

        Column {
            id: sections
            x: 14
            y: 14
            width: scrollView.availableWidth - 28
            spacing: 14
            bottomPadding: 14
            // Every section has its place; the ones not shown now are empty.
            // A card appearing or going (an approval arriving, a switch
            // turned on) leaves the others, and the keyboard focus in them,
            // as they are.
            Repeater {
                id: cards
                model: Model.allSections
                delegate: Loader {
                    required property string modelData
                    readonly property bool shown: Model.sections.indexOf(modelData) >= 0
                    objectName: shown ? "sekce" + modelData : ""
                    width: sections.width
                    active: shown
                    visible: shown
                    source: modelData + ".qml"
                    onYChanged: {
                        scrollView.keepAnchor()
                        if (modelData === "ParovaniView") scrollView.scrollToPairing()
                        if (modelData === "ApprovalCard") { scrollView.revealApproval(); scrollView.updateApprovalInView() }
                    }
                    onHeightChanged: {
                        if (modelData === "ParovaniView" && scrollView.showingQr) Qt.callLater(scrollView.revealPairing)
                        if (modelData === "ApprovalCard") { scrollView.revealApproval(); scrollView.updateApprovalInView() }
                    }
                    onLoaded: if (modelData === "ApprovalCard") Qt.callLater(scrollView.updateApprovalInView)
                }
            }
        }
    }

    PoznamkaNaMacu { id: noteDialog }

    Popup {
        id: summaryDialog
        property var record: ({})
        objectName: "souhrn"
        modal: true
        // The sheet takes the keyboard, so Escape closes it and Tab stays in it.
        focus: true
        anchors.centerIn: Overlay.overlay
        // 520 × 420 where the window allows it, never more than the window.
        width: Math.min(Math.max(520, mainWindow.width * 0.8), mainWindow.width - 24)
        height: Math.min(Math.max(420, mainWindow.height * 0.8), mainWindow.height - 24)
        padding: 20
        background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
        Column {
            anchors.fill: parent
            spacing: 12
            Item {
                width: parent.width
                implicitHeight: nazev.implicitHeight
                Text { id: nazev; text: summaryDialog.record.nazev || ""; font.pixelSize: 17; font.weight: Font.DemiBold; color: Vzhled.inkoust; anchors.left: parent.left; anchors.right: buttons.left; elide: Text.ElideRight }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    spacing: 8
                    Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; text: T.l("Kopírovat", T.language); onClicked: Model.souhrny.kopirovat(summaryDialog.record); Accessible.name: text; Accessible.onPressAction: clicked() }
                    Button { Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }; Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }; text: T.l("Hotovo", T.language); onClicked: summaryDialog.close(); Accessible.name: text; Accessible.onPressAction: clicked() }
                }
            }
            ScrollView {
                width: parent.width
                height: parent.height - nazev.implicitHeight - 12
                TextEdit {
                    width: parent.width
                    text: summaryDialog.record.telo || ""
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
        id: clearHistoryDialog
        objectName: "potvrditVymazaniHistorie"
        modal: true
        focus: true
        anchors.centerIn: Overlay.overlay
        width: Math.min(380, mainWindow.width - 24)
        padding: 20
        background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
        Column {
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: T.l("Vymazat historii úkolů?", T.language)
                color: Vzhled.inkoust
                font.pixelSize: 15
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: T.l("Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.", T.language)
                color: Vzhled.inkoust
                font.pixelSize: 13
                wrapMode: Text.Wrap
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Tlacitko { text: T.l("Zrušit", T.language); onClicked: clearHistoryDialog.close() }
                Tlacitko {
                    text: T.l("Vymazat historii", T.language)
                    destructive: true
                    onClicked: { Model.tasks.clearAll(); clearHistoryDialog.close() }
                }
            }
        }
    }

    FolderPickerDialog {
        id: folderPicker
        onAccepted: (folder) => FolderPicker.chosen(folder)
        onRejected: FolderPicker.zruseno()
    }
    Connections {
        target: FolderPicker
        function onOtevrit(tlacitko, zprava, pocatek) {
            folderPicker.title = T.l(zprava, T.language)
            folderPicker.acceptLabel = T.l(tlacitko, T.language)
            folderPicker.currentFolder = pocatek
            folderPicker.open()
        }
    }
}
