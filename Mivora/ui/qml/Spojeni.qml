import QtQuick

Karta {
    Nadpis { klic: "Spojení" }
    RadekStavu {
        nazev: "Telefon"
        hodnota: Okno.stavTelefonu
        barva: Okno.telefonDostupny ? Vzhled.zelena : Vzhled.seda
    }
    RadekStavu { nazev: "Relay"; hodnota: Okno.relayAdresa; barva: Vzhled.seda }
    Popisek {
        visible: Okno.potiz !== ""
        klic: Okno.potiz
        doslovne: true
        color: Vzhled.cervena
    }
}
