import QtQuick

Karta {
    Nadpis { klic: "Spojení" }
    RadekStavu {
        nazev: "Telefon"
        hodnota: Okno.phoneState
        barva: Okno.phoneAvailable ? Vzhled.zelena : Vzhled.seda
    }
    RadekStavu { nazev: "Relay"; hodnota: Okno.relayAdresa; barva: Vzhled.seda }
    // A settings file that could not be read was moved aside at start, or
    // the settings could not be saved.
    Caption {
        visible: Okno.settingsPotiz !== ""
        klic: Okno.settingsPotiz
        verbatim: true
        color: Vzhled.cervena
    }
    Caption {
        visible: Okno.potiz !== ""
        klic: Okno.potiz
        verbatim: true
        color: Vzhled.cervena
    }
}
