import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Window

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

    // The list draws its items in the palette's colours: the highlighted
    // one on the accent's tint, never in the platform's highlight text on
    // a light fill.
    delegate: ItemDelegate {
        id: item
        required property int index
        width: ListView.view.width
        text: box.textAt(index)
        highlighted: box.highlightedIndex === index
        hoverEnabled: box.hoverEnabled
        font.pixelSize: box.font.pixelSize
        font.weight: box.currentIndex === index ? Font.DemiBold : Font.Normal
        contentItem: Text {
            text: item.text
            font: item.font
            color: Vzhled.inkoust
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: item.highlighted || item.down ? Vzhled.modraPodklad : "transparent"
        }
        Accessible.name: text
    }

    // As wide as the longest item, so none is cut short, within the window.
    FontMetrics { id: bold; font.pixelSize: box.font.pixelSize; font.weight: Font.DemiBold }
    readonly property real widestItem: {
        // Read so that renamed items (a new language) are measured again.
        const items = box.model
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, bold.advanceWidth(textAt(i)))
        return Math.ceil(widest) + 2 * 12 + 2
    }
    popup.width: Math.min(Math.max(width, widestItem), Window.width > 0 ? Window.width - 12 : widestItem)
    popup.leftMargin: 6
    popup.rightMargin: 6
    popup.background: Rectangle { color: Vzhled.pozadi; border.color: Vzhled.okraj }
}
