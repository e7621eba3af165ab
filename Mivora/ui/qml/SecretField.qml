import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic

// A field for a secret (a password, a token): the typed characters are
// hidden on screen and from accessibility tools alike. A screen reader gets
// the field's `label` as its name and the dots shown as its text (see
// SecretFieldAccessible), never what was typed.
TextField {
    property string label
    readonly property bool secret: true
    echoMode: TextInput.Password
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    Accessible.name: label
}
