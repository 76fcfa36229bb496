<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Le panneau a besoin d&apos;un affichage X11 et DISPLAY n&apos;est pas défini (sur un bureau Wayland, XWayland en fournit un)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Affiche un petit panneau au-dessus de toutes les autres fenêtres : cinq visages
qui jouent chacun un rire, et un bouton qui quitte le programme. Il faut une
session graphique (X11, ou sous Wayland XWayland ou un compositeur offrant des
surfaces layer-shell). Les autres arguments sont ignorés, sauf les options
propres à Qt comme -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Gros rire</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Gloussement</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Ricanement</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Rire étouffé</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Rire sifflant</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Trois personnages qui rient</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Visage vert citron qui rit</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Visage rose qui rit</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Visage orange qui rit</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Visage bleu clair qui rit</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Visage vert clair qui rit</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Ferme le panneau</translation>
    </message>
</context>
</TS>
