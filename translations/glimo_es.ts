<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>El panel necesita una pantalla X11 y DISPLAY no está definida (en un escritorio Wayland, XWayland proporciona una)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Error desconocido</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Muestra un pequeño panel por encima de todas las demás ventanas: cinco caras que
reproducen cada una una risa, y un botón que cierra el programa. Necesita una
sesión gráfica (X11 o, en Wayland, XWayland o un compositor con superficies
layer-shell). Los demás argumentos se ignoran, salvo las opciones propias de Qt
como -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Carcajada</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Risita</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Risa estridente</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Risa contenida</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Risa jadeante</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Tres personajes riendo</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Cara verde lima que ríe</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Cara rosa que ríe</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Cara naranja que ríe</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Cara azul claro que ríe</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Cara verde claro que ríe</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Cierra el panel</translation>
    </message>
</context>
</TS>
