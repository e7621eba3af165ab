import QtQuick

Karta {
    Nadpis { klic: "Spojení" }
    RadekStavu {
        nazev: "Telefon"
        hodnota: Okno.stavTelefonu
        barva: Okno.telefonDostupny ? Vzhled.zelena : Vzhled.seda
    }
    RadekStavu { nazev: "Relay"; hodnota: Okno.relayAdresa; barva: Vzhled.seda }
    // A settings file that could not be read was moved aside at start.
    Popisek {
        visible: Okno.settingsProblem !== ""
        klic: Okno.settingsProblem
        doslovne: true
        color: Vzhled.cervena
    }
    Popisek {
        visible: Okno.potiz !== ""
        klic: Okno.potiz
        doslovne: true
        color: Vzhled.cervena
    }
}
