import QtQuick

// A caption or callout text that wraps; `klic` is looked up unless `doslovne`.
Text {
    property string klic
    property bool doslovne: false
    text: doslovne ? klic : T.l(klic, T.language)
    color: Vzhled.seda
    font.pixelSize: 11
    wrapMode: Text.Wrap
    width: parent ? parent.width : implicitWidth
    Accessible.name: text
}
