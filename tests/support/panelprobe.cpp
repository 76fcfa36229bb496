// Starts as the program does, shows the panel on whatever platform QT_QPA_PLATFORM names and
// prints, as one JSON object, where it stands, how many device pixels make one of its pixels
// and which screen is the primary one.
#include "application.h"
#include "panel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <cstdio>

int main(int argc, char *argv[])
{
    Application app(argc, argv, StartupChecks().apply());
    Panel panel;
    panel.show();
    QCoreApplication::processEvents();

    const QRect geometry = panel.geometry();
    const QJsonObject report{
        {QStringLiteral("x"), geometry.x()},
        {QStringLiteral("y"), geometry.y()},
        {QStringLiteral("width"), geometry.width()},
        {QStringLiteral("height"), geometry.height()},
        {QStringLiteral("primary"), QGuiApplication::primaryScreen()->name()},
        {QStringLiteral("devicePixelRatio"), panel.devicePixelRatio()},
    };
    std::printf("%s\n", QJsonDocument(report).toJson(QJsonDocument::Compact).constData());
    return 0;
}
