import QtQuick

ListCard {
    nadpis: "Poznámky Mivora"
    emptyText: "Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline."
    listView: Okno.poznamky
    potiz: Okno.notesPotiz
    onOtevrit: (record) => mainWindow.openNote(record)
}
