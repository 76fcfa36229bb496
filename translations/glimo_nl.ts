<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Het paneel heeft een X11-scherm nodig en DISPLAY is niet ingesteld (op een Wayland-bureaublad levert XWayland er een)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Onbekende fout</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Toont een klein paneel boven alle andere vensters: vijf gezichten die elk een
lach afspelen, en een knop die het programma afsluit. Er is een grafische sessie
nodig (X11, of onder Wayland XWayland of een compositor met layer-shell).
Andere argumenten worden genegeerd, behalve Qt&apos;s eigen opties zoals -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Bulderlach</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Gegiechel</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Kakelende lach</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Gegrinnik</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Piepende lach</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Drie lachende figuren</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Lachend limoengroen gezicht</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Lachend roze gezicht</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Lachend oranje gezicht</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Lachend lichtblauw gezicht</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Lachend lichtgroen gezicht</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Afsluiten</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Sluit het paneel</translation>
    </message>
</context>
</TS>
