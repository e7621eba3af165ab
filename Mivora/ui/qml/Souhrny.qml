import QtQuick

ListCard {
    nadpis: "Souhrny Mivora"
    emptyText: "Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline."
    listView: Model.souhrny
    potiz: Model.summariesPotiz
    onOtevrit: (record) => mainWindow.openSummary(record)
}
