import QtQuick
import QtQuick.Controls.Basic

// The integrations card: the language and the voice shortcut, then one row
// per service in its section, each with its switch, status and action.
Karta {
    id: karta
    // The sheets' flags: set by a row's action, cleared when the sheet closes.
    property bool showCustomApps: false
    property bool showMailAccounts: false
    property bool showSMTPAccounts: false
    property bool showCalendars: false
    property bool showAccess: false

    function action(toggle) {
        if (toggle === "calendar" || toggle === "reminders" || toggle === "contacts")
            Model.personalData.action(toggle)
        else if (toggle === "appleMail")
            Model.manageMailAccounts()
        else if (toggle === "smtp")
            karta.showSMTPAccounts = true
        else if (toggle === "customApps")
            karta.showCustomApps = true
    }

    Connections {
        target: Model
        // The Apple Mail sheet opens once its account refresh is back.
        function onMailAccountsLoaded() { karta.showMailAccounts = true }
    }
    Connections {
        target: Model.personalData
        function onOpenAccess() { karta.showAccess = true }
        // A good grant closes the access sheet before the calendars open.
        function onGranted() { karta.showAccess = false }
        function onOpenCalendars() { karta.showCalendars = true }
    }
    // The language row.
    Item {
        width: parent.width
        implicitHeight: Math.max(languageTexts.implicitHeight, language.implicitHeight) + 4
        Rectangle {
            id: tile
            width: 30; height: 30; radius: 8; color: Vzhled.plocha
            anchors.verticalCenter: parent.verticalCenter
            Symbol { anchors.centerIn: parent; nazev: "globe" }
        }
        Column {
            id: languageTexts
            spacing: 2
            anchors.left: tile.right; anchors.leftMargin: 12
            anchors.right: language.left; anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Text { text: T.l("Jazyk aplikace a asistentky", T.language); color: Vzhled.inkoust; font.pixelSize: 13; font.weight: Font.Medium }
            Text { text: T.l("Výchozí volba se synchronizuje z hlavního iPhonu.", T.language); color: Vzhled.seda; font.pixelSize: 11; wrapMode: Text.Wrap; width: parent.width }
        }
        ValuePicker {
            id: language
            objectName: "jazyk"
            width: 165
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            textRole: "popis"
            valueRole: "hodnota"
            model: Model.languages.map(j => ({ hodnota: j.hodnota, popis: j.translate ? T.l(j.nazev, T.language) : j.nazev }))
            storedIndex: Model.languages.findIndex(j => j.hodnota === Model.hlas.languageMode)
            onActivated: Model.hlas.setLanguageMode(currentValue)
            Accessible.name: T.l("Jazyk aplikace a asistentky", T.language)
        }
    }

    // The voice shortcut row.
    Item {
        width: parent.width
        implicitHeight: Math.max(shortcutTexts.implicitHeight, shortcut.implicitHeight) + 8
        Rectangle {
            id: shortcutTile
            width: 30; height: 30; radius: 8; color: Vzhled.plocha
            anchors.verticalCenter: parent.verticalCenter
            Symbol { anchors.centerIn: parent; nazev: "keyboard" }
        }
        Column {
            id: shortcutTexts
            spacing: 2
            anchors.left: shortcutTile.right; anchors.leftMargin: 12
            anchors.right: shortcut.left; anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            Text { text: T.l("Klávesová zkratka pro hlas", T.language); color: Vzhled.inkoust; font.pixelSize: 13; font.weight: Font.Medium }
            Text { text: T.l("Stisk otevře plovoucí rozhovor nad právě používanou aplikací.", T.language); color: Vzhled.seda; font.pixelSize: 11; wrapMode: Text.Wrap; width: parent.width }
        }
        VoiceShortcut {
            id: shortcut
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // Header with the refresh.
    Item {
        width: parent.width
        implicitHeight: heading.implicitHeight
        Column {
            id: heading
            spacing: 4
            anchors.left: parent.left
            anchors.right: refresh.left
            anchors.rightMargin: 12
            Nadpis { klic: "Integrace" }
            Caption { klic: "Zapni jen služby, které má Mivora na tomto Macu používat." }
        }
        LinkText { id: refresh; klic: "Obnovit stav"; anchors.right: parent.right; onClicked: Model.refreshState() }
    }

    Repeater {
        model: ["Osobní data", "Nástroje Macu", "Vlastní aplikace"]
        delegate: Column {
            id: sections
            required property string modelData
            property var rows: Model.integrationRows.filter(r => r.sections === modelData)
            visible: rows.length > 0
            width: parent ? parent.width : 0
            spacing: 0
            Text {
                topPadding: 8; bottomPadding: 4
                text: T.capitalized(T.l(sections.modelData, T.language))
                color: Vzhled.seda
                font.pixelSize: 10
                font.weight: Font.DemiBold
            }
            Repeater {
                model: sections.rows
                delegate: IntegrationRow {
                    required property var modelData
                    icon: modelData.symbol
                    title: modelData.nazev
                    detail: modelData.detail
                    healthy: modelData.healthy
                    actionTitle: modelData.action
                    enabled_: Model.switches[modelData.toggle]
                    available: modelData.available
                    onToggled: (switchedOn) => Model.switchToggle(modelData.toggle, switchedOn)
                    onAction: karta.action(modelData.toggle)
                }
            }
        }
    }
    Caption { klic: "Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu." }

    CustomAppsSettingsView {
        visible: karta.showCustomApps
        onClosed: karta.showCustomApps = false
    }
    MacMailSelectionView {
        visible: karta.showMailAccounts
        onClosed: karta.showMailAccounts = false
    }
    MacSMTPSettingsView {
        visible: karta.showSMTPAccounts
        onClosed: karta.showSMTPAccounts = false
    }
    GrantAccess {
        visible: karta.showAccess
        onClosed: karta.showAccess = false
    }
    MacCalendarSelectionView {
        visible: karta.showCalendars
        onClosed: karta.showCalendars = false
    }
}
