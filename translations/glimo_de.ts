<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Das Fenster braucht eine X11-Anzeige, und DISPLAY ist nicht gesetzt (auf einem Wayland-Desktop stellt XWayland eine bereit)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Zeigt ein kleines Fenster über allen anderen Fenstern: fünf Gesichter, die je
ein Lachen abspielen, und einen Knopf, der das Programm beendet. Es braucht eine
grafische Sitzung (X11, oder unter Wayland XWayland oder einen Compositor mit
Layer-Shell). Andere Argumente werden ignoriert, bis auf Qts eigene Optionen
wie -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Bauchlachen</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Kichern</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Gackerndes Lachen</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Leises Lachen</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Keuchendes Lachen</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Drei lachende Figuren</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Lachendes limettengrünes Gesicht</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Lachendes rosa Gesicht</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Lachendes orangefarbenes Gesicht</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Lachendes hellblaues Gesicht</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Lachendes hellgrünes Gesicht</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Schließt das Fenster</translation>
    </message>
</context>
</TS>
