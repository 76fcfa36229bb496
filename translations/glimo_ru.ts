<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Панели нужен дисплей X11, а переменная DISPLAY не задана (на рабочем столе Wayland его предоставляет XWayland)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Неизвестная ошибка</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Показывает маленькую панель поверх всех остальных окон: пять лиц, каждое из
которых проигрывает смех, и кнопку, завершающую программу. Нужен графический
сеанс (X11 или, в Wayland, XWayland либо композитор с поверхностями
layer-shell). Прочие аргументы игнорируются, кроме собственных параметров Qt,
например -display.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Хохот</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Хихиканье</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Гогот</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Смешок</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Задыхающийся смех</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Три смеющихся персонажа</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Смеющееся лицо цвета лайма</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Смеющееся розовое лицо</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Смеющееся оранжевое лицо</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Смеющееся голубое лицо</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Смеющееся светло-зелёное лицо</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Закрывает панель</translation>
    </message>
</context>
</TS>
