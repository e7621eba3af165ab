<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- English texts of the app. Every key is the Czech text itself, so Czech
     needs no table. Placeholders: %@ text, %d integer, %1$@ by position. -->
<TS version="2.1" language="en" sourcelanguage="cs">
<context>
    <name>Mivora</name>
    <message>
        <source>Telefon</source>
        <translation>Phone</translation>
    </message>
    <message>
        <source>Vypnuto</source>
        <translation>Off</translation>
    </message>
    <message>
        <source>Párování neplatí — %@</source>
        <translation>Pairing not valid — %@</translation>
    </message>
    <message>
        <source>%@ spí (%d min)</source>
        <translation>%@ is asleep (%d min)</translation>
    </message>
    <message>
        <source>Připojuji… (%d. pokus)</source>
        <translation>Connecting… (attempt %d)</translation>
    </message>
    <message>
        <source>Připojuji…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>Spojení přerušeno — %@</source>
        <translation>Connection interrupted — %@</translation>
    </message>
    <message>
        <source>Pracuje: %@</source>
        <translation>Working: %@</translation>
    </message>
    <message>
        <source>Nespárováno</source>
        <translation>Not paired</translation>
    </message>
    <message>
        <source>%@ není připojený</source>
        <translation>%@ is not connected</translation>
    </message>
    <message>
        <source>Připraven</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>Mac spí</source>
        <translation>The computer is asleep</translation>
    </message>
    <message>
        <source>Zůstane vzhůru, dokud je v zásuvce</source>
        <translation>Stays awake while plugged in</translation>
    </message>
    <message>
        <source>Na baterii usne — držení vzhůru platí jen při napájení</source>
        <translation>Sleeps on battery — staying awake works only on external power</translation>
    </message>
    <message>
        <source>Po chvíli nečinnosti usne a přestane být dostupný</source>
        <translation>Sleeps after a while of inactivity and can no longer be reached</translation>
    </message>
    <message>
        <source>Spojení bylo uzavřeno.</source>
        <translation>The connection was closed.</translation>
    </message>
    <message>
        <source>Relay odmítl spojení.</source>
        <translation>The relay refused the connection.</translation>
    </message>
    <message>
        <source>Relay ukončil spojení.</source>
        <translation>The relay ended the connection.</translation>
    </message>
    <message>
        <source>Adresu relaye se nepodařilo najít.</source>
        <translation>The relay address could not be found.</translation>
    </message>
    <message>
        <source>Relay neodpověděl včas.</source>
        <translation>The relay did not answer in time.</translation>
    </message>
    <message>
        <source>Síť není dostupná.</source>
        <translation>The network is not available.</translation>
    </message>
    <message>
        <source>Zabezpečené spojení s relayem se nepodařilo navázat.</source>
        <translation>A secure connection to the relay could not be set up.</translation>
    </message>
    <message>
        <source>Spojení přes proxy selhalo.</source>
        <translation>The connection through the proxy failed.</translation>
    </message>
    <message>
        <source>Spojení s relayem selhalo.</source>
        <translation>The connection to the relay failed.</translation>
    </message>
    <message>
        <source>Relay poslal zprávu, které nerozumím.</source>
        <translation>The relay sent a message I do not understand.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen.</source>
        <translation>The WebSocket was closed.</translation>
    </message>
    <message>
        <source>WebSocket se nepodařilo otevřít.</source>
        <translation>The WebSocket could not be opened.</translation>
    </message>
    <message>
        <source>Relay nedokončil přihlášení včas.</source>
        <translation>The relay did not complete the login in time.</translation>
    </message>
    <message>
        <source>Relay neodpověděl na ping (1006).</source>
        <translation>The relay did not answer the ping (1006).</translation>
    </message>
    <message>
        <source>Relay poslal výzvu, kterou nejde podepsat.</source>
        <translation>The relay sent a challenge that cannot be signed.</translation>
    </message>
    <message>
        <source>Události spojení se nestíhají zpracovávat.</source>
        <translation>The connection's events cannot be processed fast enough.</translation>
    </message>
    <message>
        <source>Zprávy od protějšku se nestíhají zpracovávat.</source>
        <translation>Messages from the other device cannot be processed fast enough.</translation>
    </message>
    <message>
        <source>Příliš mnoho nepřečtených rámců.</source>
        <translation>Too many unread frames.</translation>
    </message>
    <message>
        <source>Zařízení bylo odvoláno.</source>
        <translation>The device was revoked.</translation>
    </message>
    <message>
        <source>Mac není dostupný.</source>
        <translation>This computer is not available.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Relay neposlal výzvu.</source>
        <translation>The device is not paired. The relay sent no challenge.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Nečekaná odpověď na přihlášení.</source>
        <translation>The device is not paired. Unexpected answer to the login.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Uložená adresa relaye nedává smysl.</source>
        <translation>The device is not paired. The saved relay address makes no sense.</translation>
    </message>
    <message>
        <source>Nastala neočekávaná chyba.</source>
        <translation>An unexpected error occurred.</translation>
    </message>
    <message>
        <source>Čísla se neshodovala. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>The numbers did not match. I cancelled the pairing and saved nothing. Try again; if it happens again, someone is listening.</translation>
    </message>
    <message>
        <source>Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.</source>
        <translation>First pair Mivora securely with the phone that runs the main app.</translation>
    </message>
    <message>
        <source>Čekám na bezpečné předání OpenAI klíče z iPhonu.</source>
        <translation>Waiting for the OpenAI key to be handed over securely from the phone.</translation>
    </message>
    <message>
        <source>Mivora</source>
        <translation>Mivora</translation>
    </message>
    <message>
        <source>Čeká na potvrzení: %@</source>
        <translation>Waiting for approval: %@</translation>
    </message>
    <message>
        <source>Potvrdit</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Zamítnout</source>
        <translation>Deny</translation>
    </message>
    <message>
        <source>Otevřít nastavení</source>
        <translation>Open Settings</translation>
    </message>
    <message>
        <source>Ukončit Mivora</source>
        <translation>Quit Mivora</translation>
    </message>
    <message>
        <source>Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení.</source>
        <translation>You can confirm here or by voice on the phone. Nothing runs without confirmation — not even after it expires.</translation>
    </message>
    <message>
        <source>Párování s telefonem</source>
        <translation>Pairing with a phone</translation>
    </message>
    <message>
        <source>Spárovaný telefon</source>
        <translation>Paired phone</translation>
    </message>
    <message>
        <source>Potvrzeno %@.</source>
        <translation>Confirmed %@.</translation>
    </message>
    <message>
        <source>Spárovat jiný telefon</source>
        <translation>Pair another phone</translation>
    </message>
    <message>
        <source>Odpojit telefon</source>
        <translation>Unpair phone</translation>
    </message>
    <message>
        <source>Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje.</source>
        <translation>No phone yet. Mivora does nothing on this computer until it is paired.</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>Zobrazit QR kód</source>
        <translation>Show QR code</translation>
    </message>
    <message>
        <source>Zakládám pár…</source>
        <translation>Creating the pair…</translation>
    </message>
    <message>
        <source>Načti tento kód v aplikaci Mivora na telefonu.</source>
        <translation>Scan this code in the Mivora app on your phone.</translation>
    </message>
    <message>
        <source>QR kód se nepodařilo vykreslit.</source>
        <translation>The QR code could not be drawn.</translation>
    </message>
    <message>
        <source>Kód platí do %@. Po vypršení si nech zobrazit nový — krátká platnost je záměr.</source>
        <translation>The code is valid until %@. Once it expires, show a new one — the short validity is intentional.</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Telefon se ozval. Shoduje se tohle číslo s tím na jeho obrazovce?</source>
        <translation>The phone answered. Does this number match the one on its screen?</translation>
    </message>
    <message>
        <source>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je.</source>
        <translation>If the numbers differ, do not confirm. It means someone is between the phone and this computer.</translation>
    </message>
    <message>
        <source>Souhlasí</source>
        <translation>They match</translation>
    </message>
    <message>
        <source>Neshoduje se</source>
        <translation>They don't match</translation>
    </message>
    <message>
        <source>Zkusit znovu</source>
        <translation>Try again</translation>
    </message>
    <message>
        <source>Spojení</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Dostupnost</source>
        <translation>Availability</translation>
    </message>
    <message>
        <source>Spouštět po přihlášení</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>Při napájení udržovat Mivora dostupný</source>
        <translation>Keep Mivora available while on power</translation>
    </message>
    <message>
        <source>Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</source>
        <translation>On battery the computer sleeps regardless of this setting. Preventing sleep without power would drain your laptop in your bag.</translation>
    </message>
    <message>
        <source>Povolené složky</source>
        <translation>Allowed folders</translation>
    </message>
    <message>
        <source>Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou.</source>
        <translation>None. Without an allowed folder Codex and Claude Code have nowhere to work, so they are not offered to the phone at all.</translation>
    </message>
    <message>
        <source>U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu.</source>
        <translation>Access to the folders marked below must be renewed once. Click Add or renew folder and choose them again.</translation>
    </message>
    <message>
        <source>Vyžaduje znovu povolit</source>
        <translation>Needs to be allowed again</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit složku</source>
        <translation>Add or renew folder</translation>
    </message>
    <message>
        <source>Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou.</source>
        <translation>Folders can only be added here. Neither the phone nor the assistant can extend the list.</translation>
    </message>
    <message>
        <source>Povolit</source>
        <translation>Allow</translation>
    </message>
    <message>
        <source>Vyber složky, ve kterých smí Mivora pracovat.</source>
        <translation>Choose the folders Mivora may work in.</translation>
    </message>
    <message>
        <source>Jazyk aplikace a asistentky</source>
        <translation>Language of the app and assistant</translation>
    </message>
    <message>
        <source>Výchozí volba se synchronizuje z hlavního iPhonu.</source>
        <translation>The default is synced from the main phone.</translation>
    </message>
    <message>
        <source>Podle iPhonu</source>
        <translation>Same as phone</translation>
    </message>
    <message>
        <source>Integrace</source>
        <translation>Integrations</translation>
    </message>
    <message>
        <source>Zapni jen služby, které má Mivora na tomto Macu používat.</source>
        <translation>Turn on only the services Mivora should use on this computer.</translation>
    </message>
    <message>
        <source>Obnovit stav</source>
        <translation>Refresh status</translation>
    </message>
    <message>
        <source>Osobní data</source>
        <translation>Personal data</translation>
    </message>
    <message>
        <source>Nástroje Macu</source>
        <translation>Computer tools</translation>
    </message>
    <message>
        <source>Vlastní aplikace</source>
        <translation>Custom apps</translation>
    </message>
    <message>
        <source>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu.</source>
        <translation>The change takes effect from the next voice conversation and is sent securely to the paired phone.</translation>
    </message>
    <message>
        <source>Poznámky Mivora</source>
        <translation>Mivora Notes</translation>
    </message>
    <message numerus="yes">
        <source>%d synchronizováno</source>
        <translation>
            <numerusform>%d note synced</numerusform>
            <numerusform>%d notes synced</numerusform>
        </translation>
    </message>
    <message>
        <source>Soubory</source>
        <translation>Files</translation>
    </message>
    <message numerus="yes">
        <source>%d povolených složek</source>
        <translation>
            <numerusform>%d allowed folder</numerusform>
            <numerusform>%d allowed folders</numerusform>
        </translation>
    </message>
    <message>
        <source>Terminál</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Příkazy jen v povolených složkách</source>
        <translation>Commands only in allowed folders</translation>
    </message>
    <message>
        <source>Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</source>
        <translation>Notes created on the phone appear here after a secure connection and stay available offline.</translation>
    </message>
    <message>
        <source>Souhrny Mivora</source>
        <translation>Mivora Summaries</translation>
    </message>
    <message>
        <source>Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline.</source>
        <translation>Regular summaries created on the phone appear here and stay available offline.</translation>
    </message>
    <message>
        <source>z iPhonu · E2EE</source>
        <translation>from the phone · E2EE</translation>
    </message>
    <message>
        <source>Upraveno %@</source>
        <translation>Edited %@</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Hotovo</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>O aplikaci</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Identifikátor</source>
        <translation>Identifier</translation>
    </message>
    <message>
        <source>Verze aplikace</source>
        <translation>App version</translation>
    </message>
    <message>
        <source>Verze protokolu</source>
        <translation>Protocol version</translation>
    </message>
    <message>
        <source>App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše.</source>
        <translation>Commands from the phone run isolated by bubblewrap: no network, read-only and only in the allowed folders. File access is guarded by the list of allowed folders above.</translation>
    </message>
    <message>
        <source>Poslední úkoly</source>
        <translation>Recent tasks</translation>
    </message>
    <message>
        <source>Vymazat</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Úkoly zadané Codexu nebo Claude přes telefon se objeví tady. Pak v nich můžeš pokračovat jedním kliknutím.</source>
        <translation>Tasks given to Codex or Claude from your phone appear here. You can then continue them with one click.</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Pokračovat v Claude</source>
        <translation>Continue in Claude</translation>
    </message>
    <message>
        <source>Pokračovat v Codexu</source>
        <translation>Continue in Codex</translation>
    </message>
    <message>
        <source>Vymazat historii úkolů?</source>
        <translation>Clear task history?</translation>
    </message>
    <message>
        <source>Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.</source>
        <translation>The tasks stay in Claude and Codex, but Mivora will no longer offer buttons to continue them.</translation>
    </message>
    <message>
        <source>Vymazat historii</source>
        <translation>Clear history</translation>
    </message>
    <message>
        <source>Běží: %@</source>
        <translation>Running: %@</translation>
    </message>
    <message>
        <source>Nainstalováno</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>Nenainstalováno</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>Apple Mail</source>
        <translation>Apple Mail</translation>
    </message>
    <message numerus="yes">
        <source>%d účtů vybráno</source>
        <translation>
            <numerusform>%d account selected</numerusform>
            <numerusform>%d accounts selected</numerusform>
        </translation>
    </message>
    <message>
        <source>Spravovat</source>
        <translation>Manage</translation>
    </message>
    <message>
        <source>Kalendář</source>
        <translation>Calendar</translation>
    </message>
    <message>
        <source>Připomínky</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>Kontakty</source>
        <translation>Contacts</translation>
    </message>
    <message numerus="yes">
        <source>%d kalendářů vybráno</source>
        <translation>
            <numerusform>%d calendar selected</numerusform>
            <numerusform>%d calendars selected</numerusform>
        </translation>
    </message>
    <message>
        <source>Vybrat</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Vybrat kalendáře</source>
        <translation>Choose calendars</translation>
    </message>
    <message>
        <source>Mivora uvidí pouze označené kalendáře.</source>
        <translation>Mivora will only see the calendars you mark.</translation>
    </message>
    <message>
        <source>Výchozí pro nové události</source>
        <translation>Default for new events</translation>
    </message>
    <message>
        <source>Automaticky</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>Povolit přístup</source>
        <translation>Allow access</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit kalendáře ve složce, kterou vybereš. Každá podsložka je jeden kalendář (formát vdir, jako vdirsyncer a khal).</source>
        <translation>Mivora will read and change the calendars in the folder you choose. Each subfolder is one calendar (the vdir format, as in vdirsyncer and khal).</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit připomínky ve složce, kterou vybereš. Každá podsložka je jeden seznam připomínek (formát vdir, jako vdirsyncer a todoman).</source>
        <translation>Mivora will read and change the reminders in the folder you choose. Each subfolder is one reminder list (the vdir format, as in vdirsyncer and todoman).</translation>
    </message>
    <message>
        <source>Mivora bude číst kontakty ve složce, kterou vybereš. Každá podsložka je jeden adresář (formát vdir, jako vdirsyncer a khard).</source>
        <translation>Mivora will read the contacts in the folder you choose. Each subfolder is one address book (the vdir format, as in vdirsyncer and khard).</translation>
    </message>
    <message>
        <source>Výchozí složka</source>
        <translation>Default folder</translation>
    </message>
    <message>
        <source>Nyní používaná složka</source>
        <translation>Folder in use</translation>
    </message>
    <message>
        <source>Použít výchozí složku</source>
        <translation>Use the default folder</translation>
    </message>
    <message>
        <source>Vybrat složku…</source>
        <translation>Choose folder…</translation>
    </message>
    <message>
        <source>Nadřazená složka</source>
        <translation>Parent folder</translation>
    </message>
    <message>
        <source>Otevřít složku</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>Vyber složku na tomto počítači.</source>
        <translation>Choose a folder on this computer.</translation>
    </message>
    <message>
        <source>Mivora zde vidí jen účty přidané přímo do Apple Mailu.</source>
        <translation>Mivora only sees accounts added directly to Apple Mail.</translation>
    </message>
    <message>
        <source>V Apple Mailu není nastavený žádný účet.</source>
        <translation>No account is set up in Apple Mail.</translation>
    </message>
    <message>
        <source>Výchozí účet pro odesílání</source>
        <translation>Default sending account</translation>
    </message>
    <message>
        <source>Není vybrán</source>
        <translation>None selected</translation>
    </message>
    <message>
        <source>Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.</source>
        <translation>Direct mail accounts work without a mail app. Passwords stay in this computer’s keyring (Secret Service).</translation>
    </message>
    <message>
        <source>Zatím není připojený žádný SMTP účet.</source>
        <translation>No SMTP account connected yet.</translation>
    </message>
    <message>
        <source>Přidat účet</source>
        <translation>Add account</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Ověřeno</source>
        <translation>Verified</translation>
    </message>
    <message>
        <source>Přidat SMTP účet</source>
        <translation>Add SMTP account</translation>
    </message>
    <message>
        <source>Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</source>
        <translation>The same details as in the phone app. IMAP uses port 993 and SMTP port 465, encrypted with TLS.</translation>
    </message>
    <message>
        <source>Název účtu</source>
        <translation>Account name</translation>
    </message>
    <message>
        <source>E-mailová adresa</source>
        <translation>Email address</translation>
    </message>
    <message>
        <source>Jméno odesílatele</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>Heslo nebo heslo pro aplikaci</source>
        <translation>Password or app password</translation>
    </message>
    <message>
        <source>Heslo zatím není uložené</source>
        <translation>No password stored yet</translation>
    </message>
    <message>
        <source>Zahodit změny</source>
        <translation>Discard changes</translation>
    </message>
    <message>
        <source>Odstranit účet</source>
        <translation>Delete account</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Uložit a ověřit</source>
        <translation>Save and verify</translation>
    </message>
    <message>
        <source>Kontakty čekají na povolení</source>
        <translation>Contacts are waiting for permission</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům je systémem omezený</source>
        <translation>Access to contacts is restricted by the system</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům byl zamítnut</source>
        <translation>Access to contacts was denied</translation>
    </message>
    <message>
        <source>Kontakty jsou připojené</source>
        <translation>Contacts are connected</translation>
    </message>
    <message>
        <source>Stav kontaktů není známý</source>
        <translation>Contacts status is unknown</translation>
    </message>
    <message>
        <source>Kalendář čeká na povolení</source>
        <translation>The calendar is waiting for permission</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři je systémem omezený</source>
        <translation>Calendar access is restricted by the system</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři byl zamítnut</source>
        <translation>Access to the calendar was denied</translation>
    </message>
    <message>
        <source>Kalendář je připojený</source>
        <translation>The calendar is connected</translation>
    </message>
    <message>
        <source>Kalendář je povolený pouze pro zápis</source>
        <translation>The calendar is allowed for writing only</translation>
    </message>
    <message>
        <source>Stav kalendáře není známý</source>
        <translation>The calendar status is unknown</translation>
    </message>
    <message>
        <source>Připomínky čekají na povolení</source>
        <translation>Reminders are waiting for permission</translation>
    </message>
    <message>
        <source>Přístup k připomínkám je systémem omezený</source>
        <translation>Reminders access is restricted by the system</translation>
    </message>
    <message>
        <source>Přístup k připomínkám byl zamítnut</source>
        <translation>Access to reminders was denied</translation>
    </message>
    <message>
        <source>Připomínky jsou připojené</source>
        <translation>Reminders are connected</translation>
    </message>
    <message>
        <source>Připomínky jsou povolené pouze pro zápis</source>
        <translation>Reminders are allowed for writing only</translation>
    </message>
    <message>
        <source>Stav připomínek není známý</source>
        <translation>The reminders status is unknown</translation>
    </message>
    <message>
        <source>Vyhledávání na webu</source>
        <translation>Web search</translation>
    </message>
    <message>
        <source>Aktuální veřejné informace se zdroji</source>
        <translation>Current public information with sources</translation>
    </message>
    <message>
        <source>Čekám na OpenAI klíč z iPhonu</source>
        <translation>Waiting for the OpenAI key from the phone</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d nástrojů</source>
        <translation>
            <numerusform>%d connected · %d tool</numerusform>
            <numerusform>%d connected · %d tools</numerusform>
        </translation>
    </message>
    <message>
        <source>Připoj vlastní MCP službu přes zabezpečenou HTTPS adresu.</source>
        <translation>Connect your own MCP service through a secure HTTPS address.</translation>
    </message>
    <message>
        <source>Přidat aplikaci</source>
        <translation>Add app</translation>
    </message>
    <message>
        <source>Žádné vlastní aplikace</source>
        <translation>No custom apps</translation>
    </message>
    <message>
        <source>Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.</source>
        <translation>Add your first app here or sync it from the phone.</translation>
    </message>
    <message>
        <source>Synchronizováno z iPhonu</source>
        <translation>Synced from the phone</translation>
    </message>
    <message>
        <source>Přidáno na Macu</source>
        <translation>Added on this computer</translation>
    </message>
    <message>
        <source>Přidat vlastní aplikaci</source>
        <translation>Add custom app</translation>
    </message>
    <message>
        <source>Upravit vlastní aplikaci</source>
        <translation>Edit custom app</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Přístupový token — volitelný</source>
        <translation>Access token — optional</translation>
    </message>
    <message>
        <source>Nový token — ponech prázdné beze změny</source>
        <translation>New token — leave empty to keep it</translation>
    </message>
    <message>
        <source>Token se ukládá pouze do Keychainu tohoto Macu.</source>
        <translation>The token is stored only in this computer’s keyring (Secret Service).</translation>
    </message>
    <message>
        <source>Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.</source>
        <translation>The shortcut could not be registered. In the system settings, set a keyboard shortcut to the command “mivora --voice”.</translation>
    </message>
    <message>
        <source>Hlasový rozhovor Mivora</source>
        <translation>Mivora voice conversation</translation>
    </message>
    <message>
        <source>Připraven — stiskni %@</source>
        <translation>Ready — press %@</translation>
    </message>
    <message>
        <source>Připraven k rozhovoru</source>
        <translation>Ready to talk</translation>
    </message>
    <message>
        <source>Mikrofon je vypnutý</source>
        <translation>Microphone is off</translation>
    </message>
    <message>
        <source>Připojuji hlas…</source>
        <translation>Connecting voice…</translation>
    </message>
    <message>
        <source>Poslouchám, mluv</source>
        <translation>Listening, go ahead</translation>
    </message>
    <message>
        <source>Poslouchám nepřetržitě</source>
        <translation>Listening continuously</translation>
    </message>
    <message>
        <source>Zpracovávám…</source>
        <translation>Thinking…</translation>
    </message>
    <message>
        <source>Odpovídám…</source>
        <translation>Answering…</translation>
    </message>
    <message>
        <source>Hlas potřebuje pozornost</source>
        <translation>Voice needs attention</translation>
    </message>
    <message>
        <source>Ty: %@</source>
        <translation>You: %@</translation>
    </message>
    <message>
        <source>Mivora: %@</source>
        <translation>Mivora: %@</translation>
    </message>
    <message>
        <source>Hlas na Macu</source>
        <translation>Voice on this computer</translation>
    </message>
    <message>
        <source>Mluvit bez držení</source>
        <translation>Talk hands-free</translation>
    </message>
    <message>
        <source>Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.</source>
        <translation>Press %@. The floating conversation stays open until you close it with the cross.</translation>
    </message>
    <message>
        <source>OpenAI klíč bezpečně převzat z iPhonu</source>
        <translation>OpenAI key received securely from the phone</translation>
    </message>
    <message>
        <source>iPhone zůstává hlavní zařízení</source>
        <translation>The phone stays the main device</translation>
    </message>
    <message>
        <source>Otevřít nastavení mikrofonu</source>
        <translation>Open microphone settings</translation>
    </message>
    <message>
        <source>Otevřít nastavení klávesových zkratek</source>
        <translation>Open keyboard shortcut settings</translation>
    </message>
    <message>
        <source>Stiskni zkratku…</source>
        <translation>Press a shortcut…</translation>
    </message>
    <message>
        <source>Klávesová zkratka pro hlas</source>
        <translation>Voice keyboard shortcut</translation>
    </message>
    <message>
        <source>Stisk otevře plovoucí rozhovor nad právě používanou aplikací.</source>
        <translation>Pressing it opens the floating conversation over the app you are using.</translation>
    </message>
    <message>
        <source>Možnosti zkratky</source>
        <translation>Shortcut options</translation>
    </message>
    <message>
        <source>Nahrát vlastní zkratku</source>
        <translation>Record a custom shortcut</translation>
    </message>
    <message>
        <source>Stiskni %@ pro otevření hlasového rozhovoru</source>
        <translation>Press %@ to open the voice conversation</translation>
    </message>
    <message>
        <source>Vypnout mikrofon</source>
        <translation>Turn microphone off</translation>
    </message>
    <message>
        <source>Zapnout mikrofon</source>
        <translation>Turn microphone on</translation>
    </message>
    <message>
        <source>Ukončit rozhovor</source>
        <translation>End conversation</translation>
    </message>
    <message>
        <source>Nejdřív vlož OpenAI API klíč.</source>
        <translation>Enter your OpenAI API key first.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo platnou odpověď.</source>
        <translation>OpenAI did not return a valid response.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo krátkodobý hlasový token.</source>
        <translation>OpenAI did not return a short-lived voice token.</translation>
    </message>
    <message>
        <source>OpenAI API klíč je neplatný nebo nemá oprávnění.</source>
        <translation>The OpenAI API key is invalid or lacks permission.</translation>
    </message>
    <message>
        <source>Na OpenAI účtu došly API kredity.</source>
        <translation>The OpenAI account has run out of API credits.</translation>
    </message>
    <message>
        <source>Hlasová služba vrátila chybu.</source>
        <translation>The voice service returned an error.</translation>
    </message>
    <message>
        <source>Spojení s hlasovou službou selhalo.</source>
        <translation>The connection to the voice service failed.</translation>
    </message>
    <message>
        <source>Hlasová služba ukončila spojení.</source>
        <translation>The voice service closed the connection.</translation>
    </message>
    <message>
        <source>Hlasová služba poslala příliš velkou zprávu.</source>
        <translation>The voice service sent a message that is too large.</translation>
    </message>
    <message>
        <source>Mivora nemá povolený mikrofon. Povol ho v nastavení zvuku nebo soukromí systému.</source>
        <translation>Mivora is not allowed to use the microphone. Allow it in the system’s sound or privacy settings.</translation>
    </message>
    <message>
        <source>Mikrofon se nepodařilo otevřít.</source>
        <translation>The microphone could not be opened.</translation>
    </message>
    <message>
        <source>Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.</source>
        <translation>The keyring is not running: the session has no Secret Service (such as GNOME Keyring or KWallet) to keep Mivora's keys. Start or install a keyring and try again.</translation>
    </message>
    <message>
        <source>Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji (například v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>The keyring is locked, so Mivora can neither read nor store its keys. Unlock it (for example in Passwords and Keys) and try again.</translation>
    </message>
    <message>
        <source>Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to znovu. Podrobnosti jsou v záznamu aplikace.</source>
        <translation>The keyring refused access to Mivora's keys. Check that it is running and unlocked, and try again. The details are in the app's log.</translation>
    </message>
    <message>
        <source>Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji (například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>The keyring has no default collection to keep Mivora's keys in. Create one (for example the Login keyring in Passwords and Keys) and try again.</translation>
    </message>
    <message>
        <source>Přístup je povolený. Po odebrání ho Mivora přestane používat, soubory ve složce zůstanou.</source>
        <translation>Access is allowed. Once removed, Mivora stops using it; the files in the folder stay.</translation>
    </message>
    <message>
        <source>Odebrat přístup</source>
        <translation>Remove access</translation>
    </message>
    <message>
        <source>Služba pro hledání míst</source>
        <translation>Place search service</translation>
    </message>
    <message>
        <source>Připomínky s místem hledají místa ve službě s rozhraním Nominatim, například https://nominatim.openstreetmap.org/search. Bez adresy jsou vypnuté.</source>
        <translation>Reminders with a place look places up in a service with the Nominatim interface, for example https://nominatim.openstreetmap.org/search. Without an address they are off.</translation>
    </message>
    <message>
        <source>Uložit adresu</source>
        <translation>Save address</translation>
    </message>
    <message>
        <source>Adresa musí začínat https:// (http:// jen pro tento počítač).</source>
        <translation>The address must begin with https:// (http:// only for this computer).</translation>
    </message>
    <message>
        <source>Přístup ke složce…</source>
        <translation>Folder access…</translation>
    </message>
    <message>
        <source>Povolit akci na Macu</source>
        <translation>Allow an action on this computer</translation>
    </message>
    <message>
        <source>Odeslat mail</source>
        <translation>Send mail</translation>
    </message>
    <message>
        <source>Odesílatel:</source>
        <translation>From:</translation>
    </message>
    <message>
        <source>Komu:</source>
        <translation>To:</translation>
    </message>
    <message>
        <source>Předmět:</source>
        <translation>Subject:</translation>
    </message>
    <message>
        <source>Pracuje</source>
        <translation>Working</translation>
    </message>
    <message>
        <source>Dokončeno</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Nepodařilo se</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>Přerušeno</source>
        <translation>Interrupted</translation>
    </message>
    <message>
        <source>Žádný účet</source>
        <translation>No account</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno</source>
        <translation>
            <numerusform>%d account connected</numerusform>
            <numerusform>%d accounts connected</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d bez hesla</source>
        <translation>
            <numerusform>%d connected · %d without a password</numerusform>
            <numerusform>%d connected · %d without a password</numerusform>
        </translation>
    </message>
    <message>
        <source>Na tomto počítači není k dispozici</source>
        <translation>Not available on this computer</translation>
    </message>
    <message>
        <source>Párování už neplatí. Spáruj telefon znovu.</source>
        <translation>The pairing is no longer valid. Pair the phone again.</translation>
    </message>
    <message>
        <source>Spárovat znovu</source>
        <translation>Pair again</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením.</source>
        <translation>The settings file %1$@ could not be read. Mivora moved it aside as %2$@ and started with the default settings.</translation>
    </message>
    <message>
        <source>Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá.</source>
        <translation>The settings file %@ can neither be read nor moved aside. Mivora runs with the default settings and saves nothing to it.</translation>
    </message>
    <message>
        <source>Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu.</source>
        <translation>The settings could not be saved to %1$@ (%2$@). The file is unchanged; Mivora will try again.</translation>
    </message>
    <message>
        <source>soubor nejde zamknout pro zápis</source>
        <translation>the file could not be locked for writing</translation>
    </message>
    <message>
        <source>soubor mezitím změnil jiný program a není celý</source>
        <translation>another program changed the file and it is not whole</translation>
    </message>
    <message>
        <source>na disku není místo</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>je vyčerpaná kvóta disku</source>
        <translation>disk quota exceeded</translation>
    </message>
    <message>
        <source>soubor je příliš velký</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>chybí oprávnění</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>disk je jen pro čtení</source>
        <translation>read-only file system</translation>
    </message>
    <message>
        <source>chyba čtení nebo zápisu na disku</source>
        <translation>input/output error on the disk</translation>
    </message>
    <message>
        <source>nový soubor nešlo dát na místo starého</source>
        <translation>the new file could not take the old one's place</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)</source>
        <translation>the file or its folder is protected against changes (chattr +i or +a)</translation>
    </message>
    <message>
        <source>soubor patří jinému uživateli</source>
        <translation>the file belongs to another user</translation>
    </message>
    <message>
        <source>do složky souboru nejde zapisovat</source>
        <translation>the file's folder cannot be written to</translation>
    </message>
    <message>
        <source>složka souboru neexistuje</source>
        <translation>the file's folder does not exist</translation>
    </message>
    <message>
        <source>na místě souboru je složka</source>
        <translation>there is a folder in the file's place</translation>
    </message>
    <message>
        <source>přes soubor je připojený jiný soubor (mount)</source>
        <translation>another file is mounted over the file (mount)</translation>
    </message>
    <message>
        <source>je otevřeno příliš mnoho souborů</source>
        <translation>too many files are open</translation>
    </message>
    <message>
        <source>nedostatek paměti</source>
        <translation>not enough memory</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka neexistuje</source>
        <translation>the file or its folder does not exist</translation>
    </message>
    <message>
        <source>odkazy na soubor vedou v kruhu</source>
        <translation>the links to the file go round in a loop</translation>
    </message>
    <message>
        <source>systémová chyba %d</source>
        <translation>system error %d</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ teď nejde přečíst (%2$@). Mivora ho nepřepíše a načte ho, jakmile to půjde.</source>
        <translation>The settings file %1$@ cannot be read now (%2$@). Mivora does not write over it and reads it as soon as it can.</translation>
    </message>
    <message>
        <source>Poštovní účet „%@“ není v Mivora povolený.</source>
        <translation>The mail account “%@” is not enabled in Mivora.</translation>
    </message>
    <message>
        <source>V Mivora není povolený žádný poštovní účet.</source>
        <translation>No mail account is enabled in Mivora.</translation>
    </message>
    <message>
        <source>Vyber v nastavení Mivora výchozí účet pro odesílání.</source>
        <translation>Choose a default sending account in the Mivora settings.</translation>
    </message>
    <message>
        <source>Mail vrátil něco, čemu nerozumím.</source>
        <translation>Mail returned something I don’t understand.</translation>
    </message>
    <message>
        <source>Mail operaci odmítl.</source>
        <translation>Mail refused the operation.</translation>
    </message>
    <message>
        <source>Zpráva je pro Apple Mail příliš dlouhá.</source>
        <translation>The message is too long for Apple Mail.</translation>
    </message>
    <message>
        <source>Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil.</source>
        <translation>The data for Apple Mail contain invalid characters; the script was not run.</translation>
    </message>
    <message>
        <source>Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript).</source>
        <translation>Apple Mail is not available here: the program that controls it by script (osascript) is missing.</translation>
    </message>
    <message>
        <source>macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a zabezpečení → Automatizace a povol tam Mivora přístup k Mailu.</source>
        <translation>macOS did not allow controlling the Mail app. Open System Settings → Privacy &amp; Security → Automation and allow Mivora to access Mail there.</translation>
    </message>
    <message>
        <source>Mail neodpověděl včas. Zkus menší počet zpráv.</source>
        <translation>Mail did not answer in time. Try fewer messages.</translation>
    </message>
    <message>
        <source>Apple Mail neposkytl podporované automatizační rozhraní.</source>
        <translation>Apple Mail did not offer a supported automation interface.</translation>
    </message>
    <message>
        <source>Neznámá chyba.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>SMTP účet „%@“ není připojený.</source>
        <translation>The SMTP account “%@” is not connected.</translation>
    </message>
    <message>
        <source>Chybí heslo k poštovnímu účtu.</source>
        <translation>The mail account’s password is missing.</translation>
    </message>
    <message>
        <source>Není nastavený žádný přímý SMTP/IMAP účet.</source>
        <translation>No direct SMTP/IMAP account is set up.</translation>
    </message>
    <message>
        <source>Vyber výchozí SMTP účet nebo řekni jeho název.</source>
        <translation>Choose a default SMTP account or say its name.</translation>
    </message>
    <message>
        <source>Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu.</source>
        <translation>Direct SMTP cannot save drafts. Use an Apple Mail account for a draft.</translation>
    </message>
    <message>
        <source>Spojení s poštovním serverem selhalo: %@</source>
        <translation>Connection to the mail server failed: %@</translation>
    </message>
    <message>
        <source>K serveru %@ se nepodařilo připojit: %@</source>
        <translation>Could not connect to the server %@: %@</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.</source>
        <translation>The server refused the login. Check the address and the password or app password.</translation>
    </message>
    <message>
        <source>E-mailová adresa není platná.</source>
        <translation>The email address is not valid.</translation>
    </message>
    <message>
        <source>Server posílal data příliš dlouho.</source>
        <translation>The server took too long sending data.</translation>
    </message>
    <message>
        <source>Server spojení ukončil.</source>
        <translation>The server closed the connection.</translation>
    </message>
    <message>
        <source>Spojení bylo zrušeno.</source>
        <translation>The connection was cancelled.</translation>
    </message>
    <message>
        <source>Server se do 15 sekund nepřipojil.</source>
        <translation>The server did not connect within 15 seconds.</translation>
    </message>
    <message>
        <source>Server nepřijal data.</source>
        <translation>The server did not accept the data.</translation>
    </message>
    <message>
        <source>Server neodpověděl.</source>
        <translation>The server did not answer.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš dlouhý řádek.</source>
        <translation>The mail server sent a line that is too long.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš velká data.</source>
        <translation>The mail server sent too much data.</translation>
    </message>
    <message>
        <source>Server odpověděl: %@</source>
        <translation>The server replied: %@</translation>
    </message>
    <message>
        <source>SMTP server odpověděl: %@</source>
        <translation>The SMTP server replied: %@</translation>
    </message>
    <message>
        <source>Nesrozumitelná odpověď SMTP serveru.</source>
        <translation>The SMTP server’s reply could not be understood.</translation>
    </message>
    <message>
        <source>Zpráva už ve schránce není.</source>
        <translation>The message is no longer in the mailbox.</translation>
    </message>
    <message>
        <source>Doplň název vlastní aplikace.</source>
        <translation>Enter a name for the custom app.</translation>
    </message>
    <message>
        <source>Adresa vlastní aplikace musí být platné HTTPS.</source>
        <translation>The custom app’s address must be a valid HTTPS address.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila neplatnou odpověď.</source>
        <translation>The custom app returned an invalid response.</translation>
    </message>
    <message>
        <source>Vlastní aplikace odmítla přístupový token.</source>
        <translation>The custom app refused the access token.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila HTTP %@.</source>
        <translation>The custom app returned HTTP %@.</translation>
    </message>
    <message>
        <source>Oprávnění ke složce %@ se nepodařilo uložit: %@</source>
        <translation>The permission for the folder %@ could not be saved: %@</translation>
    </message>
    <message>
        <source>Složka musí být zadaná celou cestou.</source>
        <translation>The folder must be given as a full path.</translation>
    </message>
    <message>
        <source>„%@“ není složka.</source>
        <translation>“%@” is not a folder.</translation>
    </message>
    <message>
        <source>Složku „%@“ se nepodařilo vytvořit.</source>
        <translation>The folder “%@” could not be created.</translation>
    </message>
    <message>
        <source>Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>The notes cannot be written: they contain a value the file cannot store.</translation>
    </message>
    <message>
        <source>Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>The summaries cannot be written: they contain a value the file cannot store.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst ani odložit stranou, proto ho nepřepíšu.</source>
        <translation>The file %@ can neither be read nor moved aside, so it will not be overwritten.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst, proto je odložený stranou jako %@.</source>
        <translation>The file %@ could not be read, so it was moved aside as %@.</translation>
    </message>
    <message>
        <source>Složku pro soubor %@ nejde vytvořit.</source>
        <translation>The folder for the file %@ cannot be created.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde uložit: %@</source>
        <translation>The file %@ cannot be saved: %@</translation>
    </message>
    <message>
        <source>Spouštění po přihlášení se nepodařilo nastavit: %@</source>
        <translation>Starting at login could not be set up: %@</translation>
    </message>
    <message>
        <source>cesta k programu nejde zapsat do položky automatického spuštění</source>
        <translation>the program’s path cannot be written into an autostart entry</translation>
    </message>
    <message>
        <source>složku %@ nejde vytvořit</source>
        <translation>the folder %@ cannot be created</translation>
    </message>
    <message>
        <source>Adresa relaye nedává smysl.</source>
        <translation>The relay address makes no sense.</translation>
    </message>
    <message>
        <source>Relay neodpověděl.</source>
        <translation>The relay did not answer.</translation>
    </message>
    <message>
        <source>Telefon poslal nekompatibilní párovací zprávu: %@</source>
        <translation>The phone sent an incompatible pairing message: %@</translation>
    </message>
    <message>
        <source>Představení telefonu má neplatný podpis. Nic jsem neuložil.</source>
        <translation>The phone’s introduction has an invalid signature. Nothing was saved.</translation>
    </message>
    <message>
        <source>Klíč telefonu nejde použít: %@</source>
        <translation>The phone’s key cannot be used: %@</translation>
    </message>
    <message>
        <source>Během párování se ozval jiný telefon. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Another phone answered during pairing. The pairing was cancelled and nothing was saved. Try again; if it happens again, someone is listening.</translation>
    </message>
    <message>
        <source>Párování se nepodařilo uložit: %@</source>
        <translation>The pairing could not be saved: %@</translation>
    </message>
    <message>
        <source>Relay odmítl požadavek (%@).</source>
        <translation>The relay refused the request (%@).</translation>
    </message>
    <message>
        <source>Relay na adrese %@ neodpověděl.</source>
        <translation>No relay answered at %@.</translation>
    </message>
    <message>
        <source>Odpověď relaye je příliš velká.</source>
        <translation>The relay’s reply is too large.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen (%@).</source>
        <translation>The WebSocket was closed (%@).</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo načíst: %@</source>
        <translation>The task history could not be loaded: %@</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo uložit: %@</source>
        <translation>The task history could not be saved: %@</translation>
    </message>
    <message>
        <source>soubor je větší než 8 MB.</source>
        <translation>the file is larger than 8 MB.</translation>
    </message>
    <message>
        <source>soubor nejde přečíst.</source>
        <translation>the file cannot be read.</translation>
    </message>
    <message>
        <source>soubor není platný JSON.</source>
        <translation>the file is not valid JSON.</translation>
    </message>
    <message>
        <source>soubor neobsahuje seznam úkolů.</source>
        <translation>the file does not contain a task list.</translation>
    </message>
    <message>
        <source>úkol č. %@ není záznam.</source>
        <translation>task no. %@ is not a record.</translation>
    </message>
    <message>
        <source>úkolu č. %@ chybí údaj „%@“.</source>
        <translation>task no. %@ is missing the field “%@”.</translation>
    </message>
    <message>
        <source>úkol č. %@ má neplatný údaj „%@“.</source>
        <translation>task no. %@ has an invalid field “%@”.</translation>
    </message>
    <message>
        <source>Tento úkol ještě nemá relaci, ve které by šlo pokračovat.</source>
        <translation>This task has no session to continue yet.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.</source>
        <translation>The session could not be opened. Check that an up-to-date Claude app is installed.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.</source>
        <translation>The session could not be opened. Check that the Codex app is installed.</translation>
    </message>
    <message>
        <source>Potvrď nebo zamítni v okně Mivora nebo na telefonu.</source>
        <translation>Approve or refuse it in the Mivora window or on the phone.</translation>
    </message>
    <message>
        <source>Zobrazit žádost</source>
        <translation>Show request</translation>
    </message>
    <message>
        <source>Potvrzeno: %@</source>
        <translation>Approved: %@</translation>
    </message>
    <message>
        <source>Zamítnuto, neprovede se: %@</source>
        <translation>Refused, not carried out: %@</translation>
    </message>
    <message>
        <source>Nepotvrzeno včas, neprovede se: %@</source>
        <translation>Not approved in time, not carried out: %@</translation>
    </message>
    <message>
        <source>Čekám na klíčenku</source>
        <translation>Waiting for the keyring</translation>
    </message>
    <message>
        <source>Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.</source>
        <translation>Once the keyring is running and unlocked, Mivora carries on by itself; a stored pairing is not lost.</translation>
    </message>
    <message>
        <source>Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %@</source>
        <translation>The phone is not paired. Quit Mivora, then pair it with: %@</translation>
    </message>
    <message>
        <source>Párování selhalo: %@</source>
        <translation>Pairing failed: %@</translation>
    </message>
    <message>
        <source>Kód: %@</source>
        <translation>Code: %@</translation>
    </message>
    <message>
        <source>Shoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne.</source>
        <translation>Does it match the phone? Enter confirms; anything else means no.</translation>
    </message>
    <message>
        <source>Spárováno.</source>
        <translation>Paired.</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@</source>
        <translation>Approved, but the action failed: %@</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@ — %@</source>
        <translation>Approved, but the action failed: %@ — %@</translation>
    </message>
    <message>
        <source>Zobrazit skryté složky</source>
        <translation>Show hidden folders</translation>
    </message>
    <message>
        <source>Cesta ke složce</source>
        <translation>Folder path</translation>
    </message>
    <message>
        <source>Tady žádná složka není: %@</source>
        <translation>No folder here: %@</translation>
    </message>
    <message>
        <source>Žádný displej není k dispozici; bez oken spusť Mivora s volbou %@.</source>
        <translation>No display found; run Mivora with %@ to go without windows.</translation>
    </message>
    <message>
        <source>Volba %1$@ potřebuje adresu relay, například %2$@.</source>
        <translation>%1$@ needs a relay address such as %2$@.</translation>
    </message>
    <message>
        <source>V tomto sezení už běží jiná Mivora.</source>
        <translation>Another Mivora is already running in this session.</translation>
    </message>
    <message>
        <source>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Claude Code is installed, but its login is not valid or the check did not answer. Run `claude auth login` in a terminal, then click Refresh status here.</translation>
    </message>
    <message>
        <source>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Codex is installed, but its login is not valid. Run `codex login` in a terminal, then click Refresh status here.</translation>
    </message>
</context>
</TS>
