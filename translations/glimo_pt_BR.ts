<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>O painel precisa de uma tela X11 e DISPLAY não está definida (em um ambiente Wayland, o XWayland fornece uma)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Erro desconhecido</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Mostra um pequeno painel acima de todas as outras janelas: cinco rostos que
tocam cada um uma risada e um botão que fecha o programa. Precisa de uma sessão
gráfica (X11 ou, no Wayland, XWayland ou um compositor com superfícies
layer-shell). Outros argumentos são ignorados, exceto as opções do próprio Qt,
como -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Gargalhada</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Risadinha</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Risada estridente</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Risada abafada</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Risada ofegante</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Três personagens rindo</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Rosto verde-limão rindo</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Rosto rosa rindo</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Rosto laranja rindo</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Rosto azul-claro rindo</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Rosto verde-claro rindo</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Sair</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Fecha o painel</translation>
    </message>
</context>
</TS>
