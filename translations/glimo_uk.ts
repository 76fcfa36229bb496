<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uk" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Панелі потрібен дисплей X11, а змінну DISPLAY не задано (у стільниці Wayland його надає XWayland)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Невідома помилка</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Показує маленьку панель поверх усіх інших вікон: п’ять облич, кожне з яких
відтворює сміх, і кнопку, що завершує програму. Потрібен графічний сеанс (X11
або, у Wayland, XWayland чи композитор із поверхнями layer-shell). Інші
аргументи ігноруються, окрім власних параметрів Qt, як-от -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Регіт</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Хихотіння</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Гогіт</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Смішок</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Сміх із задишкою</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Троє персонажів, що сміються</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Обличчя кольору лайма, що сміється</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Рожеве обличчя, що сміється</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Помаранчеве обличчя, що сміється</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Блакитне обличчя, що сміється</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Світло-зелене обличчя, що сміється</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Вихід</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Закриває панель</translation>
    </message>
</context>
</TS>
