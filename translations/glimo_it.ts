<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Il pannello ha bisogno di un display X11 e DISPLAY non è impostata (su un desktop Wayland, XWayland ne fornisce uno)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Errore sconosciuto</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Mostra un piccolo pannello sopra tutte le altre finestre: cinque facce che fanno
ognuna una risata, e un pulsante che chiude il programma. Serve una sessione
grafica (X11, o su Wayland XWayland o un compositor con superfici layer). Gli
altri argomenti sono ignorati, tranne le opzioni di Qt come -display.</translation>
    </message>
</context>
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
