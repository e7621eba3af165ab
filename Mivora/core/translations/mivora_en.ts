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
</context>
</TS>
