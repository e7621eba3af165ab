import QtQuick

// A caption or callout text that wraps; `klic` is looked up unless `verbatim`.
Text {
    property string klic
    property bool verbatim: false
    text: verbatim ? klic : T.l(klic, T.language)
    color: Vzhled.seda
    font.pixelSize: 11
    wrapMode: Text.Wrap
    width: parent ? parent.width : implicitWidth
    Accessible.name: text
}
