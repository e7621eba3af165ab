import QtQuick
import QtQuick.Controls.Basic

// The notes or the summaries: the newest 20 entries, each opening its sheet.
Karta {
    id: karta
    property string nadpis
    property string emptyText
    property var listView
    property string potiz
    signal otevrit(var record)

    // The title, and at the far right where the entries come from and that
    // they travelled end-to-end encrypted.
    Item {
        width: parent.width
        implicitHeight: Math.max(title.implicitHeight, origin.implicitHeight)
        Nadpis {
            id: title
            klic: karta.nadpis
            width: Math.min(implicitWidth, parent.width - origin.implicitWidth - 8)
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: origin
            objectName: "cardOrigin"
            text: T.l("z iPhonu · E2EE", T.language)
            color: Vzhled.seda
            font.pixelSize: 11
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: text
        }
    }
    Caption { visible: karta.listView.count === 0; klic: karta.emptyText; font.pixelSize: 13 }
    Repeater {
        model: karta.listView
        delegate: AbstractButton {
            id: rowDelegate
            required property int index
            required property string nazev
            required property string telo
            required property var time
            width: parent ? parent.width : 0
            topPadding: 3; bottomPadding: 3
            onClicked: karta.otevrit(karta.listView.record(index))
            Accessible.name: nazev
            Accessible.onPressAction: clicked()
            contentItem: Column {
                spacing: 3
                Text { text: rowDelegate.nazev; color: Vzhled.inkoust; font.pixelSize: 13; font.weight: Font.DemiBold; width: parent.width; elide: Text.ElideRight }
                Text { text: rowDelegate.telo; color: Vzhled.seda; font.pixelSize: 11; maximumLineCount: 2; wrapMode: Text.Wrap; elide: Text.ElideRight; width: parent.width }
                Text { text: T.ago(rowDelegate.time, T.language + T.tick); color: Vzhled.seda; font.pixelSize: 10 }
            }
            background: Item {}
        }
    }
    Caption { visible: karta.potiz !== ""; klic: T.message(karta.potiz, T.language); verbatim: true; color: Vzhled.cervena }
}
