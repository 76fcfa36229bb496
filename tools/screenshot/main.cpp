// Saves a part of the X display as a PNG, for the pictures in docs/:
//   glimo-screenshot X Y WIDTH HEIGHT FILE.png [SCALE]
// SCALE enlarges each pixel to SCALE x SCALE.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) {
        std::fprintf(stderr, "usage: glimo-screenshot X Y WIDTH HEIGHT FILE.png [SCALE]\n");
        return 2;
    }
    const int scale = args.size() > 6 ? args.at(6).toInt() : 1;
    QImage image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt(),
                                        args.at(4).toInt())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB888);
    if (scale > 1)
        image = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!image.save(args.at(5), "PNG")) {
        std::fprintf(stderr, "glimo-screenshot: cannot write %s\n", qPrintable(args.at(5)));
        return 1;
    }
    return 0;
}
