import QtQuick

Karta {
    Nadpis { klic: "O aplikaci" }
    RadekStavu { nazev: "Zařízení"; hodnota: Okno.jmenoZarizeni }
    RadekStavu { objectName: "identifikator"; nazev: "Identifikátor"; hodnota: Okno.identifier }
    RadekStavu { nazev: "Verze aplikace"; hodnota: Okno.verzeAplikace }
    RadekStavu { nazev: "Verze protokolu"; hodnota: Okno.verzeProtokolu }
    Caption {
        klic: "App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše."
    }
}
