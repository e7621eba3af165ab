import QtQuick

// A symbol of our own pictures, drawn in one colour.
Image {
    property string nazev
    property color barva: Vzhled.modra
    property int textSize: 15
    width: textSize; height: textSize
    sourceSize.width: textSize * 2
    sourceSize.height: textSize * 2
    source: nazev === "" ? "" : "image://symbol/" + nazev + "?" + barva
    fillMode: Image.PreserveAspectFit
}
