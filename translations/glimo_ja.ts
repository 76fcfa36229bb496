<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>パネルには X11 ディスプレイが必要ですが、DISPLAY が設定されていません（Wayland デスクトップでは XWayland が提供します）</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>不明なエラー</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>他のすべてのウィンドウより前面に小さなパネルを表示します。5つの顔は
それぞれ笑い声を再生し、もう1つのボタンはプログラムを終了します。
グラフィカルセッション（X11、または Wayland では XWayland か
layer-shell に対応したコンポジター）が必要です。-display などの
Qt 自身のオプションを除き、その他の引数は無視されます。</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>大笑い</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>くすくす笑い</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>けたけた笑い</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>含み笑い</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>ひいひい笑い</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>笑っている3人のキャラクター</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>笑っているライムグリーンの顔</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>笑っているピンクの顔</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>笑っているオレンジの顔</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>笑っている水色の顔</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>笑っている薄緑の顔</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>終了</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>パネルを閉じます</translation>
    </message>
</context>
</TS>
