import QtQuick

Karta {
    Nadpis { klic: "O aplikaci" }
    RadekStavu { nazev: "Zařízení"; hodnota: Model.jmenoZarizeni }
    RadekStavu { objectName: "identifikator"; nazev: "Identifikátor"; hodnota: Model.identifier }
    RadekStavu { nazev: "Verze aplikace"; hodnota: Model.verzeAplikace }
    RadekStavu { nazev: "Verze protokolu"; hodnota: Model.verzeProtokolu }
    Caption {
        klic: "App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše."
    }
}
