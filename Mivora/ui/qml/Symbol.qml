import QtQuick

// A symbol of our own pictures, drawn in one colour.
Image {
    property string nazev
    property color barva: Vzhled.modra
    property int velikost: 15
    width: velikost; height: velikost
    sourceSize.width: velikost * 2
    sourceSize.height: velikost * 2
    source: nazev === "" ? "" : "image://symbol/" + nazev + "?" + barva
    fillMode: Image.PreserveAspectFit
}
