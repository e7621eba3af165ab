<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Spanish texts of the app. Every key is the Czech text itself, so Czech
     needs no table. Placeholders: %@ text, %d integer, %1$@ by position. -->
<TS version="2.1" language="es" sourcelanguage="cs">
<context>
    <name>Mivora</name>
    <message>
        <source>Telefon</source>
        <translation>Teléfono</translation>
    </message>
    <message>
        <source>Vypnuto</source>
        <translation>Desactivado</translation>
    </message>
    <message>
        <source>Párování neplatí — %@</source>
        <translation>Emparejamiento no válido — %@</translation>
    </message>
    <message>
        <source>%@ spí (%d min)</source>
        <translation>%@ está en reposo (%d min)</translation>
    </message>
    <message>
        <source>Připojuji… (%d. pokus)</source>
        <translation>Conectando… (intento %d)</translation>
    </message>
    <message>
        <source>Připojuji…</source>
        <translation>Conectando…</translation>
    </message>
    <message>
        <source>Spojení přerušeno — %@</source>
        <translation>Conexión interrumpida — %@</translation>
    </message>
    <message>
        <source>Pracuje: %@</source>
        <translation>Trabajando: %@</translation>
    </message>
    <message>
        <source>Nespárováno</source>
        <translation>No emparejado</translation>
    </message>
    <message>
        <source>%@ není připojený</source>
        <translation>%@ no está conectado</translation>
    </message>
    <message>
        <source>Připraven</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Mac spí</source>
        <translation>El ordenador está en reposo</translation>
    </message>
    <message>
        <source>Zůstane vzhůru, dokud je v zásuvce</source>
        <translation>Sigue activo mientras esté enchufado</translation>
    </message>
    <message>
        <source>Na baterii usne — držení vzhůru platí jen při napájení</source>
        <translation>Con batería entra en reposo — mantenerlo activo solo vale enchufado</translation>
    </message>
    <message>
        <source>Po chvíli nečinnosti usne a přestane být dostupný</source>
        <translation>Entra en reposo tras un rato de inactividad y deja de estar disponible</translation>
    </message>
    <message>
        <source>Spojení bylo uzavřeno.</source>
        <translation>La conexión se ha cerrado.</translation>
    </message>
    <message>
        <source>Relay odmítl spojení.</source>
        <translation>El relay rechazó la conexión.</translation>
    </message>
    <message>
        <source>Relay ukončil spojení.</source>
        <translation>El relay cerró la conexión.</translation>
    </message>
    <message>
        <source>Adresu relaye se nepodařilo najít.</source>
        <translation>No se encontró la dirección del relay.</translation>
    </message>
    <message>
        <source>Relay neodpověděl včas.</source>
        <translation>El relay no respondió a tiempo.</translation>
    </message>
    <message>
        <source>Síť není dostupná.</source>
        <translation>La red no está disponible.</translation>
    </message>
    <message>
        <source>Zabezpečené spojení s relayem se nepodařilo navázat.</source>
        <translation>No se pudo establecer una conexión segura con el relay.</translation>
    </message>
    <message>
        <source>Spojení přes proxy selhalo.</source>
        <translation>Falló la conexión a través del proxy.</translation>
    </message>
    <message>
        <source>Spojení s relayem selhalo.</source>
        <translation>Falló la conexión con el relay.</translation>
    </message>
    <message>
        <source>Relay poslal zprávu, které nerozumím.</source>
        <translation>El relay envió un mensaje que no entiendo.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen.</source>
        <translation>El WebSocket se cerró.</translation>
    </message>
    <message>
        <source>WebSocket se nepodařilo otevřít.</source>
        <translation>No se pudo abrir el WebSocket.</translation>
    </message>
    <message>
        <source>Relay nedokončil přihlášení včas.</source>
        <translation>El relay no completó el inicio de sesión a tiempo.</translation>
    </message>
    <message>
        <source>Relay neodpověděl na ping (1006).</source>
        <translation>El relay no respondió al ping (1006).</translation>
    </message>
    <message>
        <source>Relay poslal výzvu, kterou nejde podepsat.</source>
        <translation>El relay envió un desafío que no se puede firmar.</translation>
    </message>
    <message>
        <source>Události spojení se nestíhají zpracovávat.</source>
        <translation>Los eventos de la conexión no se procesan a tiempo.</translation>
    </message>
    <message>
        <source>Zprávy od protějšku se nestíhají zpracovávat.</source>
        <translation>Los mensajes del otro dispositivo no se procesan a tiempo.</translation>
    </message>
    <message>
        <source>Příliš mnoho nepřečtených rámců.</source>
        <translation>Demasiadas tramas sin leer.</translation>
    </message>
    <message>
        <source>Zařízení bylo odvoláno.</source>
        <translation>El dispositivo fue revocado.</translation>
    </message>
    <message>
        <source>Mac není dostupný.</source>
        <translation>Este ordenador no está disponible.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Relay neposlal výzvu.</source>
        <translation>El dispositivo no está emparejado. El relay no envió ningún desafío.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Nečekaná odpověď na přihlášení.</source>
        <translation>El dispositivo no está emparejado. Respuesta inesperada al inicio de sesión.</translation>
    </message>
    <message>
        <source>Zařízení není spárované. Uložená adresa relaye nedává smysl.</source>
        <translation>El dispositivo no está emparejado. La dirección guardada del relay no tiene sentido.</translation>
    </message>
    <message>
        <source>Nastala neočekávaná chyba.</source>
        <translation>Se produjo un error inesperado.</translation>
    </message>
    <message>
        <source>Čísla se neshodovala. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Los números no coincidían. He cancelado el emparejamiento y no he guardado nada. Inténtalo de nuevo; si vuelve a pasar, alguien está escuchando.</translation>
    </message>
    <message>
        <source>Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.</source>
        <translation>Primero empareja Mivora de forma segura con el teléfono que tiene la app principal.</translation>
    </message>
    <message>
        <source>Čekám na bezpečné předání OpenAI klíče z iPhonu.</source>
        <translation>Esperando la entrega segura de la clave de OpenAI desde el teléfono.</translation>
    </message>
    <message>
        <source>Mivora</source>
        <translation>Mivora</translation>
    </message>
    <message>
        <source>Čeká na potvrzení: %@</source>
        <translation>Esperando confirmación: %@</translation>
    </message>
    <message>
        <source>Potvrdit</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Zamítnout</source>
        <translation>Rechazar</translation>
    </message>
    <message>
        <source>Otevřít nastavení</source>
        <translation>Abrir ajustes</translation>
    </message>
    <message>
        <source>Ukončit Mivora</source>
        <translation>Salir de Mivora</translation>
    </message>
    <message>
        <source>Potvrdit můžeš tady i hlasem na telefonu. Bez potvrzení se neprovede nic — ani po vypršení.</source>
        <translation>Puedes confirmar aquí o por voz en el teléfono. Sin confirmación no se ejecuta nada — ni siquiera al caducar.</translation>
    </message>
    <message>
        <source>Párování s telefonem</source>
        <translation>Emparejamiento con el teléfono</translation>
    </message>
    <message>
        <source>Spárovaný telefon</source>
        <translation>Teléfono emparejado</translation>
    </message>
    <message>
        <source>Potvrzeno %@.</source>
        <translation>Confirmado el %@.</translation>
    </message>
    <message>
        <source>Spárovat jiný telefon</source>
        <translation>Emparejar otro teléfono</translation>
    </message>
    <message>
        <source>Odpojit telefon</source>
        <translation>Desvincular teléfono</translation>
    </message>
    <message>
        <source>Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje.</source>
        <translation>Aún no hay teléfono. Mivora no hace nada en este ordenador hasta que se empareje.</translation>
    </message>
    <message>
        <source>Relay</source>
        <translation>Relay</translation>
    </message>
    <message>
        <source>Zobrazit QR kód</source>
        <translation>Mostrar código QR</translation>
    </message>
    <message>
        <source>Zakládám pár…</source>
        <translation>Creando el par…</translation>
    </message>
    <message>
        <source>Načti tento kód v aplikaci Mivora na telefonu.</source>
        <translation>Escanea este código con la app Mivora del teléfono.</translation>
    </message>
    <message>
        <source>QR kód se nepodařilo vykreslit.</source>
        <translation>No se pudo dibujar el código QR.</translation>
    </message>
    <message>
        <source>Kód platí do %@. Po vypršení si nech zobrazit nový — krátká platnost je záměr.</source>
        <translation>El código vale hasta las %@. Cuando caduque, muestra uno nuevo — la validez corta es intencionada.</translation>
    </message>
    <message>
        <source>Zrušit</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Telefon se ozval. Shoduje se tohle číslo s tím na jeho obrazovce?</source>
        <translation>El teléfono ha respondido. ¿Coincide este número con el de su pantalla?</translation>
    </message>
    <message>
        <source>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je.</source>
        <translation>Si los números no coinciden, no confirmes. Significa que alguien está entre el teléfono y este ordenador.</translation>
    </message>
    <message>
        <source>Souhlasí</source>
        <translation>Coinciden</translation>
    </message>
    <message>
        <source>Neshoduje se</source>
        <translation>No coinciden</translation>
    </message>
    <message>
        <source>Zkusit znovu</source>
        <translation>Reintentar</translation>
    </message>
    <message>
        <source>Spojení</source>
        <translation>Conexión</translation>
    </message>
    <message>
        <source>Dostupnost</source>
        <translation>Disponibilidad</translation>
    </message>
    <message>
        <source>Spouštět po přihlášení</source>
        <translation>Abrir al iniciar sesión</translation>
    </message>
    <message>
        <source>Při napájení udržovat Mivora dostupný</source>
        <translation>Mantener Mivora disponible si está enchufado</translation>
    </message>
    <message>
        <source>Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</source>
        <translation>Con batería, el ordenador se suspende sea cual sea este ajuste. Impedirlo sin corriente agotaría el portátil en tu bolsa.</translation>
    </message>
    <message>
        <source>Povolené složky</source>
        <translation>Carpetas permitidas</translation>
    </message>
    <message>
        <source>Žádná. Bez povolené složky nemá Codex ani Claude Code kde pracovat, takže se telefonu vůbec nenabídnou.</source>
        <translation>Ninguna. Sin una carpeta permitida, Codex y Claude Code no tienen dónde trabajar, así que no se ofrecen al teléfono.</translation>
    </message>
    <message>
        <source>U složek označených níže je potřeba jednou obnovit přístup. Klikni na Přidat nebo obnovit složku a vyber je znovu.</source>
        <translation>Hay que renovar una vez el acceso a las carpetas marcadas abajo. Haz clic en Añadir o renovar carpeta y vuelve a elegirlas.</translation>
    </message>
    <message>
        <source>Vyžaduje znovu povolit</source>
        <translation>Hay que volver a permitirla</translation>
    </message>
    <message>
        <source>Odebrat</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Přidat nebo obnovit složku</source>
        <translation>Añadir o renovar carpeta</translation>
    </message>
    <message>
        <source>Přidat složku jde jen odsud. Telefon ani asistentka seznam rozšířit nemůžou.</source>
        <translation>Las carpetas solo se pueden añadir desde aquí. Ni el teléfono ni la asistente pueden ampliar la lista.</translation>
    </message>
    <message>
        <source>Povolit</source>
        <translation>Permitir</translation>
    </message>
    <message>
        <source>Vyber složky, ve kterých smí Mivora pracovat.</source>
        <translation>Elige las carpetas en las que Mivora puede trabajar.</translation>
    </message>
    <message>
        <source>Jazyk aplikace a asistentky</source>
        <translation>Idioma de la app y de la asistente</translation>
    </message>
    <message>
        <source>Výchozí volba se synchronizuje z hlavního iPhonu.</source>
        <translation>La opción predeterminada se sincroniza desde el teléfono principal.</translation>
    </message>
    <message>
        <source>Podle iPhonu</source>
        <translation>Como el teléfono</translation>
    </message>
    <message>
        <source>Integrace</source>
        <translation>Integraciones</translation>
    </message>
    <message>
        <source>Zapni jen služby, které má Mivora na tomto Macu používat.</source>
        <translation>Activa solo los servicios que Mivora debe usar en este ordenador.</translation>
    </message>
    <message>
        <source>Obnovit stav</source>
        <translation>Actualizar estado</translation>
    </message>
    <message>
        <source>Osobní data</source>
        <translation>Datos personales</translation>
    </message>
    <message>
        <source>Nástroje Macu</source>
        <translation>Herramientas del ordenador</translation>
    </message>
    <message>
        <source>Vlastní aplikace</source>
        <translation>Apps propias</translation>
    </message>
    <message>
        <source>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu.</source>
        <translation>El cambio se aplica desde la próxima conversación de voz y se comunica de forma segura al teléfono emparejado.</translation>
    </message>
    <message>
        <source>Poznámky Mivora</source>
        <translation>Notas de Mivora</translation>
    </message>
    <message numerus="yes">
        <source>%d synchronizováno</source>
        <translation>
            <numerusform>%d nota sincronizada</numerusform>
            <numerusform>%d notas sincronizadas</numerusform>
        </translation>
    </message>
    <message>
        <source>Soubory</source>
        <translation>Archivos</translation>
    </message>
    <message numerus="yes">
        <source>%d povolených složek</source>
        <translation>
            <numerusform>%d carpeta permitida</numerusform>
            <numerusform>%d carpetas permitidas</numerusform>
        </translation>
    </message>
    <message>
        <source>Terminál</source>
        <translation>Terminal</translation>
    </message>
    <message>
        <source>Příkazy jen v povolených složkách</source>
        <translation>Comandos solo en carpetas permitidas</translation>
    </message>
    <message>
        <source>Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</source>
        <translation>Las notas creadas en el teléfono aparecen aquí tras una conexión segura y siguen disponibles sin conexión.</translation>
    </message>
    <message>
        <source>Souhrny Mivora</source>
        <translation>Resúmenes de Mivora</translation>
    </message>
    <message>
        <source>Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline.</source>
        <translation>Los resúmenes periódicos creados en el teléfono aparecen aquí y siguen disponibles sin conexión.</translation>
    </message>
    <message>
        <source>z iPhonu · E2EE</source>
        <translation>desde el teléfono · E2EE</translation>
    </message>
    <message>
        <source>Upraveno %@</source>
        <translation>Editado el %@</translation>
    </message>
    <message>
        <source>Kopírovat</source>
        <translation>Copiar</translation>
    </message>
    <message>
        <source>Zavřít</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>Hotovo</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>O aplikaci</source>
        <translation>Acerca de</translation>
    </message>
    <message>
        <source>Zařízení</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>Identifikátor</source>
        <translation>Identificador</translation>
    </message>
    <message>
        <source>Verze aplikace</source>
        <translation>Versión de la app</translation>
    </message>
    <message>
        <source>Verze protokolu</source>
        <translation>Versión del protocolo</translation>
    </message>
    <message>
        <source>App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše.</source>
        <translation>Los comandos del teléfono se ejecutan aislados con bubblewrap: sin red, de solo lectura y solo en las carpetas permitidas. El acceso a los archivos lo limita la lista de carpetas permitidas de arriba.</translation>
    </message>
    <message>
        <source>Poslední úkoly</source>
        <translation>Tareas recientes</translation>
    </message>
    <message>
        <source>Vymazat</source>
        <translation>Borrar</translation>
    </message>
    <message>
        <source>Úkoly zadané Codexu nebo Claude přes telefon se objeví tady. Pak v nich můžeš pokračovat jedním kliknutím.</source>
        <translation>Las tareas que encargues a Codex o a Claude desde el teléfono aparecerán aquí. Luego podrás continuarlas con un clic.</translation>
    </message>
    <message>
        <source>Zastavit</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Pokračovat v Claude</source>
        <translation>Continuar en Claude</translation>
    </message>
    <message>
        <source>Pokračovat v Codexu</source>
        <translation>Continuar en Codex</translation>
    </message>
    <message>
        <source>Vymazat historii úkolů?</source>
        <translation>¿Borrar el historial de tareas?</translation>
    </message>
    <message>
        <source>Úkoly zůstanou v Claude a Codexu, ale Mivora už k nim nebude nabízet tlačítka pro pokračování.</source>
        <translation>Las tareas se quedan en Claude y Codex, pero Mivora ya no ofrecerá botones para continuarlas.</translation>
    </message>
    <message>
        <source>Vymazat historii</source>
        <translation>Borrar historial</translation>
    </message>
    <message>
        <source>Běží: %@</source>
        <translation>En curso: %@</translation>
    </message>
    <message>
        <source>Nainstalováno</source>
        <translation>Instalado</translation>
    </message>
    <message>
        <source>Nenainstalováno</source>
        <translation>No instalado</translation>
    </message>
    <message>
        <source>Apple Mail</source>
        <translation>Apple Mail</translation>
    </message>
    <message numerus="yes">
        <source>%d účtů vybráno</source>
        <translation>
            <numerusform>%d cuenta seleccionada</numerusform>
            <numerusform>%d cuentas seleccionadas</numerusform>
        </translation>
    </message>
    <message>
        <source>Spravovat</source>
        <translation>Administrar</translation>
    </message>
    <message>
        <source>Kalendář</source>
        <translation>Calendario</translation>
    </message>
    <message>
        <source>Připomínky</source>
        <translation>Recordatorios</translation>
    </message>
    <message>
        <source>Kontakty</source>
        <translation>Contactos</translation>
    </message>
    <message numerus="yes">
        <source>%d kalendářů vybráno</source>
        <translation>
            <numerusform>%d calendario seleccionado</numerusform>
            <numerusform>%d calendarios seleccionados</numerusform>
        </translation>
    </message>
    <message>
        <source>Vybrat</source>
        <translation>Elegir</translation>
    </message>
    <message>
        <source>Vybrat kalendáře</source>
        <translation>Elegir calendarios</translation>
    </message>
    <message>
        <source>Mivora uvidí pouze označené kalendáře.</source>
        <translation>Mivora solo verá los calendarios marcados.</translation>
    </message>
    <message>
        <source>Výchozí pro nové události</source>
        <translation>Predeterminado para eventos nuevos</translation>
    </message>
    <message>
        <source>Automaticky</source>
        <translation>Automático</translation>
    </message>
    <message>
        <source>Povolit přístup</source>
        <translation>Permitir acceso</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit kalendáře ve složce, kterou vybereš. Každá podsložka je jeden kalendář (formát vdir, jako vdirsyncer a khal).</source>
        <translation>Mivora leerá y cambiará los calendarios de la carpeta que elijas. Cada subcarpeta es un calendario (formato vdir, como vdirsyncer y khal).</translation>
    </message>
    <message>
        <source>Mivora bude číst a měnit připomínky ve složce, kterou vybereš. Každá podsložka je jeden seznam připomínek (formát vdir, jako vdirsyncer a todoman).</source>
        <translation>Mivora leerá y cambiará los recordatorios de la carpeta que elijas. Cada subcarpeta es una lista de recordatorios (formato vdir, como vdirsyncer y todoman).</translation>
    </message>
    <message>
        <source>Mivora bude číst kontakty ve složce, kterou vybereš. Každá podsložka je jeden adresář (formát vdir, jako vdirsyncer a khard).</source>
        <translation>Mivora leerá los contactos de la carpeta que elijas. Cada subcarpeta es una libreta de direcciones (formato vdir, como vdirsyncer y khard).</translation>
    </message>
    <message>
        <source>Výchozí složka</source>
        <translation>Carpeta predeterminada</translation>
    </message>
    <message>
        <source>Nyní používaná složka</source>
        <translation>Carpeta en uso</translation>
    </message>
    <message>
        <source>Použít výchozí složku</source>
        <translation>Usar la carpeta predeterminada</translation>
    </message>
    <message>
        <source>Vybrat složku…</source>
        <translation>Elegir carpeta…</translation>
    </message>
    <message>
        <source>Nadřazená složka</source>
        <translation>Carpeta superior</translation>
    </message>
    <message>
        <source>Otevřít složku</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>Vyber složku na tomto počítači.</source>
        <translation>Elige una carpeta en este ordenador.</translation>
    </message>
    <message>
        <source>Mivora zde vidí jen účty přidané přímo do Apple Mailu.</source>
        <translation>Mivora solo ve aquí las cuentas añadidas directamente en Apple Mail.</translation>
    </message>
    <message>
        <source>V Apple Mailu není nastavený žádný účet.</source>
        <translation>No hay ninguna cuenta configurada en Apple Mail.</translation>
    </message>
    <message>
        <source>Výchozí účet pro odesílání</source>
        <translation>Cuenta de envío predeterminada</translation>
    </message>
    <message>
        <source>Není vybrán</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.</source>
        <translation>Las cuentas de correo directas funcionan sin aplicación de correo. Las contraseñas se quedan en el llavero (Secret Service) de este ordenador.</translation>
    </message>
    <message>
        <source>Zatím není připojený žádný SMTP účet.</source>
        <translation>Todavía no hay ninguna cuenta SMTP conectada.</translation>
    </message>
    <message>
        <source>Přidat účet</source>
        <translation>Añadir cuenta</translation>
    </message>
    <message>
        <source>Upravit</source>
        <translation>Editar</translation>
    </message>
    <message>
        <source>Ověřeno</source>
        <translation>Verificada</translation>
    </message>
    <message>
        <source>Přidat SMTP účet</source>
        <translation>Añadir cuenta SMTP</translation>
    </message>
    <message>
        <source>Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</source>
        <translation>Los mismos datos que en la app del teléfono. IMAP usa el puerto 993 y SMTP el puerto 465, cifrados con TLS.</translation>
    </message>
    <message>
        <source>Název účtu</source>
        <translation>Nombre de la cuenta</translation>
    </message>
    <message>
        <source>E-mailová adresa</source>
        <translation>Dirección de correo</translation>
    </message>
    <message>
        <source>Jméno odesílatele</source>
        <translation>Nombre del remitente</translation>
    </message>
    <message>
        <source>Heslo nebo heslo pro aplikaci</source>
        <translation>Contraseña o contraseña de aplicación</translation>
    </message>
    <message>
        <source>Heslo zatím není uložené</source>
        <translation>Aún no hay ninguna contraseña guardada</translation>
    </message>
    <message>
        <source>Zahodit změny</source>
        <translation>Descartar cambios</translation>
    </message>
    <message>
        <source>Odstranit účet</source>
        <translation>Eliminar cuenta</translation>
    </message>
    <message>
        <source>Uložit</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>Uložit a ověřit</source>
        <translation>Guardar y verificar</translation>
    </message>
    <message>
        <source>Kontakty čekají na povolení</source>
        <translation>Los contactos esperan el permiso</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům je systémem omezený</source>
        <translation>El acceso a los contactos está restringido por el sistema</translation>
    </message>
    <message>
        <source>Přístup ke kontaktům byl zamítnut</source>
        <translation>Se denegó el acceso a los contactos</translation>
    </message>
    <message>
        <source>Kontakty jsou připojené</source>
        <translation>Los contactos están conectados</translation>
    </message>
    <message>
        <source>Stav kontaktů není známý</source>
        <translation>El estado de los contactos es desconocido</translation>
    </message>
    <message>
        <source>Kalendář čeká na povolení</source>
        <translation>El calendario espera el permiso</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři je systémem omezený</source>
        <translation>El sistema restringe el acceso al calendario</translation>
    </message>
    <message>
        <source>Přístup ke kalendáři byl zamítnut</source>
        <translation>Se denegó el acceso al calendario</translation>
    </message>
    <message>
        <source>Kalendář je připojený</source>
        <translation>El calendario está conectado</translation>
    </message>
    <message>
        <source>Kalendář je povolený pouze pro zápis</source>
        <translation>El calendario solo está permitido para escribir</translation>
    </message>
    <message>
        <source>Stav kalendáře není známý</source>
        <translation>El estado del calendario es desconocido</translation>
    </message>
    <message>
        <source>Připomínky čekají na povolení</source>
        <translation>Los recordatorios esperan el permiso</translation>
    </message>
    <message>
        <source>Přístup k připomínkám je systémem omezený</source>
        <translation>El sistema restringe el acceso a los recordatorios</translation>
    </message>
    <message>
        <source>Přístup k připomínkám byl zamítnut</source>
        <translation>Se denegó el acceso a los recordatorios</translation>
    </message>
    <message>
        <source>Připomínky jsou připojené</source>
        <translation>Los recordatorios están conectados</translation>
    </message>
    <message>
        <source>Připomínky jsou povolené pouze pro zápis</source>
        <translation>Los recordatorios solo están permitidos para escribir</translation>
    </message>
    <message>
        <source>Stav připomínek není známý</source>
        <translation>El estado de los recordatorios es desconocido</translation>
    </message>
    <message>
        <source>Vyhledávání na webu</source>
        <translation>Búsqueda web</translation>
    </message>
    <message>
        <source>Aktuální veřejné informace se zdroji</source>
        <translation>Información pública actual con fuentes</translation>
    </message>
    <message>
        <source>Čekám na OpenAI klíč z iPhonu</source>
        <translation>Esperando la clave de OpenAI del teléfono</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d nástrojů</source>
        <translation>
            <numerusform>%d en línea · %d herramienta</numerusform>
            <numerusform>%d en línea · %d herramientas</numerusform>
        </translation>
    </message>
    <message>
        <source>Připoj vlastní MCP službu přes zabezpečenou HTTPS adresu.</source>
        <translation>Conecta tu propio servicio MCP mediante una dirección HTTPS segura.</translation>
    </message>
    <message>
        <source>Přidat aplikaci</source>
        <translation>Añadir app</translation>
    </message>
    <message>
        <source>Žádné vlastní aplikace</source>
        <translation>No hay apps personalizadas</translation>
    </message>
    <message>
        <source>Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.</source>
        <translation>Añade tu primera app aquí o sincronízala desde el teléfono.</translation>
    </message>
    <message>
        <source>Synchronizováno z iPhonu</source>
        <translation>Sincronizado desde el teléfono</translation>
    </message>
    <message>
        <source>Přidáno na Macu</source>
        <translation>Añadido en este ordenador</translation>
    </message>
    <message>
        <source>Přidat vlastní aplikaci</source>
        <translation>Añadir app personalizada</translation>
    </message>
    <message>
        <source>Upravit vlastní aplikaci</source>
        <translation>Editar app personalizada</translation>
    </message>
    <message>
        <source>Název</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>Přístupový token — volitelný</source>
        <translation>Token de acceso — opcional</translation>
    </message>
    <message>
        <source>Nový token — ponech prázdné beze změny</source>
        <translation>Nuevo token — déjalo vacío para conservarlo</translation>
    </message>
    <message>
        <source>Token se ukládá pouze do Keychainu tohoto Macu.</source>
        <translation>El token se guarda solo en el llavero (Secret Service) de este ordenador.</translation>
    </message>
    <message>
        <source>Zkratku se nepodařilo zaregistrovat. Nastav v systému klávesovou zkratku na příkaz „mivora --voice“.</source>
        <translation>No se pudo registrar el atajo. En los ajustes del sistema, asigna un atajo de teclado al comando «mivora --voice».</translation>
    </message>
    <message>
        <source>Hlasový rozhovor Mivora</source>
        <translation>Conversación de voz de Mivora</translation>
    </message>
    <message>
        <source>Připraven — stiskni %@</source>
        <translation>Listo — pulsa %@</translation>
    </message>
    <message>
        <source>Připraven k rozhovoru</source>
        <translation>Listo para conversar</translation>
    </message>
    <message>
        <source>Mikrofon je vypnutý</source>
        <translation>El micrófono está apagado</translation>
    </message>
    <message>
        <source>Připojuji hlas…</source>
        <translation>Conectando la voz…</translation>
    </message>
    <message>
        <source>Poslouchám, mluv</source>
        <translation>Escuchando, habla</translation>
    </message>
    <message>
        <source>Poslouchám nepřetržitě</source>
        <translation>Escuchando sin parar</translation>
    </message>
    <message>
        <source>Zpracovávám…</source>
        <translation>Procesando…</translation>
    </message>
    <message>
        <source>Odpovídám…</source>
        <translation>Respondiendo…</translation>
    </message>
    <message>
        <source>Hlas potřebuje pozornost</source>
        <translation>La voz necesita atención</translation>
    </message>
    <message>
        <source>Ty: %@</source>
        <translation>Tú: %@</translation>
    </message>
    <message>
        <source>Mivora: %@</source>
        <translation>Mivora: %@</translation>
    </message>
    <message>
        <source>Hlas na Macu</source>
        <translation>Voz en este ordenador</translation>
    </message>
    <message>
        <source>Mluvit bez držení</source>
        <translation>Hablar sin mantener</translation>
    </message>
    <message>
        <source>Stiskni %@. Plovoucí rozhovor zůstane otevřený, dokud jej nezavřeš křížkem.</source>
        <translation>Pulsa %@. La conversación flotante sigue abierta hasta que la cierres con la cruz.</translation>
    </message>
    <message>
        <source>OpenAI klíč bezpečně převzat z iPhonu</source>
        <translation>Clave de OpenAI recibida de forma segura desde el teléfono</translation>
    </message>
    <message>
        <source>iPhone zůstává hlavní zařízení</source>
        <translation>El teléfono sigue siendo el dispositivo principal</translation>
    </message>
    <message>
        <source>Otevřít nastavení mikrofonu</source>
        <translation>Abrir los ajustes del micrófono</translation>
    </message>
    <message>
        <source>Otevřít nastavení klávesových zkratek</source>
        <translation>Abrir los ajustes de atajos de teclado</translation>
    </message>
    <message>
        <source>Stiskni zkratku…</source>
        <translation>Pulsa un atajo…</translation>
    </message>
    <message>
        <source>Klávesová zkratka pro hlas</source>
        <translation>Atajo de teclado para la voz</translation>
    </message>
    <message>
        <source>Stisk otevře plovoucí rozhovor nad právě používanou aplikací.</source>
        <translation>Al pulsarlo se abre la conversación flotante sobre la app que estás usando.</translation>
    </message>
    <message>
        <source>Možnosti zkratky</source>
        <translation>Opciones del atajo</translation>
    </message>
    <message>
        <source>Nahrát vlastní zkratku</source>
        <translation>Grabar un atajo propio</translation>
    </message>
    <message>
        <source>Stiskni %@ pro otevření hlasového rozhovoru</source>
        <translation>Pulsa %@ para abrir la conversación por voz</translation>
    </message>
    <message>
        <source>Vypnout mikrofon</source>
        <translation>Apagar el micrófono</translation>
    </message>
    <message>
        <source>Zapnout mikrofon</source>
        <translation>Encender el micrófono</translation>
    </message>
    <message>
        <source>Ukončit rozhovor</source>
        <translation>Terminar la conversación</translation>
    </message>
    <message>
        <source>Nejdřív vlož OpenAI API klíč.</source>
        <translation>Introduce primero tu clave de API de OpenAI.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo platnou odpověď.</source>
        <translation>OpenAI no devolvió una respuesta válida.</translation>
    </message>
    <message>
        <source>OpenAI nevrátilo krátkodobý hlasový token.</source>
        <translation>OpenAI no devolvió un token de voz temporal.</translation>
    </message>
    <message>
        <source>OpenAI API klíč je neplatný nebo nemá oprávnění.</source>
        <translation>La clave de API de OpenAI no es válida o no tiene permiso.</translation>
    </message>
    <message>
        <source>Na OpenAI účtu došly API kredity.</source>
        <translation>La cuenta de OpenAI se ha quedado sin créditos de API.</translation>
    </message>
    <message>
        <source>Hlasová služba vrátila chybu.</source>
        <translation>El servicio de voz devolvió un error.</translation>
    </message>
    <message>
        <source>Spojení s hlasovou službou selhalo.</source>
        <translation>La conexión con el servicio de voz falló.</translation>
    </message>
    <message>
        <source>Hlasová služba ukončila spojení.</source>
        <translation>El servicio de voz cerró la conexión.</translation>
    </message>
    <message>
        <source>Hlasová služba poslala příliš velkou zprávu.</source>
        <translation>El servicio de voz envió un mensaje demasiado grande.</translation>
    </message>
    <message>
        <source>Mivora nemá povolený mikrofon. Povol ho v nastavení zvuku nebo soukromí systému.</source>
        <translation>Mivora no tiene permiso para usar el micrófono. Permítelo en los ajustes de sonido o de privacidad del sistema.</translation>
    </message>
    <message>
        <source>Mikrofon se nepodařilo otevřít.</source>
        <translation>No se pudo abrir el micrófono.</translation>
    </message>
    <message>
        <source>Klíčenka neběží: v sezení chybí služba Secret Service (například GNOME Keyring nebo KWallet), ve které má Mivora své klíče. Spusť nebo nainstaluj klíčenku a zkus to znovu.</source>
        <translation>El llavero no está en marcha: la sesión no tiene ningún Secret Service (como GNOME Keyring o KWallet) donde Mivora guarda sus claves. Inicia o instala un llavero y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>Klíčenka je zamčená, a tak Mivora nemůže číst ani ukládat své klíče. Odemkni ji (například v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>El llavero está bloqueado, así que Mivora no puede leer ni guardar sus claves. Desbloquéalo (por ejemplo en Contraseñas y claves) y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>Klíčenka odmítla přístup ke klíčům Mivory. Zkontroluj, že běží a je odemčená, a zkus to znovu. Podrobnosti jsou v záznamu aplikace.</source>
        <translation>El llavero ha denegado el acceso a las claves de Mivora. Comprueba que está en marcha y desbloqueado, y vuelve a intentarlo. Los detalles están en el registro de la app.</translation>
    </message>
    <message>
        <source>Klíčenka nemá výchozí sbírku, do které by Mivora uložila své klíče. Vytvoř ji (například klíčenku Přihlášení v aplikaci Hesla a klíče) a zkus to znovu.</source>
        <translation>El llavero no tiene una colección predeterminada donde Mivora pueda guardar sus claves. Crea una (por ejemplo el llavero Inicio de sesión en Contraseñas y claves) y vuelve a intentarlo.</translation>
    </message>
    <message>
        <source>Přístup je povolený. Po odebrání ho Mivora přestane používat, soubory ve složce zůstanou.</source>
        <translation>El acceso está permitido. Al retirarlo, Mivora deja de usarlo; los archivos de la carpeta se conservan.</translation>
    </message>
    <message>
        <source>Odebrat přístup</source>
        <translation>Retirar el acceso</translation>
    </message>
    <message>
        <source>Služba pro hledání míst</source>
        <translation>Servicio de búsqueda de lugares</translation>
    </message>
    <message>
        <source>Připomínky s místem hledají místa ve službě s rozhraním Nominatim, například https://nominatim.openstreetmap.org/search. Bez adresy jsou vypnuté.</source>
        <translation>Los recordatorios con lugar buscan lugares en un servicio con la interfaz de Nominatim, por ejemplo https://nominatim.openstreetmap.org/search. Sin dirección están desactivados.</translation>
    </message>
    <message>
        <source>Uložit adresu</source>
        <translation>Guardar la dirección</translation>
    </message>
    <message>
        <source>Adresa musí začínat https:// (http:// jen pro tento počítač).</source>
        <translation>La dirección debe empezar por https:// (http:// solo para este ordenador).</translation>
    </message>
    <message>
        <source>Přístup ke složce…</source>
        <translation>Acceso a la carpeta…</translation>
    </message>
    <message>
        <source>Povolit akci na Macu</source>
        <translation>Permitir una acción en este ordenador</translation>
    </message>
    <message>
        <source>Odeslat mail</source>
        <translation>Enviar correo</translation>
    </message>
    <message>
        <source>Odesílatel:</source>
        <translation>Remitente:</translation>
    </message>
    <message>
        <source>Komu:</source>
        <translation>Para:</translation>
    </message>
    <message>
        <source>Předmět:</source>
        <translation>Asunto:</translation>
    </message>
    <message>
        <source>Pracuje</source>
        <translation>En curso</translation>
    </message>
    <message>
        <source>Dokončeno</source>
        <translation>Terminado</translation>
    </message>
    <message>
        <source>Nepodařilo se</source>
        <translation>Falló</translation>
    </message>
    <message>
        <source>Přerušeno</source>
        <translation>Interrumpido</translation>
    </message>
    <message>
        <source>Žádný účet</source>
        <translation>Ninguna cuenta</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno</source>
        <translation>
            <numerusform>%d cuenta conectada</numerusform>
            <numerusform>%d cuentas conectadas</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d bez hesla</source>
        <translation>
            <numerusform>%d en línea · %d sin contraseña</numerusform>
            <numerusform>%d en línea · %d sin contraseña</numerusform>
        </translation>
    </message>
    <message>
        <source>Na tomto počítači není k dispozici</source>
        <translation>No disponible en este ordenador</translation>
    </message>
    <message>
        <source>Párování už neplatí. Spáruj telefon znovu.</source>
        <translation>El emparejamiento ya no es válido. Vuelve a emparejar el teléfono.</translation>
    </message>
    <message>
        <source>Spárovat znovu</source>
        <translation>Emparejar de nuevo</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ nešel přečíst. Mivora ho odložila jako %2$@ a začala s výchozím nastavením.</source>
        <translation>No se pudo leer el archivo de ajustes %1$@. Mivora lo apartó como %2$@ y empezó con los ajustes predeterminados.</translation>
    </message>
    <message>
        <source>Soubor nastavení %@ nejde přečíst ani odložit stranou. Mivora běží s výchozím nastavením a nic do něj neukládá.</source>
        <translation>El archivo de ajustes %@ no se puede leer ni apartar. Mivora funciona con los ajustes predeterminados y no guarda nada en él.</translation>
    </message>
    <message>
        <source>Nastavení se nepodařilo uložit do %1$@ (%2$@). Soubor zůstal beze změny, Mivora to zkusí znovu.</source>
        <translation>No se pudieron guardar los ajustes en %1$@ (%2$@). El archivo no cambió; Mivora lo volverá a intentar.</translation>
    </message>
    <message>
        <source>soubor nejde zamknout pro zápis</source>
        <translation>no se puede bloquear el archivo para escribir</translation>
    </message>
    <message>
        <source>soubor mezitím změnil jiný program a není celý</source>
        <translation>otro programa cambió el archivo y no está completo</translation>
    </message>
    <message>
        <source>na disku není místo</source>
        <translation>no queda espacio en el disco</translation>
    </message>
    <message>
        <source>je vyčerpaná kvóta disku</source>
        <translation>se agotó la cuota de disco</translation>
    </message>
    <message>
        <source>soubor je příliš velký</source>
        <translation>archivo demasiado grande</translation>
    </message>
    <message>
        <source>chybí oprávnění</source>
        <translation>permiso denegado</translation>
    </message>
    <message>
        <source>disk je jen pro čtení</source>
        <translation>sistema de archivos de solo lectura</translation>
    </message>
    <message>
        <source>chyba čtení nebo zápisu na disku</source>
        <translation>error de entrada/salida en el disco</translation>
    </message>
    <message>
        <source>nový soubor nešlo dát na místo starého</source>
        <translation>el archivo nuevo no pudo ocupar el lugar del antiguo</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka je chráněná proti změnám (chattr +i nebo +a)</source>
        <translation>el archivo o su carpeta está protegido contra cambios (chattr +i o +a)</translation>
    </message>
    <message>
        <source>soubor patří jinému uživateli</source>
        <translation>el archivo pertenece a otro usuario</translation>
    </message>
    <message>
        <source>do složky souboru nejde zapisovat</source>
        <translation>no se puede escribir en la carpeta del archivo</translation>
    </message>
    <message>
        <source>složka souboru neexistuje</source>
        <translation>la carpeta del archivo no existe</translation>
    </message>
    <message>
        <source>na místě souboru je složka</source>
        <translation>en el lugar del archivo hay una carpeta</translation>
    </message>
    <message>
        <source>přes soubor je připojený jiný soubor (mount)</source>
        <translation>hay otro archivo montado sobre el archivo (mount)</translation>
    </message>
    <message>
        <source>je otevřeno příliš mnoho souborů</source>
        <translation>hay demasiados archivos abiertos</translation>
    </message>
    <message>
        <source>nedostatek paměti</source>
        <translation>memoria insuficiente</translation>
    </message>
    <message>
        <source>soubor nebo jeho složka neexistuje</source>
        <translation>el archivo o su carpeta no existe</translation>
    </message>
    <message>
        <source>odkazy na soubor vedou v kruhu</source>
        <translation>los enlaces al archivo forman un bucle</translation>
    </message>
    <message>
        <source>systémová chyba %d</source>
        <translation>error del sistema %d</translation>
    </message>
    <message>
        <source>Soubor nastavení %1$@ teď nejde přečíst (%2$@). Mivora ho nepřepíše a načte ho, jakmile to půjde.</source>
        <translation>El archivo de ajustes %1$@ no se puede leer ahora (%2$@). Mivora no lo sobrescribe y lo leerá en cuanto pueda.</translation>
    </message>
    <message>
        <source>Poštovní účet „%@“ není v Mivora povolený.</source>
        <translation>La cuenta de correo «%@» no está activada en Mivora.</translation>
    </message>
    <message>
        <source>V Mivora není povolený žádný poštovní účet.</source>
        <translation>No hay ninguna cuenta de correo activada en Mivora.</translation>
    </message>
    <message>
        <source>Vyber v nastavení Mivora výchozí účet pro odesílání.</source>
        <translation>Elige una cuenta de envío predeterminada en los ajustes de Mivora.</translation>
    </message>
    <message>
        <source>Mail vrátil něco, čemu nerozumím.</source>
        <translation>Mail devolvió algo que no entiendo.</translation>
    </message>
    <message>
        <source>Mail operaci odmítl.</source>
        <translation>Mail rechazó la operación.</translation>
    </message>
    <message>
        <source>Zpráva je pro Apple Mail příliš dlouhá.</source>
        <translation>El mensaje es demasiado largo para Apple Mail.</translation>
    </message>
    <message>
        <source>Údaje pro Apple Mail obsahují neplatné znaky, skript jsem nespustil.</source>
        <translation>Los datos para Apple Mail contienen caracteres no válidos; el script no se ejecutó.</translation>
    </message>
    <message>
        <source>Apple Mail tu není k dispozici: chybí program, který ho ovládá skripty (osascript).</source>
        <translation>Apple Mail no está disponible aquí: falta el programa que lo controla mediante scripts (osascript).</translation>
    </message>
    <message>
        <source>macOS nepovolil ovládání aplikace Mail. Otevři Nastavení systému → Soukromí a zabezpečení → Automatizace a povol tam Mivora přístup k Mailu.</source>
        <translation>macOS no permitió controlar la app Mail. Abre Ajustes del Sistema → Privacidad y seguridad → Automatización y permite allí que Mivora acceda a Mail.</translation>
    </message>
    <message>
        <source>Mail neodpověděl včas. Zkus menší počet zpráv.</source>
        <translation>Mail no respondió a tiempo. Prueba con menos mensajes.</translation>
    </message>
    <message>
        <source>Apple Mail neposkytl podporované automatizační rozhraní.</source>
        <translation>Apple Mail no ofreció una interfaz de automatización compatible.</translation>
    </message>
    <message>
        <source>Neznámá chyba.</source>
        <translation>Error desconocido.</translation>
    </message>
    <message>
        <source>SMTP účet „%@“ není připojený.</source>
        <translation>La cuenta SMTP «%@» no está conectada.</translation>
    </message>
    <message>
        <source>Chybí heslo k poštovnímu účtu.</source>
        <translation>Falta la contraseña de la cuenta de correo.</translation>
    </message>
    <message>
        <source>Není nastavený žádný přímý SMTP/IMAP účet.</source>
        <translation>No hay ninguna cuenta SMTP/IMAP directa configurada.</translation>
    </message>
    <message>
        <source>Vyber výchozí SMTP účet nebo řekni jeho název.</source>
        <translation>Elige una cuenta SMTP predeterminada o di su nombre.</translation>
    </message>
    <message>
        <source>Přímé SMTP neumí ukládat koncepty. Pro koncept použij účet v Apple Mailu.</source>
        <translation>El SMTP directo no puede guardar borradores. Usa una cuenta de Apple Mail para un borrador.</translation>
    </message>
    <message>
        <source>Spojení s poštovním serverem selhalo: %@</source>
        <translation>La conexión con el servidor de correo falló: %@</translation>
    </message>
    <message>
        <source>K serveru %@ se nepodařilo připojit: %@</source>
        <translation>No se pudo conectar al servidor %@: %@</translation>
    </message>
    <message>
        <source>Server odmítl přihlášení. Zkontroluj adresu a heslo nebo heslo pro aplikaci.</source>
        <translation>El servidor rechazó el inicio de sesión. Comprueba la dirección y la contraseña o la contraseña de aplicación.</translation>
    </message>
    <message>
        <source>E-mailová adresa není platná.</source>
        <translation>La dirección de correo no es válida.</translation>
    </message>
    <message>
        <source>Server posílal data příliš dlouho.</source>
        <translation>El servidor tardó demasiado en enviar los datos.</translation>
    </message>
    <message>
        <source>Server spojení ukončil.</source>
        <translation>El servidor cerró la conexión.</translation>
    </message>
    <message>
        <source>Spojení bylo zrušeno.</source>
        <translation>La conexión se canceló.</translation>
    </message>
    <message>
        <source>Server se do 15 sekund nepřipojil.</source>
        <translation>El servidor no se conectó en 15 segundos.</translation>
    </message>
    <message>
        <source>Server nepřijal data.</source>
        <translation>El servidor no aceptó los datos.</translation>
    </message>
    <message>
        <source>Server neodpověděl.</source>
        <translation>El servidor no respondió.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš dlouhý řádek.</source>
        <translation>El servidor de correo envió una línea demasiado larga.</translation>
    </message>
    <message>
        <source>Poštovní server poslal příliš velká data.</source>
        <translation>El servidor de correo envió demasiados datos.</translation>
    </message>
    <message>
        <source>Server odpověděl: %@</source>
        <translation>El servidor respondió: %@</translation>
    </message>
    <message>
        <source>SMTP server odpověděl: %@</source>
        <translation>El servidor SMTP respondió: %@</translation>
    </message>
    <message>
        <source>Nesrozumitelná odpověď SMTP serveru.</source>
        <translation>La respuesta del servidor SMTP no se entiende.</translation>
    </message>
    <message>
        <source>Zpráva už ve schránce není.</source>
        <translation>El mensaje ya no está en el buzón.</translation>
    </message>
    <message>
        <source>Doplň název vlastní aplikace.</source>
        <translation>Escribe un nombre para la app personalizada.</translation>
    </message>
    <message>
        <source>Adresa vlastní aplikace musí být platné HTTPS.</source>
        <translation>La dirección de la app personalizada debe ser una dirección HTTPS válida.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila neplatnou odpověď.</source>
        <translation>La app personalizada devolvió una respuesta no válida.</translation>
    </message>
    <message>
        <source>Vlastní aplikace odmítla přístupový token.</source>
        <translation>La app personalizada rechazó el token de acceso.</translation>
    </message>
    <message>
        <source>Vlastní aplikace vrátila HTTP %@.</source>
        <translation>La app personalizada devolvió HTTP %@.</translation>
    </message>
    <message>
        <source>Oprávnění ke složce %@ se nepodařilo uložit: %@</source>
        <translation>No se pudo guardar el permiso de la carpeta %@: %@</translation>
    </message>
    <message>
        <source>Složka musí být zadaná celou cestou.</source>
        <translation>La carpeta debe indicarse con la ruta completa.</translation>
    </message>
    <message>
        <source>„%@“ není složka.</source>
        <translation>«%@» no es una carpeta.</translation>
    </message>
    <message>
        <source>Složku „%@“ se nepodařilo vytvořit.</source>
        <translation>No se pudo crear la carpeta «%@».</translation>
    </message>
    <message>
        <source>Poznámky nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>No se pueden escribir las notas: contienen un valor que el archivo no puede guardar.</translation>
    </message>
    <message>
        <source>Souhrny nejde zapsat: obsahují hodnotu, kterou soubor neumí uložit.</source>
        <translation>No se pueden escribir los resúmenes: contienen un valor que el archivo no puede guardar.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst ani odložit stranou, proto ho nepřepíšu.</source>
        <translation>El archivo %@ no se puede leer ni apartar, así que no se sobrescribirá.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde přečíst, proto je odložený stranou jako %@.</source>
        <translation>No se pudo leer el archivo %@, así que se ha apartado como %@.</translation>
    </message>
    <message>
        <source>Složku pro soubor %@ nejde vytvořit.</source>
        <translation>No se puede crear la carpeta para el archivo %@.</translation>
    </message>
    <message>
        <source>Soubor %@ nejde uložit: %@</source>
        <translation>No se puede guardar el archivo %@: %@</translation>
    </message>
    <message>
        <source>Spouštění po přihlášení se nepodařilo nastavit: %@</source>
        <translation>No se pudo configurar el inicio al iniciar sesión: %@</translation>
    </message>
    <message>
        <source>cesta k programu nejde zapsat do položky automatického spuštění</source>
        <translation>la ruta del programa no se puede escribir en una entrada de inicio automático</translation>
    </message>
    <message>
        <source>složku %@ nejde vytvořit</source>
        <translation>no se puede crear la carpeta %@</translation>
    </message>
    <message>
        <source>Adresa relaye nedává smysl.</source>
        <translation>La dirección del relé no tiene sentido.</translation>
    </message>
    <message>
        <source>Relay neodpověděl.</source>
        <translation>El relé no respondió.</translation>
    </message>
    <message>
        <source>Telefon poslal nekompatibilní párovací zprávu: %@</source>
        <translation>El teléfono envió un mensaje de emparejamiento incompatible: %@</translation>
    </message>
    <message>
        <source>Představení telefonu má neplatný podpis. Nic jsem neuložil.</source>
        <translation>La presentación del teléfono tiene una firma no válida. No se guardó nada.</translation>
    </message>
    <message>
        <source>Klíč telefonu nejde použít: %@</source>
        <translation>La clave del teléfono no se puede usar: %@</translation>
    </message>
    <message>
        <source>Během párování se ozval jiný telefon. Párování jsem zrušil a nic neuložil. Zkus to znovu; pokud se to bude opakovat, někdo poslouchá.</source>
        <translation>Otro teléfono respondió durante el emparejamiento. Se canceló el emparejamiento y no se guardó nada. Vuelve a intentarlo; si se repite, alguien está escuchando.</translation>
    </message>
    <message>
        <source>Párování se nepodařilo uložit: %@</source>
        <translation>No se pudo guardar el emparejamiento: %@</translation>
    </message>
    <message>
        <source>Relay odmítl požadavek (%@).</source>
        <translation>El relé rechazó la solicitud (%@).</translation>
    </message>
    <message>
        <source>Relay na adrese %@ neodpověděl.</source>
        <translation>Ningún relé respondió en %@.</translation>
    </message>
    <message>
        <source>Odpověď relaye je příliš velká.</source>
        <translation>La respuesta del relé es demasiado grande.</translation>
    </message>
    <message>
        <source>WebSocket byl zavřen (%@).</source>
        <translation>El WebSocket se cerró (%@).</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo načíst: %@</source>
        <translation>No se pudo cargar el historial de tareas: %@</translation>
    </message>
    <message>
        <source>Historii úkolů se nepodařilo uložit: %@</source>
        <translation>No se pudo guardar el historial de tareas: %@</translation>
    </message>
    <message>
        <source>soubor je větší než 8 MB.</source>
        <translation>el archivo supera los 8 MB.</translation>
    </message>
    <message>
        <source>soubor nejde přečíst.</source>
        <translation>el archivo no se puede leer.</translation>
    </message>
    <message>
        <source>soubor není platný JSON.</source>
        <translation>el archivo no es un JSON válido.</translation>
    </message>
    <message>
        <source>soubor neobsahuje seznam úkolů.</source>
        <translation>el archivo no contiene una lista de tareas.</translation>
    </message>
    <message>
        <source>úkol č. %@ není záznam.</source>
        <translation>la tarea n.º %@ no es un registro.</translation>
    </message>
    <message>
        <source>úkolu č. %@ chybí údaj „%@“.</source>
        <translation>a la tarea n.º %@ le falta el campo «%@».</translation>
    </message>
    <message>
        <source>úkol č. %@ má neplatný údaj „%@“.</source>
        <translation>la tarea n.º %@ tiene un campo «%@» no válido.</translation>
    </message>
    <message>
        <source>Tento úkol ještě nemá relaci, ve které by šlo pokračovat.</source>
        <translation>Esta tarea aún no tiene una sesión en la que continuar.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aktuální aplikace Claude.</source>
        <translation>No se pudo abrir la sesión. Comprueba que está instalada una versión actual de la app Claude.</translation>
    </message>
    <message>
        <source>Relaci se nepodařilo otevřít. Zkontroluj, že je nainstalovaná aplikace Codex.</source>
        <translation>No se pudo abrir la sesión. Comprueba que la app Codex está instalada.</translation>
    </message>
    <message>
        <source>Potvrď nebo zamítni v okně Mivora nebo na telefonu.</source>
        <translation>Confírmalo o recházalo en la ventana de Mivora o en el teléfono.</translation>
    </message>
    <message>
        <source>Zobrazit žádost</source>
        <translation>Mostrar solicitud</translation>
    </message>
    <message>
        <source>Potvrzeno: %@</source>
        <translation>Confirmado: %@</translation>
    </message>
    <message>
        <source>Zamítnuto, neprovede se: %@</source>
        <translation>Rechazado, no se ejecutará: %@</translation>
    </message>
    <message>
        <source>Nepotvrzeno včas, neprovede se: %@</source>
        <translation>No confirmado a tiempo, no se ejecutará: %@</translation>
    </message>
    <message>
        <source>Čekám na klíčenku</source>
        <translation>Esperando al llavero</translation>
    </message>
    <message>
        <source>Jakmile klíčenka poběží a bude odemčená, Mivora bude pokračovat sama; uložené párování se tím neztrácí.</source>
        <translation>En cuanto el llavero esté en marcha y desbloqueado, Mivora continuará por sí solo; un emparejamiento guardado no se pierde.</translation>
    </message>
    <message>
        <source>Telefon není spárovaný. Ukonči Mivora a spáruj ho příkazem: %@</source>
        <translation>El teléfono no está emparejado. Cierra Mivora y emparéjalo con: %@</translation>
    </message>
    <message>
        <source>Párování selhalo: %@</source>
        <translation>El emparejamiento ha fallado: %@</translation>
    </message>
    <message>
        <source>Kód: %@</source>
        <translation>Código: %@</translation>
    </message>
    <message>
        <source>Shoduje se s telefonem? Enter potvrdí, cokoli jiného znamená, že ne.</source>
        <translation>¿Coincide con el del teléfono? Intro confirma; cualquier otra cosa significa que no.</translation>
    </message>
    <message>
        <source>Spárováno.</source>
        <translation>Emparejado.</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@</source>
        <translation>Confirmado, pero la acción falló: %@</translation>
    </message>
    <message>
        <source>Potvrzeno, ale akce se nepovedla: %@ — %@</source>
        <translation>Confirmado, pero la acción falló: %@ — %@</translation>
    </message>
    <message>
        <source>Zobrazit skryté složky</source>
        <translation>Mostrar carpetas ocultas</translation>
    </message>
    <message>
        <source>Cesta ke složce</source>
        <translation>Ruta de la carpeta</translation>
    </message>
    <message>
        <source>Tady žádná složka není: %@</source>
        <translation>Aquí no hay ninguna carpeta: %@</translation>
    </message>
    <message>
        <source>Žádný displej není k dispozici; bez oken spusť Mivora s volbou %@.</source>
        <translation>No se encontró ninguna pantalla; inicia Mivora con %@ para usarla sin ventanas.</translation>
    </message>
    <message>
        <source>Volba %1$@ potřebuje adresu relay, například %2$@.</source>
        <translation>%1$@ necesita una dirección de relay como %2$@.</translation>
    </message>
    <message>
        <source>V tomto sezení už běží jiná Mivora.</source>
        <translation>Ya hay otro Mivora en ejecución en esta sesión.</translation>
    </message>
    <message>
        <source>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Claude Code está instalado, pero su inicio de sesión no es válido o la comprobación no respondió. Ejecuta `claude auth login` en una terminal y luego haz clic aquí en Actualizar estado.</translation>
    </message>
    <message>
        <source>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Codex está instalado, pero su inicio de sesión no es válido. Ejecuta `codex login` en una terminal y luego haz clic aquí en Actualizar estado.</translation>
    </message>
</context>
</TS>
