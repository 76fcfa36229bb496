<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en">
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Risata di pancia</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Risatina</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Risata stridula</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Risata sommessa</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Risata ansimante</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Tre personaggi che ridono</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Faccina verde lime che ride</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Faccina rosa che ride</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Faccina arancione che ride</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Faccina azzurra che ride</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Faccina verde chiaro che ride</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Chiude il pannello</translation>
    </message>
</context>
</TS>
