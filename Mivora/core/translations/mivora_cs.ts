<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The Czech display table. The keys are the app's own Czech texts;
     an entry here renders one for this system (this computer rather than
     a Mac, the phone, the keyring, the buttons this window has) or gives
     its plural forms. A key without an entry is shown as it is. -->
<TS version="2.1" language="cs" sourcelanguage="cs">
<context>
    <name>Mivora</name>
    <message>
        <source>Mac spí</source>
        <translation>Počítač spí</translation>
    </message>
    <message>
        <source>Nejdřív bezpečně spáruj Mivora s iPhonem, na kterém je hlavní aplikace.</source>
        <translation>Nejdřív bezpečně spáruj Mivora s telefonem, na kterém je hlavní aplikace.</translation>
    </message>
    <message>
        <source>Čekám na bezpečné předání OpenAI klíče z iPhonu.</source>
        <translation>Čekám na bezpečné předání OpenAI klíče z telefonu.</translation>
    </message>
    <message>
        <source>Zatím žádný telefon. Mivora for Mac nic nedělá, dokud se nespáruje.</source>
        <translation>Zatím žádný telefon. Mivora na tomto počítači nic nedělá, dokud se nespáruje.</translation>
    </message>
    <message>
        <source>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a Macem někdo je.</source>
        <translation>Když se čísla liší, nepotvrzuj. Znamená to, že mezi telefonem a tímto počítačem někdo je.</translation>
    </message>
    <message>
        <source>Na baterii Mac usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</source>
        <translation>Na baterii počítač usne bez ohledu na tohle nastavení. Bránit spánku bez napájení by ti vybilo notebook v tašce.</translation>
    </message>
    <message>
        <source>Výchozí volba se synchronizuje z hlavního iPhonu.</source>
        <translation>Výchozí volba se synchronizuje z hlavního telefonu.</translation>
    </message>
    <message>
        <source>Podle iPhonu</source>
        <translation>Podle telefonu</translation>
    </message>
    <message>
        <source>Zapni jen služby, které má Mivora na tomto Macu používat.</source>
        <translation>Zapni jen služby, které má Mivora na tomto počítači používat.</translation>
    </message>
    <message>
        <source>Nástroje Macu</source>
        <translation>Nástroje počítače</translation>
    </message>
    <message>
        <source>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému iPhonu.</source>
        <translation>Změna se projeví od příštího hlasového rozhovoru a bezpečně se oznámí spárovanému telefonu.</translation>
    </message>
    <message>
        <source>Poznámky vytvořené na iPhonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</source>
        <translation>Poznámky vytvořené na telefonu se po zabezpečeném spojení objeví tady a zůstanou dostupné i offline.</translation>
    </message>
    <message>
        <source>Pravidelné souhrny vytvořené na iPhonu se objeví tady a zůstanou dostupné i offline.</source>
        <translation>Pravidelné souhrny vytvořené na telefonu se objeví tady a zůstanou dostupné i offline.</translation>
    </message>
    <message>
        <source>z iPhonu · E2EE</source>
        <translation>z telefonu · E2EE</translation>
    </message>
    <message>
        <source>App Sandbox je vypnutý, aby šlo spouštět Codex, Claude Code a ovládat Mail. Přístup k souborům hlídá seznam povolených složek výše.</source>
        <translation>Příkazy z telefonu běží v izolaci bubblewrap: bez sítě, jen pro čtení a jen v povolených složkách. Přístup k souborům hlídá seznam povolených složek výše.</translation>
    </message>
    <message>
        <source>Přímé poštovní účty fungují nezávisle na Apple Mailu. Hesla zůstávají v Keychainu tohoto Macu.</source>
        <translation>Přímé poštovní účty fungují bez poštovní aplikace. Hesla zůstávají v klíčence (Secret Service) tohoto počítače.</translation>
    </message>
    <message>
        <source>Stejné údaje jako v iPhone aplikaci. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</source>
        <translation>Stejné údaje jako v aplikaci na telefonu. IMAP používá port 993 a SMTP port 465 se šifrováním TLS.</translation>
    </message>
    <message>
        <source>Čekám na OpenAI klíč z iPhonu</source>
        <translation>Čekám na OpenAI klíč z telefonu</translation>
    </message>
    <message>
        <source>Přidej první aplikaci tady nebo ji synchronizuj z iPhonu.</source>
        <translation>Přidej první aplikaci tady nebo ji synchronizuj z telefonu.</translation>
    </message>
    <message>
        <source>Synchronizováno z iPhonu</source>
        <translation>Synchronizováno z telefonu</translation>
    </message>
    <message>
        <source>Přidáno na Macu</source>
        <translation>Přidáno na tomto počítači</translation>
    </message>
    <message>
        <source>Token se ukládá pouze do Keychainu tohoto Macu.</source>
        <translation>Token se ukládá pouze do klíčenky (Secret Service) tohoto počítače.</translation>
    </message>
    <message>
        <source>Hlas na Macu</source>
        <translation>Hlas na tomto počítači</translation>
    </message>
    <message>
        <source>OpenAI klíč bezpečně převzat z iPhonu</source>
        <translation>OpenAI klíč bezpečně převzat z telefonu</translation>
    </message>
    <message>
        <source>iPhone zůstává hlavní zařízení</source>
        <translation>Telefon zůstává hlavní zařízení</translation>
    </message>
    <message>
        <source>Povolit akci na Macu</source>
        <translation>Povolit akci na tomto počítači</translation>
    </message>
    <message>
        <source>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Claude Code je nainstalovaný, ale přihlášení není platné nebo kontrola neodpověděla. V Terminálu spusť `claude auth login` a potom zde klikni na Obnovit stav.</translation>
    </message>
    <message>
        <source>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Zjistit znovu.</source>
        <translation>Codex je nainstalovaný, ale přihlášení není platné. V Terminálu spusť `codex login` a potom zde klikni na Obnovit stav.</translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno</source>
        <translation>
            <numerusform>%d účet připojen</numerusform>
            <numerusform>%d účty připojeny</numerusform>
            <numerusform>%d účtů připojeno</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d synchronizováno</source>
        <translation>
            <numerusform>%d poznámka synchronizována</numerusform>
            <numerusform>%d poznámky synchronizovány</numerusform>
            <numerusform>%d poznámek synchronizováno</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d povolených složek</source>
        <translation>
            <numerusform>%d povolená složka</numerusform>
            <numerusform>%d povolené složky</numerusform>
            <numerusform>%d povolených složek</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d účtů vybráno</source>
        <translation>
            <numerusform>%d účet vybrán</numerusform>
            <numerusform>%d účty vybrány</numerusform>
            <numerusform>%d účtů vybráno</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d kalendářů vybráno</source>
        <translation>
            <numerusform>%d kalendář vybrán</numerusform>
            <numerusform>%d kalendáře vybrány</numerusform>
            <numerusform>%d kalendářů vybráno</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%d připojeno · %d nástrojů</source>
        <translation>
            <numerusform>%d připojeno · %d nástroj</numerusform>
            <numerusform>%d připojeno · %d nástroje</numerusform>
            <numerusform>%d připojeno · %d nástrojů</numerusform>
        </translation>
    </message>
</context>
</TS>
