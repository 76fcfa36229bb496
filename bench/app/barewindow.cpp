// The reference for the panel's start-up and memory: a bare frameless, always-on-top
// 138 x 97 window in the panel's colour at the panel's place.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(98, 176, 255));
    window.setPalette(palette);
    window.setFixedSize(138, 97);
    window.move(573, 31);
    window.show();
    return app.exec();
}
