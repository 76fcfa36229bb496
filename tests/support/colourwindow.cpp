// An ordinary top-level window of another program, all one colour: glimo-colourwindow COLOUR
// (any name QColor reads, "#ff00ff" say). The window manager places and sizes it as it likes.
#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QColor colour = argc > 1 ? QColor::fromString(QLatin1StringView(argv[1])) : QColor();
    if (!colour.isValid()) {
        std::fprintf(stderr, "usage: glimo-colourwindow COLOUR\n");
        return 2;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("colour window"));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.resize(400, 300);
    window.show();
    return app.exec();
}
