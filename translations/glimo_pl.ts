<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Panel wymaga ekranu X11, a zmienna DISPLAY nie jest ustawiona (na pulpicie Wayland zapewnia go XWayland)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Wyświetla mały panel nad wszystkimi innymi oknami: pięć buziek, z których każda
odtwarza śmiech, oraz przycisk kończący program. Wymaga sesji graficznej (X11
lub, w Waylandzie, XWayland albo kompozytora z powierzchniami layer-shell).
Pozostałe argumenty są pomijane, z wyjątkiem własnych opcji Qt, takich jak
-display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Gromki śmiech</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Chichot</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Rechot</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Cichy śmiech</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Świszczący śmiech</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Trzy śmiejące się postacie</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Śmiejąca się limonkowa buźka</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Śmiejąca się różowa buźka</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Śmiejąca się pomarańczowa buźka</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Śmiejąca się błękitna buźka</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Śmiejąca się jasnozielona buźka</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Zakończ</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Zamyka panel</translation>
    </message>
</context>
</TS>
