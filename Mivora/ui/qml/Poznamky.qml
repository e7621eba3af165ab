import QtQuick

ListCard {
    nadpis: "Poznámky Mivora"
    emptyText: "Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline."
    listView: Model.poznamky
    potiz: Model.notesPotiz
    onOtevrit: (record) => mainWindow.openNote(record)
}
