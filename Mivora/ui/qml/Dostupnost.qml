import QtQuick
import QtQuick.Controls.Basic

Karta {
    property var b: Model.bdelost
    Nadpis { klic: "Dostupnost" }
    ToggleSwitch {
        width: parent.width
        text: T.l("Spouštět po přihlášení", T.language)
        checked: b.spoustetPoPrihlaseni
        onToggled: b.spoustetPoPrihlaseni = checked
        Accessible.name: text
        Accessible.onPressAction: { toggle(); b.spoustetPoPrihlaseni = checked }
    }
    ToggleSwitch {
        width: parent.width
        text: T.l("Při napájení udržovat Mivora dostupný", T.language)
        checked: b.drzetVzhuru
        onToggled: b.drzetVzhuru = checked
        Accessible.name: text
        Accessible.onPressAction: { toggle(); b.drzetVzhuru = checked }
    }
    Caption { klic: b.popis }
    Caption { klic: "Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce." }
    Caption { visible: b.potiz !== ""; klic: T.message(b.potiz, T.language); verbatim: true; color: Vzhled.cervena }
}
