import QtQuick

// A card's title (headline), looked up.
Text {
    property string klic
    text: T.l(klic, T.language)
    color: Vzhled.inkoust
    font.pixelSize: 15
    font.weight: Font.DemiBold
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
