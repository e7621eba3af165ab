import QtQuick

Karta {
    Nadpis { klic: "Spojení" }
    RadekStavu {
        nazev: "Telefon"
        hodnota: Model.phoneState
        barva: Model.phoneAvailable ? Vzhled.zelena : Vzhled.seda
    }
    RadekStavu { nazev: "Relay"; hodnota: Model.relayAdresa; barva: Vzhled.seda }
    // A settings file that could not be read was moved aside at start, or
    // the settings could not be saved.
    Caption {
        visible: Model.settingsPotiz !== ""
        klic: Model.settingsPotiz
        verbatim: true
        color: Vzhled.cervena
    }
    Caption {
        visible: Model.potiz !== ""
        klic: Model.potiz
        verbatim: true
        color: Vzhled.cervena
    }
}
