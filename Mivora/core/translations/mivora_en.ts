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
        <translation>The Mac is asleep</translation>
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
</context>
</TS>
