<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- French texts of the app. Every key is the Czech text itself, so Czech
     needs no table. Placeholders: %@ text, %d integer, %1$@ by position. -->
<TS version="2.1" language="fr" sourcelanguage="cs">
<context>
    <name>Mivora</name>
    <message>
        <source>Telefon</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Vypnuto</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Párování neplatí — %@</source>
        <translation>Jumelage non valide — %@</translation>
    </message>
    <message>
        <source>%@ spí (%d min)</source>
        <translation>%@ est en veille (%d min)</translation>
    </message>
    <message>
        <source>Připojuji… (%d. pokus)</source>
        <translation>Connexion… (tentative %d)</translation>
    </message>
    <message>
        <source>Připojuji…</source>
        <translation>Connexion…</translation>
    </message>
    <message>
        <source>Spojení přerušeno — %@</source>
        <translation>Connexion interrompue — %@</translation>
    </message>
    <message>
        <source>Pracuje: %@</source>
        <translation>En cours : %@</translation>
    </message>
    <message>
        <source>Nespárováno</source>
        <translation>Non jumelé</translation>
    </message>
    <message>
        <source>%@ není připojený</source>
        <translation>%@ n’est pas connecté</translation>
    </message>
    <message>
        <source>Připraven</source>
        <translation>Prêt</translation>
    </message>
    <message>
        <source>Mac spí</source>
        <translation>L’ordinateur est en veille</translation>
    </message>
    <message>
        <source>Zůstane vzhůru, dokud je v zásuvce</source>
        <translation>Reste actif tant qu’il est branché</translation>
    </message>
    <message>
        <source>Na baterii usne — držení vzhůru platí jen při napájení</source>
        <translation>Se met en veille sur batterie — rester actif ne vaut que sur secteur</translation>
    </message>
    <message>
        <source>Po chvíli nečinnosti usne a přestane být dostupný</source>
        <translation>Se met en veille après un moment d’inactivité et n’est plus joignable</translation>
    </message>
    <message>
        <source>Spojení bylo uzavřeno.</source>
        <translation>La connexion a été fermée.</translation>
    </message>
    <message>
        <source>Relay odmítl spojení.</source>
        <translation>Le relais a refusé la connexion.</translation>
    </message>
    <message>
        <source>Relay ukončil spojení.</source>
        <translation>Le relais a mis fin à la connexion.</translation>
    </message>
    <message>
        <source>Adresu relaye se nepodařilo najít.</source>
        <translation>L’adresse du relais est introuvable.</translation>
    </message>
    <message>
        <source>Relay neodpověděl včas.</source>
        <translation>Le relais n’a pas répondu à temps.</translation>
    </message>
    <message>
        <source>Síť není dostupná.</source>
        <translation>Le réseau n’est pas disponible.</translation>
    </message>
    <message>
        <source>Zabezpečené spojení s relayem se nepodařilo navázat.</source>
        <translation>Impossible d’établir une connexion sécurisée avec le relais.</translation>
    </message>
    <message>
        <source>Spojení přes proxy selhalo.</source>
        <translation>La connexion via le proxy a échoué.</translation>
    </message>
    <message>
        <source>Spojení s relayem selhalo.</source>
        <translation>La connexion au relais a échoué.</translation>
    </message>
    <message>
        <source>Relay poslal zprávu, které nerozumím.</source>
        <translation>Le relais a envoyé un message que je ne comprends pas.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen.</source>
        <translation>Le WebSocket a été fermé.</translation>
    </message>
    <message>
        <source>WebSocket se nepodařilo otevřít.</source>
        <translation>Impossible d’ouvrir le WebSocket.</translation>
    </message>
    <message>
        <source>Relay nedokončil přihlášení včas.</source>
        <translation>Le relais n’a pas terminé l’authentification à temps.</translation>
    </message>
    <message>
        <source>Relay neodpověděl na ping (1006).</source>
        <translation>Le relais n’a pas répondu au ping (1006).</translation>
    </message>
    <message>
        <source>Relay poslal výzvu, kterou nejde podepsat.</source>
        <translation>Le relais a envoyé un défi impossible à signer.</translation>
    </message>
    <message>
        <source>Události spojení se nestíhají zpracovávat.</source>
        <translation>Les événements de la connexion ne peuvent pas être traités assez vite.</translation>
    </message>
    <message>
        <source>Zprávy od protějšku se nestíhají zpracovávat.</source>
        <translation>Les messages de l’autre appareil ne peuvent pas être traités assez vite.</translation>
    </message>
    <message>
        <source>Příliš mnoho nepřečtených rámců.</source>
        <translation>Trop de trames non lues.</translation>
    </message>
    <message>
        <source>Zařízení bylo odvoláno.</source>
        <translation>L’appareil a été révoqué.</translation>
    </message>
    <message>
        <source>Mac není dostupný.</source>
        <translation>Cet ordinateur n’est pas disponible.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Relay neposlal výzvu.</source>
        <translation>L’appareil n’est pas jumelé. Le relais n’a envoyé aucun défi.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Nečekaná odpověď na přihlášení.</source>
        <translation>L’appareil n’est pas jumelé. Réponse inattendue à l’authentification.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Uložená adresa relaye nedává smysl.</source>
        <translation>L’appareil n’est pas jumelé. L’adresse enregistrée du relais n’est pas valide.</translation>
    </message>
    <message>
        <source>Nastala neočekávaná chyba.</source>
        <translation>Une erreur inattendue s’est produite.</translation>
    </message>
    <message>
        <source>Čísla se neshodovala. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Les nombres ne correspondaient pas. J’ai annulé le jumelage sans rien enregistrer. Réessayez ; si cela se reproduit, quelqu’un écoute.</translation>
    </message>
    <message>
        <source>Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.</source>
        <translation>Jumelez d’abord Mivora de façon sécurisée avec le téléphone qui exécute l’app principale.</translation>
    </message>
    <message>
        <source>Čekám na bezpečné předání OpenAI klíče z iPhonu.</source>
        <translation>En attente de la transmission sécurisée de la clé OpenAI depuis le téléphone.</translation>
    </message>
    <message>
        <source>Mivora</source>
        <translation>Mivora</translation>
    </message>
    <message>
        <source>Čeká na potvrzení: %@</source>
        <translation>En attente de confirmation : %@</translation>
    </message>
    <message>
        <source>Potvrdit</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Zamítnout</source>
        <translation>Refuser</translation>
    </message>
    <message>
        <source>Otevřít nastavení</source>
        <translation>Ouvrir les réglages</translation>
    </message>
    <message>
        <source>Ukončit Mivora</source>
        <translation>Quitter Mivora</translation>
    </message>
    <message>
        <source>Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení.</source>
        <translation>Vous pouvez confirmer ici ou à la voix sur le téléphone. Rien n’est exécuté sans confirmation — même après expiration.</translation>
    </message>
    <message>
        <source>Párování s telefonem</source>
        <translation>Jumelage avec un téléphone</translation>
    </message>
    <message>
        <source>Spárovaný telefon</source>
        <translation>Téléphone jumelé</translation>
    </message>
    <message>
        <source>Potvrzeno %@.</source>
        <translation>Confirmé le %@.</translation>
    </message>
    <message>
        <source>Spárovat jiný telefon</source>
        <translation>Jumeler un autre téléphone</translation>
    </message>
    <message>
        <source>Odpojit telefon</source>
        <translation>Dissocier le téléphone</translation>
    </message>
    <message>
        <source>Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje.</source>
        <translation>Pas encore de téléphone. Mivora ne fait rien sur cet ordinateur tant qu’il n’est pas jumelé.</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Relais</translation>
    </message>
    <message>
        <source>Zobrazit QR kód</source>
        <translation>Afficher le code QR</translation>
    </message>
    <message>
        <source>Zakládám pár…</source>
        <translation>Création de la paire…</translation>
    </message>
    <message>
        <source>Načti tento kód v aplikaci Mivora na telefonu.</source>
        <translation>Scannez ce code dans l’app Mivora sur votre téléphone.</translation>
    </message>
    <message>
        <source>QR kód se nepodařilo vykreslit.</source>
        <translation>Impossible d’afficher le code QR.</translation>
    </message>
    <message>
        <source>Kód platí do %@. Po vypršení si nech zobrazit nový — krátká platnost je záměr.</source>
        <translation>Le code est valable jusqu’à %@. Ensuite, affichez-en un nouveau — la courte validité est voulue.</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Telefon se ozval. Shoduje se tohle číslo s tím na jeho obrazovce?</source>
        <translation>Le téléphone a répondu. Ce nombre correspond-il à celui affiché sur son écran ?</translation>
    </message>
    <message>
        <source>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je.</source>
        <translation>Si les nombres diffèrent, ne confirmez pas. Cela signifie que quelqu’un se trouve entre le téléphone et cet ordinateur.</translation>
    </message>
    <message>
        <source>Souhlasí</source>
        <translation>Ils correspondent</translation>
    </message>
    <message>
        <source>Neshoduje se</source>
        <translation>Ils ne correspondent pas</translation>
    </message>
    <message>
        <source>Zkusit znovu</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Spojení</source>
        <translation>Connexion</translation>
    </message>
    <message>
        <source>Dostupnost</source>
        <translation>Disponibilité</translation>
    </message>
    <message>
        <source>Spouštět po přihlášení</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message>
        <source>Při napájení udržovat Mivora dostupný</source>
        <translation>Garder Mivora joignable sur secteur</translation>
    </message>
    <message>
        <source>Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</source>
        <translation>Sur batterie, l’ordinateur se met en veille quel que soit ce réglage. Empêcher la veille sans alimentation viderait votre portable dans votre sac.</translation>
    </message>
    <message>
        <source>Povolené složky</source>
        <translation>Dossiers autorisés</translation>
    </message>
    <message>
        <source>Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou.</source>
        <translation>Aucun. Sans dossier autorisé, Codex et Claude Code n’ont nulle part où travailler ; ils ne sont donc pas proposés au téléphone.</translation>
    </message>
    <message>
        <source>U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu.</source>
        <translation>L’accès aux dossiers signalés ci-dessous doit être renouvelé une fois. Cliquez sur Ajouter ou renouveler un dossier et sélectionnez-les à nouveau.</translation>
    </message>
    <message>
        <source>Vyžaduje znovu povolit</source>
        <translation>À autoriser de nouveau</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit složku</source>
        <translation>Ajouter ou renouveler un dossier</translation>
    </message>
    <message>
        <source>Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou.</source>
        <translation>Les dossiers ne peuvent être ajoutés qu’ici. Ni le téléphone ni l’assistante ne peuvent allonger la liste.</translation>
    </message>
    <message>
        <source>Povolit</source>
        <translation>Autoriser</translation>
    </message>
    <message>
        <source>Vyber složky, ve kterých smí Mivora pracovat.</source>
        <translation>Choisissez les dossiers dans lesquels Mivora peut travailler.</translation>
    </message>
    <message>
        <source>Jazyk aplikace a asistentky</source>
        <translation>Langue de l’app et de l’assistante</translation>
    </message>
    <message>
        <source>Výchozí volba se synchronizuje z hlavního iPhonu.</source>
        <translation>Le choix par défaut est synchronisé depuis le téléphone principal.</translation>
    </message>
    <message>
        <source>Podle iPhonu</source>
        <translation>Comme le téléphone</translation>
    </message>
    <message>
        <source>Integrace</source>
        <translation>Intégrations</translation>
    </message>
    <message>
        <source>Zapni jen služby, které má Mivora na tomto Macu používat.</source>
        <translation>Activez uniquement les services que Mivora doit utiliser sur cet ordinateur.</translation>
    </message>
    <message>
        <source>Obnovit stav</source>
        <translation>Actualiser l’état</translation>
    </message>
    <message>
        <source>Osobní data</source>
        <translation>Données personnelles</translation>
    </message>
    <message>
        <source>Nástroje Macu</source>
        <translation>Outils de l’ordinateur</translation>
    </message>
    <message>
        <source>Vlastní aplikace</source>
        <translation>Apps personnalisées</translation>
    </message>
    <message>
        <source>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu.</source>
        <translation>Le changement prend effet à la prochaine conversation vocale et est transmis de façon sécurisée au téléphone jumelé.</translation>
    </message>
    <message>
        <source>Poznámky Mivora</source>
        <translation>Notes Mivora</translation>
    </message>
    <message numerus="yes">
        <source>%d synchronizováno</source>
        <translation>
            <numerusform>%d note synchronisée</numerusform>
            <numerusform>%d notes synchronisées</numerusform>
        </translation>
    </message>
    <message>
        <source>Soubory</source>
        <translation>Fichiers</translation>
    </message>
    <message numerus="yes">
        <source>%d povolených složek</source>
        <translation>
            <numerusform>%d dossier autorisé</numerusform>
            <numerusform>%d dossiers autorisés</numerusform>
        </translation>
    </message>
    <message>
        <source>Terminál</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Příkazy jen v povolených složkách</source>
        <translation>Commandes uniquement dans les dossiers autorisés</translation>
    </message>
    <message>
        <source>Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</source>
        <translation>Les notes créées sur le téléphone apparaissent ici après une connexion sécurisée et restent disponibles hors ligne.</translation>
    </message>
    <message>
        <source>Souhrny Mivora</source>
        <translation>Résumés Mivora</translation>
    </message>
    <message>
        <source>Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline.</source>
        <translation>Les résumés réguliers créés sur le téléphone apparaissent ici et restent disponibles hors ligne.</translation>
    </message>
    <message>
        <source>z iPhonu · E2EE</source>
        <translation>depuis le téléphone · E2EE</translation>
    </message>
    <message>
        <source>Upraveno %@</source>
        <translation>Modifié le %@</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Copier</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Hotovo</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>O aplikaci</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Appareil</translation>
    </message>
    <message>
        <source>Identifikátor</source>
        <translation>Identifiant</translation>
    </message>
    <message>
        <source>Verze aplikace</source>
        <translation>Version de l’app</translation>
    </message>
    <message>
        <source>Verze protokolu</source>
        <translation>Version du protocole</translation>
    </message>
    <message>
        <source>App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše.</source>
        <translation>Les commandes du téléphone s’exécutent isolées par bubblewrap : sans réseau, en lecture seule et uniquement dans les dossiers autorisés. L’accès aux fichiers est limité par la liste des dossiers autorisés ci-dessus.</translation>
    </message>
    <message>
        <source>Poslední úkoly</source>
        <translation>Tâches récentes</translation>
    </message>
    <message>
        <source>Vymazat</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <source>Úkoly zadané Codexu nebo Claude přes telefon se objeví tady. Pak v nich můžeš pokračovat jedním kliknutím.</source>
        <translation>Les tâches confiées à Codex ou à Claude depuis le téléphone apparaissent ici. Vous pouvez ensuite les reprendre en un clic.</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Pokračovat v Claude</source>
        <translation>Continuer dans Claude</translation>
    </message>
    <message>
        <source>Pokračovat v Codexu</source>
        <translation>Continuer dans Codex</translation>
    </message>
    <message>
        <source>Vymazat historii úkolů?</source>
        <translation>Effacer l’historique des tâches ?</translation>
    </message>
    <message>
        <source>Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.</source>
        <translation>Les tâches restent dans Claude et Codex, mais Mivora ne proposera plus de boutons pour les reprendre.</translation>
    </message>
    <message>
        <source>Vymazat historii</source>
        <translation>Effacer l’historique</translation>
    </message>
    <message>
        <source>Běží: %@</source>
        <translation>En cours : %@</translation>
    </message>
    <message>
        <source>Nainstalováno</source>
        <translation>Installé</translation>
    </message>
    <message>
        <source>Nenainstalováno</source>
        <translation>Non installé</translation>
    </message>
    <message>
        <source>Apple Mail</source>
        <translation>Apple Mail</translation>
    </message>
    <message numerus="yes">
        <source>%d účtů vybráno</source>
        <translation>
            <numerusform>%d compte sélectionné</numerusform>
            <numerusform>%d comptes sélectionnés</numerusform>
        </translation>
    </message>
    <message>
        <source>Spravovat</source>
        <translation>Gérer</translation>
    </message>
    <message>
        <source>Kalendář</source>
        <translation>Calendrier</translation>
    </message>
    <message>
        <source>Připomínky</source>
        <translation>Rappels</translation>
    </message>
    <message>
        <source>Kontakty</source>
        <translation>Contacts</translation>
    </message>
    <message numerus="yes">
        <source>%d kalendářů vybráno</source>
        <translation>
            <numerusform>%d calendrier sélectionné</numerusform>
            <numerusform>%d calendriers sélectionnés</numerusform>
        </translation>
    </message>
    <message>
        <source>Vybrat</source>
        <translation>Choisir</translation>
    </message>
    <message>
        <source>Vybrat kalendáře</source>
        <translation>Choisir les calendriers</translation>
    </message>
    <message>
        <source>Mivora uvidí pouze označené kalendáře.</source>
        <translation>Mivora ne verra que les calendriers cochés.</translation>
    </message>
    <message>
        <source>Výchozí pro nové události</source>
        <translation>Par défaut pour les nouveaux événements</translation>
    </message>
    <message>
        <source>Automaticky</source>
        <translation>Automatique</translation>
    </message>
    <message>
        <source>Povolit přístup</source>
        <translation>Autoriser l’accès</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit kalendáře ve složce, kterou vybereš. Každá podsložka je jeden kalendář (formát vdir, jako vdirsyncer a khal).</source>
        <translation>Mivora lira et modifiera les calendriers du dossier que vous choisissez. Chaque sous-dossier est un calendrier (format vdir, comme vdirsyncer et khal).</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit připomínky ve složce, kterou vybereš. Každá podsložka je jeden seznam připomínek (formát vdir, jako vdirsyncer a todoman).</source>
        <translation>Mivora lira et modifiera les rappels du dossier que vous choisissez. Chaque sous-dossier est une liste de rappels (format vdir, comme vdirsyncer et todoman).</translation>
    </message>
    <message>
        <source>Mivora bude číst kontakty ve složce, kterou vybereš. Každá podsložka je jeden adresář (formát vdir, jako vdirsyncer a khard).</source>
        <translation>Mivora lira les contacts du dossier que vous choisissez. Chaque sous-dossier est un carnet d’adresses (format vdir, comme vdirsyncer et khard).</translation>
    </message>
    <message>
        <source>Výchozí složka</source>
        <translation>Dossier par défaut</translation>
    </message>
    <message>
        <source>Nyní používaná složka</source>
        <translation>Dossier utilisé actuellement</translation>
    </message>
    <message>
        <source>Použít výchozí složku</source>
        <translation>Utiliser le dossier par défaut</translation>
    </message>
    <message>
        <source>Vybrat složku…</source>
        <translation>Choisir un dossier…</translation>
    </message>
    <message>
        <source>Nadřazená složka</source>
        <translation>Dossier parent</translation>
    </message>
    <message>
        <source>Otevřít složku</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>Vyber složku na tomto počítači.</source>
        <translation>Choisissez un dossier sur cet ordinateur.</translation>
    </message>
    <message>
        <source>Mivora zde vidí jen účty přidané přímo do Apple Mailu.</source>
        <translation>Mivora ne voit ici que les comptes ajoutés directement dans Apple Mail.</translation>
    </message>
    <message>
        <source>V Apple Mailu není nastavený žádný účet.</source>
        <translation>Aucun compte n'est configuré dans Apple Mail.</translation>
    </message>
    <message>
        <source>Výchozí účet pro odesílání</source>
        <translation>Compte d'envoi par défaut</translation>
    </message>
    <message>
        <source>Není vybrán</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.</source>
        <translation>Les comptes de messagerie directs fonctionnent sans application de messagerie. Les mots de passe restent dans le trousseau (Secret Service) de cet ordinateur.</translation>
    </message>
    <message>
        <source>Zatím není připojený žádný SMTP účet.</source>
        <translation>Aucun compte SMTP connecté pour l'instant.</translation>
    </message>
    <message>
        <source>Přidat účet</source>
        <translation>Ajouter un compte</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Ověřeno</source>
        <translation>Vérifié</translation>
    </message>
    <message>
        <source>Přidat SMTP účet</source>
        <translation>Ajouter un compte SMTP</translation>
    </message>
    <message>
        <source>Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</source>
        <translation>Les mêmes informations que dans l’app du téléphone. IMAP utilise le port 993 et SMTP le port 465, chiffrés avec TLS.</translation>
    </message>
    <message>
        <source>Název účtu</source>
        <translation>Nom du compte</translation>
    </message>
    <message>
        <source>E-mailová adresa</source>
        <translation>Adresse e-mail</translation>
    </message>
    <message>
        <source>Jméno odesílatele</source>
        <translation>Nom de l'expéditeur</translation>
    </message>
    <message>
        <source>Heslo nebo heslo pro aplikaci</source>
        <translation>Mot de passe ou mot de passe d'app</translation>
    </message>
    <message>
        <source>Heslo zatím není uložené</source>
        <translation>Aucun mot de passe enregistré pour l’instant</translation>
    </message>
    <message>
        <source>Zahodit změny</source>
        <translation>Abandonner les modifications</translation>
    </message>
    <message>
        <source>Odstranit účet</source>
        <translation>Supprimer le compte</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Uložit a ověřit</source>
        <translation>Enregistrer et vérifier</translation>
    </message>
    <message>
        <source>Kontakty čekají na povolení</source>
        <translation>Les contacts attendent l’autorisation</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům je systémem omezený</source>
        <translation>L’accès aux contacts est restreint par le système</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům byl zamítnut</source>
        <translation>L’accès aux contacts a été refusé</translation>
    </message>
    <message>
        <source>Kontakty jsou připojené</source>
        <translation>Les contacts sont connectés</translation>
    </message>
    <message>
        <source>Stav kontaktů není známý</source>
        <translation>L’état des contacts est inconnu</translation>
    </message>
    <message>
        <source>Kalendář čeká na povolení</source>
        <translation>Le calendrier attend l’autorisation</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři je systémem omezený</source>
        <translation>L’accès au calendrier est restreint par le système</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři byl zamítnut</source>
        <translation>L’accès au calendrier a été refusé</translation>
    </message>
    <message>
        <source>Kalendář je připojený</source>
        <translation>Le calendrier est connecté</translation>
    </message>
    <message>
        <source>Kalendář je povolený pouze pro zápis</source>
        <translation>Le calendrier est autorisé en écriture seule</translation>
    </message>
    <message>
        <source>Stav kalendáře není známý</source>
        <translation>L’état du calendrier est inconnu</translation>
    </message>
    <message>
        <source>Připomínky čekají na povolení</source>
        <translation>Les rappels attendent l’autorisation</translation>
    </message>
    <message>
        <source>Přístup k připomínkám je systémem omezený</source>
        <translation>L’accès aux rappels est restreint par le système</translation>
    </message>
    <message>
        <source>Přístup k připomínkám byl zamítnut</source>
        <translation>L’accès aux rappels a été refusé</translation>
    </message>
    <message>
        <source>Připomínky jsou připojené</source>
        <translation>Les rappels sont connectés</translation>
    </message>
    <message>
        <source>Připomínky jsou povolené pouze pro zápis</source>
        <translation>Les rappels sont autorisés en écriture seule</translation>
    </message>
    <message>
        <source>Stav připomínek není známý</source>
        <translation>L’état des rappels est inconnu</translation>
    </message>
    <message>
        <source>Vyhledávání na webu</source>
        <translation>Recherche web</translation>
    </message>
    <message>
        <source>Aktuální veřejné informace se zdroji</source>
        <translation>Informations publiques à jour avec sources</translation>
    </message>
    <message>
        <source>Čekám na OpenAI klíč z iPhonu</source>
        <translation>En attente de la clé OpenAI du téléphone</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d nástrojů</source>
        <translation>
            <numerusform>%d en ligne · %d outil</numerusform>
            <numerusform>%d en ligne · %d outils</numerusform>
        </translation>
    </message>
    <message>
        <source>Připoj vlastní MCP službu přes zabezpečenou HTTPS adresu.</source>
        <translation>Connectez votre propre service MCP via une adresse HTTPS sécurisée.</translation>
    </message>
    <message>
        <source>Přidat aplikaci</source>
        <translation>Ajouter une app</translation>
    </message>
    <message>
        <source>Žádné vlastní aplikace</source>
        <translation>Aucune app personnalisée</translation>
    </message>
    <message>
        <source>Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.</source>
        <translation>Ajoutez votre première app ici ou synchronisez-la depuis le téléphone.</translation>
    </message>
    <message>
        <source>Synchronizováno z iPhonu</source>
        <translation>Synchronisé depuis le téléphone</translation>
    </message>
    <message>
        <source>Přidáno na Macu</source>
        <translation>Ajouté sur cet ordinateur</translation>
    </message>
    <message>
        <source>Přidat vlastní aplikaci</source>
        <translation>Ajouter une app personnalisée</translation>
    </message>
    <message>
        <source>Upravit vlastní aplikaci</source>
        <translation>Modifier l’app personnalisée</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Přístupový token — volitelný</source>
        <translation>Jeton d’accès — facultatif</translation>
    </message>
    <message>
        <source>Nový token — ponech prázdné beze změny</source>
        <translation>Nouveau jeton — laissez vide pour le conserver</translation>
    </message>
    <message>
        <source>Token se ukládá pouze do Keychainu tohoto Macu.</source>
        <translation>Le jeton est enregistré uniquement dans le trousseau (Secret Service) de cet ordinateur.</translation>
    </message>
    <message>
        <source>Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.</source>
        <translation>Le raccourci n’a pas pu être enregistré. Dans les réglages du système, attribuez un raccourci clavier à la commande « mivora --voice ».</translation>
    </message>
    <message>
        <source>Hlasový rozhovor Mivora</source>
        <translation>Conversation vocale Mivora</translation>
    </message>
    <message>
        <source>Připraven — stiskni %@</source>
        <translation>Prêt — appuyez sur %@</translation>
    </message>
    <message>
        <source>Připraven k rozhovoru</source>
        <translation>Prêt à discuter</translation>
    </message>
    <message>
        <source>Mikrofon je vypnutý</source>
        <translation>Le micro est coupé</translation>
    </message>
    <message>
        <source>Připojuji hlas…</source>
        <translation>Connexion de la voix…</translation>
    </message>
    <message>
        <source>Poslouchám, mluv</source>
        <translation>J’écoute, parlez</translation>
    </message>
    <message>
        <source>Poslouchám nepřetržitě</source>
        <translation>J’écoute en continu</translation>
    </message>
    <message>
        <source>Zpracovávám…</source>
        <translation>Traitement…</translation>
    </message>
    <message>
        <source>Odpovídám…</source>
        <translation>Je réponds…</translation>
    </message>
    <message>
        <source>Hlas potřebuje pozornost</source>
        <translation>La voix demande votre attention</translation>
    </message>
    <message>
        <source>Ty: %@</source>
        <translation>Vous : %@</translation>
    </message>
    <message>
        <source>Mivora: %@</source>
        <translation>Mivora : %@</translation>
    </message>
    <message>
        <source>Hlas na Macu</source>
        <translation>Voix sur cet ordinateur</translation>
    </message>
    <message>
        <source>Mluvit bez držení</source>
        <translation>Parler sans maintenir</translation>
    </message>
    <message>
        <source>Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.</source>
        <translation>Appuyez sur %@. La conversation flottante reste ouverte jusqu’à ce que vous la fermiez avec la croix.</translation>
    </message>
    <message>
        <source>OpenAI klíč bezpečně převzat z iPhonu</source>
        <translation>Clé OpenAI reçue de façon sécurisée depuis le téléphone</translation>
    </message>
    <message>
        <source>iPhone zůstává hlavní zařízení</source>
        <translation>Le téléphone reste l’appareil principal</translation>
    </message>
    <message>
        <source>Otevřít nastavení mikrofonu</source>
        <translation>Ouvrir les réglages du micro</translation>
    </message>
    <message>
        <source>Otevřít nastavení klávesových zkratek</source>
        <translation>Ouvrir les réglages des raccourcis clavier</translation>
    </message>
    <message>
        <source>Stiskni zkratku…</source>
        <translation>Appuyez sur un raccourci…</translation>
    </message>
    <message>
        <source>Klávesová zkratka pro hlas</source>
        <translation>Raccourci clavier de la voix</translation>
    </message>
    <message>
        <source>Stisk otevře plovoucí rozhovor nad právě používanou aplikací.</source>
        <translation>Un appui ouvre la conversation flottante au-dessus de l’app utilisée.</translation>
    </message>
    <message>
        <source>Možnosti zkratky</source>
        <translation>Options du raccourci</translation>
    </message>
    <message>
        <source>Nahrát vlastní zkratku</source>
        <translation>Enregistrer un raccourci personnalisé</translation>
    </message>
    <message>
        <source>Stiskni %@ pro otevření hlasového rozhovoru</source>
        <translation>Appuyez sur %@ pour ouvrir la conversation vocale</translation>
    </message>
    <message>
        <source>Vypnout mikrofon</source>
        <translation>Couper le micro</translation>
    </message>
    <message>
        <source>Zapnout mikrofon</source>
        <translation>Activer le micro</translation>
    </message>
    <message>
        <source>Ukončit rozhovor</source>
        <translation>Terminer la conversation</translation>
    </message>
    <message>
        <source>Nejdřív vlož OpenAI API klíč.</source>
        <translation>Saisissez d’abord votre clé d’API OpenAI.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo platnou odpověď.</source>
        <translation>OpenAI n’a pas renvoyé de réponse valide.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo krátkodobý hlasový token.</source>
        <translation>OpenAI n’a pas renvoyé de jeton vocal temporaire.</translation>
    </message>
    <message>
        <source>OpenAI API klíč je neplatný nebo nemá oprávnění.</source>
        <translation>La clé d’API OpenAI n’est pas valide ou n’a pas les droits nécessaires.</translation>
    </message>
    <message>
        <source>Na OpenAI účtu došly API kredity.</source>
        <translation>Le compte OpenAI n’a plus de crédits d’API.</translation>
    </message>
    <message>
        <source>Hlasová služba vrátila chybu.</source>
        <translation>Le service vocal a renvoyé une erreur.</translation>
    </message>
    <message>
        <source>Spojení s hlasovou službou selhalo.</source>
        <translation>La connexion au service vocal a échoué.</translation>
    </message>
    <message>
        <source>Hlasová služba ukončila spojení.</source>
        <translation>Le service vocal a fermé la connexion.</translation>
    </message>
    <message>
        <source>Hlasová služba poslala příliš velkou zprávu.</source>
        <translation>Le service vocal a envoyé un message trop volumineux.</translation>
    </message>
    <message>
        <source>Mivora nemá povolený mikrofon. Povol ho v nastavení zvuku nebo soukromí systému.</source>
        <translation>Mivora n’a pas accès au micro. Autorisez-le dans les réglages du son ou de la confidentialité du système.</translation>
    </message>
    <message>
        <source>Mikrofon se nepodařilo otevřít.</source>
        <translation>Impossible d’ouvrir le micro.</translation>
    </message>
    <message>
        <source>Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.</source>
        <translation>Le trousseau ne fonctionne pas : la session n’a aucun Secret Service (comme GNOME Keyring ou KWallet) pour garder les clés de Mivora. Démarrez ou installez un trousseau, puis réessayez.</translation>
    </message>
    <message>
        <source>Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji (například v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>Le trousseau est verrouillé : Mivora ne peut ni lire ni enregistrer ses clés. Déverrouillez-le (par exemple dans Mots de passe et clés), puis réessayez.</translation>
    </message>
    <message>
        <source>Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to znovu. Podrobnosti jsou v záznamu aplikace.</source>
        <translation>Le trousseau a refusé l’accès aux clés de Mivora. Vérifiez qu’il fonctionne et qu’il est déverrouillé, puis réessayez. Les détails sont dans le journal de l’app.</translation>
    </message>
    <message>
        <source>Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji (například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>Le trousseau n’a pas de collection par défaut où Mivora peut ranger ses clés. Créez-en une (par exemple le trousseau Connexion dans Mots de passe et clés), puis réessayez.</translation>
    </message>
    <message>
        <source>Přístup je povolený. Po odebrání ho Mivora přestane používat, soubory ve složce zůstanou.</source>
        <translation>L’accès est autorisé. Une fois retiré, Mivora ne l’utilise plus ; les fichiers du dossier restent.</translation>
    </message>
    <message>
        <source>Odebrat přístup</source>
        <translation>Retirer l’accès</translation>
    </message>
    <message>
        <source>Služba pro hledání míst</source>
        <translation>Service de recherche de lieux</translation>
    </message>
    <message>
        <source>Připomínky s místem hledají místa ve službě s rozhraním Nominatim, například https://nominatim.openstreetmap.org/search. Bez adresy jsou vypnuté.</source>
        <translation>Les rappels avec lieu cherchent les lieux dans un service à l’interface Nominatim, par exemple https://nominatim.openstreetmap.org/search. Sans adresse, ils sont désactivés.</translation>
    </message>
    <message>
        <source>Uložit adresu</source>
        <translation>Enregistrer l’adresse</translation>
    </message>
    <message>
        <source>Adresa musí začínat https:// (http:// jen pro tento počítač).</source>
        <translation>L’adresse doit commencer par https:// (http:// uniquement pour cet ordinateur).</translation>
    </message>
    <message>
        <source>Přístup ke složce…</source>
        <translation>Accès au dossier…</translation>
    </message>
    <message>
        <source>Povolit akci na Macu</source>
        <translation>Autoriser une action sur cet ordinateur</translation>
    </message>
    <message>
        <source>Odeslat mail</source>
        <translation>Envoyer un e-mail</translation>
    </message>
    <message>
        <source>Odesílatel:</source>
        <translation>Expéditeur :</translation>
    </message>
    <message>
        <source>Komu:</source>
        <translation>À :</translation>
    </message>
    <message>
        <source>Předmět:</source>
        <translation>Objet :</translation>
    </message>
    <message>
        <source>Pracuje</source>
        <translation>En cours</translation>
    </message>
    <message>
        <source>Dokončeno</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Nepodařilo se</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Přerušeno</source>
        <translation>Interrompu</translation>
    </message>
    <message>
        <source>Žádný účet</source>
        <translation>Aucun compte</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno</source>
        <translation>
            <numerusform>%d compte connecté</numerusform>
            <numerusform>%d comptes connectés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d bez hesla</source>
        <translation>
            <numerusform>%d en ligne · %d sans mot de passe</numerusform>
            <numerusform>%d en ligne · %d sans mot de passe</numerusform>
        </translation>
    </message>
    <message>
        <source>Na tomto počítači není k dispozici</source>
        <translation>Non disponible sur cet ordinateur</translation>
    </message>
    <message>
        <source>Párování už neplatí. Spáruj telefon znovu.</source>
        <translation>Le jumelage n’est plus valable. Jumelez à nouveau le téléphone.</translation>
    </message>
    <message>
        <source>Spárovat znovu</source>
        <translation>Jumeler à nouveau</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením.</source>
        <translation>Le fichier de réglages %1$@ n’a pas pu être lu. Mivora l’a mis de côté sous le nom %2$@ et a démarré avec les réglages par défaut.</translation>
    </message>
    <message>
        <source>Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá.</source>
        <translation>Le fichier de réglages %@ ne peut être ni lu ni mis de côté. Mivora fonctionne avec les réglages par défaut et n’y enregistre rien.</translation>
    </message>
    <message>
        <source>Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu.</source>
        <translation>Les réglages n’ont pas pu être enregistrés dans %1$@ (%2$@). Le fichier est resté tel quel ; Mivora réessaiera.</translation>
    </message>
    <message>
        <source>soubor nejde zamknout pro zápis</source>
        <translation>le fichier ne peut pas être verrouillé pour l’écriture</translation>
    </message>
    <message>
        <source>soubor mezitím změnil jiný program a není celý</source>
        <translation>un autre programme a modifié le fichier et il n’est pas complet</translation>
    </message>
    <message>
        <source>na disku není místo</source>
        <translation>plus de place sur le disque</translation>
    </message>
    <message>
        <source>je vyčerpaná kvóta disku</source>
        <translation>quota de disque dépassé</translation>
    </message>
    <message>
        <source>soubor je příliš velký</source>
        <translation>fichier trop volumineux</translation>
    </message>
    <message>
        <source>chybí oprávnění</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>disk je jen pro čtení</source>
        <translation>système de fichiers en lecture seule</translation>
    </message>
    <message>
        <source>chyba čtení nebo zápisu na disku</source>
        <translation>erreur d’entrée/sortie sur le disque</translation>
    </message>
    <message>
        <source>nový soubor nešlo dát na místo starého</source>
        <translation>le nouveau fichier n'a pas pu remplacer l'ancien</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)</source>
        <translation>le fichier ou son dossier est protégé contre les modifications (chattr +i ou +a)</translation>
    </message>
    <message>
        <source>soubor patří jinému uživateli</source>
        <translation>le fichier appartient à un autre utilisateur</translation>
    </message>
    <message>
        <source>do složky souboru nejde zapisovat</source>
        <translation>impossible d'écrire dans le dossier du fichier</translation>
    </message>
    <message>
        <source>složka souboru neexistuje</source>
        <translation>le dossier du fichier n'existe pas</translation>
    </message>
    <message>
        <source>na místě souboru je složka</source>
        <translation>un dossier se trouve à la place du fichier</translation>
    </message>
    <message>
        <source>přes soubor je připojený jiný soubor (mount)</source>
        <translation>un autre fichier est monté par-dessus le fichier (mount)</translation>
    </message>
    <message>
        <source>je otevřeno příliš mnoho souborů</source>
        <translation>trop de fichiers sont ouverts</translation>
    </message>
    <message>
        <source>nedostatek paměti</source>
        <translation>mémoire insuffisante</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka neexistuje</source>
        <translation>le fichier ou son dossier n'existe pas</translation>
    </message>
    <message>
        <source>odkazy na soubor vedou v kruhu</source>
        <translation>les liens vers le fichier forment une boucle</translation>
    </message>
    <message>
        <source>systémová chyba %d</source>
        <translation>erreur système %d</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ teď nejde přečíst (%2$@). Mivora ho nepřepíše a načte ho, jakmile to půjde.</source>
        <translation>Le fichier de réglages %1$@ ne peut pas être lu pour l’instant (%2$@). Mivora ne l’écrase pas et le lira dès que possible.</translation>
    </message>
    <message>
        <source>Poštovní účet „%@“ není v Mivora povolený.</source>
        <translation>Le compte de messagerie « %@ » n’est pas activé dans Mivora.</translation>
    </message>
    <message>
        <source>V Mivora není povolený žádný poštovní účet.</source>
        <translation>Aucun compte de messagerie n’est activé dans Mivora.</translation>
    </message>
    <message>
        <source>Vyber v nastavení Mivora výchozí účet pro odesílání.</source>
        <translation>Choisissez un compte d’envoi par défaut dans les réglages de Mivora.</translation>
    </message>
    <message>
        <source>Mail vrátil něco, čemu nerozumím.</source>
        <translation>Mail a renvoyé quelque chose que je ne comprends pas.</translation>
    </message>
    <message>
        <source>Mail operaci odmítl.</source>
        <translation>Mail a refusé l’opération.</translation>
    </message>
    <message>
        <source>Zpráva je pro Apple Mail příliš dlouhá.</source>
        <translation>Le message est trop long pour Apple Mail.</translation>
    </message>
    <message>
        <source>Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil.</source>
        <translation>Les données pour Apple Mail contiennent des caractères non valides ; le script n’a pas été lancé.</translation>
    </message>
    <message>
        <source>Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript).</source>
        <translation>Apple Mail n’est pas disponible ici : le programme qui le pilote par script (osascript) est absent.</translation>
    </message>
    <message>
        <source>macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a zabezpečení → Automatizace a povol tam Mivora přístup k Mailu.</source>
        <translation>macOS n’a pas autorisé le contrôle de l’app Mail. Ouvrez Réglages Système → Confidentialité et sécurité → Automatisation et autorisez Mivora à accéder à Mail.</translation>
    </message>
    <message>
        <source>Mail neodpověděl včas. Zkus menší počet zpráv.</source>
        <translation>Mail n’a pas répondu à temps. Essayez avec moins de messages.</translation>
    </message>
    <message>
        <source>Apple Mail neposkytl podporované automatizační rozhraní.</source>
        <translation>Apple Mail n’a pas fourni d’interface d’automatisation prise en charge.</translation>
    </message>
    <message>
        <source>Neznámá chyba.</source>
        <translation>Erreur inconnue.</translation>
    </message>
    <message>
        <source>SMTP účet „%@“ není připojený.</source>
        <translation>Le compte SMTP « %@ » n’est pas connecté.</translation>
    </message>
    <message>
        <source>Chybí heslo k poštovnímu účtu.</source>
        <translation>Le mot de passe du compte de messagerie manque.</translation>
    </message>
    <message>
        <source>Není nastavený žádný přímý SMTP/IMAP účet.</source>
        <translation>Aucun compte SMTP/IMAP direct n’est configuré.</translation>
    </message>
    <message>
        <source>Vyber výchozí SMTP účet nebo řekni jeho název.</source>
        <translation>Choisissez un compte SMTP par défaut ou indiquez son nom.</translation>
    </message>
    <message>
        <source>Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu.</source>
        <translation>Le SMTP direct ne sait pas enregistrer de brouillons. Utilisez un compte Apple Mail pour un brouillon.</translation>
    </message>
    <message>
        <source>Spojení s poštovním serverem selhalo: %@</source>
        <translation>La connexion au serveur de messagerie a échoué : %@</translation>
    </message>
    <message>
        <source>K serveru %@ se nepodařilo připojit: %@</source>
        <translation>Impossible de se connecter au serveur %@ : %@</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.</source>
        <translation>Le serveur a refusé la connexion. Vérifiez l’adresse et le mot de passe ou le mot de passe d’application.</translation>
    </message>
    <message>
        <source>E-mailová adresa není platná.</source>
        <translation>L’adresse e-mail n’est pas valide.</translation>
    </message>
    <message>
        <source>Server posílal data příliš dlouho.</source>
        <translation>Le serveur a mis trop de temps à envoyer les données.</translation>
    </message>
    <message>
        <source>Server spojení ukončil.</source>
        <translation>Le serveur a fermé la connexion.</translation>
    </message>
    <message>
        <source>Spojení bylo zrušeno.</source>
        <translation>La connexion a été annulée.</translation>
    </message>
    <message>
        <source>Server se do 15 sekund nepřipojil.</source>
        <translation>Le serveur ne s’est pas connecté en 15 secondes.</translation>
    </message>
    <message>
        <source>Server nepřijal data.</source>
        <translation>Le serveur n’a pas accepté les données.</translation>
    </message>
    <message>
        <source>Server neodpověděl.</source>
        <translation>Le serveur n’a pas répondu.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš dlouhý řádek.</source>
        <translation>Le serveur de messagerie a envoyé une ligne trop longue.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš velká data.</source>
        <translation>Le serveur de messagerie a envoyé trop de données.</translation>
    </message>
    <message>
        <source>Server odpověděl: %@</source>
        <translation>Le serveur a répondu : %@</translation>
    </message>
    <message>
        <source>SMTP server odpověděl: %@</source>
        <translation>Le serveur SMTP a répondu : %@</translation>
    </message>
    <message>
        <source>Nesrozumitelná odpověď SMTP serveru.</source>
        <translation>La réponse du serveur SMTP est incompréhensible.</translation>
    </message>
    <message>
        <source>Zpráva už ve schránce není.</source>
        <translation>Le message n’est plus dans la boîte.</translation>
    </message>
    <message>
        <source>Doplň název vlastní aplikace.</source>
        <translation>Indiquez un nom pour l’app personnalisée.</translation>
    </message>
    <message>
        <source>Adresa vlastní aplikace musí být platné HTTPS.</source>
        <translation>L’adresse de l’app personnalisée doit être une adresse HTTPS valide.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila neplatnou odpověď.</source>
        <translation>L’app personnalisée a renvoyé une réponse non valide.</translation>
    </message>
    <message>
        <source>Vlastní aplikace odmítla přístupový token.</source>
        <translation>L’app personnalisée a refusé le jeton d’accès.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila HTTP %@.</source>
        <translation>L’app personnalisée a renvoyé HTTP %@.</translation>
    </message>
    <message>
        <source>Oprávnění ke složce %@ se nepodařilo uložit: %@</source>
        <translation>L’autorisation du dossier %@ n’a pas pu être enregistrée : %@</translation>
    </message>
    <message>
        <source>Složka musí být zadaná celou cestou.</source>
        <translation>Le dossier doit être indiqué par son chemin complet.</translation>
    </message>
    <message>
        <source>„%@“ není složka.</source>
        <translation>« %@ » n’est pas un dossier.</translation>
    </message>
    <message>
        <source>Složku „%@“ se nepodařilo vytvořit.</source>
        <translation>Le dossier « %@ » n’a pas pu être créé.</translation>
    </message>
    <message>
        <source>Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>Impossible d’écrire les notes : elles contiennent une valeur que le fichier ne peut pas enregistrer.</translation>
    </message>
    <message>
        <source>Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>Impossible d’écrire les résumés : ils contiennent une valeur que le fichier ne peut pas enregistrer.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst ani odložit stranou, proto ho nepřepíšu.</source>
        <translation>Le fichier %@ ne peut être ni lu ni mis de côté ; il ne sera donc pas écrasé.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst, proto je odložený stranou jako %@.</source>
        <translation>Le fichier %@ n’a pas pu être lu ; il a donc été mis de côté sous le nom %@.</translation>
    </message>
    <message>
        <source>Složku pro soubor %@ nejde vytvořit.</source>
        <translation>Le dossier du fichier %@ ne peut pas être créé.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde uložit: %@</source>
        <translation>Le fichier %@ ne peut pas être enregistré : %@</translation>
    </message>
    <message>
        <source>Spouštění po přihlášení se nepodařilo nastavit: %@</source>
        <translation>Le lancement à l’ouverture de session n’a pas pu être configuré : %@</translation>
    </message>
    <message>
        <source>cesta k programu nejde zapsat do položky automatického spuštění</source>
        <translation>le chemin du programme ne peut pas être écrit dans une entrée de démarrage automatique</translation>
    </message>
    <message>
        <source>složku %@ nejde vytvořit</source>
        <translation>le dossier %@ ne peut pas être créé</translation>
    </message>
    <message>
        <source>Adresa relaye nedává smysl.</source>
        <translation>L’adresse du relais n’a pas de sens.</translation>
    </message>
    <message>
        <source>Relay neodpověděl.</source>
        <translation>Le relais n’a pas répondu.</translation>
    </message>
    <message>
        <source>Telefon poslal nekompatibilní párovací zprávu: %@</source>
        <translation>Le téléphone a envoyé un message d’appairage incompatible : %@</translation>
    </message>
    <message>
        <source>Představení telefonu má neplatný podpis. Nic jsem neuložil.</source>
        <translation>La présentation du téléphone a une signature non valide. Rien n’a été enregistré.</translation>
    </message>
    <message>
        <source>Klíč telefonu nejde použít: %@</source>
        <translation>La clé du téléphone est inutilisable : %@</translation>
    </message>
    <message>
        <source>Během párování se ozval jiný telefon. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Un autre téléphone a répondu pendant l’appairage. L’appairage a été annulé et rien n’a été enregistré. Réessayez ; si cela se reproduit, quelqu’un écoute.</translation>
    </message>
    <message>
        <source>Párování se nepodařilo uložit: %@</source>
        <translation>L’appairage n’a pas pu être enregistré : %@</translation>
    </message>
    <message>
        <source>Relay odmítl požadavek (%@).</source>
        <translation>Le relais a refusé la requête (%@).</translation>
    </message>
    <message>
        <source>Relay na adrese %@ neodpověděl.</source>
        <translation>Aucun relais n’a répondu à l’adresse %@.</translation>
    </message>
    <message>
        <source>Odpověď relaye je příliš velká.</source>
        <translation>La réponse du relais est trop volumineuse.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen (%@).</source>
        <translation>Le WebSocket a été fermé (%@).</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo načíst: %@</source>
        <translation>L’historique des tâches n’a pas pu être chargé : %@</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo uložit: %@</source>
        <translation>L’historique des tâches n’a pas pu être enregistré : %@</translation>
    </message>
    <message>
        <source>soubor je větší než 8 MB.</source>
        <translation>le fichier dépasse 8 Mo.</translation>
    </message>
    <message>
        <source>soubor nejde přečíst.</source>
        <translation>le fichier ne peut pas être lu.</translation>
    </message>
    <message>
        <source>soubor není platný JSON.</source>
        <translation>le fichier n’est pas du JSON valide.</translation>
    </message>
    <message>
        <source>soubor neobsahuje seznam úkolů.</source>
        <translation>le fichier ne contient pas de liste de tâches.</translation>
    </message>
    <message>
        <source>úkol č. %@ není záznam.</source>
        <translation>la tâche n° %@ n’est pas un enregistrement.</translation>
    </message>
    <message>
        <source>úkolu č. %@ chybí údaj „%@“.</source>
        <translation>la tâche n° %@ n’a pas de champ « %@ ».</translation>
    </message>
    <message>
        <source>úkol č. %@ má neplatný údaj „%@“.</source>
        <translation>la tâche n° %@ a un champ « %@ » non valide.</translation>
    </message>
    <message>
        <source>Tento úkol ještě nemá relaci, ve které by šlo pokračovat.</source>
        <translation>Cette tâche n’a pas encore de session à poursuivre.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.</source>
        <translation>La session n’a pas pu être ouverte. Vérifiez qu’une version récente de l’app Claude est installée.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.</source>
        <translation>La session n’a pas pu être ouverte. Vérifiez que l’app Codex est installée.</translation>
    </message>
    <message>
        <source>Potvrď nebo zamítni v okně Mivora nebo na telefonu.</source>
        <translation>Confirmez ou refusez dans la fenêtre Mivora ou sur le téléphone.</translation>
    </message>
    <message>
        <source>Zobrazit žádost</source>
        <translation>Afficher la demande</translation>
    </message>
    <message>
        <source>Potvrzeno: %@</source>
        <translation>Confirmé : %@</translation>
    </message>
    <message>
        <source>Zamítnuto, neprovede se: %@</source>
        <translation>Refusé, ne sera pas exécuté : %@</translation>
    </message>
    <message>
        <source>Nepotvrzeno včas, neprovede se: %@</source>
        <translation>Non confirmé à temps, ne sera pas exécuté : %@</translation>
    </message>
    <message>
        <source>Čekám na klíčenku</source>
        <translation>En attente du trousseau</translation>
    </message>
    <message>
        <source>Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.</source>
        <translation>Dès que le trousseau est lancé et déverrouillé, Mivora reprend de lui-même ; un jumelage enregistré n’est pas perdu.</translation>
    </message>
    <message>
        <source>Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %@</source>
        <translation>Le téléphone n’est pas jumelé. Quittez Mivora, puis jumelez-le avec : %@</translation>
    </message>
    <message>
        <source>Párování selhalo: %@</source>
        <translation>Échec du jumelage : %@</translation>
    </message>
    <message>
        <source>Kód: %@</source>
        <translation>Code : %@</translation>
    </message>
    <message>
        <source>Shoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne.</source>
        <translation>Correspond-il à celui du téléphone ? Entrée confirme, toute autre réponse veut dire non.</translation>
    </message>
    <message>
        <source>Spárováno.</source>
        <translation>Jumelé.</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@</source>
        <translation>Confirmé, mais l’action a échoué : %@</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@ — %@</source>
        <translation>Confirmé, mais l’action a échoué : %@ — %@</translation>
    </message>
    <message>
        <source>Zobrazit skryté složky</source>
        <translation>Afficher les dossiers cachés</translation>
    </message>
    <message>
        <source>Cesta ke složce</source>
        <translation>Chemin du dossier</translation>
    </message>
    <message>
        <source>Tady žádná složka není: %@</source>
        <translation>Aucun dossier ici : %@</translation>
    </message>
    <message>
        <source>Žádný displej není k dispozici; bez oken spusť Mivora s volbou %@.</source>
        <translation>Aucun écran trouvé ; lancez Mivora avec %@ pour vous passer de fenêtres.</translation>
    </message>
    <message>
        <source>Volba %1$@ potřebuje adresu relay, například %2$@.</source>
        <translation>%1$@ attend une adresse de relais comme %2$@.</translation>
    </message>
    <message>
        <source>V tomto sezení už běží jiná Mivora.</source>
        <translation>Un autre Mivora est déjà en cours d’exécution dans cette session.</translation>
    </message>
    <message>
        <source>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Claude Code est installé, mais sa connexion n’est pas valide ou la vérification n’a pas répondu. Lancez `claude auth login` dans un terminal, puis cliquez ici sur Actualiser l’état.</translation>
    </message>
    <message>
        <source>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Codex est installé, mais sa connexion n’est pas valide. Lancez `codex login` dans un terminal, puis cliquez ici sur Actualiser l’état.</translation>
    </message>
</context>
</TS>
