<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr" sourcelanguage="en">
<context>
    <name>Application</name>
    <message>
        <source>The panel needs an X11 display and DISPLAY is not set (on a Wayland desktop, XWayland provides one)</source>
        <translation>Panelin bir X11 ekranına ihtiyacı var ve DISPLAY tanımlı değil (Wayland masaüstünde bunu XWayland sağlar)</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Bilinmeyen hata</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Shows a small panel above all other windows: five faces that each play a laugh,
and a button that ends the program. It needs a graphical session (X11, or on
Wayland XWayland or a compositor with layer surfaces). Other arguments are
ignored, but for Qt&apos;s own options such as -display.</source>
        <translation>Tüm diğer pencerelerin üstünde küçük bir panel gösterir: her biri bir kahkaha
çalan beş yüz ve programı kapatan bir düğme. Grafik bir oturum gerekir (X11 ya
da Wayland&apos;de XWayland veya layer-shell yüzeyleri sunan bir birleştirici).
Qt&apos;nin -display gibi kendi seçenekleri dışındaki argümanlar yok sayılır.</translation>
    </message>
</context>
<context>
    <name>Laughs</name>
    <message>
        <source>Belly laugh</source>
        <translation>Kahkaha</translation>
    </message>
    <message>
        <source>Giggle</source>
        <translation>Kıkırdama</translation>
    </message>
    <message>
        <source>Cackle</source>
        <translation>Cırlak kahkaha</translation>
    </message>
    <message>
        <source>Chuckle</source>
        <translation>Kıs kıs gülme</translation>
    </message>
    <message>
        <source>Wheezing laugh</source>
        <translation>Hırıltılı gülme</translation>
    </message>
</context>
<context>
    <name>Panel</name>
    <message>
        <source>Three characters laughing</source>
        <translation>Gülen üç karakter</translation>
    </message>
    <message>
        <source>Laughing lime-green face</source>
        <translation>Gülen limon yeşili yüz</translation>
    </message>
    <message>
        <source>Laughing pink face</source>
        <translation>Gülen pembe yüz</translation>
    </message>
    <message>
        <source>Laughing orange face</source>
        <translation>Gülen turuncu yüz</translation>
    </message>
    <message>
        <source>Laughing light-blue face</source>
        <translation>Gülen açık mavi yüz</translation>
    </message>
    <message>
        <source>Laughing light-green face</source>
        <translation>Gülen açık yeşil yüz</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Çıkış</translation>
    </message>
    <message>
        <source>Closes the panel</source>
        <translation>Paneli kapatır</translation>
    </message>
</context>
</TS>
