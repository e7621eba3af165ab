import QtQuick
import QtQuick.Controls.Basic

// The newest coding-agent tasks the phone started here: state, age, title,
// instruction, outcome and folder, with stop and continue on each row.
Karta {
    id: karta
    property var tasks: Model.tasks

    Item {
        width: parent.width
        implicitHeight: Math.max(nadpis.implicitHeight, clearAll.implicitHeight)
        Nadpis { id: nadpis; klic: "Poslední úkoly"; anchors.verticalCenter: parent.verticalCenter }
        LinkText {
            id: clearAll
            objectName: "vymazatHistorii"
            visible: karta.tasks.count > 0
            klic: T.l("Vymazat", T.language)
            verbatim: true
            barva: Vzhled.seda
            textSize: 11
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            onClicked: mainWindow.potvrditVymazaniHistorie()
        }
    }
    Caption {
        visible: karta.tasks.count === 0
        klic: "Úkoly zadané Codexu nebo Claude přes telefon se objeví tady. Pak v nich můžeš pokračovat jedním kliknutím."
        font.pixelSize: 13
    }
    Repeater {
        model: karta.tasks
        delegate: Column {
            id: row
            required property int index
            required property bool claude
            required property string agent
            required property string symbol
            required property string stav
            required property color stateColor
            required property string nazev
            required property string instrukce
            required property string vysledek
            required property bool resultIsError
            required property string slozka
            required property var zalozeno
            required property bool bezi
            required property bool hasSession
            required property bool isLast
            required property string resumeProblem
            objectName: "ukol"
            width: parent ? parent.width : 0
            spacing: 10

            Column {
                width: parent.width
                spacing: 7
                topPadding: 3
                bottomPadding: 3

                Item {
                    width: parent.width
                    implicitHeight: heading.implicitHeight
                    Row {
                        id: heading
                        spacing: 8
                        Symbol { nazev: row.symbol; barva: Vzhled.modra; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: row.agent; color: Vzhled.inkoust; font.pixelSize: 13; font.weight: Font.DemiBold; anchors.verticalCenter: parent.verticalCenter; Accessible.name: text }
                        Text { text: T.l(row.stav, T.language); color: Vzhled.forScheme(row.stateColor, Vzhled.dark); font.pixelSize: 11; anchors.verticalCenter: parent.verticalCenter; Accessible.name: text }
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: T.ago(row.zalozeno, T.language + T.tick)
                        color: Vzhled.seda
                        font.pixelSize: 11
                    }
                }
                Text {
                    width: parent.width
                    text: row.nazev
                    color: Vzhled.inkoust
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.name: text
                }
                Text {
                    visible: row.instrukce !== ""
                    width: parent.width
                    text: row.instrukce
                    color: Vzhled.seda
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    Accessible.name: text
                }
                Text {
                    visible: row.vysledek !== ""
                    width: parent.width
                    text: row.vysledek
                    color: row.resultIsError ? Vzhled.cervena : Vzhled.seda
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    Accessible.name: text
                }
                Item {
                    width: parent.width
                    implicitHeight: Math.max(slozka.implicitHeight, resume.implicitHeight)
                    Row {
                        id: slozka
                        spacing: 4
                        width: parent.width - taskButtons.width - 12
                        anchors.verticalCenter: parent.verticalCenter
                        Symbol { id: folderIcon; nazev: "folder"; barva: Vzhled.seda; textSize: 12; anchors.verticalCenter: parent.verticalCenter }
                        Text { width: slozka.width - folderIcon.width - slozka.spacing; text: row.slozka; color: Vzhled.seda; font.pixelSize: 11; elide: Text.ElideMiddle; anchors.verticalCenter: parent.verticalCenter }
                    }
                    Row {
                        id: taskButtons
                        spacing: 8
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        LinkText {
                            visible: row.bezi
                            klic: T.l("Zastavit", T.language)
                            verbatim: true
                            barva: Vzhled.cervena
                            textSize: 13
                            font.weight: Font.Medium
                            onClicked: karta.tasks.zastavit(row.index)
                        }
                        LinkText {
                            id: resume
                            klic: row.claude ? T.l("Pokračovat v Claude", T.language) : T.l("Pokračovat v Codexu", T.language)
                            verbatim: true
                            enabled: row.hasSession
                            barva: row.hasSession ? Vzhled.link : Vzhled.seda
                            textSize: 13
                            onClicked: karta.tasks.resume(row.index)
                        }
                    }
                }
                // Why this task's session did not open, under its own button.
                Text {
                    objectName: "resumeProblem"
                    visible: text !== ""
                    width: parent.width
                    text: T.message(row.resumeProblem, T.language)
                    color: Vzhled.cervena
                    font.pixelSize: 11
                    wrapMode: Text.Wrap
                    Accessible.name: text
                }
            }
            Rectangle { visible: !row.isLast; width: parent.width; height: 1; color: Vzhled.okraj }
        }
    }
    Caption { visible: karta.tasks.potiz !== ""; klic: T.message(karta.tasks.potiz, T.language); verbatim: true; color: Vzhled.cervena }
}
