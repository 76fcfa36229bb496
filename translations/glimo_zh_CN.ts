<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>面板需要 X11 显示，但未设置 DISPLAY（在 Wayland 桌面上由 XWayland 提供）</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>在所有其他窗口之上显示一个小面板：五张脸各播放一段笑声，另有一个按钮
用于退出程序。需要图形会话（X11，或在 Wayland 下使用 XWayland 或支持
layer-shell 的合成器）。除 -display 等 Qt 自身的选项外，其他参数均被
忽略。</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>捧腹大笑</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>咯咯笑</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>尖声怪笑</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>低声轻笑</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>笑得喘不过气</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>三个大笑的卡通人物</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>青柠绿色的笑脸</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>粉色的笑脸</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>橙色的笑脸</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>浅蓝色的笑脸</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>浅绿色的笑脸</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>关闭面板</translation>
    </message>
</context>
</TS>
