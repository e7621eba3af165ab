import QtQuick
import QtQuick.Controls.Basic

// A picker that shows the stored choice at all times. The box moves its
// index by itself when its model is rebuilt (a language change renames the
// items) and when the user picks; after each such move it is bound to the
// stored index again: at once after a rebuilt model, and once the pick has
// been handled, so a refused or unchanged choice shows as stored.
ComboBox {
    id: box
    property int storedIndex: -1
    currentIndex: storedIndex
    onModelChanged: follow()
    onCurrentIndexChanged: if (currentIndex !== storedIndex) Qt.callLater(box.follow)
    // Enter and Return open the focused picker, as Space does; in the open
    // list they choose the highlighted item.
    Keys.onReturnPressed: (event) => { event.accepted = !popup.visible; if (!popup.visible) popup.open() }
    Keys.onEnterPressed: (event) => { event.accepted = !popup.visible; if (!popup.visible) popup.open() }
    function follow() { currentIndex = Qt.binding(() => box.storedIndex) }
}
