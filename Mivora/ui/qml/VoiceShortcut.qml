import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window
import Mivora

// The voice shortcut: the button shows it and, pressed, records a new one
// from the next key combination; the menu offers the default or recording.
// While recording the button keeps the keyboard and takes every key, so
// nothing typed reaches the window (not even the window's own shortcuts).
Row {
    id: row
    objectName: "radekZkratky"
    spacing: 8
    readonly property alias recording: recorder.recording

    MacHotkeyRecorder {
        id: recorder
        objectName: "nahravacZkratky"
        // The handler of the recorder's `onChange` signal.
        onOnChange: (shortcut) => Model.hlas.setShortcut(shortcut)
        onRecordingChanged: if (recording) tlacitko.forceActiveFocus()
    }

    // Keys come only while the button has the keyboard: once it is elsewhere
    // (not in this row's menu) the recording ends rather than wait unseen.
    function watchFocus() {
        if (recorder.recording && !tlacitko.activeFocus && !offer.visible)
            recorder.stopRecording()
    }

    onVisibleChanged: if (!visible) recorder.stopRecording()
    Component.onDestruction: recorder.stopRecording()
    // A closed window hears no keys.
    readonly property bool windowVisible: Window.visibility !== Window.Hidden
    onWindowVisibleChanged: if (!windowVisible) recorder.stopRecording()

    Button {
        // While recording, Enter is a key of the shortcut being recorded.
        Keys.onReturnPressed: (event) => { if (!recorder.recording) clicked(); event.accepted = !recorder.recording }
        Keys.onEnterPressed: (event) => { if (!recorder.recording) clicked(); event.accepted = !recorder.recording }
        id: tlacitko
        objectName: "zkratkaHlasu"
        width: Math.max(110, implicitWidth)
        anchors.verticalCenter: parent.verticalCenter
        text: recorder.recording ? T.l("Stiskni zkratku…", T.language) : Model.hlas.shortcutText
        focusPolicy: Qt.StrongFocus
        onClicked: recorder.recording ? recorder.stopRecording() : recorder.startRecording()
        onActiveFocusChanged: if (!activeFocus) Qt.callLater(row.watchFocus)
        Keys.onShortcutOverride: (event) => { event.accepted = recorder.recording }
        Keys.onPressed: (event) => {
            if (recorder.recording)
                event.accepted = recorder.handleKeyDown(event.key, event.modifiers, event.text)
        }
        Accessible.name: text
        Accessible.description: T.l("Klávesová zkratka pro hlas", T.language)
        Accessible.onPressAction: clicked()
    }

    Button {
        // Enter and Return press the focused button, as Space does.
        Keys.onReturnPressed: (event) => { clicked(); event.accepted = true }
        Keys.onEnterPressed: (event) => { clicked(); event.accepted = true }
        id: nextButton
        objectName: "moznostiZkratky"
        anchors.verticalCenter: parent.verticalCenter
        flat: true
        padding: 2
        // By the keyboard only: a click must leave the focus on the
        // shortcut button, which may be recording.
        focusPolicy: Qt.TabFocus
        contentItem: Symbol { nazev: "ellipsis.circle"; barva: Vzhled.link; textSize: 16 }
        background: Rectangle {
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Vzhled.link
            visible: nextButton.visualFocus
        }
        onClicked: offer.open()
        Accessible.name: T.l("Možnosti zkratky", T.language)
        Accessible.onPressAction: clicked()

        Menu {
            id: offer
            objectName: "nabidkaZkratky"
            y: nextButton.height
            // As wide as its longest item, so none is cut short (a menu
            // keeps a fixed width otherwise).
            width: {
                let widest = 0
                for (let i = 0; i < count; ++i) {
                    const entry = itemAt(i)
                    if (entry)
                        widest = Math.max(widest, entry.implicitWidth)
                }
                return Math.max(implicitWidth, widest + leftPadding + rightPadding)
            }
            margins: 6
            // Back to the button, so a recording that goes on still hears the keys.
            onClosed: if (recorder.recording) tlacitko.forceActiveFocus()
            MenuItem {
                text: recorder.defaultText()
                onTriggered: recorder.chooseDefault()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
            MenuSeparator {}
            MenuItem {
                text: T.l("Nahrát vlastní zkratku", T.language)
                onTriggered: recorder.startRecording()
                Accessible.name: text
                Accessible.onPressAction: clicked()
            }
        }
    }
}
