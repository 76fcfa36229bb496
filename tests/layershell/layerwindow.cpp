// A 138 x 97 window of one colour held at 573, 31 by LayerPlacement: glimo-layerwindow COLOUR.
// Prints "shown" once first painted. Then each line read is "below" or "above", answered with
// "done" once the window has been painted in its new layer.
#include "layerplacement.h"

#include <QApplication>
#include <QColor>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

namespace {

class ColourWindow : public QWidget
{
public:
    explicit ColourWindow(const QColor &colour) : m_colour(colour)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setFixedSize(138, 97);
    }

    // Said once the next paint is done.
    std::string pending = "shown";

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), m_colour);
        if (!pending.empty()) {
            std::printf("%s\n", pending.c_str());
            std::fflush(stdout);
            pending.clear();
        }
    }

private:
    QColor m_colour;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QColor colour = argc > 1 ? QColor::fromString(QLatin1StringView(argv[1])) : QColor();
    if (!colour.isValid()) {
        std::fprintf(stderr, "usage: glimo-layerwindow COLOUR\n");
        return 2;
    }
    ColourWindow window(colour);
    LayerPlacement placement(&window, QPoint(573, 31));
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        std::string line;
        if (!std::getline(std::cin, line))
            return QApplication::quit();
        window.pending = "done";
        placement.setAboveWindows(line != "below");
    });
    return app.exec();
}
