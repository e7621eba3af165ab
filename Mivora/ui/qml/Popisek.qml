import QtQuick

// A caption or callout text that wraps; `klic` is looked up unless `doslovne`.
Text {
    property string klic
    property bool doslovne: false
    property bool systemove: false
    text: doslovne ? klic : (systemove ? T.s(klic, T.jazyk) : T.l(klic, T.jazyk))
    color: Vzhled.seda
    font.pixelSize: 11
    wrapMode: Text.Wrap
    width: parent ? parent.width : implicitWidth
    Accessible.name: text
}
