import QtQuick
import QtQuick.Controls.Basic
import Mivora

// Pairing with a phone: exactly one block for the pairing state.
Karta {
    id: karta
    property var p: Model.parovani
    Nadpis { klic: "Párování s telefonem" }

    // Paired, idle.
    Column {
        visible: p.block === "sparovany"
        width: parent.width
        spacing: 10
        RadekStavu { nazev: "Spárovaný telefon"; hodnota: p.zkraceneId; barva: Vzhled.zelena }
        Caption { klic: T.f("Potvrzeno %@.", [T.dateAndTime(p.potvrzeno, T.language)], T.language); verbatim: true }
        Item {
            width: parent.width
            implicitHeight: differs.implicitHeight
            Tlacitko { id: differs; klic: "Spárovat jiný telefon"; onClicked: p.start() }
            LinkText {
                klic: "Odpojit telefon"; barva: Vzhled.cervena; textSize: 13
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                onClicked: p.odpoj()
            }
        }
    }

    // Not paired, idle.
    Column {
        visible: p.block === "nesparovany"
        width: parent.width
        spacing: 10
        Caption { visible: !p.pairingLost && p.keyringProblem === ""; klic: "Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje."; font.pixelSize: 13 }
        // The keyring is not running or locked: what to do with it, and
        // that the pairing waits in it rather than being lost.
        Caption { objectName: "keyringProblem"; visible: p.keyringProblem !== ""; klic: T.message(p.keyringProblem, T.language); verbatim: true; color: Vzhled.cervena; font.pixelSize: 13 }
        Caption { visible: p.keyringProblem !== ""; klic: "Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí." }
        // The relay forgot the pair: the same words as the link card, and
        // the way back.
        Caption { objectName: "parovaniNeplati"; visible: p.pairingLost; klic: "Párování už neplatí. Spáruj telefon znovu."; color: Vzhled.cervena; font.pixelSize: 13 }
        Caption { visible: p.pairingLost; klic: Model.phoneState; verbatim: true }
    }

    // An error: what went wrong, above the address it was tried with.
    Caption { objectName: "chybaParovani"; visible: p.block === "chyba"; klic: T.message(p.potiz, T.language); verbatim: true; color: Vzhled.cervena; font.pixelSize: 13 }

    // The relay's address, while no pairing runs: before the first attempt,
    // and after one that failed, so a wrong address is corrected in place.
    Column {
        visible: p.block === "nesparovany" || p.block === "chyba"
        width: parent.width
        spacing: 4
        Caption { klic: "Relay" }
        TextField {
            id: relay
            objectName: "relayAddress"
            width: parent.width
            text: p.relayAdresa
            placeholderText: "https://"
            padding: 8
            onTextEdited: p.relayAdresa = text
            background: Rectangle {
                radius: 8
                color: Vzhled.plocha
                border.width: p.relayAddressUsable ? 0 : 1
                border.color: Vzhled.cervena
            }
            Accessible.name: T.l("Relay", T.language)
        }
        Caption {
            objectName: "relayAddressUnusable"
            visible: !p.relayAddressUsable
            klic: "Adresa relaye nedává smysl."
            color: Vzhled.cervena
        }
    }

    Column {
        visible: p.block === "nesparovany"
        width: parent.width
        spacing: 10
        Tlacitko { visible: !p.pairingLost && p.keyringProblem === ""; klic: "Zobrazit QR kód"; hlavni: true; onClicked: p.start() }
        Tlacitko { visible: p.keyringProblem !== ""; klic: "Zkusit znovu"; hlavni: true; onClicked: p.start() }
        Tlacitko { visible: p.pairingLost; klic: "Spárovat znovu"; hlavni: true; onClicked: p.start() }
    }

    // Creating the pair at the relay.
    Row {
        visible: p.block === "zakladam"
        spacing: 8
        BusyIndicator { running: parent.visible; width: 18; height: 18 }
        Text { text: T.l("Zakládám pár…", T.language); color: Vzhled.seda; anchors.verticalCenter: parent.verticalCenter; Accessible.name: text }
    }

    // Waiting for the phone to read the code.
    Column {
        visible: p.block === "cekam"
        width: parent.width
        spacing: 10
        Caption { klic: "Načti tento kód v aplikaci Mivora na telefonu."; color: Vzhled.inkoust; font.pixelSize: 13 }
        Rectangle {
            objectName: "qrRamecek"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 240; height: 240; radius: 10
            color: "white"
            visible: qr.valid
            QrKod { id: qr; objectName: "qrKod"; text: p.qr; x: 10; y: 10; width: 220; height: 220 }
        }
        Text {
            visible: !qr.valid
            text: T.l("QR kód se nepodařilo vykreslit.", T.language)
            color: Vzhled.cervena
            Accessible.name: text
        }
        Caption {
            klic: T.f("Kód platí do %@. Po vypršení si nech zobrazit nový — krátká platnost je záměr.", [T.timeOfDay(p.platiDo, T.language)], T.language)
            verbatim: true
        }
        Tlacitko { klic: "Zrušit"; onClicked: p.zrus() }
    }

    // Comparing the six-digit code.
    Column {
        visible: p.block === "overeni"
        width: parent.width
        spacing: 10
        Caption { klic: "Telefon se ozval. Shoduje se tohle číslo s tím na jeho obrazovce?"; color: Vzhled.inkoust; font.pixelSize: 13 }
        Text {
            objectName: "cislo"
            anchors.horizontalCenter: parent.horizontalCenter
            topPadding: 10; bottomPadding: 10
            text: p.cislo
            color: Vzhled.modra
            font.pixelSize: 40
            font.weight: Font.DemiBold
            font.family: "monospace"
            Accessible.name: text
        }
        Caption { klic: "Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je." }
        Row {
            spacing: 10
            Tlacitko { objectName: "souhlasi"; klic: "Souhlasí"; hlavni: true; onClicked: p.confirm() }
            Tlacitko { objectName: "mismatch"; klic: "Neshoduje se"; destructive: true; onClicked: p.mismatch() }
        }
    }

    // A new attempt after an error.
    Tlacitko { visible: p.block === "chyba"; klic: "Zkusit znovu"; hlavni: true; onClicked: p.start() }
}
