<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- German texts of the app. Every key is the Czech text itself, so Czech
     needs no table. Placeholders: %@ text, %d integer, %1$@ by position. -->
<TS version="2.1" language="de" sourcelanguage="cs">
<context>
    <name>Mivora</name>
    <message>
        <source>Telefon</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Vypnuto</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Párování neplatí — %@</source>
        <translation>Kopplung ungültig — %@</translation>
    </message>
    <message>
        <source>%@ spí (%d min)</source>
        <translation>%@ schläft (%d Min.)</translation>
    </message>
    <message>
        <source>Připojuji… (%d. pokus)</source>
        <translation>Verbinde… (%d. Versuch)</translation>
    </message>
    <message>
        <source>Připojuji…</source>
        <translation>Verbinde…</translation>
    </message>
    <message>
        <source>Spojení přerušeno — %@</source>
        <translation>Verbindung unterbrochen — %@</translation>
    </message>
    <message>
        <source>Pracuje: %@</source>
        <translation>Arbeitet: %@</translation>
    </message>
    <message>
        <source>Nespárováno</source>
        <translation>Nicht gekoppelt</translation>
    </message>
    <message>
        <source>%@ není připojený</source>
        <translation>%@ ist nicht verbunden</translation>
    </message>
    <message>
        <source>Připraven</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Mac spí</source>
        <translation>Der Computer schläft</translation>
    </message>
    <message>
        <source>Zůstane vzhůru, dokud je v zásuvce</source>
        <translation>Bleibt wach, solange er am Strom hängt</translation>
    </message>
    <message>
        <source>Na baterii usne — držení vzhůru platí jen při napájení</source>
        <translation>Schläft im Akkubetrieb ein — wach halten gilt nur am Netzteil</translation>
    </message>
    <message>
        <source>Po chvíli nečinnosti usne a přestane být dostupný</source>
        <translation>Schläft nach kurzer Inaktivität ein und ist dann nicht erreichbar</translation>
    </message>
    <message>
        <source>Spojení bylo uzavřeno.</source>
        <translation>Die Verbindung wurde geschlossen.</translation>
    </message>
    <message>
        <source>Relay odmítl spojení.</source>
        <translation>Das Relay hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>Relay ukončil spojení.</source>
        <translation>Das Relay hat die Verbindung beendet.</translation>
    </message>
    <message>
        <source>Adresu relaye se nepodařilo najít.</source>
        <translation>Die Adresse des Relays wurde nicht gefunden.</translation>
    </message>
    <message>
        <source>Relay neodpověděl včas.</source>
        <translation>Das Relay hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>Síť není dostupná.</source>
        <translation>Das Netzwerk ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Zabezpečené spojení s relayem se nepodařilo navázat.</source>
        <translation>Eine sichere Verbindung zum Relay kam nicht zustande.</translation>
    </message>
    <message>
        <source>Spojení přes proxy selhalo.</source>
        <translation>Die Verbindung über den Proxy ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Spojení s relayem selhalo.</source>
        <translation>Die Verbindung zum Relay ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Relay poslal zprávu, které nerozumím.</source>
        <translation>Das Relay hat eine Nachricht gesendet, die ich nicht verstehe.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen.</source>
        <translation>Der WebSocket wurde geschlossen.</translation>
    </message>
    <message>
        <source>WebSocket se nepodařilo otevřít.</source>
        <translation>Der WebSocket ließ sich nicht öffnen.</translation>
    </message>
    <message>
        <source>Relay nedokončil přihlášení včas.</source>
        <translation>Das Relay hat die Anmeldung nicht rechtzeitig abgeschlossen.</translation>
    </message>
    <message>
        <source>Relay neodpověděl na ping (1006).</source>
        <translation>Das Relay hat nicht auf den Ping geantwortet (1006).</translation>
    </message>
    <message>
        <source>Relay poslal výzvu, kterou nejde podepsat.</source>
        <translation>Das Relay hat eine Challenge gesendet, die sich nicht signieren lässt.</translation>
    </message>
    <message>
        <source>Události spojení se nestíhají zpracovávat.</source>
        <translation>Die Ereignisse der Verbindung können nicht schnell genug verarbeitet werden.</translation>
    </message>
    <message>
        <source>Zprávy od protějšku se nestíhají zpracovávat.</source>
        <translation>Die Nachrichten des anderen Geräts können nicht schnell genug verarbeitet werden.</translation>
    </message>
    <message>
        <source>Příliš mnoho nepřečtených rámců.</source>
        <translation>Zu viele ungelesene Frames.</translation>
    </message>
    <message>
        <source>Zařízení bylo odvoláno.</source>
        <translation>Das Gerät wurde widerrufen.</translation>
    </message>
    <message>
        <source>Mac není dostupný.</source>
        <translation>Dieser Computer ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Relay neposlal výzvu.</source>
        <translation>Das Gerät ist nicht gekoppelt. Das Relay hat keine Challenge gesendet.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Nečekaná odpověď na přihlášení.</source>
        <translation>Das Gerät ist nicht gekoppelt. Unerwartete Antwort auf die Anmeldung.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Uložená adresa relaye nedává smysl.</source>
        <translation>Das Gerät ist nicht gekoppelt. Die gespeicherte Relay-Adresse ergibt keinen Sinn.</translation>
    </message>
    <message>
        <source>Nastala neočekávaná chyba.</source>
        <translation>Ein unerwarteter Fehler ist aufgetreten.</translation>
    </message>
    <message>
        <source>Čísla se neshodovala. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Die Zahlen stimmten nicht überein. Ich habe die Kopplung abgebrochen und nichts gespeichert. Versuch es noch einmal; passiert das wieder, hört jemand mit.</translation>
    </message>
    <message>
        <source>Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.</source>
        <translation>Kopple Mivora zuerst sicher mit dem Telefon, auf dem die Haupt-App läuft.</translation>
    </message>
    <message>
        <source>Čekám na bezpečné předání OpenAI klíče z iPhonu.</source>
        <translation>Warte auf die sichere Übergabe des OpenAI-Schlüssels vom Telefon.</translation>
    </message>
    <message>
        <source>Mivora</source>
        <translation>Mivora</translation>
    </message>
    <message>
        <source>Čeká na potvrzení: %@</source>
        <translation>Wartet auf Bestätigung: %@</translation>
    </message>
    <message>
        <source>Potvrdit</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Zamítnout</source>
        <translation>Ablehnen</translation>
    </message>
    <message>
        <source>Otevřít nastavení</source>
        <translation>Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Ukončit Mivora</source>
        <translation>Mivora beenden</translation>
    </message>
    <message>
        <source>Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení.</source>
        <translation>Du kannst hier oder per Sprache auf dem Telefon bestätigen. Ohne Bestätigung passiert nichts — auch nicht nach Ablauf.</translation>
    </message>
    <message>
        <source>Párování s telefonem</source>
        <translation>Kopplung mit dem Telefon</translation>
    </message>
    <message>
        <source>Spárovaný telefon</source>
        <translation>Gekoppeltes Telefon</translation>
    </message>
    <message>
        <source>Potvrzeno %@.</source>
        <translation>Bestätigt am %@.</translation>
    </message>
    <message>
        <source>Spárovat jiný telefon</source>
        <translation>Anderes Telefon koppeln</translation>
    </message>
    <message>
        <source>Odpojit telefon</source>
        <translation>Telefon entkoppeln</translation>
    </message>
    <message>
        <source>Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje.</source>
        <translation>Noch kein Telefon. Mivora tut auf diesem Computer nichts, bis es gekoppelt ist.</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>Zobrazit QR kód</source>
        <translation>QR-Code anzeigen</translation>
    </message>
    <message>
        <source>Zakládám pár…</source>
        <translation>Kopplung wird angelegt…</translation>
    </message>
    <message>
        <source>Načti tento kód v aplikaci Mivora na telefonu.</source>
        <translation>Scanne diesen Code in der Mivora-App auf deinem Telefon.</translation>
    </message>
    <message>
        <source>QR kód se nepodařilo vykreslit.</source>
        <translation>Der QR-Code konnte nicht gezeichnet werden.</translation>
    </message>
    <message>
        <source>Kód platí do %@. Po vypršení si nech zobrazit nový — krátká platnost je záměr.</source>
        <translation>Der Code gilt bis %@. Lass dir danach einen neuen anzeigen — die kurze Gültigkeit ist Absicht.</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Telefon se ozval. Shoduje se tohle číslo s tím na jeho obrazovce?</source>
        <translation>Das Telefon hat sich gemeldet. Stimmt diese Zahl mit der auf seinem Bildschirm überein?</translation>
    </message>
    <message>
        <source>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je.</source>
        <translation>Wenn die Zahlen abweichen, bestätige nicht. Dann sitzt jemand zwischen dem Telefon und diesem Computer.</translation>
    </message>
    <message>
        <source>Souhlasí</source>
        <translation>Stimmt überein</translation>
    </message>
    <message>
        <source>Neshoduje se</source>
        <translation>Stimmt nicht</translation>
    </message>
    <message>
        <source>Zkusit znovu</source>
        <translation>Erneut versuchen</translation>
    </message>
    <message>
        <source>Spojení</source>
        <translation>Verbindung</translation>
    </message>
    <message>
        <source>Dostupnost</source>
        <translation>Verfügbarkeit</translation>
    </message>
    <message>
        <source>Spouštět po přihlášení</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Při napájení udržovat Mivora dostupný</source>
        <translation>Mivora am Netzteil erreichbar halten</translation>
    </message>
    <message>
        <source>Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</source>
        <translation>Im Akkubetrieb schläft der Computer unabhängig von dieser Einstellung. Schlaf ohne Netzteil zu verhindern, würde den Laptop in der Tasche leeren.</translation>
    </message>
    <message>
        <source>Povolené složky</source>
        <translation>Erlaubte Ordner</translation>
    </message>
    <message>
        <source>Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou.</source>
        <translation>Keine. Ohne erlaubten Ordner können Codex und Claude Code nirgends arbeiten und werden dem Telefon gar nicht angeboten.</translation>
    </message>
    <message>
        <source>U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu.</source>
        <translation>Für die unten markierten Ordner muss der Zugriff einmal erneuert werden. Klicke auf Ordner hinzufügen oder erneuern und wähle sie erneut aus.</translation>
    </message>
    <message>
        <source>Vyžaduje znovu povolit</source>
        <translation>Muss erneut erlaubt werden</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit složku</source>
        <translation>Ordner hinzufügen oder erneuern</translation>
    </message>
    <message>
        <source>Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou.</source>
        <translation>Ordner lassen sich nur hier hinzufügen. Weder das Telefon noch die Assistentin können die Liste erweitern.</translation>
    </message>
    <message>
        <source>Povolit</source>
        <translation>Erlauben</translation>
    </message>
    <message>
        <source>Vyber složky, ve kterých smí Mivora pracovat.</source>
        <translation>Wähle die Ordner, in denen Mivora arbeiten darf.</translation>
    </message>
    <message>
        <source>Jazyk aplikace a asistentky</source>
        <translation>Sprache der App und der Assistentin</translation>
    </message>
    <message>
        <source>Výchozí volba se synchronizuje z hlavního iPhonu.</source>
        <translation>Die Voreinstellung kommt vom Haupttelefon.</translation>
    </message>
    <message>
        <source>Podle iPhonu</source>
        <translation>Wie Telefon</translation>
    </message>
    <message>
        <source>Integrace</source>
        <translation>Integrationen</translation>
    </message>
    <message>
        <source>Zapni jen služby, které má Mivora na tomto Macu používat.</source>
        <translation>Schalte nur die Dienste ein, die Mivora auf diesem Computer nutzen soll.</translation>
    </message>
    <message>
        <source>Obnovit stav</source>
        <translation>Status aktualisieren</translation>
    </message>
    <message>
        <source>Osobní data</source>
        <translation>Persönliche Daten</translation>
    </message>
    <message>
        <source>Nástroje Macu</source>
        <translation>Computer-Werkzeuge</translation>
    </message>
    <message>
        <source>Vlastní aplikace</source>
        <translation>Eigene Apps</translation>
    </message>
    <message>
        <source>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu.</source>
        <translation>Die Änderung gilt ab dem nächsten Sprachgespräch und wird dem gekoppelten Telefon sicher mitgeteilt.</translation>
    </message>
    <message>
        <source>Poznámky Mivora</source>
        <translation>Mivora-Notizen</translation>
    </message>
    <message numerus="yes">
        <source>%d synchronizováno</source>
        <translation>
            <numerusform>%d Notiz synchronisiert</numerusform>
            <numerusform>%d Notizen synchronisiert</numerusform>
        </translation>
    </message>
    <message>
        <source>Soubory</source>
        <translation>Dateien</translation>
    </message>
    <message numerus="yes">
        <source>%d povolených složek</source>
        <translation>
            <numerusform>%d erlaubter Ordner</numerusform>
            <numerusform>%d erlaubte Ordner</numerusform>
        </translation>
    </message>
    <message>
        <source>Terminál</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Příkazy jen v povolených složkách</source>
        <translation>Befehle nur in erlaubten Ordnern</translation>
    </message>
    <message>
        <source>Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</source>
        <translation>Auf dem Telefon erstellte Notizen erscheinen nach einer sicheren Verbindung hier und bleiben auch offline verfügbar.</translation>
    </message>
    <message>
        <source>Souhrny Mivora</source>
        <translation>Mivora-Zusammenfassungen</translation>
    </message>
    <message>
        <source>Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline.</source>
        <translation>Auf dem Telefon erstellte regelmäßige Zusammenfassungen erscheinen hier und bleiben auch offline verfügbar.</translation>
    </message>
    <message>
        <source>z iPhonu · E2EE</source>
        <translation>vom Telefon · E2EE</translation>
    </message>
    <message>
        <source>Upraveno %@</source>
        <translation>Bearbeitet am %@</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Kopieren</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Hotovo</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>O aplikaci</source>
        <translation>Über die App</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Identifikátor</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <source>Verze aplikace</source>
        <translation>App-Version</translation>
    </message>
    <message>
        <source>Verze protokolu</source>
        <translation>Protokollversion</translation>
    </message>
    <message>
        <source>App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše.</source>
        <translation>Befehle vom Telefon laufen isoliert in bubblewrap: ohne Netz, nur lesend und nur in den erlaubten Ordnern. Den Dateizugriff regelt die Liste der erlaubten Ordner oben.</translation>
    </message>
    <message>
        <source>Poslední úkoly</source>
        <translation>Letzte Aufgaben</translation>
    </message>
    <message>
        <source>Vymazat</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Úkoly zadané Codexu nebo Claude přes telefon se objeví tady. Pak v nich můžeš pokračovat jedním kliknutím.</source>
        <translation>Aufgaben, die du Codex oder Claude über das Telefon gibst, erscheinen hier. Dann kannst du sie mit einem Klick fortsetzen.</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Pokračovat v Claude</source>
        <translation>In Claude fortsetzen</translation>
    </message>
    <message>
        <source>Pokračovat v Codexu</source>
        <translation>In Codex fortsetzen</translation>
    </message>
    <message>
        <source>Vymazat historii úkolů?</source>
        <translation>Aufgabenverlauf löschen?</translation>
    </message>
    <message>
        <source>Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.</source>
        <translation>Die Aufgaben bleiben in Claude und Codex, aber Mivora bietet keine Schaltflächen zum Fortsetzen mehr an.</translation>
    </message>
    <message>
        <source>Vymazat historii</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Běží: %@</source>
        <translation>Läuft: %@</translation>
    </message>
    <message>
        <source>Nainstalováno</source>
        <translation>Installiert</translation>
    </message>
    <message>
        <source>Nenainstalováno</source>
        <translation>Nicht installiert</translation>
    </message>
    <message>
        <source>Apple Mail</source>
        <translation>Apple Mail</translation>
    </message>
    <message numerus="yes">
        <source>%d účtů vybráno</source>
        <translation>
            <numerusform>%d Konto ausgewählt</numerusform>
            <numerusform>%d Konten ausgewählt</numerusform>
        </translation>
    </message>
    <message>
        <source>Spravovat</source>
        <translation>Verwalten</translation>
    </message>
    <message>
        <source>Kalendář</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Připomínky</source>
        <translation>Erinnerungen</translation>
    </message>
    <message>
        <source>Kontakty</source>
        <translation>Kontakte</translation>
    </message>
    <message numerus="yes">
        <source>%d kalendářů vybráno</source>
        <translation>
            <numerusform>%d Kalender ausgewählt</numerusform>
            <numerusform>%d Kalender ausgewählt</numerusform>
        </translation>
    </message>
    <message>
        <source>Vybrat</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Vybrat kalendáře</source>
        <translation>Kalender auswählen</translation>
    </message>
    <message>
        <source>Mivora uvidí pouze označené kalendáře.</source>
        <translation>Mivora sieht nur die markierten Kalender.</translation>
    </message>
    <message>
        <source>Výchozí pro nové události</source>
        <translation>Standard für neue Termine</translation>
    </message>
    <message>
        <source>Automaticky</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Povolit přístup</source>
        <translation>Zugriff erlauben</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit kalendáře ve složce, kterou vybereš. Každá podsložka je jeden kalendář (formát vdir, jako vdirsyncer a khal).</source>
        <translation>Mivora liest und ändert die Kalender in dem Ordner, den du auswählst. Jeder Unterordner ist ein Kalender (vdir-Format, wie bei vdirsyncer und khal).</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit připomínky ve složce, kterou vybereš. Každá podsložka je jeden seznam připomínek (formát vdir, jako vdirsyncer a todoman).</source>
        <translation>Mivora liest und ändert die Erinnerungen in dem Ordner, den du auswählst. Jeder Unterordner ist eine Erinnerungsliste (vdir-Format, wie bei vdirsyncer und todoman).</translation>
    </message>
    <message>
        <source>Mivora bude číst kontakty ve složce, kterou vybereš. Každá podsložka je jeden adresář (formát vdir, jako vdirsyncer a khard).</source>
        <translation>Mivora liest die Kontakte in dem Ordner, den du auswählst. Jeder Unterordner ist ein Adressbuch (vdir-Format, wie bei vdirsyncer und khard).</translation>
    </message>
    <message>
        <source>Výchozí složka</source>
        <translation>Standardordner</translation>
    </message>
    <message>
        <source>Nyní používaná složka</source>
        <translation>Aktuell verwendeter Ordner</translation>
    </message>
    <message>
        <source>Použít výchozí složku</source>
        <translation>Standardordner verwenden</translation>
    </message>
    <message>
        <source>Vybrat složku…</source>
        <translation>Ordner auswählen…</translation>
    </message>
    <message>
        <source>Nadřazená složka</source>
        <translation>Übergeordneter Ordner</translation>
    </message>
    <message>
        <source>Otevřít složku</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>Vyber složku na tomto počítači.</source>
        <translation>Wähle einen Ordner auf diesem Computer.</translation>
    </message>
    <message>
        <source>Mivora zde vidí jen účty přidané přímo do Apple Mailu.</source>
        <translation>Mivora sieht hier nur Konten, die direkt in Apple Mail hinzugefügt wurden.</translation>
    </message>
    <message>
        <source>V Apple Mailu není nastavený žádný účet.</source>
        <translation>In Apple Mail ist kein Konto eingerichtet.</translation>
    </message>
    <message>
        <source>Výchozí účet pro odesílání</source>
        <translation>Standardkonto zum Senden</translation>
    </message>
    <message>
        <source>Není vybrán</source>
        <translation>Nicht ausgewählt</translation>
    </message>
    <message>
        <source>Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.</source>
        <translation>Direkte E-Mail-Konten funktionieren ohne Mail-App. Passwörter bleiben im Schlüsselbund (Secret Service) dieses Computers.</translation>
    </message>
    <message>
        <source>Zatím není připojený žádný SMTP účet.</source>
        <translation>Noch kein SMTP-Konto verbunden.</translation>
    </message>
    <message>
        <source>Přidat účet</source>
        <translation>Konto hinzufügen</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Ověřeno</source>
        <translation>Überprüft</translation>
    </message>
    <message>
        <source>Přidat SMTP účet</source>
        <translation>SMTP-Konto hinzufügen</translation>
    </message>
    <message>
        <source>Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</source>
        <translation>Dieselben Angaben wie in der Telefon-App. IMAP nutzt Port 993 und SMTP Port 465, verschlüsselt mit TLS.</translation>
    </message>
    <message>
        <source>Název účtu</source>
        <translation>Kontoname</translation>
    </message>
    <message>
        <source>E-mailová adresa</source>
        <translation>E-Mail-Adresse</translation>
    </message>
    <message>
        <source>Jméno odesílatele</source>
        <translation>Absendername</translation>
    </message>
    <message>
        <source>Heslo nebo heslo pro aplikaci</source>
        <translation>Passwort oder App-Passwort</translation>
    </message>
    <message>
        <source>Heslo zatím není uložené</source>
        <translation>Noch kein Passwort gespeichert</translation>
    </message>
    <message>
        <source>Zahodit změny</source>
        <translation>Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Odstranit účet</source>
        <translation>Konto löschen</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Uložit a ověřit</source>
        <translation>Speichern und prüfen</translation>
    </message>
    <message>
        <source>Kontakty čekají na povolení</source>
        <translation>Kontakte warten auf die Freigabe</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům je systémem omezený</source>
        <translation>Der Zugriff auf Kontakte ist vom System eingeschränkt</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům byl zamítnut</source>
        <translation>Der Zugriff auf Kontakte wurde verweigert</translation>
    </message>
    <message>
        <source>Kontakty jsou připojené</source>
        <translation>Kontakte sind verbunden</translation>
    </message>
    <message>
        <source>Stav kontaktů není známý</source>
        <translation>Status der Kontakte ist unbekannt</translation>
    </message>
    <message>
        <source>Kalendář čeká na povolení</source>
        <translation>Der Kalender wartet auf die Freigabe</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři je systémem omezený</source>
        <translation>Der Kalenderzugriff ist vom System eingeschränkt</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři byl zamítnut</source>
        <translation>Der Zugriff auf den Kalender wurde verweigert</translation>
    </message>
    <message>
        <source>Kalendář je připojený</source>
        <translation>Der Kalender ist verbunden</translation>
    </message>
    <message>
        <source>Kalendář je povolený pouze pro zápis</source>
        <translation>Der Kalender ist nur zum Schreiben freigegeben</translation>
    </message>
    <message>
        <source>Stav kalendáře není známý</source>
        <translation>Der Kalenderstatus ist unbekannt</translation>
    </message>
    <message>
        <source>Připomínky čekají na povolení</source>
        <translation>Die Erinnerungen warten auf die Freigabe</translation>
    </message>
    <message>
        <source>Přístup k připomínkám je systémem omezený</source>
        <translation>Der Zugriff auf Erinnerungen ist vom System eingeschränkt</translation>
    </message>
    <message>
        <source>Přístup k připomínkám byl zamítnut</source>
        <translation>Der Zugriff auf die Erinnerungen wurde verweigert</translation>
    </message>
    <message>
        <source>Připomínky jsou připojené</source>
        <translation>Die Erinnerungen sind verbunden</translation>
    </message>
    <message>
        <source>Připomínky jsou povolené pouze pro zápis</source>
        <translation>Die Erinnerungen sind nur zum Schreiben freigegeben</translation>
    </message>
    <message>
        <source>Stav připomínek není známý</source>
        <translation>Der Status der Erinnerungen ist unbekannt</translation>
    </message>
    <message>
        <source>Vyhledávání na webu</source>
        <translation>Websuche</translation>
    </message>
    <message>
        <source>Aktuální veřejné informace se zdroji</source>
        <translation>Aktuelle öffentliche Informationen mit Quellen</translation>
    </message>
    <message>
        <source>Čekám na OpenAI klíč z iPhonu</source>
        <translation>Warte auf den OpenAI-Schlüssel vom Telefon</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d nástrojů</source>
        <translation>
            <numerusform>%d verbunden · %d Werkzeug</numerusform>
            <numerusform>%d verbunden · %d Werkzeuge</numerusform>
        </translation>
    </message>
    <message>
        <source>Připoj vlastní MCP službu přes zabezpečenou HTTPS adresu.</source>
        <translation>Verbinde einen eigenen MCP-Dienst über eine sichere HTTPS-Adresse.</translation>
    </message>
    <message>
        <source>Přidat aplikaci</source>
        <translation>App hinzufügen</translation>
    </message>
    <message>
        <source>Žádné vlastní aplikace</source>
        <translation>Keine eigenen Apps</translation>
    </message>
    <message>
        <source>Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.</source>
        <translation>Füge hier deine erste App hinzu oder synchronisiere sie vom Telefon.</translation>
    </message>
    <message>
        <source>Synchronizováno z iPhonu</source>
        <translation>Vom Telefon synchronisiert</translation>
    </message>
    <message>
        <source>Přidáno na Macu</source>
        <translation>Auf diesem Computer hinzugefügt</translation>
    </message>
    <message>
        <source>Přidat vlastní aplikaci</source>
        <translation>Eigene App hinzufügen</translation>
    </message>
    <message>
        <source>Upravit vlastní aplikaci</source>
        <translation>Eigene App bearbeiten</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Přístupový token — volitelný</source>
        <translation>Zugriffstoken — optional</translation>
    </message>
    <message>
        <source>Nový token — ponech prázdné beze změny</source>
        <translation>Neues Token — leer lassen, um es zu behalten</translation>
    </message>
    <message>
        <source>Token se ukládá pouze do Keychainu tohoto Macu.</source>
        <translation>Das Token wird nur im Schlüsselbund (Secret Service) dieses Computers gespeichert.</translation>
    </message>
    <message>
        <source>Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.</source>
        <translation>Die Tastenkombination konnte nicht registriert werden. Lege in den Systemeinstellungen eine Tastenkombination für den Befehl „mivora --voice“ fest.</translation>
    </message>
    <message>
        <source>Hlasový rozhovor Mivora</source>
        <translation>Mivora-Sprachgespräch</translation>
    </message>
    <message>
        <source>Připraven — stiskni %@</source>
        <translation>Bereit — drücke %@</translation>
    </message>
    <message>
        <source>Připojuji hlas…</source>
        <translation>Stimme wird verbunden…</translation>
    </message>
    <message>
        <source>Připraven k rozhovoru</source>
        <translation>Bereit zum Gespräch</translation>
    </message>
    <message>
        <source>Mikrofon je vypnutý</source>
        <translation>Mikrofon ist aus</translation>
    </message>
    <message>
        <source>Poslouchám, mluv</source>
        <translation>Ich höre, sprich</translation>
    </message>
    <message>
        <source>Poslouchám nepřetržitě</source>
        <translation>Höre durchgehend zu</translation>
    </message>
    <message>
        <source>Zpracovávám…</source>
        <translation>Verarbeite…</translation>
    </message>
    <message>
        <source>Odpovídám…</source>
        <translation>Antworte…</translation>
    </message>
    <message>
        <source>Hlas potřebuje pozornost</source>
        <translation>Die Stimme braucht Aufmerksamkeit</translation>
    </message>
    <message>
        <source>Ty: %@</source>
        <translation>Du: %@</translation>
    </message>
    <message>
        <source>Mivora: %@</source>
        <translation>Mivora: %@</translation>
    </message>
    <message>
        <source>Hlas na Macu</source>
        <translation>Stimme auf diesem Computer</translation>
    </message>
    <message>
        <source>Mluvit bez držení</source>
        <translation>Freihändig sprechen</translation>
    </message>
    <message>
        <source>Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.</source>
        <translation>Drücke %@. Das schwebende Gespräch bleibt offen, bis du es mit dem Kreuz schließt.</translation>
    </message>
    <message>
        <source>OpenAI klíč bezpečně převzat z iPhonu</source>
        <translation>OpenAI-Schlüssel sicher vom Telefon übernommen</translation>
    </message>
    <message>
        <source>iPhone zůstává hlavní zařízení</source>
        <translation>Das Telefon bleibt das Hauptgerät</translation>
    </message>
    <message>
        <source>Otevřít nastavení mikrofonu</source>
        <translation>Mikrofoneinstellungen öffnen</translation>
    </message>
    <message>
        <source>Otevřít nastavení klávesových zkratek</source>
        <translation>Tastenkürzel-Einstellungen öffnen</translation>
    </message>
    <message>
        <source>Stiskni zkratku…</source>
        <translation>Drücke ein Tastenkürzel…</translation>
    </message>
    <message>
        <source>Klávesová zkratka pro hlas</source>
        <translation>Tastenkürzel für die Stimme</translation>
    </message>
    <message>
        <source>Stisk otevře plovoucí rozhovor nad právě používanou aplikací.</source>
        <translation>Ein Druck öffnet das schwebende Gespräch über der gerade genutzten App.</translation>
    </message>
    <message>
        <source>Možnosti zkratky</source>
        <translation>Kürzel-Optionen</translation>
    </message>
    <message>
        <source>Nahrát vlastní zkratku</source>
        <translation>Eigenes Kürzel aufnehmen</translation>
    </message>
    <message>
        <source>Stiskni %@ pro otevření hlasového rozhovoru</source>
        <translation>Drücke %@, um das Sprachgespräch zu öffnen</translation>
    </message>
    <message>
        <source>Vypnout mikrofon</source>
        <translation>Mikrofon ausschalten</translation>
    </message>
    <message>
        <source>Zapnout mikrofon</source>
        <translation>Mikrofon einschalten</translation>
    </message>
    <message>
        <source>Ukončit rozhovor</source>
        <translation>Gespräch beenden</translation>
    </message>
    <message>
        <source>Nejdřív vlož OpenAI API klíč.</source>
        <translation>Gib zuerst deinen OpenAI-API-Schlüssel ein.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo platnou odpověď.</source>
        <translation>OpenAI hat keine gültige Antwort geliefert.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo krátkodobý hlasový token.</source>
        <translation>OpenAI hat kein kurzlebiges Sprach-Token geliefert.</translation>
    </message>
    <message>
        <source>OpenAI API klíč je neplatný nebo nemá oprávnění.</source>
        <translation>Der OpenAI-API-Schlüssel ist ungültig oder hat keine Berechtigung.</translation>
    </message>
    <message>
        <source>Na OpenAI účtu došly API kredity.</source>
        <translation>Das OpenAI-Konto hat keine API-Guthaben mehr.</translation>
    </message>
    <message>
        <source>Hlasová služba vrátila chybu.</source>
        <translation>Der Sprachdienst hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>Spojení s hlasovou službou selhalo.</source>
        <translation>Die Verbindung zum Sprachdienst ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Hlasová služba ukončila spojení.</source>
        <translation>Der Sprachdienst hat die Verbindung beendet.</translation>
    </message>
    <message>
        <source>Hlasová služba poslala příliš velkou zprávu.</source>
        <translation>Der Sprachdienst hat eine zu große Nachricht gesendet.</translation>
    </message>
    <message>
        <source>Mivora nemá povolený mikrofon. Povol ho v nastavení zvuku nebo soukromí systému.</source>
        <translation>Mivora darf das Mikrofon nicht verwenden. Erlaube es in den Ton- oder Datenschutzeinstellungen des Systems.</translation>
    </message>
    <message>
        <source>Mikrofon se nepodařilo otevřít.</source>
        <translation>Das Mikrofon konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.</source>
        <translation>Der Schlüsselbund läuft nicht: In der Sitzung fehlt ein Secret Service (etwa GNOME Keyring oder KWallet), in dem Mivora seine Schlüssel aufbewahrt. Starte oder installiere einen Schlüsselbund und versuche es erneut.</translation>
    </message>
    <message>
        <source>Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji (například v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>Der Schlüsselbund ist gesperrt, daher kann Mivora seine Schlüssel weder lesen noch speichern. Entsperre ihn (zum Beispiel in „Passwörter und Verschlüsselung“) und versuche es erneut.</translation>
    </message>
    <message>
        <source>Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to znovu. Podrobnosti jsou v záznamu aplikace.</source>
        <translation>Der Schlüsselbund hat den Zugriff auf Mivoras Schlüssel verweigert. Prüfe, ob er läuft und entsperrt ist, und versuche es erneut. Die Einzelheiten stehen im Protokoll der App.</translation>
    </message>
    <message>
        <source>Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji (například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>Der Schlüsselbund hat keine Standardsammlung, in der Mivora seine Schlüssel ablegen kann. Lege eine an (zum Beispiel den Schlüsselbund „Anmeldung“ in „Passwörter und Verschlüsselung“) und versuche es erneut.</translation>
    </message>
    <message>
        <source>Přístup je povolený. Po odebrání ho Mivora přestane používat, soubory ve složce zůstanou.</source>
        <translation>Der Zugriff ist erlaubt. Nach dem Entfernen verwendet Mivora ihn nicht mehr, die Dateien im Ordner bleiben erhalten.</translation>
    </message>
    <message>
        <source>Odebrat přístup</source>
        <translation>Zugriff entfernen</translation>
    </message>
    <message>
        <source>Služba pro hledání míst</source>
        <translation>Dienst für die Ortssuche</translation>
    </message>
    <message>
        <source>Připomínky s místem hledají místa ve službě s rozhraním Nominatim, například https://nominatim.openstreetmap.org/search. Bez adresy jsou vypnuté.</source>
        <translation>Erinnerungen mit Ort suchen Orte in einem Dienst mit Nominatim-Schnittstelle, zum Beispiel https://nominatim.openstreetmap.org/search. Ohne Adresse sind sie ausgeschaltet.</translation>
    </message>
    <message>
        <source>Uložit adresu</source>
        <translation>Adresse speichern</translation>
    </message>
    <message>
        <source>Adresa musí začínat https:// (http:// jen pro tento počítač).</source>
        <translation>Die Adresse muss mit https:// beginnen (http:// nur für diesen Computer).</translation>
    </message>
    <message>
        <source>Přístup ke složce…</source>
        <translation>Ordnerzugriff…</translation>
    </message>
    <message>
        <source>Povolit akci na Macu</source>
        <translation>Aktion auf diesem Computer erlauben</translation>
    </message>
    <message>
        <source>Odeslat mail</source>
        <translation>E-Mail senden</translation>
    </message>
    <message>
        <source>Odesílatel:</source>
        <translation>Absender:</translation>
    </message>
    <message>
        <source>Komu:</source>
        <translation>An:</translation>
    </message>
    <message>
        <source>Předmět:</source>
        <translation>Betreff:</translation>
    </message>
    <message>
        <source>Pracuje</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Dokončeno</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Nepodařilo se</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Přerušeno</source>
        <translation>Unterbrochen</translation>
    </message>
    <message>
        <source>Žádný účet</source>
        <translation>Kein Konto</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno</source>
        <translation>
            <numerusform>%d Konto verbunden</numerusform>
            <numerusform>%d Konten verbunden</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d bez hesla</source>
        <translation>
            <numerusform>%d verbunden · %d ohne Passwort</numerusform>
            <numerusform>%d verbunden · %d ohne Passwort</numerusform>
        </translation>
    </message>
    <message>
        <source>Na tomto počítači není k dispozici</source>
        <translation>Auf diesem Computer nicht verfügbar</translation>
    </message>
    <message>
        <source>Párování už neplatí. Spáruj telefon znovu.</source>
        <translation>Die Kopplung gilt nicht mehr. Kopple das Telefon erneut.</translation>
    </message>
    <message>
        <source>Spárovat znovu</source>
        <translation>Erneut koppeln</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením.</source>
        <translation>Die Einstellungsdatei %1$@ konnte nicht gelesen werden. Mivora hat sie als %2$@ beiseitegelegt und mit den Standardeinstellungen begonnen.</translation>
    </message>
    <message>
        <source>Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá.</source>
        <translation>Die Einstellungsdatei %@ lässt sich weder lesen noch beiseitelegen. Mivora läuft mit den Standardeinstellungen und speichert nichts darin.</translation>
    </message>
    <message>
        <source>Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu.</source>
        <translation>Die Einstellungen ließen sich nicht in %1$@ speichern (%2$@). Die Datei blieb unverändert; Mivora versucht es erneut.</translation>
    </message>
    <message>
        <source>soubor nejde zamknout pro zápis</source>
        <translation>die Datei lässt sich nicht zum Schreiben sperren</translation>
    </message>
    <message>
        <source>soubor mezitím změnil jiný program a není celý</source>
        <translation>ein anderes Programm hat die Datei geändert und sie ist nicht vollständig</translation>
    </message>
    <message>
        <source>na disku není místo</source>
        <translation>auf dem Datenträger ist kein Platz mehr</translation>
    </message>
    <message>
        <source>je vyčerpaná kvóta disku</source>
        <translation>das Speicherkontingent ist erschöpft</translation>
    </message>
    <message>
        <source>soubor je příliš velký</source>
        <translation>Datei zu groß</translation>
    </message>
    <message>
        <source>chybí oprávnění</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>disk je jen pro čtení</source>
        <translation>das Dateisystem ist schreibgeschützt</translation>
    </message>
    <message>
        <source>chyba čtení nebo zápisu na disku</source>
        <translation>Ein-/Ausgabefehler auf dem Datenträger</translation>
    </message>
    <message>
        <source>nový soubor nešlo dát na místo starého</source>
        <translation>die neue Datei konnte die alte nicht ersetzen</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)</source>
        <translation>die Datei oder ihr Ordner ist gegen Änderungen geschützt (chattr +i oder +a)</translation>
    </message>
    <message>
        <source>soubor patří jinému uživateli</source>
        <translation>die Datei gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>do složky souboru nejde zapisovat</source>
        <translation>in den Ordner der Datei kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>složka souboru neexistuje</source>
        <translation>der Ordner der Datei existiert nicht</translation>
    </message>
    <message>
        <source>na místě souboru je složka</source>
        <translation>an der Stelle der Datei steht ein Ordner</translation>
    </message>
    <message>
        <source>přes soubor je připojený jiný soubor (mount)</source>
        <translation>über die Datei ist eine andere Datei eingehängt (mount)</translation>
    </message>
    <message>
        <source>je otevřeno příliš mnoho souborů</source>
        <translation>zu viele Dateien sind geöffnet</translation>
    </message>
    <message>
        <source>nedostatek paměti</source>
        <translation>nicht genügend Arbeitsspeicher</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka neexistuje</source>
        <translation>die Datei oder ihr Ordner existiert nicht</translation>
    </message>
    <message>
        <source>odkazy na soubor vedou v kruhu</source>
        <translation>die Verweise auf die Datei bilden eine Schleife</translation>
    </message>
    <message>
        <source>systémová chyba %d</source>
        <translation>Systemfehler %d</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ teď nejde přečíst (%2$@). Mivora ho nepřepíše a načte ho, jakmile to půjde.</source>
        <translation>Die Einstellungsdatei %1$@ lässt sich gerade nicht lesen (%2$@). Mivora überschreibt sie nicht und liest sie, sobald es geht.</translation>
    </message>
    <message>
        <source>Poštovní účet „%@“ není v Mivora povolený.</source>
        <translation>Das E-Mail-Konto „%@“ ist in Mivora nicht aktiviert.</translation>
    </message>
    <message>
        <source>V Mivora není povolený žádný poštovní účet.</source>
        <translation>In Mivora ist kein E-Mail-Konto aktiviert.</translation>
    </message>
    <message>
        <source>Vyber v nastavení Mivora výchozí účet pro odesílání.</source>
        <translation>Wähle in den Mivora-Einstellungen ein Standardkonto zum Senden.</translation>
    </message>
    <message>
        <source>Mail vrátil něco, čemu nerozumím.</source>
        <translation>Mail hat etwas zurückgegeben, das ich nicht verstehe.</translation>
    </message>
    <message>
        <source>Mail operaci odmítl.</source>
        <translation>Mail hat den Vorgang abgelehnt.</translation>
    </message>
    <message>
        <source>Zpráva je pro Apple Mail příliš dlouhá.</source>
        <translation>Die Nachricht ist für Apple Mail zu lang.</translation>
    </message>
    <message>
        <source>Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil.</source>
        <translation>Die Daten für Apple Mail enthalten ungültige Zeichen; das Skript wurde nicht ausgeführt.</translation>
    </message>
    <message>
        <source>Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript).</source>
        <translation>Apple Mail ist hier nicht verfügbar: Das Programm, das es per Skript steuert (osascript), fehlt.</translation>
    </message>
    <message>
        <source>macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a zabezpečení → Automatizace a povol tam Mivora přístup k Mailu.</source>
        <translation>macOS hat die Steuerung der App Mail nicht erlaubt. Öffne Systemeinstellungen → Datenschutz &amp; Sicherheit → Automation und erlaube dort Mivora den Zugriff auf Mail.</translation>
    </message>
    <message>
        <source>Mail neodpověděl včas. Zkus menší počet zpráv.</source>
        <translation>Mail hat nicht rechtzeitig geantwortet. Versuche es mit weniger Nachrichten.</translation>
    </message>
    <message>
        <source>Apple Mail neposkytl podporované automatizační rozhraní.</source>
        <translation>Apple Mail bietet keine unterstützte Automatisierungsschnittstelle.</translation>
    </message>
    <message>
        <source>Neznámá chyba.</source>
        <translation>Unbekannter Fehler.</translation>
    </message>
    <message>
        <source>SMTP účet „%@“ není připojený.</source>
        <translation>Das SMTP-Konto „%@“ ist nicht verbunden.</translation>
    </message>
    <message>
        <source>Chybí heslo k poštovnímu účtu.</source>
        <translation>Das Passwort für das E-Mail-Konto fehlt.</translation>
    </message>
    <message>
        <source>Není nastavený žádný přímý SMTP/IMAP účet.</source>
        <translation>Es ist kein direktes SMTP/IMAP-Konto eingerichtet.</translation>
    </message>
    <message>
        <source>Vyber výchozí SMTP účet nebo řekni jeho název.</source>
        <translation>Wähle ein Standard-SMTP-Konto oder nenne seinen Namen.</translation>
    </message>
    <message>
        <source>Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu.</source>
        <translation>Direktes SMTP kann keine Entwürfe speichern. Verwende für einen Entwurf ein Konto in Apple Mail.</translation>
    </message>
    <message>
        <source>Spojení s poštovním serverem selhalo: %@</source>
        <translation>Die Verbindung zum Mailserver ist fehlgeschlagen: %@</translation>
    </message>
    <message>
        <source>K serveru %@ se nepodařilo připojit: %@</source>
        <translation>Verbindung zum Server %@ nicht möglich: %@</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.</source>
        <translation>Der Server hat die Anmeldung abgelehnt. Prüfe Adresse und Passwort oder das App-Passwort.</translation>
    </message>
    <message>
        <source>E-mailová adresa není platná.</source>
        <translation>Die E-Mail-Adresse ist ungültig.</translation>
    </message>
    <message>
        <source>Server posílal data příliš dlouho.</source>
        <translation>Der Server hat zu lange Daten gesendet.</translation>
    </message>
    <message>
        <source>Server spojení ukončil.</source>
        <translation>Der Server hat die Verbindung beendet.</translation>
    </message>
    <message>
        <source>Spojení bylo zrušeno.</source>
        <translation>Die Verbindung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Server se do 15 sekund nepřipojil.</source>
        <translation>Der Server hat sich nicht innerhalb von 15 Sekunden verbunden.</translation>
    </message>
    <message>
        <source>Server nepřijal data.</source>
        <translation>Der Server hat die Daten nicht angenommen.</translation>
    </message>
    <message>
        <source>Server neodpověděl.</source>
        <translation>Der Server hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš dlouhý řádek.</source>
        <translation>Der Mailserver hat eine zu lange Zeile gesendet.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš velká data.</source>
        <translation>Der Mailserver hat zu viele Daten gesendet.</translation>
    </message>
    <message>
        <source>Server odpověděl: %@</source>
        <translation>Der Server antwortete: %@</translation>
    </message>
    <message>
        <source>SMTP server odpověděl: %@</source>
        <translation>Der SMTP-Server antwortete: %@</translation>
    </message>
    <message>
        <source>Nesrozumitelná odpověď SMTP serveru.</source>
        <translation>Die Antwort des SMTP-Servers ist unverständlich.</translation>
    </message>
    <message>
        <source>Zpráva už ve schránce není.</source>
        <translation>Die Nachricht ist nicht mehr im Postfach.</translation>
    </message>
    <message>
        <source>Doplň název vlastní aplikace.</source>
        <translation>Gib einen Namen für die eigene App ein.</translation>
    </message>
    <message>
        <source>Adresa vlastní aplikace musí být platné HTTPS.</source>
        <translation>Die Adresse der eigenen App muss eine gültige HTTPS-Adresse sein.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila neplatnou odpověď.</source>
        <translation>Die eigene App hat eine ungültige Antwort zurückgegeben.</translation>
    </message>
    <message>
        <source>Vlastní aplikace odmítla přístupový token.</source>
        <translation>Die eigene App hat das Zugriffstoken abgelehnt.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila HTTP %@.</source>
        <translation>Die eigene App hat HTTP %@ zurückgegeben.</translation>
    </message>
    <message>
        <source>Oprávnění ke složce %@ se nepodařilo uložit: %@</source>
        <translation>Die Berechtigung für den Ordner %@ konnte nicht gespeichert werden: %@</translation>
    </message>
    <message>
        <source>Složka musí být zadaná celou cestou.</source>
        <translation>Der Ordner muss mit vollständigem Pfad angegeben werden.</translation>
    </message>
    <message>
        <source>„%@“ není složka.</source>
        <translation>„%@“ ist kein Ordner.</translation>
    </message>
    <message>
        <source>Složku „%@“ se nepodařilo vytvořit.</source>
        <translation>Der Ordner „%@“ konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>Die Notizen können nicht geschrieben werden: Sie enthalten einen Wert, den die Datei nicht speichern kann.</translation>
    </message>
    <message>
        <source>Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>Die Zusammenfassungen können nicht geschrieben werden: Sie enthalten einen Wert, den die Datei nicht speichern kann.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst ani odložit stranou, proto ho nepřepíšu.</source>
        <translation>Die Datei %@ kann weder gelesen noch beiseitegelegt werden, daher wird sie nicht überschrieben.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst, proto je odložený stranou jako %@.</source>
        <translation>Die Datei %@ konnte nicht gelesen werden und wurde daher als %@ beiseitegelegt.</translation>
    </message>
    <message>
        <source>Složku pro soubor %@ nejde vytvořit.</source>
        <translation>Der Ordner für die Datei %@ kann nicht erstellt werden.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde uložit: %@</source>
        <translation>Die Datei %@ kann nicht gespeichert werden: %@</translation>
    </message>
    <message>
        <source>Spouštění po přihlášení se nepodařilo nastavit: %@</source>
        <translation>Der Start bei der Anmeldung konnte nicht eingerichtet werden: %@</translation>
    </message>
    <message>
        <source>cesta k programu nejde zapsat do položky automatického spuštění</source>
        <translation>der Pfad des Programms kann nicht in einen Autostart-Eintrag geschrieben werden</translation>
    </message>
    <message>
        <source>složku %@ nejde vytvořit</source>
        <translation>der Ordner %@ kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>Adresa relaye nedává smysl.</source>
        <translation>Die Relay-Adresse ergibt keinen Sinn.</translation>
    </message>
    <message>
        <source>Relay neodpověděl.</source>
        <translation>Das Relay hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Telefon poslal nekompatibilní párovací zprávu: %@</source>
        <translation>Das Telefon hat eine inkompatible Kopplungsnachricht gesendet: %@</translation>
    </message>
    <message>
        <source>Představení telefonu má neplatný podpis. Nic jsem neuložil.</source>
        <translation>Die Vorstellung des Telefons hat eine ungültige Signatur. Es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>Klíč telefonu nejde použít: %@</source>
        <translation>Der Schlüssel des Telefons ist nicht verwendbar: %@</translation>
    </message>
    <message>
        <source>Během párování se ozval jiný telefon. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Während der Kopplung hat sich ein anderes Telefon gemeldet. Die Kopplung wurde abgebrochen, nichts wurde gespeichert. Versuche es erneut; passiert es wieder, hört jemand mit.</translation>
    </message>
    <message>
        <source>Párování se nepodařilo uložit: %@</source>
        <translation>Die Kopplung konnte nicht gespeichert werden: %@</translation>
    </message>
    <message>
        <source>Relay odmítl požadavek (%@).</source>
        <translation>Das Relay hat die Anfrage abgelehnt (%@).</translation>
    </message>
    <message>
        <source>Relay na adrese %@ neodpověděl.</source>
        <translation>Unter %@ hat kein Relay geantwortet.</translation>
    </message>
    <message>
        <source>Odpověď relaye je příliš velká.</source>
        <translation>Die Antwort des Relays ist zu groß.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen (%@).</source>
        <translation>Der WebSocket wurde geschlossen (%@).</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo načíst: %@</source>
        <translation>Der Aufgabenverlauf konnte nicht geladen werden: %@</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo uložit: %@</source>
        <translation>Der Aufgabenverlauf konnte nicht gespeichert werden: %@</translation>
    </message>
    <message>
        <source>soubor je větší než 8 MB.</source>
        <translation>die Datei ist größer als 8 MB.</translation>
    </message>
    <message>
        <source>soubor nejde přečíst.</source>
        <translation>die Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>soubor není platný JSON.</source>
        <translation>die Datei ist kein gültiges JSON.</translation>
    </message>
    <message>
        <source>soubor neobsahuje seznam úkolů.</source>
        <translation>die Datei enthält keine Aufgabenliste.</translation>
    </message>
    <message>
        <source>úkol č. %@ není záznam.</source>
        <translation>Aufgabe Nr. %@ ist kein Eintrag.</translation>
    </message>
    <message>
        <source>úkolu č. %@ chybí údaj „%@“.</source>
        <translation>bei Aufgabe Nr. %@ fehlt das Feld „%@“.</translation>
    </message>
    <message>
        <source>úkol č. %@ má neplatný údaj „%@“.</source>
        <translation>Aufgabe Nr. %@ hat ein ungültiges Feld „%@“.</translation>
    </message>
    <message>
        <source>Tento úkol ještě nemá relaci, ve které by šlo pokračovat.</source>
        <translation>Diese Aufgabe hat noch keine Sitzung, die sich fortsetzen ließe.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.</source>
        <translation>Die Sitzung konnte nicht geöffnet werden. Prüfe, ob eine aktuelle Claude-App installiert ist.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.</source>
        <translation>Die Sitzung konnte nicht geöffnet werden. Prüfe, ob die Codex-App installiert ist.</translation>
    </message>
    <message>
        <source>Potvrď nebo zamítni v okně Mivora nebo na telefonu.</source>
        <translation>Bestätige oder lehne es im Mivora-Fenster oder auf dem Telefon ab.</translation>
    </message>
    <message>
        <source>Zobrazit žádost</source>
        <translation>Anfrage anzeigen</translation>
    </message>
    <message>
        <source>Potvrzeno: %@</source>
        <translation>Bestätigt: %@</translation>
    </message>
    <message>
        <source>Zamítnuto, neprovede se: %@</source>
        <translation>Abgelehnt, wird nicht ausgeführt: %@</translation>
    </message>
    <message>
        <source>Nepotvrzeno včas, neprovede se: %@</source>
        <translation>Nicht rechtzeitig bestätigt, wird nicht ausgeführt: %@</translation>
    </message>
    <message>
        <source>Čekám na klíčenku</source>
        <translation>Warte auf den Schlüsselbund</translation>
    </message>
    <message>
        <source>Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.</source>
        <translation>Sobald der Schlüsselbund läuft und entsperrt ist, macht Mivora von selbst weiter; eine gespeicherte Kopplung geht dabei nicht verloren.</translation>
    </message>
    <message>
        <source>Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %@</source>
        <translation>Das Telefon ist nicht gekoppelt. Beende Mivora und kopple es dann mit: %@</translation>
    </message>
    <message>
        <source>Párování selhalo: %@</source>
        <translation>Kopplung fehlgeschlagen: %@</translation>
    </message>
    <message>
        <source>Kód: %@</source>
        <translation>Code: %@</translation>
    </message>
    <message>
        <source>Shoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne.</source>
        <translation>Stimmt er mit dem Telefon überein? Enter bestätigt, alles andere heißt nein.</translation>
    </message>
    <message>
        <source>Spárováno.</source>
        <translation>Gekoppelt.</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@</source>
        <translation>Bestätigt, aber die Aktion ist fehlgeschlagen: %@</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@ — %@</source>
        <translation>Bestätigt, aber die Aktion ist fehlgeschlagen: %@ — %@</translation>
    </message>
    <message>
        <source>Zobrazit skryté složky</source>
        <translation>Versteckte Ordner anzeigen</translation>
    </message>
    <message>
        <source>Cesta ke složce</source>
        <translation>Ordnerpfad</translation>
    </message>
    <message>
        <source>Tady žádná složka není: %@</source>
        <translation>Hier ist kein Ordner: %@</translation>
    </message>
    <message>
        <source>Žádný displej není k dispozici; bez oken spusť Mivora s volbou %@.</source>
        <translation>Keine Anzeige gefunden; starte Mivora ohne Fenster mit %@.</translation>
    </message>
    <message>
        <source>Volba %1$@ potřebuje adresu relay, například %2$@.</source>
        <translation>%1$@ braucht eine Relay-Adresse wie %2$@.</translation>
    </message>
    <message>
        <source>V tomto sezení už běží jiná Mivora.</source>
        <translation>In dieser Sitzung läuft bereits ein anderes Mivora.</translation>
    </message>
    <message>
        <source>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Claude Code ist installiert, aber die Anmeldung ist ungültig oder die Prüfung hat nicht geantwortet. Führe im Terminal `claude auth login` aus und klicke dann hier auf Status aktualisieren.</translation>
    </message>
    <message>
        <source>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Codex ist installiert, aber die Anmeldung ist ungültig. Führe im Terminal `codex login` aus und klicke dann hier auf Status aktualisieren.</translation>
    </message>
</context>
</TS>
