import QtQuick

ListCard {
    nadpis: "Souhrny Mivora"
    emptyText: "Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline."
    listView: Okno.souhrny
    potiz: Okno.summariesPotiz
    onOtevrit: (record) => mainWindow.openSummary(record)
}
