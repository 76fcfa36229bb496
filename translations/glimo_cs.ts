<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Panel potřebuje displej X11 a proměnná DISPLAY není nastavena (na pracovní ploše Wayland jej poskytuje XWayland)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Neznámá chyba</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Zobrazí malý panel nad všemi ostatními okny: pět obličejů, z nichž každý
přehraje smích, a tlačítko, které ukončí program. Potřebuje grafické sezení
(X11, nebo ve Waylandu XWayland či kompozitor s povrchy layer-shell). Ostatní
argumenty se ignorují, kromě vlastních voleb Qt, jako je -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Hurónský smích</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Chichotání</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Řehot</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Uchechtnutí</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Sípavý smích</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Tři smějící se postavičky</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Smějící se limetkově zelený obličej</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Smějící se růžový obličej</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Smějící se oranžový obličej</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Smějící se světle modrý obličej</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Smějící se světle zelený obličej</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Ukončit</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Zavře panel</translation>
    </message>
</context>
</TS>
