#include "application.h"
#include "panel.h"
#include "soundplayer.h"
#include "terminationsignals.h"

#include <QToolTip>

#include <memory>

int main(int argc, char *argv[])
{
    Application::prepareEnvironment();
    Application app(argc, argv);

    std::unique_ptr<SoundPlayer> player;
    std::unique_ptr<Panel> panel;
    std::unique_ptr<TerminationSignals> terminations;
    try {
        player = std::make_unique<SoundPlayer>();
        panel = std::make_unique<Panel>(*player);
        app.setMainWindow(panel.get());
        terminations = std::make_unique<TerminationSignals>();
        QObject::connect(terminations.get(), &TerminationSignals::received, panel.get(), &QWidget::close);
        panel->show();
    } catch (const std::exception &error) {
        app.reportStartupError(error);
        return 1;
    }

    const int code = app.exec();
    panel->hide();
    QToolTip::hideText();
    return code;
}
