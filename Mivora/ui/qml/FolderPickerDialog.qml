import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Qt.labs.folderlistmodel

// The folder dialog. It lists the folders of the folder the user is in; the
// folder it answers with is that folder, or a row the user picked themselves
// (a click or the arrow keys). Entering a folder picks nothing, so what the
// user sees at the top is what they grant, and an empty folder can be
// granted. A double click or Enter opens a row, Backspace goes up. As in
// the desktop's own choosers, Ctrl+H (or the switch) shows hidden folders,
// where synced calendars and the like live, and Ctrl+L types a path.
Popup {
    id: dialog
    objectName: "folderPicker"
    property string title
    property string acceptLabel
    property url currentFolder
    // Whether the list's current row was chosen by the user.
    property bool picked: false
    property bool answered: false
    // Hidden folders listed; kept from one opening to the next.
    property bool showHidden: false
    // The path is being typed; why the typed one cannot be opened.
    property bool typing: false
    property string typedError: ""
    signal accepted(url folder)
    signal rejected()

    function openFolder(folder) {
        picked = false
        currentFolder = folder
        list.currentIndex = -1
    }
    function accept() {
        const folder = picked && list.currentIndex >= 0 ? folders.get(list.currentIndex, "fileUrl") : currentFolder
        answered = true
        close()
        accepted(folder)
    }
    function startTyping() {
        typedError = ""
        typing = true
        pathField.text = localPath(currentFolder)
        pathField.selectAll()
        pathField.forceActiveFocus()
    }
    function stopTyping() {
        typing = false
        typedError = ""
        list.forceActiveFocus()
    }
    function openTyped() {
        const folder = FolderPicker.typedFolder(pathField.text, currentFolder)
        if (folder.toString() === "") {
            typedError = T.f("Tady žádná složka není: %@", [pathField.text], T.language)
            return
        }
        openFolder(folder)
        stopTyping()
    }
    function localPath(url) {
        const text = url.toString()
        return text.startsWith("file://") ? decodeURIComponent(text.substring(7)) : text
    }

    modal: true
    focus: true
    // The window's room wherever it is opened from: a sheet that opens it
    // (the access sheet) is much lower than the window.
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, (parent ? parent.width : 560) - 24)
    height: Math.min(460, (parent ? parent.height : 460) - 24)
    padding: 16
    background: Rectangle { color: Vzhled.pozadi; radius: 10; border.color: Vzhled.okraj }
    onAboutToShow: { answered = false; picked = false; typing = false; typedError = ""; list.currentIndex = -1; list.forceActiveFocus() }
    onClosed: if (!answered) rejected()

    contentItem: Item {
        // Whatever in the dialog has the keyboard, these keys reach here
        // unless it took them itself.
        Keys.onPressed: (event) => {
            if (event.modifiers !== Qt.ControlModifier)
                return
            if (event.key === Qt.Key_H) {
                dialog.showHidden = !dialog.showHidden
                event.accepted = true
            } else if (event.key === Qt.Key_L) {
                dialog.startTyping()
                event.accepted = true
            }
        }
        Text {
            id: heading
            anchors { left: parent.left; right: parent.right; top: parent.top }
            text: dialog.title
            color: Vzhled.inkoust
            font.pixelSize: 15
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            id: place
            anchors { left: parent.left; right: parent.right; top: heading.bottom; topMargin: 10 }
            spacing: 8
            Tlacitko {
                id: upButton
                objectName: "folderPickerUp"
                klic: "Nadřazená složka"
                enabled: folders.parentFolder.toString() !== ""
                onClicked: dialog.openFolder(folders.parentFolder)
                KeyNavigation.tab: dialog.typing ? pathField : list
            }
            Text {
                objectName: "folderPickerPath"
                visible: !dialog.typing
                width: place.width - upButton.width - place.spacing
                anchors.verticalCenter: upButton.verticalCenter
                text: dialog.localPath(dialog.currentFolder)
                color: Vzhled.inkoust
                font.pixelSize: 13
                elide: Text.ElideMiddle
                Accessible.name: text
                // A click types the path, as Ctrl+L does.
                MouseArea { id: pathArea; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.IBeamCursor; onClicked: dialog.startTyping() }
                ToolTip.visible: pathArea.containsMouse && truncated
                ToolTip.delay: 500
                ToolTip.text: text
            }
            TextField {
                id: pathField
                objectName: "folderPickerPathField"
                visible: dialog.typing
                width: place.width - upButton.width - place.spacing
                anchors.verticalCenter: upButton.verticalCenter
                font.pixelSize: 13
                color: Vzhled.inkoust
                placeholderText: T.l("Cesta ke složce", T.language)
                Accessible.name: T.l("Cesta ke složce", T.language)
                KeyNavigation.tab: list
                KeyNavigation.backtab: upButton
                onTextEdited: dialog.typedError = ""
                Keys.onReturnPressed: (event) => { dialog.openTyped(); event.accepted = true }
                Keys.onEnterPressed: (event) => { dialog.openTyped(); event.accepted = true }
                Keys.onEscapePressed: (event) => { dialog.stopTyping(); event.accepted = true }
            }
        }
        Text {
            id: typedProblem
            objectName: "folderPickerTypedProblem"
            anchors { left: parent.left; right: parent.right; top: place.bottom; topMargin: 6 }
            visible: dialog.typedError !== ""
            text: dialog.typedError
            color: Vzhled.cervena
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: typedProblem.visible ? typedProblem.bottom : place.bottom; topMargin: 10; bottom: buttons.top; bottomMargin: 12 }
            color: Vzhled.pozadiKarty
            border.color: list.activeFocus ? Vzhled.link : Vzhled.okraj
            border.width: list.activeFocus ? 2 : 1
            radius: 6
            ListView {
                id: list
                objectName: "folderDialogListView"
                anchors.fill: parent
                anchors.margins: 2
                clip: true
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                KeyNavigation.tab: hiddenSwitch
                KeyNavigation.backtab: dialog.typing ? pathField : upButton
                Accessible.role: Accessible.List
                Accessible.name: dialog.localPath(dialog.currentFolder)
                ScrollBar.vertical: ScrollBar {}
                model: FolderListModel {
                    id: folders
                    folder: dialog.currentFolder
                    showFiles: false
                    showHidden: dialog.showHidden
                    showDotAndDotDot: false
                    sortCaseSensitive: false
                }
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string fileName
                    required property url fileUrl
                    objectName: "folderDialogDelegate" + index
                    width: ListView.view.width
                    text: fileName
                    font.pixelSize: 13
                    hoverEnabled: true
                    highlighted: dialog.picked && ListView.isCurrentItem
                    // The row to be granted reads clearly: card-coloured text
                    // on the link colour, 4.5:1 or more in either scheme.
                    contentItem: Text {
                        id: rowName
                        text: row.text
                        font: row.font
                        color: row.highlighted ? Vzhled.pozadiKarty : Vzhled.inkoust
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    // A name cut short is read whole on hovering its row.
                    ToolTip.visible: row.hovered && rowName.truncated
                    ToolTip.delay: 500
                    ToolTip.text: dialog.localPath(fileUrl)
                    background: Rectangle {
                        radius: 4
                        color: row.highlighted ? Vzhled.link : (row.down ? Vzhled.plocha : "transparent")
                    }
                    Accessible.name: fileName
                    onClicked: { list.currentIndex = index; dialog.picked = true; list.forceActiveFocus() }
                    onDoubleClicked: dialog.openFolder(fileUrl)
                }
                Keys.onUpPressed: { dialog.picked = true; if (currentIndex > 0) decrementCurrentIndex(); else currentIndex = 0 }
                Keys.onDownPressed: { dialog.picked = true; if (currentIndex < 0) currentIndex = 0; else incrementCurrentIndex() }
                Keys.onReturnPressed: openPicked()
                Keys.onEnterPressed: openPicked()
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Backspace && upButton.enabled) {
                        dialog.openFolder(folders.parentFolder)
                        event.accepted = true
                    }
                }
                function openPicked() {
                    if (dialog.picked && currentIndex >= 0)
                        dialog.openFolder(folders.get(currentIndex, "fileUrl"))
                    else
                        dialog.accept()
                }
            }
        }
        ToggleSwitch {
            id: hiddenSwitch
            objectName: "folderPickerHidden"
            anchors { left: parent.left; verticalCenter: buttons.verticalCenter }
            width: Math.min(implicitWidth, parent.width - buttons.width - 12)
            text: T.l("Zobrazit skryté složky", T.language)
            font.pixelSize: 13
            palette.windowText: Vzhled.inkoust
            checked: dialog.showHidden
            onToggled: dialog.showHidden = checked
            Accessible.name: text
            Accessible.onPressAction: dialog.showHidden = !dialog.showHidden
            KeyNavigation.tab: cancelButton
            KeyNavigation.backtab: list
        }
        Row {
            id: buttons
            anchors { right: parent.right; bottom: parent.bottom }
            spacing: 10
            Tlacitko {
                id: cancelButton
                objectName: "folderPickerCancel"
                klic: "Zrušit"
                onClicked: dialog.close()
                KeyNavigation.tab: acceptButton
                KeyNavigation.backtab: hiddenSwitch
            }
            Tlacitko {
                id: acceptButton
                objectName: "folderPickerAccept"
                text: dialog.acceptLabel
                hlavni: true
                onClicked: dialog.accept()
                KeyNavigation.tab: upButton
            }
        }
    }
}
